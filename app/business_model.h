// The application record: the product's name, its version text and the addresses that the update
// check uses, filled once at start-up.
#pragma once

#include <QIcon>
#include <QString>

// The maker's servers; placeholders under the reserved "example" domain until real ones exist.
inline constexpr char kMakerWebSite[] = "https://www.tarnwickel.example/";
inline constexpr char kUpdateServer[] = "https://cdn.tarnwickel.example/";
// The product's pages on the maker's web site.
inline constexpr char kProductHomeURL[] = "https://www.tarnwickel.example/brovane/";
inline constexpr char kProductHelpURL[] = "https://www.tarnwickel.example/brovane/help";

class TMyApp {
public:
    QString Name;
    QString Version;
    QString VersionURL;      // the update information
    QString DownloadURL;     // the update package
    QString DownloadWebURL;  // the product's download page
    QString SetupFileName;   // the update package's file name
};

// The program's icon: the windows, the About window and the desktop entry show it.
QIcon ProductIcon();

// Created empty on first use; filled by InitializeBusinessModel.
TMyApp& GetMyApp();

// The running program's version text; empty before InitializeBusinessModel and after
// FinalizeBusinessModel.
const QString& AppVersion();

// fileName on the update server, with the version (percent-encoded) as the query "version".
QString UpdateFileURL(const QString& fileName, const QString& version);

// Fills AppVersion and the application record and makes "Brovane" the message-box caption.
void InitializeBusinessModel();
void FinalizeBusinessModel();
