// The self-update: the check for a newer version, its download and start (the first stage), the
// periodic check, and the second stage, in which the new executable replaces the installed one
// and starts it.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

// How the self-update waits for the ending old program; tests install one that does not sleep.
using TUpdateWait = std::function<void(std::chrono::milliseconds)>;
// Installs wait (an empty one restores the real sleep); returns the one replaced.
TUpdateWait SetUpdateWait(TUpdateWait wait);

// The download's progress in percent, 0 to 100.
using TUpdateProgressProc = std::function<void(int position)>;
// True when the user has asked to stop.
using TUpdateCancelProc = std::function<bool()>;
// The update has failed.
using TUpdateFailureProc = std::function<void()>;
// Carries out the update with the dialog's callbacks; true when the new executable was started.
using TUpdateProceedProc = std::function<bool(const TUpdateProgressProc&, const TUpdateCancelProc&,
                                              const TUpdateFailureProc&)>;

// What the update dialog shows.
struct TUpdateOffer {
    QString Version;
    QString Description;
    QString ProductURLLabel;
    QString ProductURL;
    bool IsUpgrade = false;
};

// What the update needs from the program around it. The first three come from the application's
// desktop; the others are the real ones when left empty, and tests replace them.
struct TUpdateHost {
    // The private folder the package is downloaded to, ending with "/"; empty when there is none.
    std::function<QString()> TempFolder;
    // An information message with an OK button.
    std::function<void(const QString& text)> ShowInformation;
    std::function<void(const QString& url)> OpenInBrowser;
    // Shows the offer, runs proceed when the user asks for the update and returns the dialog's
    // result: 1 updated, 2 later or closed, 3 failed.
    std::function<int(const TUpdateOffer& offer, const TUpdateProceedProc& proceed)> ShowUpdate;
    // Starts the unpacked program with the arguments; true only when it really started.
    std::function<bool(const QString& program, const QStringList& arguments)> Start;
    // Asks the application to end once control is back in its event loop.
    std::function<void()> Quit;
};

// The application record's identity and addresses, as the update check needs them.
struct TUpdateSource {
    QString Version;         // the running version text
    QString VersionURL;      // the update information
    QString DownloadURL;     // the update package
    QString SetupFileName;   // the package's file name; the executable is the entry named like it
                             // without its extension
    QString DownloadWebURL;  // the product's download page, the dialog's link
};

// The two messages of the manual check, replaced by the main window's translation.
struct TUpdateTexts {
    QString UpToDate = QStringLiteral("The application is up to date");
    QString UpdatesNotAvailable = QStringLiteral("Updates are not available at this moment");
};
TUpdateTexts& UpdateTexts();

// Results of DoUpdate.
enum : int {
    urUpToDate = 0,       // the offered version is not newer, or none is offered
    urStarted = 1,        // the new executable runs and the program is ending
    urFailed = 2,         // the download or unpacking failed, or the download was stopped
    urNoInformation = 3,  // no update information, or the user chose Later or closed the dialog
};

// Settings of the periodic check, as the user chose them.
struct TUpdateSettings {
    bool DoChecks = true;    // remind to check for updates
    bool DoQuietly = false;  // check quietly
};

// The settings store the periodic check reads and writes.
class IUpdateStorage {
public:
    virtual ~IUpdateStorage() = default;
    virtual QString ReadString(const QString& key, const QString& value) const = 0;
    virtual void WriteString(const QString& key, const QString& value) = 0;
    virtual bool ReadBoolean(const QString& key, bool value) const = 0;
    virtual void WriteBoolean(const QString& key, bool value) = 0;
    virtual void Flush() = 0;
};

// What the periodic check needs besides the update host: the clock (a date serial, days since
// 1899-12-30 with the time of day as fraction) and the question whether to check now (true to
// check; the settings written back when the user answered with Check or Close).
struct TPeriodicCheckHost {
    std::function<double()> Now;
    std::function<bool(TUpdateSettings& settings)> AskToCheck;
};

class TSelfUpdater {
public:
    explicit TSelfUpdater(TUpdateHost host = {});

    // Time-outs of the two transfers: for the update information, and the silence that ends a
    // download.
    void SetTimeouts(std::chrono::milliseconds information, std::chrono::milliseconds download);

    // Asks VersionURL for the newest version and, when it is newer than Version, offers it; an
    // accepted offer downloads SetupURL as SetupName and starts its executable with "setup" and
    // InstalledPath. ProductURL is the offer's link. One of the results above; never throws.
    int DoUpdate(const QString& Version, const QString& VersionURL, const QString& SetupURL,
                 const QString& InstalledPath, const QString& SetupName, const QString& ProductURL);
    // The update itself, as the dialog runs it: downloads the package into the temporary folder,
    // unpacks the executable and starts it, then asks the application to end. True only when the
    // executable really started; every failure (a stopped download included) goes to
    // aFailureProc. Never throws.
    bool Proceed(const TUpdateProgressProc& aProgressProc, const TUpdateCancelProc& aCancelProc,
                 const TUpdateFailureProc& aFailureProc);
    // The download's progress: bytes received and the answer's Content-Length (-1 unknown).
    void HttpWork(qint64 workCount, qint64 contentLength);

    // The major-upgrade form of the offer: opens FUpgradeURL with FUpgradeParameters in the
    // browser; always true, the callbacks are not used.
    bool LearnMore(const TUpdateProgressProc& aProgressProc, const TUpdateCancelProc& aCancelProc,
                   const TUpdateFailureProc& aFailureProc);
    void SetUpgrade(const QString& url, const QString& parameters);

    // The periodic check: at most once in 30 days when silent, asking the user first unless it
    // runs quietly, with the user's choices kept in Storage ("lastupdate", "checkupdates",
    // "checkupdatesquietly").
    static void CheckForUpdate(bool silent, bool atstart, const TUpdateSource& source,
                               const QString& InstalledPath, IUpdateStorage& Storage,
                               const TUpdateHost& host, const TPeriodicCheckHost& periodic);
    // "?key=" and the upper-case hexadecimal MD5 of AppName followed by a fixed phrase.
    static QString MajorUpgradeParameters(const QString& AppName);
    // The text before the first "." of version; "0" without one.
    static QString MajorVersion(const QString& version);

    // Replaces dest, an installed program (a regular file that may be run, not a link), with a
    // copy of source and keeps the replaced file as dest + "_previous". Only a process that may
    // write dest's folder tries; up to four attempts, each after a wait of a second that gives the
    // old program time to end. True when dest now holds the copy.
    static bool CopyMe(const QString& source, const QString& dest);
    // After half a second, starts location (an existing file, not a folder) with no arguments,
    // detached from this process. A root process starts it as the user who ran pkexec or sudo, or
    // not at all. True when it was started, whatever it then does.
    static bool StartMe(const QString& location);

private:
    // Downloads FSetupURL into package; true when all of it arrived.
    bool Download(const QString& package);
    bool StartExecutable(const QString& executable);

    TUpdateHost FHost;
    std::chrono::milliseconds FInformationTimeout{15000};
    std::chrono::milliseconds FDownloadTimeout{30000};
    QString FSetupName;
    QString FSetupURL;
    QString FInstalledPath;
    QString FUpgradeURL;
    QString FUpgradeParameters;
    TUpdateProgressProc FProgressProc;
    TUpdateCancelProc FCancelProc;
    TUpdateFailureProc FFailureProc;
};

// The manual check of the Help menu: runs DoUpdate for the running executable and, unless Silent,
// tells the user when the program is up to date or the update failed. Never throws.
void CheckForUpdates(bool Silent, const TUpdateSource& source, const TUpdateHost& host);
