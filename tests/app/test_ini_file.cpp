/*
 * Checks IniFile against real files in a temporary folder: how a hand-written file is read, how
 * values survive a Save and a fresh read, how edits leave other lines in place, and what a failed
 * or linked save leaves on disk. Each test writes raw bytes with Put, builds an IniFile over the
 * path, calls Find, Write, DeleteKey, EraseSection or Save, then compares Get's bytes or Find's
 * results. Section and key names are expected to match without regard to case throughout.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "app/IniFile.h"

namespace {

// Each test gets its own temporary folder, removed with the fixture, so names from PathOf never
// clash between tests.
class IniFileTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const {
        return (folder.path() + "/" + name).toStdString();
    }

    static void Put(const std::string& path, const std::string& bytes) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Bytes are written exactly, with no text-mode translation, so lone CRs and the byte order
        // mark reach the parser as given.
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    static std::string Get(const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString()
                                              : std::string("<none>");
    }

    QTemporaryDir folder;
};

TEST_F(IniFileTest, ReadsHandWrittenFiles) {
    const std::string path = PathOf("hand.ini");
    // Mixes a byte order mark, CR LF, lone CR and LF line ends, a key before any section, a
    // comment line, a line without "=" and a second "[main]".
    Put(path,
        "\xEF\xBB\xBF"
        "top=before any section\r\n"
        "[Main]\r\n"
        "Key=Value\r\n"
        "; note=commented out\r\n"
        "  spaced  =  kept as is  \r\n"
        "no equals sign\r\n"
        "[ other ]\r"
        "A=1\r"
        "B=\n"
        "[main]\n"
        "Key=second section\n"
        "late=only in the second\n");
    const IniFile ini(path);

    struct Case {
        const char* section;
        const char* key;
        const char* expected;  // nullptr: not found
    } cases[] = {
        {"main", "key", "Value"},
        {"MAIN", "KEY", "Value"},
        {"main", "spaced", "  kept as is  "},
        {"main", "; note", nullptr},
        {"main", "late", nullptr},
        {"", "top", nullptr},
        {"other", "a", "1"},
        {"OTHER", "b", ""},
        {"missing", "a", nullptr},
    };
    // Section and key names are trimmed and matched without case, values keep their blanks, and
    // only the first "[main]" counts, so "key" gives "Value" and "late" is not found.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const std::string* found = ini.Find(c.section, c.key);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, c.expected);
        }
    }
    // Reading alone marks nothing as changed.
    EXPECT_FALSE(ini.Modified());
}

TEST_F(IniFileTest, EveryValueComesBackExactlyAndStaysOnItsLine) {
    const std::vector<std::string> values = {
        ",0.00;-,0.00",
        "a=b;c",
        " lead and trail ",
        "\"quoted\"",
        "[not a section]",
        "; not a comment",
        "",
        "Z\xC3\xBCrich \xE2\x82\xAC",
        "line1\nline2",
        "cr\ronly\r\nand crlf",
        "\\:begins like an escaped value",
        "back\\slash\\n not a line break",
        "ends with a backslash\\",
    };
    // These values hold line breaks, "=", a leading "[" or ";", and backslashes, yet each must
    // stay on one line.
    const std::string path = PathOf("values.ini");
    {
        IniFile ini(path);
        for (std::size_t i = 0; i < values.size(); ++i)
            ini.Write("main", "k" + std::to_string(i), values[i]);
        ASSERT_TRUE(ini.Save());
        EXPECT_FALSE(ini.Modified());
    }
    const std::string text = Get(path);
    // One newline for "[main]" and one per key: 13 values give 14, so no value may spill onto
    // another line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(values.size() + 1));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // Values with nothing special in them are written as they are, blanks included.
    EXPECT_NE(text.find("\nk0=,0.00;-,0.00\n"), std::string::npos);
    EXPECT_NE(text.find("\nk2= lead and trail \n"), std::string::npos);

    const IniFile reread(path);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        // Upper-case names on the reread check that case is ignored after a save too.
        const std::string* found = reread.Find("MAIN", "K" + std::to_string(i));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, values[i]);
    }
}

TEST_F(IniFileTest, ChangesKeepEveryOtherLineInPlace) {
    const std::string path = PathOf("edit.ini");
    Put(path,
        "; written by hand\n"
        "[main]\n"
        "b=2\n"
        "\n"
        "[x]\n"
        "; keep me\n"
        "q=1\n"
        "r=2\n");
    IniFile ini(path);
    // Overwriting through "MAIN"/"B" keeps the existing line and its lower-case key; "c" goes
    // after the section's last key, before the blank line.
    ini.Write("MAIN", "B", "3");
    ini.Write("main", "c", "4");
    ini.DeleteKey("x", "Q");
    // A new section is appended at the end, after a separating blank line.
    ini.Write("new", "k", "v");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(Get(path),
              "; written by hand\n"
              "[main]\n"
              "b=3\n"
              "c=4\n"
              "\n"
              "[x]\n"
              "; keep me\n"
              "r=2\n"
              "\n"
              "[new]\n"
              "k=v\n");
}

TEST_F(IniFileTest, ErasingASectionRemovesEveryCopyAndRewritingItDoesNotGrowTheFile) {
    const std::string path = PathOf("lists.ini");
    // Two copies of the list section that differ only in case.
    Put(path, "[main]\nL=1\n[main_L]\n0=old\n[MAIN_l]\n0=older\n");
    IniFile ini(path);
    EXPECT_TRUE(ini.HasKeys("main_l"));
    std::string first;
    for (int round = 0; round < 3; ++round) {
        // Both copies must go; otherwise "old" or "older" would survive and the file would change
        // from round to round.
        ini.EraseSection("main_L");
        EXPECT_FALSE(ini.HasKeys("main_L"));
        ini.Write("main_L", "0", "new");
        ASSERT_TRUE(ini.Save());
        if (round == 0) first = Get(path);
        EXPECT_EQ(Get(path), first);
    }
    // The rewritten section is named as spelled in the Write call.
    EXPECT_EQ(first, "[main]\nL=1\n\n[main_L]\n0=new\n");
    const auto values = IniFile(path).Values("main_l");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], (std::pair<std::string, std::string>("0", "new")));
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenIsReportedAndLeftAsItWas) {
    Put(PathOf("regular"), "a file, not a folder");
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.ini"));
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {PathOf("regular") + "/settings.ini", "a path under a regular file"},
        {PathOf("missing") + "/settings.ini", "a missing folder"},
        {"/proc/brovane-settings.ini", "a file system that takes no new files"},
        {PathOf("folder.ini"), "a folder in the file's place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each path fails only at Save; before that Find simply finds nothing.
        IniFile ini(c.path);
        EXPECT_EQ(ini.Find("main", "k"), nullptr);
        ini.Write("main", "k", "v");
        EXPECT_FALSE(ini.Save());
        // A failed Save leaves Modified true, so the changes are still pending.
        EXPECT_TRUE(ini.Modified());
    }
    EXPECT_TRUE(QFileInfo(folder.path() + "/folder.ini").isDir());
    // No temporary file or other entry may remain after the failed saves.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"folder.ini", "regular"}));
}

TEST_F(IniFileTest, ReplacingTheFileKeepsItsLinkAndItsPermissions) {
    const std::string target = PathOf("real.ini");
    const std::string link = PathOf("link.ini");
    Put(target, "[main]\na=1\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

    IniFile ini(link);
    ini.Write("main", "b", "2");
    // Saving through the symbolic link must replace the target's contents, not the link itself.
    ASSERT_TRUE(ini.Save());

    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The target keeps mode 0640 instead of taking the default mode of a new file.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Get(target), "[main]\na=1\nb=2\n");
}

}  // namespace
