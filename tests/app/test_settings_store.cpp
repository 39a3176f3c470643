/*
 * Tests for the settings store: where the product and maker settings files are placed from a base
 * folder or the environment, how TStorage writes typed values under a [main] section and reads
 * them back or falls back to the caller's default, and how string lists are kept as a count plus a
 * separate item section. Every fixture store is a fresh file in a temporary folder, bound to the
 * shared AppStorage() by AssignFile. SetUp installs comma-decimal, dot-separated format settings,
 * which fix the text forms of floats and dates in the expected files. TearDown shuts the store
 * down before restoring the saved settings. Write failures must surface as EStorageWriteError, and
 * only writes may raise it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "app/IniFile.h"
#include "app/settings_helper.h"
#include "app/utils.h"
#include "statement/FormatSettings.h"
#include "tests/support/ScopedEnv.h"

namespace {

// Fails the test when the file cannot be opened for writing.
void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray Get(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Includes hidden entries, sorted by name, so any file left behind in the folder changes the
// result.
QStringList EntriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

class SettingsStoreTest : public ::testing::Test {
protected:
    // Comma decimals, dot thousands and dot date separators fix the stored forms, such as "1234,5"
    // and "05.03.2024".
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        FormatSettings fs;
        fs.DecimalSeparator = ",";
        fs.ThousandSeparator = ".";
        fs.DateSeparator = ".";
        fs.ShortDateFormat = "dd/mm/yyyy";
        DefaultFormatSettings() = fs;
    }
    void TearDown() override {
        // The store is shut down before the settings it may use are restored.
        ShutdownSettingsStore();
        DefaultFormatSettings() = saved;
    }

    QString PathOf(const QString& name) const { return folder.path() + "/" + name; }

    // A store on a fresh file with the given text.
    TStorage& StoreWith(const QByteArray& text) {
        // The counter gives each StoreWith call in a loop its own file, so no case sees another
        // case's values.
        static int files = 0;
        const QString path = PathOf(QStringLiteral("store%1.ini").arg(++files));
        Put(path, text);
        // Rebinds the shared AppStorage() to the new file; the test gets the same object back.
        AppStorage().AssignFile(path);
        return AppStorage();
    }

    QTemporaryDir folder;
    // Captured when the fixture is constructed, before SetUp replaces the default settings.
    FormatSettings saved = DefaultFormatSettings();
};

// On a first run both files go into the maker subfolder; a settings file already directly at the
// base is used there instead; a folder with the file's name is not taken for it; and a second run
// finds the same files and their values.
TEST_F(SettingsStoreTest, FilesArePlacedOnTheFirstRunAndFoundAgainOnLaterRuns) {
    struct Case {
        const char* why;
        QStringList atBase;  // entries made directly in the folder before the first run
        bool trailingDelimiter;
        const char* appFolder;  // relative to the configuration folder
        const char* makerFolder;
    } cases[] = {
        {"first run", {}, false, "Tarnwickel/", "Tarnwickel/"},
        {"first run, base given with its delimiter", {}, true, "Tarnwickel/", "Tarnwickel/"},
        {"product file at the base", {"Brovane.ini"}, false, "", "Tarnwickel/"},
        {"maker file at the base", {"tarnwickel.ini"}, true, "Tarnwickel/", ""},
        {"both at the base", {"Brovane.ini", "tarnwickel.ini"}, false, "", ""},
        {"a folder is no settings file", {"Brovane.ini/"}, false, "Tarnwickel/", "Tarnwickel/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir config;
        const QString base = config.path() + "/";
        for (const QString& entry : c.atBase) {
            if (entry.endsWith('/'))
                ASSERT_TRUE(QDir().mkpath(base + entry));
            else
                Put(base + entry, "[main]\nmarker=at the base\n");
        }
        // The base is given with and without a trailing delimiter, and both must give the same
        // paths.
        const QString given = c.trailingDelimiter ? base : config.path();
        const QString appFile = base + c.appFolder + "Brovane.ini";
        const QString makerFile = base + c.makerFolder + "tarnwickel.ini";

        InitStorageFiles("Brovane", given);
        EXPECT_EQ(AppStorage().FileName(), appFile);
        EXPECT_EQ(CompanyStorage().FileName(), makerFile);
        // The maker subfolder is created only when at least one file is placed in it; in the "both
        // at the base" case none is made.
        EXPECT_EQ(QFileInfo(base + "Tarnwickel").isDir(),
                  QString(c.appFolder) != "" || QString(c.makerFolder) != "");
        for (TStorage* store : {&AppStorage(), &CompanyStorage()}) {
            const bool existed = QFileInfo(store->FileName()).isFile();
            // The marker is present only in a file that existed at the base before the run.
            EXPECT_EQ(store->ValueStored("marker"), existed);
            EXPECT_EQ(store->ReadString("language", "default"), "default");
            store->WriteString("run", "1");
        }
        // After shutdown and a second init, "run" reads back as "1", so the first run's writes
        // reached the files.
        ShutdownSettingsStore();

        InitStorageFiles("Brovane", given);
        EXPECT_EQ(AppStorage().FileName(), appFile);
        EXPECT_EQ(CompanyStorage().FileName(), makerFile);
        EXPECT_EQ(AppStorage().ReadString("run", ""), "1");
        EXPECT_EQ(CompanyStorage().ReadString("run", ""), "1");

        const QString dataFolder = base + c.makerFolder + "Brovane/";
        EXPECT_EQ(CompanyStorage().StorageFolder(), base + c.makerFolder);
        // The data folder is the maker storage folder plus the product name, and it must exist
        // after the call.
        EXPECT_EQ(GetAppDataFolder("Brovane", "", CompanyStorage().StorageFolder()), dataFolder);
        EXPECT_TRUE(QFileInfo(dataFolder).isDir());
        ShutdownSettingsStore();
    }
}

// The configuration folder comes from XDG_CONFIG_HOME when it is absolute, and otherwise from HOME
// plus ".config"; when neither gives a usable folder, or the folder is the root, the store has no
// file and its writes are not kept.
TEST_F(SettingsStoreTest, TheConfigurationFolderComesFromTheEnvironmentAndNeverFromTheRoot) {
    const QString base = folder.path();
    struct Case {
        const char* why;
        std::optional<QString> xdgConfigHome, home;
        QString appFile;  // empty: the store works without a file
    } cases[] = {
        {"XDG_CONFIG_HOME", base + "/xdg", base + "/home", base + "/xdg/Tarnwickel/Brovane.ini"},
        {"home folder", std::nullopt, base + "/home",
         base + "/home/.config/Tarnwickel/Brovane.ini"},
        {"relative XDG_CONFIG_HOME", "xdg", base + "/home",
         base + "/home/.config/Tarnwickel/Brovane.ini"},
        {"no folder known", std::nullopt, std::nullopt, ""},
        {"empty home", "", "", ""},
        {"home at the root", std::nullopt, "/", ""},
        {"configuration at the root", "/", "/", ""},
    };
    // The root is checked only when these entries were absent before the test, so entries that
    // were already there cannot fail it.
    const bool rootHadFiles = QFileInfo::exists("/Brovane.ini") || QFileInfo::exists("/Tarnwickel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case's environment applies only within its own iteration.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        ScopedEnv home("HOME", c.home);
        InitStorageFiles("Brovane");
        EXPECT_EQ(AppStorage().FileName(), c.appFile);
        AppStorage().WriteString("k", "v");
        CompanyStorage().WriteString("k", "v");
        // Without a file the write above is dropped, and the read returns its default.
        EXPECT_EQ(AppStorage().ReadString("k", "default"), c.appFile.isEmpty() ? "default" : "v");
        if (c.appFile.isEmpty()) {
            EXPECT_EQ(CompanyStorage().FileName(), "");
            EXPECT_EQ(CompanyStorage().StorageFolder(), "");
        }
        ShutdownSettingsStore();
    }
    if (!rootHadFiles) {
        EXPECT_FALSE(QFileInfo::exists("/Brovane.ini"));
        EXPECT_FALSE(QFileInfo::exists("/Tarnwickel"));
    }
}

// Booleans are stored as 1 or 0, floats with the comma decimal and no fraction when whole, dates
// in dd.mm.yyyy with dots, and masks verbatim; each file holds exactly one [main] line.
TEST_F(SettingsStoreTest, TypedValuesAreWrittenInTheirTextForms) {
    struct Case {
        const char* why;
        std::function<void(TStorage&)> write;
        const char* stored;
    } cases[] = {
        {"integer", [](TStorage& s) { s.WriteInteger("v", -42); }, "-42"},
        {"true", [](TStorage& s) { s.WriteBoolean("v", true); }, "1"},
        {"false", [](TStorage& s) { s.WriteBoolean("v", false); }, "0"},
        {"float", [](TStorage& s) { s.WriteFloat("v", 1234.5); }, "1234,5"},
        {"whole float", [](TStorage& s) { s.WriteFloat("v", -3); }, "-3"},
        {"date", [](TStorage& s) { s.WriteDate("v", 45356); }, "05.03.2024"},
        {"mask", [](TStorage& s) { s.WriteString("v", ",0.00;-,0.00"); }, ",0.00;-,0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TStorage& store = StoreWith("");
        c.write(store);
        EXPECT_EQ(Get(store.FileName()), QByteArray("[main]\nv=") + c.stored + "\n");
    }
}

// Integers are decimal or 0x/0X hex with outer blanks allowed; hex wraps to a signed 32-bit value
// (0xFFFFFFFF is -1), while more than 32 bits, junk or 2147483648 gives the fallback; booleans are
// true for any nonzero integer; floats need the comma; dates need a valid day with dots.
TEST_F(SettingsStoreTest, StoredTextsReadAsTheirKindOrAsTheDefault) {
    enum Kind { Integer, Boolean, Float, Date };
    struct Case {
        const char* stored;
        Kind kind;
        double fallback;
        double expected;
    } cases[] = {
        {"12", Integer, 0, 12},
        {"-7", Integer, 0, -7},
        {"0x1F", Integer, 0, 31},
        {"0X1f", Integer, 0, 31},
        {"0xFFFFFFFF", Integer, 0, -1},
        {"0x80000000", Integer, 0, -2147483648.0},
        {"0x100000000", Integer, 5, 5},
        {"0x", Integer, 5, 5},
        {"0x1G", Integer, 5, 5},
        {"0x-1", Integer, 5, 5},
        {"12a", Integer, 5, 5},
        {" 12", Integer, 0, 12},
        {"12 \t", Integer, 0, 12},
        {" 0x1F ", Integer, 0, 31},
        {"1 2", Integer, 5, 5},
        {" 2 ", Boolean, 0, 1},
        {"2147483648", Integer, 5, 5},
        {"", Integer, 5, 5},
        {"2", Boolean, 0, 1},
        {"-1", Boolean, 0, 1},
        {"0", Boolean, 1, 0},
        {"0x0", Boolean, 1, 0},
        {"yes", Boolean, 1, 1},
        {"yes", Boolean, 0, 0},
        {"1234,5", Float, 0, 1234.5},
        {"-0,25", Float, 0, -0.25},
        {"1234.5", Float, 9, 9},
        {"abc", Float, 9, 9},
        {"", Float, 9, 9},
        {"05.03.2024", Date, 0, 45356},
        {"5.3.2024", Date, 0, 45356},
        {"2024-03-05", Date, 7, 7},
        {"31.02.2024", Date, 7, 7},
        {"", Date, 7, 7},
    };
    for (const Case& c : cases) {
        // The kind appears in the trace as its enum index.
        SCOPED_TRACE(std::string(c.stored) + " as kind " + std::to_string(c.kind));
        TStorage& store = StoreWith(QByteArray("[main]\nv=") + c.stored + "\n");
        switch (c.kind) {
            case Integer:
                EXPECT_EQ(store.ReadInteger("v", static_cast<int>(c.fallback)), c.expected);
                break;
            case Boolean:
                EXPECT_EQ(store.ReadBoolean("v", c.fallback != 0), c.expected != 0);
                break;
            case Float:
                EXPECT_EQ(store.ReadFloat("v", c.fallback), c.expected);
                break;
            case Date:
                EXPECT_EQ(store.ReadDate("v", c.fallback), c.expected);
                break;
        }
    }
}

// A list is stored as a count under its own key plus a "main_<name>" section with keys 0, 1, and
// so on; each write replaces the whole section, so no items are left over from the longer list,
// and an empty list removes both the count and the section.
TEST_F(SettingsStoreTest, ListsReplaceTheirItemSectionWhole) {
    TStorage& store = StoreWith("[main]\nother=1\n");
    store.WriteStringList("L", {"a", "b", "c", "d", "e"});
    store.WriteStringList("L", {"x=y", ",0.00;-,0.00"});
    const auto items = IniFile(store.FileName().toStdString()).Values("main_L");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, "0");
    EXPECT_EQ(items[1].first, "1");
    EXPECT_EQ(store.ReadInteger("L", 0), 2);
    QStringList read;
    store.ReadStringList("L", read);
    EXPECT_EQ(read, QStringList({"x=y", ",0.00;-,0.00"}));

    store.WriteStringList("L", {});
    EXPECT_FALSE(store.ValueStored("L"));
    EXPECT_FALSE(IniFile(store.FileName().toStdString()).HasKeys("main_L"));
    // The stale entry must be replaced by an empty list, not kept.
    read = QStringList{"stale"};
    store.ReadStringList("L", read);
    EXPECT_EQ(read, QStringList());
    // The file keeps the other key, followed by a blank line.
    EXPECT_EQ(Get(store.FileName()), "[main]\nother=1\n\n");
}

TEST_F(SettingsStoreTest, StoredListsReadBackLineByLine) {
    // Items that a count names but the file lacks read as empty lines, up to this many.
    constexpr qsizetype kMostMissingItems = 65536;
    const QString longItem(3000, 'i');
    struct Case {
        const char* why;
        QByteArray text;
        QStringList expected;
    } cases[] = {
        {"a missing item is an empty line", "[main]\nL=3\n[main_L]\n0=a\n2=c\n", {"a", "", "c"}},
        {"names in any case and order", "[MAIN]\nl=2\n[Main_l]\n1=b\n0=a\n", {"a", "b"}},
        {"an item key must be plain decimal", "[main]\nL=2\n[main_L]\n01=a\n1=b\n", {"", "b"}},
        {"items past the count are ignored", "[main]\nL=1\n[main_L]\n0=a\n1=b\n", {"a"}},
        {"missing last items are empty lines", "[main]\nL=3\n[main_L]\n0=a\n1=b\n", {"a", "b", ""}},
        {"a count without items", "[main]\nL=4\n", {"", "", "", ""}},
        {"a hexadecimal count", "[main]\nL=0x2\n[main_L]\n0=a\n1=b\n", {"a", "b"}},
        {"a damaged count adds a bounded number of empty lines",
         "[main]\nL=2000000000\n[main_L]\n0=a\n",
         QStringList{"a"} + QStringList(kMostMissingItems, QString())},
        {"a damaged count with a far item", "[main]\nL=2000000000\n[main_L]\n0=a\n1999999999=z\n",
         QStringList{"a"} + QStringList(kMostMissingItems, QString())},
        {"a negative count", "[main]\nL=-1\n[main_L]\n0=a\n", {}},
        {"a count that is no number", "[main]\nL=x\n[main_L]\n0=a\n", {}},
        {"no count", "[main_L]\n0=a\n", {}},
        {"a long item",
         "[main]\nL=1\n[main_L]\n0=" + longItem.toUtf8() + "\n",
         {longItem.left(2047)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TStorage& store = StoreWith(c.text);
        // Starting with "stale" shows that reading replaces the list rather than appending to it.
        QStringList read{"stale"};
        store.ReadStringList("L", read);
        EXPECT_EQ(read, c.expected);
    }
}

// ReadString returns the first 2047 code points, while the file holds the whole value.
TEST_F(SettingsStoreTest, LongTextsReadBackAsTheirFirst2047Characters) {
    struct Case {
        const char* why;
        QString value;
    } cases[] = {
        {"ASCII", QString(3000, 'a')},
        {"two-byte characters", QString(3000, QChar(0xE9))},
        {"characters outside the basic plane",
         QString::fromUtf8("\xF0\x9F\x98\x80").repeated(3000)},
        {"exactly 2047", QString(2047, 'a')},
        {"2048", QString(2048, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TStorage& store = StoreWith("");
        store.WriteString("v", c.value);
        // Counted in code points: each character outside the basic plane is two UTF-16 units but
        // one code point, so the cut falls after 2047 whole characters.
        const QList<uint> codePoints = c.value.toUcs4();
        const QString expected =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()),
                              std::min<qsizetype>(2047, codePoints.size()));
        EXPECT_EQ(store.ReadString("v", ""), expected);
        // The limit applies only when reading; the whole UTF-8 text is in the file.
        EXPECT_TRUE(Get(store.FileName()).contains(c.value.toUtf8()));
    }
}

// Keys are matched without case: writing "KEY" updates the existing "Key" entry, which keeps its
// first spelling, and the list count is found under any spelling.
TEST_F(SettingsStoreTest, NamesAreComparedWithoutCase) {
    TStorage& store = StoreWith("");
    store.WriteStringList("CurrencyFormatList", {"a"});
    EXPECT_TRUE(store.ValueStored("currencyformatlist"));
    store.WriteString("Key", "1");
    store.WriteString("KEY", "2");
    EXPECT_EQ(store.ReadString("kEy", ""), "2");
    EXPECT_EQ(Get(store.FileName()).count("Key="), 1);
    EXPECT_EQ(Get(store.FileName()).count("KEY="), 0);
}

// Without an assigned file, reads return the defaults, writes and deletes are dropped, and
// ReadStringList leaves the caller's list as it was, unlike a file without a count, which yields
// an empty list.
TEST_F(SettingsStoreTest, WithoutAFileReadsGiveDefaultsAndWritesDoNothing) {
    TStorage store;
    QStringList list{"kept"};
    store.ReadStringList("L", list);
    EXPECT_EQ(list, QStringList{"kept"});
    store.WriteString("k", "v");
    store.WriteStringList("L", {"a"});
    store.DeleteValue("k");
    EXPECT_FALSE(store.ValueStored("k"));
    EXPECT_EQ(store.ReadString("k", "default"), "default");
    EXPECT_EQ(store.ReadInteger("L", 7), 7);
    EXPECT_EQ(store.FileName(), "");
    EXPECT_EQ(store.StorageFolder(), "");
}

// Under a regular file and under /proc, every write raises EStorageWriteError with "Unable to
// write to <path> (<reason>)"; an empty list write, DeleteValue, Flush, Reload, reassigning the
// file and destruction do not raise, even with a change still pending.
TEST_F(SettingsStoreTest, ARefusedWriteRaisesAndNothingElseDoes) {
    Put(PathOf("regular"), "a file, not a folder");
    const QString paths[] = {PathOf("regular/Brovane.ini"), "/proc/Brovane.ini"};
    struct Operation {
        const char* what;
        std::function<void(TStorage&)> run;
        bool raises;
    } operations[] = {
        {"WriteString", [](TStorage& s) { s.WriteString("k", "v"); }, true},
        {"WriteInteger", [](TStorage& s) { s.WriteInteger("k", 1); }, true},
        {"WriteBoolean", [](TStorage& s) { s.WriteBoolean("k", true); }, true},
        {"WriteDate", [](TStorage& s) { s.WriteDate("k", 45356); }, true},
        {"WriteFloat", [](TStorage& s) { s.WriteFloat("k", 0.5); }, true},
        {"WriteStringList", [](TStorage& s) { s.WriteStringList("L", {"a"}); }, true},
        {"WriteStringList, empty", [](TStorage& s) { s.WriteStringList("L", {}); }, false},
        {"DeleteValue", [](TStorage& s) { s.DeleteValue("k"); }, false},
        {"Flush", [](TStorage& s) { s.Flush(); }, false},
        {"Reload", [](TStorage& s) { s.Reload(); }, false},
        {"AssignFile", [](TStorage& s) { s.AssignFile(s.FileName()); }, false},
    };
    for (const QString& path : paths) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(path.toStdString() + ": " + op.what);
            // Held in a unique_ptr, so that destroying a store with a pending change can be
            // checked inside EXPECT_NO_THROW.
            auto store = std::make_unique<TStorage>();
            store->AssignFile(path);
            if (op.raises) {
                try {
                    op.run(*store);
                    ADD_FAILURE() << "no error raised";
                } catch (const EStorageWriteError& e) {
                    const std::string what = e.what();
                    EXPECT_TRUE(what.starts_with("Unable to write to " + path.toStdString() + " ("))
                        << what;
                    EXPECT_TRUE(what.ends_with(")")) << what;
                }
            } else {
                // With a change pending, these meet the refusal too.
                EXPECT_THROW(store->WriteString("pending", "1"), EStorageWriteError);
                EXPECT_NO_THROW(op.run(*store));
            }
            EXPECT_NO_THROW(store.reset());
        }
    }
}

// A refused write still keeps its value in memory, and once the path becomes writable, Flush saves
// it.
TEST_F(SettingsStoreTest, AChangeThatCouldNotBeSavedIsWrittenByTheNextFlush) {
    Put(PathOf("blocker"), "a file where the folder should be");
    TStorage store;
    store.AssignFile(PathOf("blocker/Brovane.ini"));
    EXPECT_THROW(store.WriteString("k", "v"), EStorageWriteError);
    EXPECT_EQ(store.ReadString("k", ""), "v");

    ASSERT_TRUE(QFile::remove(PathOf("blocker")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("blocker"));
    store.Flush();
    EXPECT_EQ(Get(PathOf("blocker/Brovane.ini")), "[main]\nk=v\n");
}

// A write that fails part-way leaves the old file byte for byte and leaves no other entry in the
// folder.
TEST_F(SettingsStoreTest, AFullDiskLeavesTheOldFileWhole) {
    TStorage& store = StoreWith("");
    store.WriteString("kept", "1");
    const QByteArray before = Get(store.FileName());
    const QStringList entries = EntriesOf(folder.path());

    // The file size limit makes writes fail part-way, as a full disk does.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit small = oldLimit;
    // 1024 bytes is less than the 4096-character value, so the write must fail part-way.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string raised;
    try {
        store.WriteString("big", QString(4096, 'x'));
    } catch (const EStorageWriteError& e) {
        raised = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);

    // The system's reason is told.
    EXPECT_EQ(raised, "Unable to write to " + store.FileName().toStdString() + " (File too large)");
    EXPECT_EQ(Get(store.FileName()), before);
    EXPECT_EQ(EntriesOf(folder.path()), entries);
}

// Values are held in memory, so a change made to the file from outside is seen only after Reload.
TEST_F(SettingsStoreTest, ReloadReadsTheFileAgain) {
    TStorage& store = StoreWith("[main]\nk=1\n");
    Put(store.FileName(), "[main]\nk=2\n");
    store.Reload();
    EXPECT_EQ(store.ReadString("k", ""), "2");
}

}  // namespace
