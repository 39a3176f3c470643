// The update check, the download of the package and the start of its executable.
#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "update/form_selfupdate.h"
#include "update/http/HttpClient.h"
#include "update/myunzip.h"
#include "update/run_as_user.h"
#include "update/self_updater.h"
#include "update/update_info.h"

namespace {

// The installed program is replaced through its folder; elevation is asked for only when the user
// may not write there.
bool UserMayReplace(const QString& installed) {
    // The same test as TSelfUpdater::CopyMe makes later: write and search rights on the folder,
    // checked for the effective ids.
    const QByteArray folder = QFile::encodeName(QFileInfo(installed).absolutePath());
    return faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool StartSetup(const QString& program, const QStringList& arguments, const QString& installed) {
    if (UserMayReplace(installed)) return StartDetached(program, arguments, nullptr);
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    // Without pkexec on the path the setup cannot start at all; with it, the program becomes
    // pkexec's first argument and keeps its own arguments.
    return !pkexec.isEmpty() && StartDetached(pkexec, QStringList{program} + arguments, nullptr);
}

}  // namespace

TUpdateTexts& UpdateTexts() {
    // One shared instance for the whole process, so the main window's translation reaches both the
    // periodic and the manual check.
    static TUpdateTexts texts;
    return texts;
}

TSelfUpdater::TSelfUpdater(TUpdateHost host) : FHost(std::move(host)) {}

void TSelfUpdater::SetTimeouts(std::chrono::milliseconds information,
                               std::chrono::milliseconds download) {
    FInformationTimeout = information;
    FDownloadTimeout = download;
}

int TSelfUpdater::DoUpdate(const QString& Version, const QString& VersionURL,
                           const QString& SetupURL, const QString& InstalledPath,
                           const QString& SetupName, const QString& ProductURL) {
    try {
        // Kept for Proceed, which the dialog runs later through the proceed lambda rather than
        // from here.
        FSetupName = SetupName;
        FSetupURL = SetupURL;
        FInstalledPath = InstalledPath;

        QByteArray information;
        QBuffer sink(&information);
        sink.open(QIODevice::WriteOnly);
        THttpClient client;
        client.SetReadTimeout(FInformationTimeout);
        // A failed request, a time-out or a status of 400 or more all count as no information.
        if (!client.Get(QUrl(VersionURL), sink)) return urNoInformation;

        const QString offered = UpdateInfoValue(information, QStringLiteral("version"));
        if (!IsNewerVersion(offered, Version)) return urUpToDate;
        // ProductURL serves as both the link's label and its address; this offer is never an
        // upgrade.
        const TUpdateOffer offer{offered, UpdateInfoValue(information, QStringLiteral("description")),
                                 ProductURL, ProductURL, false};
        // The lambda holds this, so it may run only while DoUpdate is still inside the dialog call
        // below.
        const TUpdateProceedProc proceed = [this](const TUpdateProgressProc& progress,
                                                  const TUpdateCancelProc& cancel,
                                                  const TUpdateFailureProc& failure) {
            return Proceed(progress, cancel, failure);
        };
        const int shown = FHost.ShowUpdate ? FHost.ShowUpdate(offer, proceed)
                                           : TfmSelfUpdate::ShowUpdate(offer, proceed, FHost.OpenInBrowser);
        // The dialog's 1 means updated and 3 failed; 2 (later or closed) and any other value count
        // as no information.
        if (shown == 1) return urStarted;
        if (shown == 3) return urFailed;
        return urNoInformation;
    } catch (...) {
        return urNoInformation;
    }
}

bool TSelfUpdater::Proceed(const TUpdateProgressProc& aProgressProc,
                           const TUpdateCancelProc& aCancelProc,
                           const TUpdateFailureProc& aFailureProc) {
    // Stored so Download's cancel test and HttpWork can reach the dialog's callbacks during the
    // transfer; they are cleared before returning so none outlives the dialog.
    FProgressProc = aProgressProc;
    FCancelProc = aCancelProc;
    FFailureProc = aFailureProc;
    const auto fail = [this] {
        if (FFailureProc) FFailureProc();
    };
    bool started = false;
    try {
        const QString folder = FHost.TempFolder ? FHost.TempFolder() : QString();
        if (!folder.isEmpty() && !FSetupName.isEmpty()) {
            const QString package = folder + FSetupName;
            if (Download(package)) {
                // UnzipExecutable takes the package's path without its extension as the
                // executable's path, so folder/Brovane.zip yields folder/Brovane.
                const std::string executable = UnzipExecutable(QFile::encodeName(package).toStdString());
                // The package is removed whether or not unpacking worked.
                QFile::remove(package);
                if (!executable.empty()) started = StartExecutable(QFile::decodeName(executable.c_str()));
            }
        }
    } catch (...) {
        started = false;
    }
    // Every path that did not start the executable, an exception included, reports exactly one
    // failure.
    if (!started) fail();
    FProgressProc = nullptr;
    FCancelProc = nullptr;
    FFailureProc = nullptr;
    return started;
}

bool TSelfUpdater::Download(const QString& package) {
    // An old package that cannot be removed is emptied by the download, or the download fails.
    if (QFileInfo::exists(package)) QFile::remove(package);
    QFile file(package);
    // Truncate empties an old package that remove left behind; a file that cannot be opened for
    // writing fails the download.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    THttpClient client;
    client.SetReadTimeout(FDownloadTimeout);
    client.OnWork = [this](qint64 received, qint64 contentLength) { HttpWork(received, contentLength); };
    client.IsCancelled = [this] { return FCancelProc && FCancelProc(); };
    // A flush that fails also fails the download, so a package whose last bytes never reached the
    // disk is not unpacked.
    const bool downloaded = client.Get(QUrl(FSetupURL), file) && file.flush();
    file.close();
    // A partial or failed download leaves no package behind.
    if (!downloaded) file.remove();
    return downloaded;
}

void TSelfUpdater::HttpWork(qint64 workCount, qint64 contentLength) {
    if (FProgressProc) FProgressProc(DownloadPercent(workCount, contentLength));
}

bool TSelfUpdater::StartExecutable(const QString& executable) {
    // The new executable runs its second stage, replacing the installed program named by the
    // second argument.
    const QStringList arguments{QStringLiteral("setup"), FInstalledPath};
    const bool started = FHost.Start ? FHost.Start(executable, arguments)
                                     : StartSetup(executable, arguments, FInstalledPath);
    if (!started) return false;
    // The application is told to end only once the new executable has really started.
    if (FHost.Quit) {
        FHost.Quit();
    } else {
        QCoreApplication::quit();
    }
    return true;
}

void CheckForUpdates(bool Silent, const TUpdateSource& source, const TUpdateHost& host) {
    try {
        TSelfUpdater updater(host);
        // The running executable's own path is the program that the update replaces.
        const int result = updater.DoUpdate(source.Version, source.VersionURL, source.DownloadURL,
                                            QCoreApplication::applicationFilePath(),
                                            source.SetupFileName, source.DownloadWebURL);
        // Silent runs, and the urStarted and urNoInformation results, show no message.
        if (Silent || !host.ShowInformation) return;
        if (result == urUpToDate) host.ShowInformation(UpdateTexts().UpToDate);
        if (result == urFailed) host.ShowInformation(UpdateTexts().UpdatesNotAvailable);
    } catch (...) {
        // Nothing to tell: a message box that fails has nothing better to fall back on.
    }
}
