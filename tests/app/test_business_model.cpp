/*
 * Checks the application record that InitializeBusinessModel fills and FinalizeBusinessModel
 * clears, and how UpdateFileURL builds an update address with a percent-encoded version. The first
 * test runs start-up and shutdown in that order and swaps in a recording desktop to catch the
 * caption MsgBox uses. The second test feeds versions with reserved, non-ASCII and empty text,
 * then checks that strict URL parsing decodes each one back to what it was given.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>
#include <vector>

#include "app/business_model.h"
#include "app/utils.h"

namespace {

// Keeps each message box caption it is shown and answers IDOK, so no dialog appears; URLs it is
// asked to open are dropped.
class RecordingDesktop : public IDesktopServices {
public:
    int MessageBox(const QString&, const QString& caption, unsigned) override {
        Captions.push_back(caption);
        return IDOK;
    }
    void OpenUrl(const QUrl&) override {}
    std::vector<QString> Captions;
};

TEST(BusinessModelTest, StartFillsTheApplicationRecord) {
    // The test executable has no "origin.txt" beside it.
    ASSERT_FALSE(QFile::exists(QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath() +
                               "/origin.txt"));
    // Before InitializeBusinessModel runs, both the version and the name read empty.
    EXPECT_EQ(AppVersion(), "");
    EXPECT_EQ(GetMyApp().Name, "");

    InitializeBusinessModel();
    const TMyApp& app = GetMyApp();
    EXPECT_EQ(AppVersion(), BROVANE_VERSION);
    EXPECT_EQ(app.Name, "Brovane");
    EXPECT_EQ(app.Version, AppVersion());
    EXPECT_EQ(app.VersionURL,
              QString("https://cdn.tarnwickel.example/brovane.inf?version=") + BROVANE_VERSION);
    EXPECT_EQ(app.DownloadURL,
              QString("https://cdn.tarnwickel.example/brovane.zip?version=") + BROVANE_VERSION);
    EXPECT_EQ(app.DownloadWebURL, "https://www.tarnwickel.example/brovane/download");
    EXPECT_EQ(app.SetupFileName, "Brovane.zip");

    RecordingDesktop desktop;
    // The previous services are put back right after the call, so later tests see the desktop they
    // had.
    IDesktopServices* previous = SetDesktopServices(&desktop);
    MsgBox("text", MB_OK);
    SetDesktopServices(previous);
    EXPECT_EQ(desktop.Captions, std::vector<QString>{"Brovane"});

    // Finalizing empties the version again, so the test leaves the shared state as it found it.
    FinalizeBusinessModel();
    EXPECT_EQ(AppVersion(), "");
}

TEST(BusinessModelTest, UpdateAddressesCarryTheVersionEncoded) {
    struct Case {
        QString version;
        QString expected;
    } cases[] = {
        {"1.0.0", "https://cdn.tarnwickel.example/brovane.inf?version=1.0.0"},
        {"1.0.0-shop a&b=c#d+e",
         "https://cdn.tarnwickel.example/brovane.inf?version=1.0.0-shop%20a%26b%3Dc%23d%2Be"},
        {QString::fromUtf8("1.0.0-caf\xC3\xA9"),
         "https://cdn.tarnwickel.example/brovane.inf?version=1.0.0-caf%C3%A9"},
        {"", "https://cdn.tarnwickel.example/brovane.inf?version="},
    };
    // Space, '&', '=', '#' and '+' must be percent-encoded, and non-ASCII text is escaped byte by
    // byte. An empty version leaves nothing after '='.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        const QString address = UpdateFileURL("brovane.inf", c.version);
        EXPECT_EQ(address, c.expected);
        const QUrl url(address, QUrl::StrictMode);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), "https");
        // FullyDecoded turns every escape, the one for '+' included, back into its character
        // before the value is compared with the version.
        EXPECT_EQ(QUrlQuery(url).queryItemValue("version", QUrl::FullyDecoded), c.version);
    }
}

}  // namespace
