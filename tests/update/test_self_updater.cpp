/*
 * Tests TSelfUpdater::CopyMe and StartMe on real files and processes. CopyMe must replace an
 * installed program, even one that is running, and keep the old one as "<dest>_previous". The copy
 * takes the replaced file's mode without set-id bits, and CopyMe retries while the new file is
 * missing. It must refuse missing targets, folders, non-executable files and symbolic links.
 * StartMe must wait, start the program, and when run as root start it as the user named by
 * PKEXEC_UID or SUDO_UID. FakeWait swaps in a wait that only records durations, so retries cost no
 * real time. Some cases need root and skip otherwise.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ScopedEnv.h"
#include "update/self_updater.h"

using namespace std::chrono_literals;

namespace {

// The uid and gid that a root child drops to, and the user StartMe is told to run as.
constexpr uid_t kNobody = 65534;

QByteArray Read(const QString& path) {
    QFile file(path);
    // Returns a fixed marker rather than empty bytes, so a missing file is told apart from an
    // empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Put(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
    QFile file(path);
    // An ASSERT in a void helper only leaves the helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // The mode is set after writing, so set-id bits and wide modes are exact whatever the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    // Keeps permission, set-id and sticky bits; a failed stat gives 0, which matches no expected
    // mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

QStringList Entries(const QString& folder) {
    // Hidden entries are included, so leftover temporary files would show.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Records every wait and advances a clock of its own instead of sleeping; onWait runs after
// each wait with the clock's new reading.
class FakeWait {
public:
    explicit FakeWait(std::function<void(std::chrono::milliseconds)> onWait = {})
        : FOnWait(std::move(onWait)) {
        // SetUpdateWait returns the wait it replaced; the destructor restores it, so FakeWaits
        // must end in reverse order of creation.
        FPrevious = SetUpdateWait([this](std::chrono::milliseconds duration) {
            Waits.push_back(duration);
            FNow += duration;
            // onWait sees the clock after the wait, so a file it creates is there for the attempt
            // that follows.
            if (FOnWait) FOnWait(FNow);
        });
    }
    ~FakeWait() { SetUpdateWait(std::move(FPrevious)); }

    std::vector<std::chrono::milliseconds> Waits;

private:
    std::function<void(std::chrono::milliseconds)> FOnWait;
    std::chrono::milliseconds FNow{0};
    TUpdateWait FPrevious;
};

// A folder that other users may enter, for programs that run as another user.
class OpenFolder {
public:
    // 0777 lets a child running as nobody read the new program, and lets a started script write
    // its .uid file here.
    OpenFolder() { ::chmod(QFile::encodeName(FDir.path()).constData(), 0777); }
    QString path() const { return FDir.path(); }
    QString filePath(const QString& name) const { return FDir.filePath(name); }

private:
    QTemporaryDir FDir;
};

TEST(CopyMe, ReplacesARunningProgramAndKeepsTheOldOneBeside) {
    QTemporaryDir folder, elsewhere;
    const QString installed = folder.filePath("brovane");
    const QString fresh = elsewhere.filePath("brovane");
    ASSERT_TRUE(QFile::copy("/bin/sleep", installed));
    ASSERT_EQ(::chmod(QFile::encodeName(installed).constData(), 0750), 0);
    ASSERT_TRUE(QFile::copy("/bin/echo", fresh));
    ASSERT_EQ(::chmod(QFile::encodeName(fresh).constData(), 0755), 0);
    Put(folder.filePath("brovane_previous"), "an older backup");
    const QByteArray oldProgram = Read(installed);

    QProcess running;
    // The old program keeps running through the copy, so replacing the file must not disturb the
    // running process.
    running.start(installed, {"30"});
    ASSERT_TRUE(running.waitForStarted(5000));

    FakeWait wait;
    EXPECT_TRUE(TSelfUpdater::CopyMe(fresh, installed));

    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_EQ(Read(installed), Read(fresh));
    // The copy takes the replaced program's 0750, not the source's 0755.
    EXPECT_EQ(ModeOf(installed), 0750u);
    EXPECT_EQ(Read(folder.filePath("brovane_previous")), oldProgram);
    // The earlier backup is overwritten by the program just replaced, and no other file is left
    // behind.
    EXPECT_EQ(Entries(folder.path()), QStringList({"brovane", "brovane_previous"}));
    // One one-second wait comes before the copy, even when the new file is already in place.
    EXPECT_EQ(wait.Waits, std::vector<std::chrono::milliseconds>{1000ms});

    QProcess replaced;
    replaced.start(installed, {"replaced"});
    ASSERT_TRUE(replaced.waitForFinished(5000));
    // The replaced path now runs echo.
    EXPECT_EQ(replaced.readAllStandardOutput(), "replaced\n");

    running.kill();
    running.waitForFinished(5000);
}

// The copy keeps the replaced program's permissions but never set-id bits: the process that makes
// it may be root, and the copy is then root's file.
TEST(CopyMe, TheCopyTakesTheReplacedModeWithoutSetIdBits) {
    const struct {
        mode_t installed, copy;
    } cases[] = {{0750, 0750}, {0700, 0700}, {04755, 0755}, {06711, 0711}};
    for (const auto& c : cases) {
        QTemporaryDir folder, elsewhere;
        const QString installed = folder.filePath("brovane");
        Put(installed, "old program", c.installed);
        Put(elsewhere.filePath("new"), "new program", 04777);
        FakeWait wait;
        EXPECT_TRUE(TSelfUpdater::CopyMe(elsewhere.filePath("new"), installed));
        EXPECT_EQ(ModeOf(installed), c.copy) << std::oct << c.installed;
        EXPECT_EQ(ModeOf(installed + "_previous"), c.copy) << std::oct << c.installed;
    }
}

// Whatever the second argument names, only an installed program is replaced: an update names the
// running program's real path, so anything else is a mistake that must not cost the user a file.
struct NotAProgramCase {
    const char* name;
    // make builds the target at dest; other is a separate executable that the link cases point to.
    std::function<void(const QString& dest, const QString& other)> make;
};

void PrintTo(const NotAProgramCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyMeRefuses : public testing::TestWithParam<NotAProgramCase> {};

TEST_P(CopyMeRefuses, TargetsThatAreNoInstalledProgram) {
    QTemporaryDir folder, elsewhere;
    const QString dest = folder.filePath("target");
    const QString other = elsewhere.filePath("other");
    Put(other, "someone else's program", 0755);
    Put(elsewhere.filePath("new"), "new program", 0755);
    GetParam().make(dest, other);
    const QStringList before = Entries(folder.path());
    const QByteArray content = Read(dest);
    const QString linkTarget = QFileInfo(dest).symLinkTarget();

    FakeWait wait;
    // A refusal comes before any wait or backup. It leaves the target, its folder and any linked
    // file as they were.
    EXPECT_FALSE(TSelfUpdater::CopyMe(elsewhere.filePath("new"), dest));

    EXPECT_EQ(wait.Waits, std::vector<std::chrono::milliseconds>());
    EXPECT_EQ(Entries(folder.path()), before);
    EXPECT_EQ(Read(dest), content);
    EXPECT_EQ(QFileInfo(dest).symLinkTarget(), linkTarget);
    EXPECT_EQ(Read(other), "someone else's program");
}

INSTANTIATE_TEST_SUITE_P(
    , CopyMeRefuses,
    testing::Values(NotAProgramCase{"Missing", [](const QString&, const QString&) {}},
                    NotAProgramCase{"Folder",
                                    [](const QString& dest, const QString&) {
                                        ASSERT_TRUE(QDir().mkpath(dest + "/inside"));
                                    }},
                    NotAProgramCase{"DataFile",
                                    [](const QString& dest, const QString&) {
                                        // A 0644 data file is not executable, so it is refused
                                        // like the other targets.
                                        Put(dest, "Row #,Date\r\n1,3/4/20\r\n", 0644);
                                    }},
                    NotAProgramCase{"LinkToAProgram",
                                    [](const QString& dest, const QString& other) {
                                        ASSERT_TRUE(QFile::link(other, dest));
                                    }},
                    NotAProgramCase{"LinkToNothing",
                                    [](const QString& dest, const QString& other) {
                                        ASSERT_TRUE(QFile::link(other + ".missing", dest));
                                    }}),
    [](const testing::TestParamInfo<NotAProgramCase>& info) {
        return std::string(info.param.name);
    });

// The copy fails until the new program is in place: the attempts go on while the waits last.
struct LateCase {
    std::chrono::milliseconds lateBy;
    bool replaced;
    std::size_t attempts;
};

void PrintTo(const LateCase& c, std::ostream* os) {
    *os << "late by " << c.lateBy.count() << " ms";
}

class CopyMeRetries : public testing::TestWithParam<LateCase> {};

// Each of up to four one-second waits is followed by an attempt. A file late by 0 ms is there
// after the first wait, 1500 ms after the second (clock 2000), and 3500 ms after the fourth (clock
// 4000). A file late by 4500 ms misses all four, so CopyMe answers false.
TEST_P(CopyMeRetries, EverySecondUpToFourTimes) {
    const LateCase& c = GetParam();
    QTemporaryDir folder, elsewhere;
    const QString installed = folder.filePath("brovane");
    const QString fresh = elsewhere.filePath("new");
    Put(installed, "old program", 0755);

    FakeWait wait([&](std::chrono::milliseconds now) {
        if (now >= c.lateBy && !QFileInfo::exists(fresh)) Put(fresh, "new program", 0755);
    });

    EXPECT_EQ(TSelfUpdater::CopyMe(fresh, installed), c.replaced);
    EXPECT_EQ(wait.Waits, std::vector<std::chrono::milliseconds>(c.attempts, 1000ms));
    EXPECT_EQ(Read(installed), c.replaced ? "new program" : "old program");
    // The backup is made even when every attempt fails, so the old program sits in both places.
    EXPECT_EQ(Read(installed + "_previous"), "old program");
    EXPECT_EQ(Entries(folder.path()), QStringList({"brovane", "brovane_previous"}));
}

INSTANTIATE_TEST_SUITE_P(, CopyMeRetries,
                         testing::Values(LateCase{0ms, true, 1}, LateCase{1500ms, true, 2},
                                         LateCase{3500ms, true, 4}, LateCase{4500ms, false, 4}),
                         [](const testing::TestParamInfo<LateCase>& info) {
                             return "LateBy" + std::to_string(info.param.lateBy.count()) + "ms";
                         });

TEST(CopyMe, ReplacesEvenWhenNoBackupCanBeMade) {
    QTemporaryDir folder, elsewhere;
    const QString installed = folder.filePath("brovane");
    Put(installed, "old program", 0755);
    Put(elsewhere.filePath("new"), "new program", 0755);
    // A non-empty folder holds the backup name; CopyMe still replaces the program and leaves that
    // folder alone.
    ASSERT_TRUE(QDir().mkpath(installed + "_previous/in-the-way"));
    FakeWait wait;
    EXPECT_TRUE(TSelfUpdater::CopyMe(elsewhere.filePath("new"), installed));
    EXPECT_EQ(Read(installed), "new program");
    EXPECT_TRUE(QFileInfo(installed + "_previous").isDir());
}

// Runs CopyMe in a child process that may not write the installed program's folder (root gives
// up its rights for that). Exit code: bit 0 set when CopyMe answered true, bit 1 when it waited.
int CopyMeWithoutRights(const QString& source, const QString& dest) {
    const pid_t child = fork();
    if (child == 0) {
        // Exit code 100 marks a failed drop of rights, distinct from the result codes 0 to 3.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(100);
        bool waited = false;
        SetUpdateWait([&](std::chrono::milliseconds) { waited = true; });
        const bool copied = TSelfUpdater::CopyMe(source, dest);
        // _exit keeps the forked child from running exit handlers and static destructors it shares
        // with the parent.
        _exit((copied ? 1 : 0) | (waited ? 2 : 0));
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CopyMe, AProcessThatMayNotReplaceTheProgramTouchesNothing) {
    QTemporaryDir folder;
    OpenFolder elsewhere;
    const QString installed = folder.filePath("brovane");
    Put(installed, "old program", 0755);
    Put(elsewhere.filePath("new"), "new program", 0755);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0555);

    // Expect 0: CopyMe answers false without waiting at all.
    EXPECT_EQ(CopyMeWithoutRights(elsewhere.filePath("new"), installed), 0);

    ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
    // The folder was made writable again just above, so these checks and the temporary folder's
    // removal can proceed.
    EXPECT_EQ(Read(installed), "old program");
    // Not even a backup was left.
    EXPECT_EQ(Entries(folder.path()), QStringList({"brovane"}));
}

// A program that writes the id of the user it runs as into a file beside it.
QString UserIdProgram(const OpenFolder& folder) {
    const QString program = folder.filePath("whoami.sh");
    // The script writes to "$0.uid", so the result lands beside the script in the open folder.
    Put(program, "#!/bin/sh\nid -u > \"$0.uid\"\n", 0755);
    return program;
}

std::optional<QByteArray> AwaitFile(const QString& path, std::chrono::milliseconds limit) {
    // Polls every 20 ms; a file counts only once it ends in a newline, so a half-written id is
    // never read.
    for (auto waited = 0ms; waited < limit; waited += 20ms) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            if (text.endsWith('\n')) return text.trimmed();
        }
        QThread::msleep(20);
    }
    return std::nullopt;
}

TEST(StartMe, AnswersFalseWithoutAFileToStart) {
    QTemporaryDir folder;
    for (const QString& location : {folder.filePath("missing"), folder.path()}) {
        FakeWait wait;
        EXPECT_FALSE(TSelfUpdater::StartMe(location)) << location.toStdString();
        // StartMe waits half a second first, even when there is nothing to start, whether a
        // missing path or a folder.
        EXPECT_EQ(wait.Waits, std::vector<std::chrono::milliseconds>{500ms});
    }
}

TEST(StartMe, StartsTheProgramAsTheUserWhoRanTheUpdate) {
    OpenFolder folder;
    const QString program = UserIdProgram(folder);
    const bool root = geteuid() == 0;
    ScopedEnv pkexec("PKEXEC_UID", std::nullopt);
    // With PKEXEC_UID unset only SUDO_UID matters: as root the program must run as nobody,
    // otherwise as the current user.
    ScopedEnv sudo("SUDO_UID", root ? std::optional<QString>("65534") : std::nullopt);
    FakeWait wait;

    EXPECT_TRUE(TSelfUpdater::StartMe(program));

    EXPECT_EQ(AwaitFile(program + ".uid", 10s), QByteArray::number(root ? kNobody : geteuid()));
    EXPECT_EQ(wait.Waits, std::vector<std::chrono::milliseconds>{500ms});
}

TEST(StartMe, PkexecNamesTheUserBeforeSudo) {
    if (geteuid() != 0) GTEST_SKIP() << "only a root process changes the user";
    OpenFolder folder;
    const QString program = UserIdProgram(folder);
    ScopedEnv pkexec("PKEXEC_UID", "65534");
    // With both set, PKEXEC_UID's 65534 wins over SUDO_UID's 0.
    ScopedEnv sudo("SUDO_UID", "0");
    FakeWait wait;
    EXPECT_TRUE(TSelfUpdater::StartMe(program));
    EXPECT_EQ(AwaitFile(program + ".uid", 10s), QByteArray::number(kNobody));
}

TEST(StartMe, RootWithoutAnInvokingUserStartsNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "only a root process changes the user";
    OpenFolder folder;
    const QString program = UserIdProgram(folder);
    for (const std::optional<QString>& uid :
         {std::optional<QString>(), std::optional<QString>("0"), std::optional<QString>("x12"),
          std::optional<QString>("4000000000")}) {
        ScopedEnv pkexec("PKEXEC_UID", std::nullopt);
        ScopedEnv sudo("SUDO_UID", uid);
        FakeWait wait;
        EXPECT_FALSE(TSelfUpdater::StartMe(program)) << uid.value_or("unset").toStdString();
    }
    // No .uid file within half a second shows the program was never started for any of the values.
    EXPECT_EQ(AwaitFile(program + ".uid", 500ms), std::nullopt);
}

}  // namespace
