/*
 * Tests the application utilities: the version text built from origin.txt beside the executable,
 * the data, documents and private temporary folders derived from HOME, XDG_CONFIG_HOME and TMPDIR,
 * message boxes, and opening files or addresses. Most cases swap in a recording desktop so message
 * boxes and opened addresses are captured instead of shown. ScopedEnv sets environment variables
 * for one case at a time. The last test removes the desktop services and runs real Qt message
 * boxes, answering them from timers fired inside their modal loops.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>
#include <vector>

#include "app/utils.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ScopedEnv.h"

namespace {

// A failed open aborts only this helper; the case then runs without the file.
void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class UtilsTest : public ::testing::Test {
protected:
    // Message boxes go to the recording desktop in every test. TearDown restores the previous
    // services and clears the default caption.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        previous = SetDesktopServices(&desktop);
    }
    void TearDown() override {
        SetDesktopServices(previous);
        SetMessageTitle(QString());
    }
    QString PathOf(const QString& name) const { return folder.path() + "/" + name; }

    QTemporaryDir folder;
    RecordingDesktop desktop;
    IDesktopServices* previous = nullptr;
};

TEST_F(UtilsTest, TheVersionTextCarriesTheFirstLineOfOriginTxt) {
    const QString version = BROVANE_VERSION;
    // Sixty single-byte letters, to show the cut at 50 characters.
    const QByteArray sixtyLetters = QByteArray("abcdefghij").repeated(6);
    // Sixty two-byte UTF-8 sequences, each a single character in the expected text, so the cut
    // counts 50 characters, not 50 bytes.
    const QByteArray accents = QByteArray("\xC3\xA9").repeated(60);
    struct Case {
        const char* why;
        std::optional<QByteArray> origin;  // nullopt: no file
        QString suffix;
    } cases[] = {
        {"no file", std::nullopt, ""},
        {"an empty file", QByteArray(""), ""},
        {"blanks and a tab around a word", QByteArray("  word\t\r\nsecond line\r\n"), "-word"},
        {"an empty first line", QByteArray("\r\nsecond line"), ""},
        {"a first line of blanks", QByteArray(" \t \n"), ""},
        {"sixty characters", sixtyLetters, "-" + QString(sixtyLetters.left(50))},
        {"cut before trimming", QByteArray(10, ' ') + sixtyLetters,
         "-" + QString(sixtyLetters.left(40))},
        {"characters, not bytes", accents, "-" + QString(50, QChar(0xE9))},
        {"a lone CR ends the line", QByteArray("line\rsecond"), "-line"},
        {"UTF-8 signature", QByteArray("\xEF\xBB\xBFsigned"), "-signed"},
        {"UTF-8", QByteArray("caf\xC3\xA9"), QString::fromUtf8("-caf\xC3\xA9")},
        {"Windows-1252", QByteArray("\x96 caf\xE9"),
         QString::fromUtf8("-\xE2\x80\x93 caf\xC3\xA9")},
        {"UTF-16LE", QByteArray("\xFF\xFEw\0o\0\r\0\n\0", 10), "-wo"},
    };
    // Each case uses a fresh folder as the executable's folder. The suffix is "-" plus the first
    // line, cut to 50 characters and then trimmed. For example, 10 blanks + 60 letters keeps 10
    // blanks + 40 letters, which trims to 40 letters. An empty or blank line adds nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir exeFolder;
        // nullopt leaves no origin.txt at all.
        if (c.origin) Put(exeFolder.path() + "/origin.txt", *c.origin);
        EXPECT_EQ(GetAppVersion(exeFolder.path() + "/brovane"), version + c.suffix);
    }
    QTemporaryDir exeFolder;
    // A folder named origin.txt cannot be read as a file, so the bare version results.
    ASSERT_TRUE(QDir(exeFolder.path()).mkdir("origin.txt"));
    EXPECT_EQ(GetAppVersion(exeFolder.path() + "/brovane"), version);
}

TEST_F(UtilsTest, TheDataFolderIsTheBaseFolderAndTheProductName) {
    const QString home = PathOf("home");
    // XDG_CONFIG_HOME points at a folder that does not exist, so only HOME decides the documents
    // folder.
    ScopedEnv xdg("XDG_CONFIG_HOME", PathOf("config"));
    // A regular file where a base folder is expected: the path is still returned, but nothing can
    // be created under it.
    Put(PathOf("regular"), "not a folder");
    struct Case {
        const char* why;
        std::optional<QString> homeVariable;
        QString appName, base, expected;
        bool created;
    } cases[] = {
        {"base without delimiter", home, "Brovane", PathOf("base"), PathOf("base/Brovane/"), true},
        {"base with delimiter", home, "Brovane", PathOf("base/"), PathOf("base/Brovane/"), true},
        {"missing parents", home, "Brovane", PathOf("a/b/c"), PathOf("a/b/c/Brovane/"), true},
        {"name with delimiter", home, "Brovane/", PathOf("base"), PathOf("base/Brovane/"), true},
        {"no base: documents", home, "Brovane", "", PathOf("home/Documents/Brovane/"), true},
        {"no base and no home", std::nullopt, "Brovane", "", "", false},
        {"a base that cannot hold folders", home, "Brovane", PathOf("regular"),
         PathOf("regular/Brovane/"), false},
    };
    // The result is the base, one delimiter, the name and a trailing delimiter, with missing
    // parents created. An empty base falls back to Documents under HOME, and an unset HOME gives
    // an empty string.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScopedEnv homeEnv("HOME", c.homeVariable);
        const QString folder = GetAppDataFolder(c.appName, "prompt", c.base);
        EXPECT_EQ(folder, c.expected);
        EXPECT_EQ(!folder.isEmpty() && QFileInfo(folder).isDir(), c.created);
    }
}

TEST_F(UtilsTest, TheDocumentsFolderEndsWithOneDelimiterOrIsUnknown) {
    const QString home = PathOf("home");
    ASSERT_TRUE(QDir().mkpath(PathOf("config")));
    // A user-dirs file naming $HOME/Papers, read only in the case whose config home points here.
    Put(PathOf("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    struct Case {
        const char* why;
        std::optional<QString> homeVariable;
        QString configHome;
        QString expected;
    } cases[] = {
        {"the usual folder", home, PathOf("empty-config"), home + "/Documents/"},
        {"the user's own folder", home, PathOf("config"), home + "/Papers/"},
        {"home with a delimiter", home + "/", PathOf("empty-config"), home + "/Documents/"},
        {"no home", std::nullopt, PathOf("empty-config"), ""},
        {"home at the root", "/", PathOf("empty-config"), ""},
    };
    // An unset HOME or a HOME of "/" gives no documents folder; a trailing delimiter on HOME is
    // not doubled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScopedEnv homeEnv("HOME", c.homeVariable);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(GetDocumentsFolder(), c.expected);
    }
}

TEST_F(UtilsTest, TheTemporaryFolderIsPrivateAndEndsWithOneDelimiter) {
    const QString owner = QString::number(::geteuid());
    // TMPDIR with and without a trailing delimiter must give the same folder.
    for (const QString& tmp : {PathOf("tmp"), PathOf("tmp/")}) {
        SCOPED_TRACE(tmp.toStdString());
        ASSERT_TRUE(QDir().mkpath(tmp));
        ScopedEnv tmpdir("TMPDIR", tmp);
        // The folder name ends in the effective user id after a dash, e.g. id 1000 gives a name
        // ending "-1000/".
        const QString expected = PathOf("tmp/brovane-") + owner + "/";
        EXPECT_EQ(GetTempFolder(), expected);
        // A second call returns the same folder, so the folder made by the first call is accepted.
        EXPECT_EQ(GetTempFolder(), expected);
        struct stat st {};
        // lstat reports a link as a link rather than following it; the permission bits must be
        // exactly 0700.
        ASSERT_EQ(::lstat(QFile::encodeName(expected).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST_F(UtilsTest, ASquattedTemporaryFolderIsNotUsed) {
    const QString owner = QString::number(::geteuid());
    // Four ways the usual name can already be taken before the first call.
    enum Squat { Link, OpenFolder, RegularFile, ForeignOwner };
    struct Case {
        const char* why;
        Squat squat;
    } cases[] = {
        {"a link to another folder", Link},
        {"a folder others can enter", OpenFolder},
        {"a regular file", RegularFile},
        {"a folder of another user", ForeignOwner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Changing a folder's owner needs root, so this case is skipped otherwise.
        if (c.squat == ForeignOwner && ::geteuid() != 0) continue;  // only root can set it up
        QTemporaryDir tmp;
        const QString usual = tmp.path() + "/brovane-" + owner;
        const QByteArray usualName = QFile::encodeName(usual);
        switch (c.squat) {
            case Link:
                ASSERT_TRUE(QDir().mkpath(tmp.path() + "/elsewhere"));
                // The relative link target resolves inside the same temporary folder.
                ASSERT_EQ(::symlink("elsewhere", usualName.constData()), 0);
                break;
            case OpenFolder:
                ASSERT_EQ(::mkdir(usualName.constData(), 0700), 0);
                // chmod after mkdir, since the mode given to mkdir is reduced by the umask.
                ASSERT_EQ(::chmod(usualName.constData(), 0777), 0);
                break;
            case RegularFile:
                Put(usual, "squatter");
                break;
            case ForeignOwner:
                ASSERT_EQ(::mkdir(usualName.constData(), 0700), 0);
                // A numeric owner differing from root, which is the tester in this case.
                ASSERT_EQ(::chown(usualName.constData(), 65534, 65534), 0);
                break;
        }
        ScopedEnv tmpdir("TMPDIR", tmp.path());
        // Instead of the taken name, a new folder is made whose name extends it with "-". It must
        // be a real folder owned by the tester with mode 0700, stay the same across calls, and
        // leave the link target empty.
        const QString folder = GetTempFolder();
        EXPECT_TRUE(folder.startsWith(usual + "-")) << folder.toStdString();
        EXPECT_TRUE(folder.endsWith("/"));
        EXPECT_EQ(GetTempFolder(), folder);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(QDir(tmp.path() + "/elsewhere").isEmpty());
    }
}

TEST_F(UtilsTest, MessageBoxesUseTheDefaultCaptionWhenGivenNone) {
    SetMessageTitle("Brovane");
    desktop.Answer = IDCANCEL;
    // With no caption, the title set by SetMessageTitle is used; the return value is the desktop's
    // answer unchanged.
    EXPECT_EQ(MsgBox("Cannot open the file", MB_ICONSTOP), IDCANCEL);
    MsgBox("text", MB_OKCANCEL | MB_ICONINFORMATION, "Own caption");
    ASSERT_EQ(desktop.Boxes.size(), 2u);
    EXPECT_EQ(desktop.Boxes[0].Text, "Cannot open the file");
    EXPECT_EQ(desktop.Boxes[0].Caption, "Brovane");
    // Flags reach the desktop as given, compared here as raw values.
    EXPECT_EQ(desktop.Boxes[0].Flags, 16u);
    EXPECT_EQ(desktop.Boxes[1].Caption, "Own caption");
    EXPECT_EQ(desktop.Boxes[1].Flags, 65u);
}

TEST_F(UtilsTest, AskYesNoIsTrueOnlyForYes) {
    SetMessageTitle("Brovane");
    // 0 stands for a box that returned no button at all; only IDYES gives true.
    const std::pair<int, bool> cases[] = {
        {IDYES, true}, {IDNO, false}, {IDCANCEL, false}, {0, false}};
    for (const auto& [answer, expected] : cases) {
        SCOPED_TRACE(answer);
        desktop.Answer = answer;
        desktop.Boxes.clear();
        EXPECT_EQ(AskYesNo("Send the file?"), expected);
        ASSERT_EQ(desktop.Boxes.size(), 1u);
        // The same flags are sent whatever the answer.
        EXPECT_EQ(desktop.Boxes[0].Flags, 36u);
        EXPECT_EQ(desktop.Boxes[0].Caption, "Brovane");
    }
}

TEST_F(UtilsTest, DocumentsAndAddressesOpenWithTheirDefaultPrograms) {
    // A real file whose name begins like an address, created in the working folder.
    Put(PathOf("https:odd.csv"), "a file whose name looks like an address");
    const QString current = QDir::currentPath();
    // Relative names resolve against the current folder, which is switched here and restored at
    // the end.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    struct Case {
        const char* why;
        bool browser;
        QString given;
        std::optional<QUrl> opened;
    } cases[] = {
        {"absolute path", false, "/tmp/a b#c.csv", QUrl::fromLocalFile("/tmp/a b#c.csv")},
        {"relative path", false, "out.csv", QUrl::fromLocalFile(PathOf("out.csv"))},
        {"existing file named like an address", false, "https:odd.csv",
         QUrl::fromLocalFile(PathOf("https:odd.csv"))},
        {"address", false, "https://example.com/x?y=1", QUrl("https://example.com/x?y=1")},
        {"web address", true, "https://www.tarnwickel.example/brovane/?version=1.0.0-a%20b",
         QUrl("https://www.tarnwickel.example/brovane/?version=1.0.0-a%20b")},
        {"blanks around", true, " http://example.com/ ", QUrl("http://example.com/")},
        {"bare host name", true, "www.example.com", QUrl("http://www.example.com")},
        {"local file", true, "file:///etc/passwd", std::nullopt},
        {"path", true, "/etc/passwd", std::nullopt},
        {"script", true, "javascript:alert(1)", std::nullopt},
        {"nothing", true, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        desktop.Opened.clear();
        if (c.browser)
            OpenInBrowser(c.given);
        else
            ShellOpen(c.given);
        if (c.opened) {
            ASSERT_EQ(desktop.Opened.size(), 1u);
            EXPECT_EQ(desktop.Opened[0], *c.opened);
        } else {
            EXPECT_TRUE(desktop.Opened.empty());
        }
    }
    QDir::setCurrent(current);
}

TEST_F(UtilsTest, TheQtMessageBoxShowsTheFlagsAndAnswersWithTheButtonPressed) {
    // With no desktop services and before any application exists, MsgBox returns 0.
    SetDesktopServices(nullptr);
    EXPECT_EQ(MsgBox("no application yet", MB_OK), 0);

    int argc = 1;
    char name[] = "test_utils";
    char* argv[] = {name, nullptr};
    // From here on the boxes are real Qt dialogs.
    QApplication application(argc, argv);
    using B = QMessageBox::StandardButton;
    struct Case {
        unsigned flags;
        QList<B> buttons;
        QMessageBox::Icon icon;
        std::optional<B> preferred;
        B press;
        int answer;
    } cases[] = {
        {MB_OK, {B::Ok}, QMessageBox::NoIcon, std::nullopt, B::Ok, IDOK},
        {MB_OKCANCEL | MB_ICONINFORMATION,
         {B::Ok, B::Cancel},
         QMessageBox::Information,
         std::nullopt,
         B::Ok,
         IDOK},
        {MB_YESNO | MB_ICONQUESTION,
         {B::Yes, B::No},
         QMessageBox::Question,
         std::nullopt,
         B::No,
         IDNO},
        {MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2,
         {B::Yes, B::No, B::Cancel},
         QMessageBox::Warning,
         B::No,
         B::Cancel,
         IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONSTOP | MB_DEFBUTTON3,
         {B::Abort, B::Retry, B::Ignore},
         QMessageBox::Critical,
         B::Ignore,
         B::Ignore,
         IDIGNORE},
        {MB_RETRYCANCEL,
         {B::Retry, B::Cancel},
         QMessageBox::NoIcon,
         std::nullopt,
         B::Retry,
         IDRETRY},
    };
    SetMessageTitle("Brovane");
    QApplication::setApplicationDisplayName("Brovane Converter");
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The title bar shows "Brovane \u2014 Brovane Converter": the box is wide enough for it whole.
    const int titleWidth =
        QFontMetrics(bold).horizontalAdvance(QString::fromUtf8("Brovane \u2014 Brovane Converter"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        bool seen = false;
        // Fires inside the box's modal loop. It checks the title, width, text, icon, the button
        // set regardless of order and the default button, then clicks the case's button.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), "Brovane");
            EXPECT_GT(box->width(), titleWidth);
            EXPECT_EQ(box->text(), "question");
            EXPECT_EQ(box->icon(), c.icon);
            QList<B> buttons;
            for (QAbstractButton* button : box->buttons())
                buttons.append(box->standardButton(button));
            std::sort(buttons.begin(), buttons.end());
            QList<B> expected = c.buttons;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(buttons, expected);
            if (c.preferred) {
                EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()),
                          box->button(*c.preferred));
            }
            box->button(c.press)->click();
        });
        // Should the box not be found, this ends it so that the test fails instead of waiting.
        QTimer::singleShot(5000, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(0);
        });
        // The return value maps the clicked button to its ID value, e.g. Cancel to IDCANCEL.
        EXPECT_EQ(MsgBox("question", c.flags), c.answer);
        EXPECT_TRUE(seen);
    }
}

}  // namespace
