/*
 * Passes the application record's version, version address, download address, setup file name and
 * download web page to CheckForUpdates, with a host that lends the private temporary folder,
 * information boxes and browser opening.
 */
#include "app/update_command.h"

#include "app/business_model.h"
#include "app/utils.h"
#include "update/self_updater.h"

void RunManualUpdateCheck() {
    const TMyApp& app = GetMyApp();
    TUpdateHost host;
    host.TempFolder = [] { return GetTempFolder(); };
    host.ShowInformation = [](const QString& text) { MsgBox(text, MB_OK | MB_ICONINFORMATION); };
    host.OpenInBrowser = [](const QString& url) { OpenInBrowser(url); };
    CheckForUpdates(false, {app.Version, app.VersionURL, app.DownloadURL, app.SetupFileName, app.DownloadWebURL},
                    host);
}
