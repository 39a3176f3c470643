#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <stdexcept>

#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TestApplication.h"
#include "tests/update/zip_support.h"
#include "ui_form_selfupdate.h"
#include "update/form_selfupdate.h"
#include "update/run_as_user.h"
#include "update/self_updater.h"
#include "update/update_info.h"

using namespace std::chrono_literals;

namespace {

const QString kProductURL = QStringLiteral("https://www.tarnwickel.example/brovane/download");

// Returns the file's bytes, or an empty array when the file cannot be opened, which AwaitFile
// treats as not yet written.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A zip package made by python3's zipfile, with the given entries stored uncompressed.
QByteArray Package(const std::vector<std::pair<std::string, QByteArray>>& entries) {
    // The script takes entry i's name from argv[2i+2] and its content from the file named in
    // argv[2i+3]; for two entries, argv[2] to argv[5] are name0, content0, name1, content1.
    // Passing contents through files keeps any bytes intact.
    zip_test::TempDir dir;
    std::string script = "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n";
    std::vector<std::string> args{dir / "package.zip"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string content = dir / ("content" + std::to_string(i));
        zip_test::WriteFile(content, entries[i].second.toStdString());
        script += "    z.writestr(sys.argv[" + std::to_string(2 * i + 2) + "], open(sys.argv[" +
                  std::to_string(2 * i + 3) + "], 'rb').read())\n";
        args.push_back(entries[i].first);
        args.push_back(content);
    }
    const zip_test::CommandResult made = zip_test::Python(dir, script, args);
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return QByteArray::fromStdString(zip_test::ReadFile(dir / "package.zip"));
}

// The ELF magic, some text and 20000 'x' bytes; only the exact bytes matter, compared after
// unpacking and at start.
const QByteArray kProgram = QByteArray("\x7F" "ELF new program ") + QByteArray(20000, 'x');

// The cases pin the format down. The key matches in any letter case, but only with nothing between
// it and the start of the line or the '='. The value runs from the first '=' to the line end, with
// spaces kept, and the first of duplicate keys wins. CR, LF or CRLF end a line, and a leading
// UTF-8 byte order mark is skipped. A missing key or an empty file gives an empty string. A value
// that isn't valid UTF-8, like Caf\xE9, is read as Latin-1, so both spellings of Café come out
// alike.
TEST(UpdateInformation, KeysAndValues) {
    struct Case {
        const char* file;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"version=3.1\r\ndescription=Faster\r\n", "version", "3.1"},
        {"Version=3.1\n", "version", "3.1"},
        {"VERSION=3.1", "version", "3.1"},
        {"version =3.1\nother=1\n", "version", ""},
        {" version=3.1\n", "version", ""},
        {"version= 3.1 \n", "version", " 3.1 "},
        {"version=3.1\nversion=9.9\n", "version", "3.1"},
        {"a=1\rversion=3.2\rdescription=x", "version", "3.2"},
        {"description=a=b\n", "description", "a=b"},
        {"version=3.1\n", "description", ""},
        {"", "version", ""},
        {"\xEF\xBB\xBFversion=4\n", "version", "4"},
        {"description=Caf\xE9\n", "description", "Caf\xC3\xA9"},
        {"description=Caf\xC3\xA9\n", "description", "Caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpdateInfoValue(QByteArray(c.file), QString::fromLatin1(c.key)), QString::fromUtf8(c.value))
            << c.file;
    }
}

TEST(UpdateInformation, VersionsCompareFieldByFieldAsNumbers) {
    struct Case {
        const char* offered;
        const char* running;
        bool newer;
    };
    const Case cases[] = {
        {"3.0.0.9", "3.0.0.10", false},  // compared as text this would be a downgrade
        {"3.0.0.10", "3.0.0.9", true},
        {"3.0.0.10", "3.0.0.10", false},
        {"3.0.1", "3.0.0.10", true},
        {"3.1", "3.1.0", false},
        {"3.1.0.1", "3.1", true},
        {"10.0", "9.9.9", true},
        {"3.0.0.2", "3.0.0.2-beta", false},
        {"3.0.0.3", "3.0.0.2-beta", true},
        {"003.1", "3.0", true},
        {"99999999999999999999.1", "99999999999999999998.9", true},
        {"", "1.0", false},
        {"new", "1.0", false},
        {"1.0", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.offered), QString::fromLatin1(c.running)), c.newer)
            << c.offered << " against " << c.running;
    }
}

// Exact halves go to the even neighbour: 1/8 is 12.5 and gives 12, 3/8 gives 38, 5/8 gives 62,
// 1/200 gives 0 and 3/200 gives 2. A length of zero or less, or more received than the length,
// gives 100. 2^40 of 2^41 gives 50 with no overflow.
TEST(UpdateInformation, PercentRoundsHalfToEven) {
    struct Case {
        qint64 received, length;
        int percent;
    };
    const Case cases[] = {
        {0, 1000, 0},   {1, 8, 12},   {3, 8, 38},       {5, 8, 62},     {1, 3, 33},
        {2, 3, 67},     {8, 8, 100},  {1, 200, 0},      {3, 200, 2},    {500, -1, 100},
        {500, 0, 100},  {9, 8, 100},  {1LL << 40, 1LL << 41, 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DownloadPercent(c.received, c.length), c.percent) << c.received << "/" << c.length;
    }
}

// Polls every 50 ms, for about 10 s at most, until the file has content; returns empty if it never
// does.
QByteArray AwaitFile(const QString& path) {
    QByteArray text;
    for (int waited = 0; waited < 10000 && text.isEmpty(); waited += 50) {
        QThread::msleep(50);
        text = ReadAll(path);
    }
    return text;
}

// The script writes each argument followed by | into a temporary file and then renames it, so
// AwaitFile never reads a half-written result. The second argument holds spaces and quotes and
// must still arrive as one argument. Once the executable bit is removed, and for a path that
// doesn't exist, StartDetached must return false.
TEST(StartDetached, PassesArgumentsApartAndReportsAProgramThatCannotRun) {
    QTemporaryDir folder;
    const QString script = folder.filePath("arguments.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
    file.close();
    ::chmod(QFile::encodeName(script).constData(), 0755);
    EXPECT_TRUE(StartDetached(script, {"setup", "/opt/my \"programs\"/brovane"}, nullptr));
    EXPECT_EQ(AwaitFile(script + ".out"), "setup|/opt/my \"programs\"/brovane|");

    ::chmod(QFile::encodeName(script).constData(), 0644);
    EXPECT_FALSE(StartDetached(script, {}, nullptr)) << "not executable";
    EXPECT_FALSE(StartDetached(folder.filePath("missing"), {}, nullptr));
}

class UpdateCheckTest : public ::testing::Test {
protected:
    // Serves version 2.0 at construction, so each test adds only the package answer it needs.
    // Package and Executable are where the download and the unpacked program are expected in
    // DownloadFolder; Installed lies in a folder of its own.
    UpdateCheckTest() {
        Installed = InstallFolder.filePath(QStringLiteral("brovane"));
        Package = QDir(DownloadFolder.path()).filePath(QStringLiteral("Brovane.zip"));
        Executable = QDir(DownloadFolder.path()).filePath(QStringLiteral("Brovane"));
        Information("version=2.0\r\ndescription=Faster reading\r\n");
    }

    void Information(const QByteArray& text) { Server.Answer("/brovane.inf", {.Body = text}); }

    // Every callback records into the fixture. TempFolder gives the download folder with a
    // trailing slash. Start reads the program when it is called, to prove it is then complete and
    // executable; it throws StartError if one is set and otherwise returns StartAnswer.
    TUpdateHost Host() {
        TUpdateHost host;
        host.TempFolder = [this] { return DownloadFolder.path() + QLatin1Char('/'); };
        host.ShowInformation = [this](const QString& text) { Messages.push_back(text); };
        host.OpenInBrowser = [this](const QString& url) { Opened.push_back(url); };
        host.ShowUpdate = [this](const TUpdateOffer& offer, const TUpdateProceedProc& proceed) {
            Offers.push_back(offer);
            return Dialog(proceed);
        };
        host.Start = [this](const QString& program, const QStringList& arguments) {
            Started.push_back({program, arguments});
            // The program must be complete and runnable by the time it is started.
            StartedBytes = ReadAll(program);
            StartedExecutable = QFileInfo(program).isExecutable();
            if (!StartError.empty()) throw std::runtime_error(StartError);
            return StartAnswer;
        };
        host.Quit = [this] { ++Quits; };
        return host;
    }

    // Runs one update with 2 s time-outs. The information URL carries the running version as a
    // query, which the success test finds in the server's request log.
    int DoUpdate(const QString& running = QStringLiteral("1.0")) {
        TSelfUpdater updater(Host());
        updater.SetTimeouts(2s, 2s);
        return updater.DoUpdate(running, Server.Url("/brovane.inf?version=" + running).toString(),
                                Server.Url("/brovane.zip").toString(), Installed,
                                QStringLiteral("Brovane.zip"), kProductURL);
    }

    // The same server paths for CheckForUpdates, without the version query.
    TUpdateSource Source() const {
        return {QStringLiteral("1.0"), Server.Url("/brovane.inf").toString(),
                Server.Url("/brovane.zip").toString(), QStringLiteral("Brovane.zip"), kProductURL};
    }

    QApplication& App = TestApplication();
    ScriptedHttpServer Server;
    QTemporaryDir DownloadFolder;
    QTemporaryDir InstallFolder;
    QString Installed, Package, Executable;

    // The update dialog stand-in: presses Update Now, noting what the update reports.
    std::function<int(const TUpdateProceedProc&)> Dialog = [this](const TUpdateProceedProc& proceed) {
        const bool updated = proceed([this](int position) { Progress.push_back(position); },
                                     [] { return false; }, [this] { ++Failures; });
        // Gives 1 after a successful update, 3 once the failure callback has run, and 0 when
        // proceed failed without reporting; cancel always answers no.
        return updated ? 1 : (Failures > 0 ? 3 : 0);
    };
    std::vector<TUpdateOffer> Offers;
    std::vector<int> Progress;
    int Failures = 0;
    std::vector<std::pair<QString, QStringList>> Started;
    QByteArray StartedBytes;
    bool StartedExecutable = false;
    bool StartAnswer = true;
    std::string StartError;
    int Quits = 0;
    std::vector<QString> Messages;
    std::vector<QString> Opened;
};

// An offer that passes the version check leads to one offer and, with no package served, to
// urFailed; every other case is up to date with no offer. Offers is cleared per case because the
// fixture lives through the loop.
TEST_F(UpdateCheckTest, OfferedVersionDecidesBetweenOfferAndUpToDate) {
    struct Case {
        const char* information;
        const char* running;
        int result;
    };
    const Case cases[] = {
        {"version=2.0\n", "1.0", urFailed},  // offered; no package on the server
        {"Version=2.0\n", "1.0", urFailed},
        {"version = 2.0\n", "1.0", urUpToDate},
        {"description=x\n", "1.0", urUpToDate},
        {"version=3.0.0.9\n", "3.0.0.10", urUpToDate},
        {"version=3.0.0.10\n", "3.0.0.9", urFailed},
        {"version=1.0\n", "1.0", urUpToDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.information);
        Offers.clear();
        Information(c.information);
        EXPECT_EQ(DoUpdate(QString::fromLatin1(c.running)), c.result);
        EXPECT_EQ(Offers.size(), c.result == urUpToDate ? 0u : 1u);
    }
    EXPECT_TRUE(Started.empty());
}

TEST_F(UpdateCheckTest, SuccessStartsTheNewProgramWithSetupAndTheInstalledPath) {
    Information("description=Faster reading\nversion=2.0\n");
    // 4096-byte chunks with 5 ms pauses make several progress positions, which must rise to 100
    // from below. The program must start from beside the package with setup and the installed
    // path, followed by exactly one quit. The two requests are the information file and the
    // package.
    Server.Answer("/brovane.zip", {.Body = ::Package({{"Brovane", kProgram}}), .ChunkSize = 4096, .ChunkDelayMs = 5});

    EXPECT_EQ(DoUpdate(), urStarted);

    ASSERT_EQ(Offers.size(), 1u);
    EXPECT_EQ(Offers[0].Version, "2.0");
    EXPECT_EQ(Offers[0].Description, "Faster reading");
    EXPECT_EQ(Offers[0].ProductURL, kProductURL);
    EXPECT_EQ(Offers[0].ProductURLLabel, kProductURL);
    EXPECT_FALSE(Offers[0].IsUpgrade);
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0].first, Executable);
    EXPECT_EQ(Started[0].second, QStringList({"setup", Installed}));
    EXPECT_EQ(StartedBytes, kProgram);
    EXPECT_TRUE(StartedExecutable);
    EXPECT_EQ(Quits, 1);
    EXPECT_EQ(Failures, 0);
    ASSERT_FALSE(Progress.empty());
    EXPECT_EQ(Progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(Progress.begin(), Progress.end()));
    EXPECT_LT(Progress.front(), 100);
    ASSERT_EQ(Server.Requests().size(), 2u);
    EXPECT_EQ(Server.Requests()[0].Path, "/brovane.inf?version=1.0");
}

TEST_F(UpdateCheckTest, WithoutContentLengthEveryProgressIs100) {
    // ContentLength -1 leaves the length unknown, and DownloadPercent gives 100 for any length of
    // zero or less, so each reported position is 100.
    Server.Answer("/brovane.zip", {.Body = ::Package({{"Brovane", kProgram}}), .ContentLength = -1,
                                   .ChunkSize = 4096, .ChunkDelayMs = 5});
    EXPECT_EQ(DoUpdate(), urStarted);
    ASSERT_FALSE(Progress.empty());
    for (int position : Progress) EXPECT_EQ(position, 100);
}

// The program ends only when the new one runs: a start that fails leaves it running and failed.
TEST_F(UpdateCheckTest, FailedStartKeepsTheProgramRunning) {
    Server.Answer("/brovane.zip", {.Body = ::Package({{"Brovane", kProgram}})});
    StartAnswer = false;
    EXPECT_EQ(DoUpdate(), urFailed);
    EXPECT_EQ(Started.size(), 1u);
    EXPECT_EQ(Quits, 0);
    EXPECT_GE(Failures, 1);

    // This time Start throws; DoUpdate must report the failure instead of letting the exception
    // out, and must still not quit.
    StartError = "cannot fork";
    Failures = 0;
    EXPECT_EQ(DoUpdate(), urFailed) << "an exception inside the update is its failure";
    EXPECT_EQ(Quits, 0);
    EXPECT_GE(Failures, 1);
}

// Each case must fail well inside 10 s despite the 2 s time-outs, report a failure and leave no
// unpacked program, and nothing is ever started. The stalled case depends on the time-out to end
// the download.
TEST_F(UpdateCheckTest, BrokenDownloadsStartNothing) {
    const QByteArray good = ::Package({{"Brovane", kProgram}});
    QByteArray damaged = good;
    // The data starts after the 30 fixed header bytes and the 7-byte name, so this byte is part of
    // the program and only the CRC-32 can catch the change.
    damaged[30 + 7 + 1000] = char(damaged[30 + 7 + 1000] ^ 0x55);  // inside the stored program
    struct Case {
        const char* name;
        TScriptedAnswer answer;
    };
    const Case cases[] = {
        {"not found", {.Status = 404, .Body = "missing"}},
        {"closed early", {.Body = good.left(good.size() / 2), .ContentLength = good.size()}},
        {"stalled", {.Body = good.left(100), .ContentLength = good.size(), .Stall = true}},
        {"other entry", {.Body = ::Package({{"Brovane.exe", kProgram}, {"readme.txt", "hello"}})}},
        {"not a zip", {.Body = "this is no archive"}},
        {"CRC mismatch", {.Body = damaged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Failures = 0;
        Server.Answer("/brovane.zip", c.answer);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(DoUpdate(), urFailed);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_GE(Failures, 1);
        EXPECT_FALSE(QFileInfo::exists(Executable));
    }
    EXPECT_TRUE(Started.empty());
    EXPECT_EQ(Quits, 0);
}

TEST_F(UpdateCheckTest, NoInformationMeansNoUpdateAndNoMessage) {
    // The server promises 1000 bytes but stalls, so only the time-out can end the fetch, and the 6
    // s bound checks that it does.
    Server.Answer("/brovane.inf", {.Body = "version=2.0\n", .ContentLength = 1000, .Stall = true});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(DoUpdate(), urNoInformation) << "stalled past the time-out";
    EXPECT_LT(clock.elapsed(), 6000);

    Server.Answer("/brovane.inf", {.Status = 404, .Body = "version=2.0\n"});
    EXPECT_EQ(DoUpdate(), urNoInformation);
    // Called with false, CheckForUpdates reports up-to-date and failed checks, yet with no
    // information it must still say nothing.
    CheckForUpdates(false, Source(), Host());

    Server.Close();
    EXPECT_EQ(DoUpdate(), urNoInformation);
    CheckForUpdates(false, Source(), Host());

    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Offers.empty());
}

TEST_F(UpdateCheckTest, ManualCheckTellsUpToDateAndFailure) {
    Information("version=1.0\n");
    CheckForUpdates(false, Source(), Host());
    CheckForUpdates(true, Source(), Host());
    EXPECT_EQ(Messages, std::vector<QString>{"The application is up to date"});

    Messages.clear();
    Information("version=2.0\n");
    UpdateTexts().UpdatesNotAvailable = QStringLiteral("translated");
    CheckForUpdates(false, Source(), Host());
    UpdateTexts() = TUpdateTexts();
    EXPECT_EQ(Messages, std::vector<QString>{"translated"});

    Messages.clear();
    Server.Answer("/brovane.zip", {.Body = ::Package({{"Brovane", kProgram}})});
    CheckForUpdates(false, Source(), Host());
    EXPECT_TRUE(Messages.empty());
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0].second, QStringList({"setup", QCoreApplication::applicationFilePath()}));
}

// Later pressed in the real dialog while the package trickles in: the download stops, the
// package goes, and the dialog ends as failed once the update has returned.
TEST_F(UpdateCheckTest, LaterDuringTheDownloadStopsIt) {
    // 512-byte chunks every 100 ms make the package of about 20 KB take some 4 s, leaving time to
    // press Later at 300 ms.
    Server.Answer("/brovane.zip", {.Body = ::Package({{"Brovane", kProgram}}), .ChunkSize = 512, .ChunkDelayMs = 100});
    TUpdateHost host = Host();
    bool packageSeen = false;
    host.ShowUpdate = [&](const TUpdateOffer& offer, const TUpdateProceedProc& proceed) {
        TfmSelfUpdate dialog;
        dialog.Fill(offer, proceed, {});
        dialog.show();
        // The timer fires while btUpdate's click is still inside the download, so the download
        // must keep handling events. packageSeen shows that the package was already being written.
        QTimer::singleShot(300, &dialog, [&] {
            packageSeen = QFileInfo::exists(Package);
            dialog.ui().btLater->click();
        });
        dialog.ui().btUpdate->click();
        return dialog.result();
    };
    TSelfUpdater updater(host);
    updater.SetTimeouts(2s, 2s);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(updater.DoUpdate("1.0", Server.Url("/brovane.inf").toString(), Server.Url("/brovane.zip").toString(),
                               Installed, "Brovane.zip", kProductURL),
              urFailed);
    EXPECT_LT(clock.elapsed(), 3000) << "the whole package would take 4 s";
    EXPECT_TRUE(packageSeen);
    EXPECT_FALSE(QFileInfo::exists(Package));
    EXPECT_TRUE(Started.empty());
    EXPECT_EQ(Quits, 0);
}

// The whole way with the real start: the package's program is unpacked and started with
// "setup DEST", replaces DEST through the self-replacement and starts it, which leaves a marker.
TEST_F(UpdateCheckTest, EndToEndTheNewProgramReplacesTheInstalledOne) {
    QTemporaryDir installFolder;
    ::chmod(QFile::encodeName(installFolder.path()).constData(), 0777);
    const QString dest = installFolder.filePath("brovane");
    QFile::copy("/bin/true", dest);
    ::chmod(QFile::encodeName(dest).constData(), 0755);
    // A root process starts the installed program only as the user who ran the update.
    ScopedEnv pkexec("PKEXEC_UID", std::nullopt);
    // PKEXEC_UID is cleared. Under root, SUDO_UID gives the user id the installed program must
    // start as; otherwise it is cleared too.
    ScopedEnv sudo("SUDO_UID", geteuid() == 0 ? std::optional<QString>("65534") : std::nullopt);

    const QByteArray helper = ReadAll(QStringLiteral(BROVANE_SETUP_HELPER));
    ASSERT_FALSE(helper.isEmpty());
    Server.Answer("/brovane.zip", {.Body = ::Package({{"Brovane", helper}})});
    TUpdateHost host = Host();
    host.Start = nullptr;
    TSelfUpdater updater(host);
    EXPECT_EQ(updater.DoUpdate("1.0", Server.Url("/brovane.inf").toString(), Server.Url("/brovane.zip").toString(),
                               dest, "Brovane.zip", kProductURL),
              urStarted);
    EXPECT_EQ(Quits, 1);

    // The marker is awaited because the helper's chain runs detached after DoUpdate has returned;
    // the old program must be kept as dest_previous.
    EXPECT_EQ(AwaitFile(dest + ".started"), "started\n");
    EXPECT_EQ(ReadAll(dest), helper);
    EXPECT_TRUE(QFileInfo::exists(dest + "_previous"));
}

}  // namespace
