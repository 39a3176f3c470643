// The periodic update check and the major-upgrade offer.
#include <QCryptographicHash>
#include <QDateTime>
#include <cmath>

#include "update/form_updatecheck.h"
#include "update/self_updater.h"

namespace {

constexpr double kDaysBetweenChecks = 30;

// Days since 1899-12-30 with the time of day as fraction, in local time.
double CurrentDateSerial() {
    // Local time, so the fraction and the day both follow the user's clock; at noon the fraction
    // is 0.5.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    return static_cast<double>(days) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

}  // namespace

bool TSelfUpdater::LearnMore(const TUpdateProgressProc&, const TUpdateCancelProc&,
                             const TUpdateFailureProc&) {
    // FUpgradeParameters is appended as is, so it must carry its own "?", as
    // MajorUpgradeParameters' result does.
    if (FHost.OpenInBrowser) FHost.OpenInBrowser(FUpgradeURL + FUpgradeParameters);
    return true;
}

void TSelfUpdater::SetUpgrade(const QString& url, const QString& parameters) {
    FUpgradeURL = url;
    FUpgradeParameters = parameters;
}

QString TSelfUpdater::MajorUpgradeParameters(const QString& AppName) {
    const QByteArray digest = QCryptographicHash::hash(AppName.toLatin1() + "Quartz plums fly sideway",
                                                       QCryptographicHash::Md5);
    // MD5 gives 16 bytes, so the key is always 32 upper-case hexadecimal characters.
    return QStringLiteral("?key=") + QString::fromLatin1(digest.toHex().toUpper());
}

QString TSelfUpdater::MajorVersion(const QString& version) {
    const qsizetype dot = version.indexOf(u'.');
    // "12.3.4" gives "12" and "7" gives "0"; a version starting with "." gives an empty text.
    return dot < 0 ? QStringLiteral("0") : version.left(dot);
}

void TSelfUpdater::CheckForUpdate(bool silent, bool atstart, const TUpdateSource& source,
                                  const QString& InstalledPath, IUpdateStorage& Storage,
                                  const TUpdateHost& host, const TPeriodicCheckHost& periodic) {
    const double now = periodic.Now ? periodic.Now() : CurrentDateSerial();
    // Only the whole day is stored: a serial of 45000.75 is written as "45000".
    const QString today = QString::number(static_cast<qint64>(std::floor(now)));
    if (silent) {
        bool isNumber = false;
        const qint64 stored = Storage.ReadString(QStringLiteral("lastupdate"), QString()).toLongLong(&isNumber);
        // A missing or non-numeric "lastupdate" is taken as 31 days ago, so the first silent check
        // always goes on.
        const double lastCheck = isNumber ? static_cast<double>(stored) : std::floor(now) - 31;
        // For example, now 45020.5 and stored 45000 give 20.5, at most 30, so nothing happens.
        if (now - lastCheck <= kDaysBetweenChecks) return;
    }
    TUpdateSettings settings;
    settings.DoChecks = Storage.ReadBoolean(QStringLiteral("checkupdates"), true);
    settings.DoQuietly = Storage.ReadBoolean(QStringLiteral("checkupdatesquietly"), false);

    // A manual check always asks. A silent check asks only after start-up and when not quiet; at
    // start-up a quiet check runs without asking.
    const bool ask = !silent || (!atstart && !settings.DoQuietly);
    // A silent check at start-up that is not quiet, or a quiet one after start-up, stops here
    // without writing anything.
    if (!ask && !(atstart && settings.DoQuietly)) return;
    if (ask) {
        bool check = false;
        try {
            check = periodic.AskToCheck ? periodic.AskToCheck(settings) : TfmUpdateCheck::CheckForUpdate(settings);
        } catch (...) {
            check = false;
        }
        Storage.WriteBoolean(QStringLiteral("checkupdates"), settings.DoChecks);
        Storage.WriteBoolean(QStringLiteral("checkupdatesquietly"), settings.DoQuietly);
        // Declining still counts as a check, so the next silent one waits another 30 days.
        if (!check) {
            Storage.WriteString(QStringLiteral("lastupdate"), today);
            Storage.Flush();
            return;
        }
    }
    TSelfUpdater updater(host);
    const int result = updater.DoUpdate(source.Version, source.VersionURL, source.DownloadURL,
                                        InstalledPath, source.SetupFileName, source.DownloadWebURL);
    Storage.WriteString(QStringLiteral("lastupdate"), today);
    Storage.Flush();
    // Only a quiet, unasked run stays silent; every asked run reports up-to-date and failed
    // results.
    if (!ask && silent) return;
    if (!host.ShowInformation) return;
    if (result == urUpToDate) host.ShowInformation(UpdateTexts().UpToDate);
    if (result == urFailed) host.ShowInformation(UpdateTexts().UpdatesNotAvailable);
}
