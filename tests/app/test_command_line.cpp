/*
 * Drives ProgramMain through a TProgramStart whose copy, start, root, display, quiet-conversion
 * and window hooks are lambdas that record what they were asked, so each start-up path can be
 * checked without touching the system. Parameterised cases map argument lists to a way: the
 * self-update stage, a quiet conversion, or the window. A temporary-folder fixture then checks how
 * ExpandFileMask matches wildcards and how CommandLineFiles and LoadFromCommandLine keep argument
 * order. The tests share the global SkipCommandLine flag, so the helpers clear it around each run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_start.h"
#include "tests/support/ProgramArguments.h"

namespace {

// With SkipCommandLine set, CommandLineFiles returns nothing (see the file tests below), so each
// new argument list clears it.
void SetArguments(const QStringList& arguments) {
    SetProgramArguments(arguments);
    SkipCommandLine = false;
}

// Ended: neither the quiet conversion nor the window ran.
enum class Way { Ended, Quiet, Window };

// What ProgramMain did, watched through fake ways on.
struct Outcome {
    // The source and destination passed to CopyMe; empty when no copy was asked for.
    std::optional<std::pair<QString, QString>> copied;
    // The location passed to StartMe, if it was called.
    std::optional<QString> started;
    Way way = Way::Ended;
    QStringList argumentsSeen;  // by the quiet conversion or the window
    // Stays -1 until ProgramMain returns.
    int exitCode = -1;
};

// The lambdas capture outcome and the flags by reference and are used only inside the ProgramMain
// call below. By default every step succeeds and a display exists.
Outcome StartWith(const QStringList& arguments, bool copyWorks = true, bool startWorks = true,
                  bool leaveRootWorks = true, bool display = true) {
    SetArguments(arguments);
    Outcome outcome;
    TProgramStart start;
    start.CopyMe = [&](const QString& source, const QString& dest) {
        outcome.copied = std::pair(source, dest);
        return copyWorks;
    };
    start.StartMe = [&](const QString& location) {
        outcome.started = location;
        return startWorks;
    };
    start.LeaveRoot = [&] { return leaveRootWorks; };
    start.ConvertQuietly = [&] {
        outcome.way = Way::Quiet;
        outcome.argumentsSeen = CommandLineArguments();
        // Exit codes 7 and 3 differ, so a test can tell from the return value alone which hook
        // ran.
        return 7;
    };
    start.OpenWindow = [&] {
        outcome.way = Way::Window;
        outcome.argumentsSeen = CommandLineArguments();
        return 3;
    };
    start.HasDisplay = [&] { return display; };
    outcome.exitCode = ProgramMain(start);
    // Cleared again, so a flag set during the run does not carry into the next test.
    SkipCommandLine = false;
    return outcome;
}

struct WayCase {
    const char* name;
    QStringList arguments;
    Way way;
};

// Makes gtest print the case name in failure messages instead of the bytes of the struct.
void PrintTo(const WayCase& c, std::ostream* os) {
    *os << c.name;
}

class StartWay : public testing::TestWithParam<WayCase> {};

TEST_P(StartWay, FollowsTheArguments) {
    const WayCase& c = GetParam();
    const Outcome outcome = StartWith(c.arguments);
    EXPECT_EQ(outcome.way, c.way);
    // The self-update stage ends with exit code 0. The other ways must get the arguments
    // unchanged, with no copy made.
    if (c.way == Way::Ended) {
        EXPECT_EQ(outcome.exitCode, 0);
    } else {
        EXPECT_FALSE(outcome.copied);
        EXPECT_EQ(outcome.argumentsSeen, c.arguments);
        EXPECT_EQ(outcome.exitCode, c.way == Way::Quiet ? 7 : 3);
    }
}

// The empty first argument gives the suite no prefix, and each test is named after WayCase::name.
// By these cases, the self-update stage needs exactly two arguments with a lower-case "setup"
// first, whatever the second one is. A quiet conversion needs at least two arguments whose last
// one ends in ".csv" in its name part, compared case-insensitively in ASCII only; a bare ".csv"
// name counts. Everything else opens the window.
INSTANTIATE_TEST_SUITE_P(
    , StartWay,
    testing::Values(
        WayCase{"SetupAndPath", {"setup", "/opt/brovane/brovane"}, Way::Ended},
        WayCase{"SetupBeforeACsvName", {"setup", "out.csv"}, Way::Ended},
        WayCase{"SetupCapitalised", {"Setup", "/opt/brovane/brovane"}, Way::Window},
        WayCase{"SetupUpperCase", {"SETUP", "/opt/brovane/brovane"}, Way::Window},
        WayCase{"SetupWithAThirdArgument", {"setup", "/opt/brovane/brovane", "x"}, Way::Window},
        WayCase{"SetupAloneIsAFileName", {"setup"}, Way::Window},
        WayCase{"SetupWithThreeEndingInCsv", {"setup", "/opt/b", "out.csv"}, Way::Quiet},
        WayCase{"TwoFilesAndCsv", {"a.qif", "b.qif", "out.csv"}, Way::Quiet},
        WayCase{"CsvInMixedCase", {"a.qif", "out.CsV"}, Way::Quiet},
        WayCase{"CsvNameWithoutStem", {"a.qif", "/tmp/.csv"}, Way::Quiet},
        WayCase{"CsvAlone", {"out.csv"}, Way::Window}, WayCase{"NoArguments", {}, Way::Window},
        WayCase{"OtherExtension", {"a.qif", "out.csv.bak"}, Way::Window},
        WayCase{"CsvOnlyInTheFolderPart", {"a.qif", "out.csv/table"}, Way::Window},
        // A letter whose upper case is "S" outside ASCII does not make ".CSV".
        WayCase{"NonAsciiLookalike", {"a.qif", QString::fromUtf8("out.c\u017Fv")}, Way::Window}),
    [](const testing::TestParamInfo<WayCase>& info) { return std::string(info.param.name); });

// "--help", and a window where none can be shown, end with the usage text and exit code 2; a
// quiet conversion needs no display.
TEST(StartUsage, HelpAndAMissingDisplayEndWithTheUsage) {
    const struct {
        QStringList arguments;
        bool display;
        Way way;
        int exitCode;
    } cases[] = {
        {{"--help"}, true, Way::Ended, kUsageExitCode},
        {{"a.qif", "--help", "out.csv"}, true, Way::Ended, kUsageExitCode},
        {{"a.qif"}, false, Way::Ended, kUsageExitCode},
        {{}, false, Way::Ended, kUsageExitCode},
        {{"a.qif", "out.csv"}, false, Way::Quiet, 7},
    };
    for (const auto& c : cases) {
        const Outcome outcome = StartWith(c.arguments, true, true, true, c.display);
        EXPECT_EQ(outcome.way, c.way) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
    }
}

// The copy's source is the running executable as resolved through /proc/self/exe. The path given
// after "setup" is both the copy's destination and the location started.
TEST(SelfUpdateStage, CopiesTheRunningExecutableAndStartsTheCopy) {
    const Outcome outcome = StartWith({"setup", "/opt/brovane/brovane"});
    ASSERT_TRUE(outcome.copied);
    EXPECT_EQ(outcome.copied->first, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    EXPECT_FALSE(outcome.copied->first.isEmpty());
    EXPECT_EQ(outcome.copied->second, "/opt/brovane/brovane");
    EXPECT_EQ(outcome.started, "/opt/brovane/brovane");
}

// When either the copy or the start fails, the run falls back to the window, and the window sees
// no arguments, so "setup" is never loaded as a file. StartMe is called only after a successful
// copy.
TEST(SelfUpdateStage, AFailureOpensTheWindowWithTheArgumentsIgnored) {
    struct Case {
        QStringList arguments;
        bool copyWorks, startWorks;
    };
    for (const Case& c : {Case{{"setup", "/opt/brovane/brovane"}, false, true},
                          Case{{"setup", "/opt/brovane/brovane"}, true, false},
                          Case{{"setup", "out.csv"}, false, true}}) {
        const Outcome outcome = StartWith(c.arguments, c.copyWorks, c.startWorks);
        EXPECT_EQ(outcome.way, Way::Window) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.argumentsSeen, QStringList());
        EXPECT_EQ(outcome.started.has_value(), c.copyWorks);
    }
}

// When the copy fails and LeaveRoot also fails, no window opens and the run ends with exit code 1.
TEST(SelfUpdateStage, NoWindowOpensWhenRootRightsCannotBeGivenUp) {
    const Outcome outcome = StartWith({"setup", "/opt/brovane/brovane"}, false, true, false);
    EXPECT_EQ(outcome.way, Way::Ended);
    EXPECT_EQ(outcome.exitCode, 1);
}

// A folder of statement files, links and folders whose names the masks are tried on.
class FileMasks : public testing::Test {
protected:
    // Creates plain, hidden, bracketed, spaced, upper-case and non-ASCII names, a folder whose
    // name matches *.qif, a link to a file and a link to nothing, so each mask can be tried
    // against all of them.
    void SetUp() override {
        for (const char* name :
             {"a.qif", "b.qif", "C.QIF", ".hidden.qif", "[1].qif", "x y.qif", "aXbXb.qif",
              "notes.txt", "\xF0\x9F\x98\x80.qif", "\xEF\xBC\xA1.qif"})
            Touch(QString::fromUtf8(name));
        ASSERT_TRUE(QDir(Path()).mkdir("sub.qif"));
        ASSERT_TRUE(QDir(Path()).mkdir("sub2"));
        ASSERT_TRUE(QFile::link(Path("a.qif"), Path("link.qif")));
        ASSERT_TRUE(QFile::link(Path("missing"), Path("broken.qif")));
    }
    void Touch(const QString& name) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // With no name, returns the folder path with a trailing slash, so a mask can be appended
    // directly.
    QString Path(const QString& name = QString()) const {
        return name.isEmpty() ? FDir.path() + u'/' : FDir.filePath(name);
    }
    QStringList Paths(const QStringList& names) const {
        QStringList paths;
        for (const QString& name : names) paths.append(Path(name));
        return paths;
    }

    QTemporaryDir FDir;
};

// By these cases, matching is case-sensitive, '*' and '?' are wildcards, and '[' ']' are taken
// literally. '?' matches a single character, non-ASCII ones included, and hidden files are found.
// Folders and dangling links are skipped, while a link to an existing file is kept.
TEST_F(FileMasks, MatchFilesInNameOrder) {
    const struct {
        const char* mask;
        QStringList files;
    } cases[] = {
        // Name order is code point order: U+FF21 comes before U+1F600, though not in UTF-16.
        {"*.qif",
         {".hidden.qif", "[1].qif", "a.qif", "aXbXb.qif", "b.qif", "link.qif", "x y.qif",
          QString::fromUtf8("\xEF\xBC\xA1.qif"), QString::fromUtf8("\xF0\x9F\x98\x80.qif")}},
        {"?.qif",
         {"a.qif", "b.qif", QString::fromUtf8("\xEF\xBC\xA1.qif"),
          QString::fromUtf8("\xF0\x9F\x98\x80.qif")}},
        {"a*b.qif", {"aXbXb.qif"}},
        {"*.QIF", {"C.QIF"}},
        {"*t*", {"notes.txt"}},
        {"sub*", {}},
        {"nothing*", {}},
        {"a.qif", {"a.qif"}},
        {"[1].qif", {"[1].qif"}},
        {"x y.qif", {"x y.qif"}},
        {"link.qif", {"link.qif"}},
        {"broken.qif", {}},
        {"sub.qif", {}},
        {"missing.qif", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandFileMask(Path(c.mask)), Paths(c.files)) << c.mask;
}

// Wildcards in the folder part are not expanded, and a doubled slash is kept as written in the
// result.
TEST_F(FileMasks, AFolderPartIsTakenAsItIs) {
    EXPECT_EQ(ExpandFileMask(Path("*/b.qif")), QStringList());
    EXPECT_EQ(ExpandFileMask(FDir.path() + "//notes.*"), QStringList{FDir.path() + "//notes.txt"});
}

// The result has no folder prefix when the mask had none. The current folder is restored before
// checking, so a failed expectation cannot leave it changed.
TEST_F(FileMasks, AMaskWithoutFolderSearchesTheCurrentOne) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(FDir.path()));
    const QStringList files = ExpandFileMask("*.txt");
    QDir::setCurrent(before);
    EXPECT_EQ(files, QStringList{"notes.txt"});
}

// Each argument expands in place: an existing file is kept, a missing one is dropped, and a mask
// adds its sorted matches, so a.qif appears twice.
TEST_F(FileMasks, CommandLineFilesKeepTheArgumentOrder) {
    SetArguments({Path("notes.txt"), Path("missing.qif"), Path("?.qif"), Path("a.qif")});
    EXPECT_EQ(CommandLineFiles(),
              Paths({"notes.txt", "a.qif", "b.qif", QString::fromUtf8("\xEF\xBC\xA1.qif"),
                     QString::fromUtf8("\xF0\x9F\x98\x80.qif"), "a.qif"}));
    SkipCommandLine = true;
    EXPECT_EQ(CommandLineFiles(), QStringList());
    SkipCommandLine = false;
}

// LoadFromCommandLine calls the loader once for each existing file in argument order and reports
// whether it loaded any. An empty list, or one holding only missing files, returns false without a
// call, so the count stays at 2.
TEST_F(FileMasks, ANormalStartLoadsEachFileInTurn) {
    SetArguments({Path("b.qif"), Path("missing.qif"), Path("a.qif")});
    QStringList loaded;
    EXPECT_TRUE(LoadFromCommandLine([&](const QString& file) { loaded.append(file); }));
    EXPECT_EQ(loaded, Paths({"b.qif", "a.qif"}));

    for (const QStringList& nothing : {QStringList(), QStringList{Path("missing.qif")}}) {
        SetArguments(nothing);
        EXPECT_FALSE(LoadFromCommandLine([&](const QString& file) { loaded.append(file); }));
    }
    EXPECT_EQ(loaded.size(), 2);
}

}  // namespace
