/*
 * Triggers the main window's Check for Updates command against a scripted local HTTP server and
 * checks the message box it leads to. SetUp points the configuration and home folders into a
 * temporary folder, records message boxes, and aims the application record's version and download
 * addresses at the server. TearDown undoes this and resets the update texts that translation
 * changes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QTemporaryDir>
#include <optional>

#include "app/business_model.h"
#include "app/form_main.h"
#include "app/utils.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TestApplication.h"
#include "ui_form_main.h"
#include "update/self_updater.h"

namespace {

class UpdateCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The ScopedEnv objects are optional so they can be made here, after the temporary folder
        // exists; they restore the variables when the fixture is destroyed.
        FConfigHome.emplace("XDG_CONFIG_HOME", FHome.path() + "/config");
        FHomeEnv.emplace("HOME", FHome.path());
        FOldDesktop = SetDesktopServices(&FDesktop);
        InitializeBusinessModel();
        GetMyApp().VersionURL = FServer.Url("/brovane.inf?version=" + GetMyApp().Version).toString();
        GetMyApp().DownloadURL = FServer.Url("/brovane.zip").toString();
    }
    void TearDown() override {
        SetDesktopServices(FOldDesktop);
        FinalizeBusinessModel();
        UpdateTexts() = TUpdateTexts();
    }

    QApplication& FApplication = TestApplication();
    QTemporaryDir FHome;
    std::optional<ScopedEnv> FConfigHome;
    std::optional<ScopedEnv> FHomeEnv;
    RecordingDesktop FDesktop;
    IDesktopServices* FOldDesktop = nullptr;
    ScriptedHttpServer FServer;
};

// The Help menu's command asks the application record's address and tells the outcome in the
// main window's own words (entries 10045 and 10047).
TEST_F(UpdateCommandTest, CheckForUpdatesTellsTheOutcomeInTheWindowsWords) {
    TfmMain window;
    // The server reports the running version itself, so no update is found.
    FServer.Answer("/brovane.inf", {.Body = "version=" + GetMyApp().Version.toUtf8() + "\n"});
    window.ui().mnCheckForUpdates->trigger();
    ASSERT_EQ(FDesktop.Boxes.size(), 1u);
    EXPECT_EQ(FDesktop.Boxes[0].Text, "The application is up to date");
    EXPECT_EQ(FDesktop.Boxes[0].Flags, unsigned(MB_OK | MB_ICONINFORMATION));
    ASSERT_EQ(FServer.Requests().size(), 1u);
    // The version is sent percent-encoded in the query.
    EXPECT_EQ(FServer.Requests()[0].Path, "/brovane.inf?version=" + QUrl::toPercentEncoding(GetMyApp().Version));

    // Translating the window's entries changes both the box text and the shared update texts.
    window.Translate(10045, "Ajour");
    window.Translate(10047, "Ingen opdatering");
    window.ui().mnCheckForUpdates->trigger();
    ASSERT_EQ(FDesktop.Boxes.size(), 2u);
    EXPECT_EQ(FDesktop.Boxes[1].Text, "Ajour");
    EXPECT_EQ(UpdateTexts().UpdatesNotAvailable, "Ingen opdatering");

    // With the server closed the check fails silently, and no box is added.
    FServer.Close();
    window.ui().mnCheckForUpdates->trigger();
    EXPECT_EQ(FDesktop.Boxes.size(), 2u) << "no answer, no message";
}

}  // namespace
