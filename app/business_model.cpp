/*
 * Keeps the application record and the version text as process-wide state. InitializeBusinessModel
 * reads the version once, fills the record's name, version, update addresses and setup name from
 * it, and sets the message-box caption. FinalizeBusinessModel only empties the version text; the
 * record keeps what was filled.
 */
#include "app/business_model.h"

#include <QUrl>

#include "app/utils.h"

namespace {
QString appVersion;
}

TMyApp& GetMyApp() {
    // A function-local static, built on the first call and shared by every caller after that.
    static TMyApp record;
    return record;
}

const QString& AppVersion() {
    return appVersion;
}

// The icon is a resource of the static app library: registering it keeps it from the linker.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

QIcon ProductIcon() {
    InitIconResources();
    return QIcon(QStringLiteral(":/icons/brovane-256.png"));
}

QString UpdateFileURL(const QString& fileName, const QString& version) {
    // Only the version is percent-encoded, so a blank or "&" in it cannot break the query;
    // fileName is appended exactly as given.
    return QLatin1String(kUpdateServer) + fileName + QStringLiteral("?version=") +
           QString::fromLatin1(QUrl::toPercentEncoding(version));
}

void InitializeBusinessModel() {
    appVersion = GetAppVersion();
    TMyApp& app = GetMyApp();
    app.Name = QStringLiteral("Brovane");
    app.Version = appVersion;
    app.VersionURL = UpdateFileURL(QStringLiteral("brovane.inf"), appVersion);
    app.DownloadURL = UpdateFileURL(QStringLiteral("brovane.zip"), appVersion);
    app.DownloadWebURL = QLatin1String(kProductHomeURL) + QStringLiteral("download");
    app.SetupFileName = QStringLiteral("Brovane.zip");
    SetMessageTitle(QStringLiteral("Brovane"));
}

void FinalizeBusinessModel() {
    appVersion.clear();
}
