/*
 * Drives the main window end to end, through its click handlers and through controls found by
 * object name. Three fakes stand in for the outside world: ScriptedDialogs answers file dialogs
 * from a queue and records each request, RecordingDesktop records message boxes and opened URLs,
 * and HOME and XDG_CONFIG_HOME point the settings file into a temporary folder. MainWindowTest
 * sets all of this up and starts and ends the business model around each test. OutputCommandsTest
 * adds a window that already holds a loaded mixed file, and LoadedWindowTest checks the tab counts
 * and saves screenshots. The translation tests use a table that maps each language-file id to the
 * text it changes, and TextsSnapshot puts back the process-wide texts those tests overwrite.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/ParsedFilePresenter.h"
#include "app/listview/ParsedListModel.h"
#include "app/ParsedTransactionColumnNames.h"
#include "app/business_model.h"
#include "app/command_line.h"
#include "app/form_about.h"
#include "app/form_main.h"
#include "app/settings_helper.h"
#include "app/utils.h"
#include "localisation/translator.h"
#include "statement/DateHelper.h"
#include "tests/support/ProgramArguments.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/Samples.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestApplication.h"

// Qt's own test library routes key presses through the shortcut map with this.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

namespace {

// The English filter the open dialog is expected to carry; the translation tests expect only its
// final "All Files" part to change, to entry 10066.
const QString kOpenFilter =
    QStringLiteral("(Quicken, MSMoney QIF) (*.QIF *.qif *.QMTF *.qmtf);;All Files (*)");

// Two bank payments in one file; loaded together with kThreePayments they give the 2 + 3 = 5 rows
// the accumulation tests expect.
const char kTwoPayments[] =
    "!Type:Bank\nD01/15/2020\nT-12.50\nPShop\n^\nD01/16/2020\nT100.00\nPSalary\n^\n";
const char kThreePayments[] =
    "!Type:Bank\nD02/01/2020\nT-1.00\nPBakery\n^\nD02/02/2020\nT-2.00\nPKiosk\n^\n"
    "D02/03/2020\nT-3.00\nPTaxi\n^\n";
// Two category records and no transactions, so loading it alone leaves the Transactions list
// empty.
const char kTwoCategories[] = "!Type:Cat\nNFood\nDGroceries\nE\n^\nNSalary\nI\n^\n";

// Answers the dialogs from a script (cancel once it runs out) and notes every showing.
class ScriptedDialogs : public IFileDialogs {
public:
    // Records the request and whether the presenter was in the middle of a read when the dialog
    // came up. An empty list stands for a cancelled dialog, and it is also the answer whenever the
    // script has run out.
    QStringList Run(QWidget*, const TFileDialogRequest& request) override {
        Requests.push_back(request);
        ShownDuringRead.push_back(GetParsedFilePresenter().IsBusy());
        if (Answers.empty()) return {};
        QStringList answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    std::deque<QStringList> Answers;
    std::vector<TFileDialogRequest> Requests;
    std::vector<bool> ShownDuringRead;
};

template <class T>
T* Control(QWidget& window, const char* name) {
    // The check is non-fatal, so the missing name is printed and the caller still gets the null
    // pointer.
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

QString TabText(QWidget& window, const char* tabs, const char* page) {
    auto* pages = Control<QTabWidget>(window, tabs);
    // Looks the page up by name and returns the caption of the tab that shows it.
    return pages->tabText(pages->indexOf(Control<QWidget>(window, page)));
}

void Idle() {
    // Three passes let events that are posted while earlier events are handled run too, such as
    // the first-idle dialog or work the window puts off until a read is done.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    // An unopenable file gives an empty array, so startsWith and count checks fail instead of
    // crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both environment variables point into the temporary home, so each test gets a fresh
        // settings file and data folder. The d/m/y date format is what makes the default input
        // date order index 1 in the first-start test.
        TestApplication();
        ASSERT_TRUE(FHome.isValid());
        FConfigHome.emplace("XDG_CONFIG_HOME", ConfigFolder());
        FHomeEnv.emplace("HOME", FHome.path());
        FOldDesktop = SetDesktopServices(&FDesktop);
        TDateHelper::SetPreferredDateFormat("d/m/y");
        InitializeBusinessModel();
    }

    void TearDown() override {
        // Resets the globals that single tests change, the program arguments and SkipCommandLine,
        // so that the next test starts a window without command-line files.
        SetProgramArguments({});
        SkipCommandLine = false;
        SetDesktopServices(FOldDesktop);
        FinalizeBusinessModel();
    }

    QString ConfigFolder() const { return FHome.path() + QStringLiteral("/config"); }
    QString SettingsFile() const {
        return ConfigFolder() + QStringLiteral("/Tarnwickel/Brovane.ini");
    }
    QString DataFolder() const { return ConfigFolder() + QStringLiteral("/Tarnwickel/Brovane/"); }

    // Gives the settings file what an earlier run would have left there.
    void Store(const std::function<void(TStorage&)>& fill) {
        // The folder is made first because a fresh temporary home holds no config folder.
        QDir().mkpath(QFileInfo(SettingsFile()).path());
        TStorage storage;
        storage.AssignFile(SettingsFile());
        fill(storage);
    }

    QString Stored(const QString& key) {
        TStorage storage;
        storage.AssignFile(SettingsFile());
        // "<absent>" stands for a missing key, so an absent key cannot pass a check that expects
        // an empty value.
        return storage.ReadString(key, QStringLiteral("<absent>"));
    }

    // The keys of the settings file's first section, in the order they were first written.
    QStringList MainSectionKeys() {
        // Reading stops at the second section header; lines without '=' or that start with it are
        // skipped. For example "[a]\nx=1\ny=2\n[b]\nz=3" gives x, y.
        QStringList keys;
        const QStringList lines = QString::fromUtf8(Contents(SettingsFile())).split('\n');
        for (const QString& line : lines) {
            if (line.startsWith('[') && !keys.isEmpty()) break;
            if (const qsizetype equals = line.indexOf('='); equals > 0)
                keys.append(line.left(equals).trimmed());
        }
        return keys;
    }

    QStringList StoredList(const QString& key) {
        TStorage storage;
        storage.AssignFile(SettingsFile());
        QStringList list;
        storage.ReadStringList(key, list);
        return list;
    }

    QString File(const QString& name, const QByteArray& text) {
        // The QFile closes when it goes out of scope, so the text is on disk before the caller
        // uses the path.
        const QString path = FHome.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // The window is not shown, so its first-idle dialog cannot open until a test shows it and lets
    // events run.
    std::unique_ptr<TfmMain> Start() { return std::make_unique<TfmMain>(&FDialogs); }

    // A window on screen whose first idle moment has passed without a dialog.
    std::unique_ptr<TfmMain> StartShown() {
        auto window = Start();
        // FirstTime is cleared before show, so the first idle moment opens no dialog and the
        // test's own dialog answers are not used up by it.
        window->FirstTime = false;
        window->show();
        Idle();
        return window;
    }

    // "Browse and Load" answered with files.
    void Browse(TfmMain& window, const QStringList& files) {
        // The answer is queued before the click because btReadFileClick asks FDialogs for the
        // files within that same call.
        FDialogs.Answers.push_back(files);
        window.btReadFileClick();
    }

    static TParsedListModel& Transactions() {
        // Both models belong to the process-wide presenter, not to the window, so they still hold
        // the last load after a window is closed.
        return *GetParsedFilePresenter().TransactionsModel();
    }
    static TParsedListModel& Categories() { return *GetParsedFilePresenter().CategoriesModel(); }

    QTemporaryDir FHome;
    std::optional<ScopedEnv> FConfigHome;
    std::optional<ScopedEnv> FHomeEnv;
    RecordingDesktop FDesktop;
    IDesktopServices* FOldDesktop = nullptr;
    ScriptedDialogs FDialogs;
};

QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items.append(box.itemText(i));
    return items;
}

// The default format lists a window shows and writes out when nothing is stored.
const QStringList kCurrencyItems = {"0.00;-0.00",  "0.00;(0.00)", "#.00;-#.00", ",0.00;,0.00",
                                    ",#.00;,#.00", "0;-0",        "#;-#"};
const QStringList kSharesItems = {"0.0000;-0.0000",
                                  "0.0000;(0.0000)",
                                  "#.0000;-#.0000",
                                  ",0.0000;,0.0000",
                                  ",#.0000;,#.0000",
                                  "0;-0",
                                  "#;-#"};
const QStringList kDateItems = {"YYYY-MM-DD", "#YYYY-MM-DD#"};

TEST_F(MainWindowTest, FirstStartUsesDefaultsAndClosingWritesEverySetting) {
    // With no settings file every control shows its default, and closing then writes every key.
    auto window = Start();
    TfmMain& w = *window;
    EXPECT_EQ(w.windowTitle(), "Brovane (" + AppVersion() + ")");
    EXPECT_TRUE(Control<QCheckBox>(w, "ckOpenAfterSave")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(w, "ckClean")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(w, "ckFixReferences")->isChecked());
    EXPECT_EQ(Control<QComboBox>(w, "cbQIFDateFormat")->currentIndex(), 1);  // the locale's d/m/y
    EXPECT_EQ(Control<QLabel>(w, "laCopyright")->text(), TfmAbout::GetCopyright(2008));
    EXPECT_EQ(w.width(), 608);
    EXPECT_EQ(w.focusWidget(), Control<QLineEdit>(w, "edFileName"));
    const QPoint screenCentre = w.screen()->availableGeometry().center();
    // The window counts as centred when its centre lies within 2 pixels (Manhattan distance) of
    // the available screen area's centre.
    EXPECT_LE((w.geometry().center() - screenCentre).manhattanLength(), 2);
    EXPECT_TRUE(FDialogs.Requests.empty());

    EXPECT_TRUE(w.close());
    const QString expected[][2] = {
        {"loadpath", ""},
        {"savepath", ""},
        {"inputdateformat", "1"},
        {"CurrencyFormat", "0.00;-0.00"},
        {"SharesFormat", "0.0000;-0.0000"},
        {"DateFormat", "YYYY-MM-DD"},
        {"OpenAfterSave", "1"},
        {"cleanforquotes", "0"},
        {"fixreferences", "0"},
        {"formtop", QString::number(w.y())},
        {"formleft", QString::number(w.x())},
        {"formwidth", "608"},
        {"formheight", QString::number(w.height())},
        {"Maximized", "0"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(Stored(key), value) << key.toStdString();
    // Each list key is written just before the current value that belongs to it, and
    // MainSectionKeys reads them in file order.
    const QStringList order = {
        "loadpath",       "savepath",         "inputdateformat", "CurrencyFormatList",
        "CurrencyFormat", "SharesFormatList", "SharesFormat",    "DateFormatList",
        "DateFormat",     "OpenAfterSave",    "cleanforquotes",  "fixreferences",
        "formtop",        "formleft",         "formwidth",       "formheight",
        "Maximized"};
    EXPECT_EQ(MainSectionKeys(), order);
    EXPECT_EQ(StoredList("CurrencyFormatList"), kCurrencyItems);
    EXPECT_EQ(StoredList("SharesFormatList"), kSharesItems);
    EXPECT_EQ(StoredList("DateFormatList"), kDateItems);
}

TEST_F(MainWindowTest, StoredSettingsComeBackAndAreWrittenAgainUnchanged) {
    // Every key gets a non-default value here, so a key that is read but not written back, or
    // written from a default, shows up as a mismatch after close.
    const QStringList currencyList = {"#,##0.00", "0.00;-0.00"};
    const QStringList sharesList = {"0.000"};
    const QStringList dateList = {"DD.MM.YYYY", "YYYY-MM-DD"};
    const QString values[][2] = {
        {"loadpath", "/data/bank/old.qif"},
        {"savepath", "/data/out/old.csv"},
        {"inputdateformat", "2"},
        {"CurrencyFormat", "#,##0.00"},
        {"SharesFormat", "0.000"},
        {"DateFormat", "DD.MM.YYYY"},
        {"OpenAfterSave", "0"},
        {"cleanforquotes", "1"},
        {"fixreferences", "1"},
        {"formtop", "40"},
        {"formleft", "30"},
        {"formwidth", "700"},
        {"formheight", "500"},
    };
    Store([&](TStorage& s) {
        for (const auto& [key, value] : values) s.WriteString(key, value);
        s.WriteStringList("CurrencyFormatList", currencyList);
        s.WriteStringList("SharesFormatList", sharesList);
        s.WriteStringList("DateFormatList", dateList);
    });

    auto window = Start();
    TfmMain& w = *window;
    EXPECT_EQ(w.OpenDialog1().FileName, "/data/bank/old.qif");
    EXPECT_EQ(w.SaveDialog1().FileName, "/data/out/old.csv");
    EXPECT_EQ(Control<QComboBox>(w, "cbQIFDateFormat")->currentIndex(), 2);
    EXPECT_EQ(Items(*Control<QComboBox>(w, "cbCurrencyFormat")), currencyList);
    EXPECT_EQ(Control<QComboBox>(w, "cbCurrencyFormat")->currentText(), "#,##0.00");
    EXPECT_EQ(Items(*Control<QComboBox>(w, "cbDateFormat")), dateList);
    EXPECT_EQ(Control<QComboBox>(w, "cbDateFormat")->currentText(), "DD.MM.YYYY");
    EXPECT_FALSE(Control<QCheckBox>(w, "ckOpenAfterSave")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(w, "ckClean")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(w, "ckFixReferences")->isChecked());
    EXPECT_EQ(w.geometry().topLeft(), QPoint(30, 40));
    EXPECT_EQ(w.size(), QSize(700, 500));

    EXPECT_TRUE(w.close());
    for (const auto& [key, value] : values) EXPECT_EQ(Stored(key), value) << key.toStdString();
    EXPECT_EQ(StoredList("CurrencyFormatList"), currencyList);
    EXPECT_EQ(StoredList("SharesFormatList"), sharesList);
    EXPECT_EQ(StoredList("DateFormatList"), dateList);
}

TEST_F(MainWindowTest, FormatBoxesKeepTheirDesignTextWhenNoneIsStored) {
    // Replacing a box's items must not replace its text.
    Store([](TStorage& s) {
        s.WriteStringList("CurrencyFormatList", {"#.00;-#.00", "0;-0"});
        s.WriteString("CurrencyFormat", "");
        s.WriteString("SharesFormat", "0;-0");
    });
    auto window = Start();
    auto* currency = Control<QComboBox>(*window, "cbCurrencyFormat");
    EXPECT_EQ(Items(*currency), QStringList({"#.00;-#.00", "0;-0"}));
    EXPECT_EQ(currency->currentText(), "0.00;-0.00");
    auto* shares = Control<QComboBox>(*window, "cbSharesFormat");
    EXPECT_EQ(Items(*shares), kSharesItems);
    EXPECT_EQ(shares->currentText(), "0;-0");
}

TEST_F(MainWindowTest, InputDateOrderComesFromTheSettingOrTheLocale) {
    // From the table: an absent value, a non-number, an empty string and -1 all fall back to the
    // locale's index 1, 0 and 2 are taken as they are, and the out-of-range 7 and -3 give index 0.
    const struct {
        std::optional<QString> Stored;
        int Expected;
    } cases[] = {
        {std::nullopt, 1}, {"x", 1}, {"-1", 1}, {"", 1}, {"0", 0}, {"2", 2}, {"7", 0}, {"-3", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored.value_or("<absent>").toStdString());
        QFile::remove(SettingsFile());
        if (c.Stored) Store([&](TStorage& s) { s.WriteString("inputdateformat", *c.Stored); });
        auto window = Start();
        EXPECT_EQ(Control<QComboBox>(*window, "cbQIFDateFormat")->currentIndex(), c.Expected);
    }
}

TEST_F(MainWindowTest, UnreadableBoundsKeepTheCentredDesignBounds) {
    // The design bounds come from a first window that has no settings file. Each case then stores
    // a single key, and only a value that reads as a number replaces its own coordinate.
    QRect design;
    {
        auto window = Start();
        design = QRect(window->pos(), window->size());
    }
    const struct {
        const char* Key;
        QString Value;
        QRect Expected;
    } cases[] = {
        {"formtop", "x", design},
        {"formleft", "", design},
        {"formwidth", "wide", design},
        {"formheight", "1e3", design},
        {"formleft", "12", QRect(QPoint(12, design.y()), design.size())},
        {"formheight", "600", QRect(design.topLeft(), QSize(design.width(), 600))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + "=" + c.Value.toStdString());
        QFile::remove(SettingsFile());
        Store([&](TStorage& s) { s.WriteString(QString::fromLatin1(c.Key), c.Value); });
        auto window = Start();
        EXPECT_EQ(QRect(window->pos(), window->size()), c.Expected);
    }
}

TEST_F(MainWindowTest, MaximizedWindowStoresItsBoundsAndStartsNormal) {
    // Closing while maximized stores Maximized=1 together with the maximized bounds. The next
    // start uses those bounds for a normal window and does not maximize it again.
    QRect maximized;
    {
        auto window = Start();
        window->FirstTime = false;
        window->showMaximized();
        Idle();
        ASSERT_TRUE(window->isMaximized());
        maximized = QRect(window->pos(), window->size());
        EXPECT_TRUE(window->close());
    }
    EXPECT_EQ(Stored("Maximized"), "1");
    EXPECT_EQ(Stored("formwidth"), QString::number(maximized.width()));

    auto window = Start();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(QRect(window->pos(), window->size()), maximized);
}

TEST_F(MainWindowTest, RefusedSettingsWriteIsReportedOnceAndTheWindowStillCloses) {
    auto window = StartShown();
    // A folder that cannot be made: its parent is a plain file.
    const QString blocker = File("blocker", "x");
    AppStorage().AssignFile(blocker + "/Brovane.ini");

    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(FDesktop.Boxes.size(), 1u);
    EXPECT_TRUE(FDesktop.Boxes[0].Text.startsWith("Unable to write to"))
        << FDesktop.Boxes[0].Text.toStdString();
}

TEST_F(MainWindowTest, FirstIdleMomentOpensTheDialogOnce) {
    // Only loadpath is stored. With the file box empty, the dialog should start in that file's
    // folder. Hiding and showing the window again must not open a second dialog.
    Store([](TStorage& s) { s.WriteString("loadpath", "/data/bank/old.qif"); });
    auto window = Start();
    window->show();
    Idle();
    ASSERT_EQ(FDialogs.Requests.size(), 1u);
    const TFileDialogRequest& request = FDialogs.Requests[0];
    EXPECT_FALSE(request.Save);
    EXPECT_EQ(request.Title, "Select a transaction file(s)");
    EXPECT_EQ(request.Filter, kOpenFilter);
    EXPECT_EQ(request.DefaultExt, "QFX");
    EXPECT_EQ(request.StartPath, "/data/bank");  // the stored file's folder, as the box is empty
    window->hide();
    window->show();
    Idle();
    EXPECT_EQ(FDialogs.Requests.size(), 1u);
}

TEST_F(MainWindowTest, BrowseAndLoadAccumulatesTheChosenFilesAndCountsThemInTheTabs) {
    const QString a = File("a.qif", kTwoPayments);
    const QString b = File("b.qif", kThreePayments);
    const QString cats = File("cats.qif", kTwoCategories);
    auto window = Start();
    TfmMain& w = *window;

    // a and b give 2 + 3 = 5 transactions and cats gives 2 categories. Afterwards the box shows
    // the last chosen file, while the open dialog remembers the first one.
    Browse(w, {a, b, cats});
    EXPECT_EQ(Transactions().RowCount(), 5);
    EXPECT_EQ(TabText(w, "pcContents", "tsTransactions"), "Transactions (5)");
    EXPECT_EQ(TabText(w, "pcContents", "tsCategories"), "Categories (2)");
    EXPECT_EQ(TabText(w, "pcContents", "tsMemorized"), "Memorized (0)");
    EXPECT_EQ(Control<QLineEdit>(w, "edFileName")->text(), cats);
    EXPECT_EQ(w.OpenDialog1().FileName, a);
    EXPECT_EQ(Control<QTabWidget>(w, "pcContents")->currentWidget(),
              Control<QWidget>(w, "tsTransactions"));
    EXPECT_TRUE(FDesktop.Boxes.empty());

    // Cancel: the rows and the captions stay.
    w.btReadFileClick();
    ASSERT_EQ(FDialogs.Requests.size(), 2u);
    EXPECT_EQ(FDialogs.Requests[1].StartPath, cats);  // the file box's text
    EXPECT_EQ(Transactions().RowCount(), 5);
    EXPECT_EQ(TabText(w, "pcContents", "tsTransactions"), "Transactions (5)");

    // A new choice starts from empty lists.
    Browse(w, {cats});
    EXPECT_EQ(Transactions().RowCount(), 0);
    EXPECT_EQ(TabText(w, "pcContents", "tsTransactions"), "Transactions (0)");
    EXPECT_EQ(TabText(w, "pcContents", "tsCategories"), "Categories (2)");
    EXPECT_EQ(Control<QTabWidget>(w, "pcContents")->currentWidget(),
              Control<QWidget>(w, "tsCategories"));
    EXPECT_EQ(Control<QStatusBar>(w, "StatusBar1")->currentMessage(),
              PresenterTexts::NoTransactionsFound);
}

TEST_F(MainWindowTest, MissingFilesAreSkippedSilentlyAndUnreadableOnesReported) {
    const QString a = File("a.qif", kTwoPayments);
    const QString missing = FHome.path() + "/gone.qif";
    // Its bytes cannot be read although it is a regular file.
    const QString unreadable = FHome.path() + "/locked.qif";
    ASSERT_TRUE(QFile::link("/proc/self/mem", unreadable));
    auto window = Start();

    // The missing path appears twice and costs nothing either time. Only the unreadable file
    // raises a box, and a still adds its 2 rows.
    Browse(*window, {missing, unreadable, a, missing});
    EXPECT_EQ(Transactions().RowCount(), 2);
    ASSERT_EQ(FDesktop.Boxes.size(), 1u);
    EXPECT_EQ(FDesktop.Boxes[0].Text, PresenterTexts::CannotOpenFile);
    // The box shows each chosen path in turn, the missing one last.
    EXPECT_EQ(Control<QLineEdit>(*window, "edFileName")->text(), missing);
    EXPECT_EQ(TabText(*window, "pcContents", "tsTransactions"), "Transactions (2)");
}

TEST_F(MainWindowTest, EnterLoadsAnExistingFileOnTopOrElseBrowses) {
    const QString a = File("a.qif", kTwoPayments);
    const QString b = File("b.qif", kThreePayments);
    auto window = Start();
    TfmMain& w = *window;
    Browse(w, {a});
    auto* box = Control<QLineEdit>(w, "edFileName");
    const auto pressEnter = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(box, &press);
    };

    // b exists, so Enter loads it on top of a (2 + 3 = 5) without a dialog. A path that does not
    // exist opens the dialog instead, starting at that path, and leaves the rows as they were.
    box->setText(b);
    pressEnter();
    EXPECT_EQ(Transactions().RowCount(), 5);
    EXPECT_EQ(TabText(w, "pcContents", "tsTransactions"), "Transactions (5)");
    EXPECT_EQ(FDialogs.Requests.size(), 1u);

    box->setText(FHome.path() + "/nothing.qif");
    pressEnter();
    ASSERT_EQ(FDialogs.Requests.size(), 2u);
    EXPECT_EQ(FDialogs.Requests[1].StartPath, FHome.path() + "/nothing.qif");
    EXPECT_EQ(Transactions().RowCount(), 5);
}

TEST_F(MainWindowTest, SelectAllOnlyTouchesTheTransactions) {
    // The mixed file holds 3 transactions and 2 categories. Each click flips every transaction
    // row, first to unchecked and then back, while the categories stay checked.
    const QString mixed =
        File("mixed.qif", QByteArray(kTwoCategories) + QByteArray(kThreePayments));
    auto window = Start();
    Browse(*window, {mixed});
    ASSERT_EQ(Transactions().RowCount(), 3);
    ASSERT_EQ(Categories().RowCount(), 2);
    auto* selectAll = Control<QCheckBox>(*window, "ckSelectAll");
    ASSERT_TRUE(selectAll->isChecked());

    for (bool checked : {false, true}) {
        selectAll->click();
        ASSERT_EQ(selectAll->isChecked(), checked);
        for (int row = 0; row < 3; ++row) EXPECT_EQ(Transactions().IsChecked(row), checked);
        for (int row = 0; row < 2; ++row) EXPECT_TRUE(Categories().IsChecked(row));
    }
}

TEST_F(MainWindowTest, OddTransactionRowsAreTintedWhereTheTextStaysReadable) {
    const QPalette original = QApplication::palette();
    auto window = Start();
    const struct {
        const char* Scheme;
        QColor Base;
        QColor Text;
        QColor Alternate;
        QColor Stripe;
    } schemes[] = {
        {"light", Qt::white, Qt::black, QColor(240, 240, 240), QColor(224, 255, 255)},
        // Light text on light cyan could not be read: the scheme's own colour stays.
        {"dark", QColor(30, 30, 30), QColor(230, 230, 230), QColor(50, 50, 50), QColor(50, 50, 50)},
        {"light again", QColor(250, 250, 240), QColor(20, 20, 20), QColor(235, 235, 235),
         QColor(224, 255, 255)},
    };
    // Idle after setPalette lets the palette change reach the window before its views are read.
    // The light cyan stripe is expected only while the text colour is dark; the dark scheme keeps
    // its own AlternateBase.
    for (const auto& scheme : schemes) {
        SCOPED_TRACE(scheme.Scheme);
        QPalette palette = original;
        palette.setColor(QPalette::Base, scheme.Base);
        palette.setColor(QPalette::Text, scheme.Text);
        palette.setColor(QPalette::AlternateBase, scheme.Alternate);
        QApplication::setPalette(palette);
        Idle();
        auto* transactions = Control<QTableView>(*window, "lvImport");
        EXPECT_TRUE(transactions->alternatingRowColors());
        EXPECT_EQ(transactions->palette().color(QPalette::AlternateBase), scheme.Stripe);
        EXPECT_EQ(transactions->palette().color(QPalette::Text), scheme.Text);
        for (const char* other : {"lvCategories", "lvMemorized"})
            EXPECT_FALSE(Control<QTableView>(*window, other)->alternatingRowColors()) << other;
    }
    QApplication::setPalette(original);
}

TEST_F(MainWindowTest, UndoIsEnabledWhileALoadCanBeUndone) {
    const QString a = File("a.qif", kTwoPayments);
    const QString b = File("b.qif", kThreePayments);
    const QString cats = File("cats.qif", kTwoCategories);
    auto window = Start();
    TfmMain& w = *window;
    auto* undo = Control<QAction>(w, "UndoLastLoad1");
    auto* edit = Control<QMenu>(w, "mnEdit");
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));

    // Each load can be undone on its own. The two files make 5 rows, the first undo removes b's 3,
    // the second removes a's 2, and then undo is disabled. A load of categories only gives nothing
    // to undo.
    const struct {
        const char* Step;
        std::function<void()> Run;
        int Rows;
        bool Enabled;
    } steps[] = {
        {"start", [] {}, 0, false},
        {"browse a and b",
         [&] {
             Browse(w, {a, b});
         },
         5, true},
        {"undo b", [&] { undo->trigger(); }, 2, true},
        {"undo a", [&] { undo->trigger(); }, 0, false},
        {"disabled undo does nothing", [&] { undo->trigger(); }, 0, false},
        {"categories only", [&] { Browse(w, {cats}); }, 0, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Step);
        step.Run();
        EXPECT_EQ(Transactions().RowCount(), step.Rows);
        // Before any load the tab shows its design caption.
        if (&step != &steps[0]) {
            EXPECT_EQ(TabText(w, "pcContents", "tsTransactions"),
                      QStringLiteral("Transactions (%1)").arg(step.Rows));
        }
        EXPECT_EQ(undo->isEnabled(), step.Enabled);
        // The menu is made to announce itself as if opening, and undo must keep the same enabled
        // state as before.
        emit edit->aboutToShow();
        EXPECT_EQ(undo->isEnabled(), step.Enabled);
    }
}

TEST_F(MainWindowTest, CtrlZInTheFileBoxUndoesTheLastLoad) {
    const QString a = File("a.qif", kTwoPayments);
    const QString b = File("b.qif", kThreePayments);
    auto window = StartShown();
    window->activateWindow();
    auto* box = Control<QLineEdit>(*window, "edFileName");
    box->setFocus();
    Browse(*window, {a, b});
    const auto ctrlZ = [&] {
        // A true return means the window took Ctrl+Z as its own shortcut instead of leaving the
        // key to the line edit.
        return qt_sendShortcutOverrideEvent(box, 0, Qt::Key_Z, Qt::ControlModifier,
                                            QStringLiteral("\x1a"), false, 1);
    };

    EXPECT_TRUE(ctrlZ());
    EXPECT_EQ(Transactions().RowCount(), 2);
    EXPECT_TRUE(ctrlZ());
    EXPECT_EQ(Transactions().RowCount(), 0);
    // Nothing left to undo: the key is the file box's again.
    EXPECT_FALSE(ctrlZ());
}

TEST_F(MainWindowTest, CloseDuringAReadStopsItAndClosesAfterwards) {
    // 2000 payments make the read long enough that it pumps events before it ends; the zero-delay
    // timer fires on the first pump and asks the window to close in the middle of the read.
    QByteArray many = "!Type:Bank\n";
    for (int i = 0; i < 2000; ++i) many += "D01/15/2020\nT-1.00\nPShop\n^\n";
    const QString big = File("big.qif", many);
    const QString a = File("a.qif", kTwoPayments);
    auto window = StartShown();
    // Fires at the read's first look at the event queue.
    QTimer::singleShot(0, window.get(), [&] { window->close(); });

    Browse(*window, {big, a});
    EXPECT_LT(Transactions().RowCount(), 2000);
    EXPECT_EQ(Control<QLineEdit>(*window, "edFileName")->text(), big);  // a.qif was not reached
    // While the read is unwinding the window stays open, and it closes only on the next idle pass.
    // The settings it writes then record the big file as the load path.
    EXPECT_TRUE(window->isVisible());
    Idle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Stored("loadpath"), big);
}

TEST_F(MainWindowTest, CommandsAskedForDuringAReadWaitForIt) {
    QByteArray many = "!Type:Bank\n";
    for (int i = 0; i < 200; ++i) many += "D01/15/2020\nT-1.00\nPShop\n^\n";
    const QString big = File("big.qif", many);
    auto window = StartShown();
    // Undo and two browse clicks arrive during the read. Afterwards the undo clears all 200 rows
    // and only one more dialog opens, after the read has ended.
    QTimer::singleShot(0, window.get(), [&] {
        window->UndoLastLoad1Click();
        window->btReadFileClick();
        window->btReadFileClick();
    });

    Browse(*window, {big});
    EXPECT_EQ(Transactions().RowCount(), 200);
    EXPECT_EQ(FDialogs.Requests.size(), 1u);
    Idle();
    // After the read, in the order asked for, each once.
    EXPECT_EQ(Transactions().RowCount(), 0);
    ASSERT_EQ(FDialogs.Requests.size(), 2u);
    EXPECT_FALSE(FDialogs.ShownDuringRead[1]);
}

TEST_F(MainWindowTest, WheelScrollsTheListsAndTheSourceByOneLine) {
    QByteArray many = "!Type:Bank\n";
    for (int i = 0; i < 100; ++i) many += "D01/15/2020\nT-1.00\nPShop\n^\n";
    auto window = StartShown();
    Browse(*window, {File("many.qif", many)});

    const struct {
        const char* View;
        QWidget* Page;
    } views[] = {
        {"lvImport", Control<QWidget>(*window, "tsGrid")},
        {"meFileSource", Control<QWidget>(*window, "tsFile")},
    };
    // From the table: one notch moves one line. Two half notches in the same direction add up to a
    // line, while a reversal drops the leftover: in {-60, 120} the -60 is lost and the +120 alone
    // moves up one line.
    const struct {
        std::vector<int> Deltas;  // angle deltas, 120 per notch; negative = towards the user
        int Moved;
    } turns[] = {
        {{-120}, 1},     {{-120, -120, -120}, 3}, {{-60}, 0},
        {{-60, -60}, 1}, {{-240, 120}, 1},        {{-60, 120}, -1},
    };
    for (const auto& view : views) {
        // The view's page is made current so the view has a real size and its scroll bar a range.
        Control<QTabWidget>(*window, "pcMain")->setCurrentWidget(view.Page);
        auto* list = Control<QTableView>(*window, view.View);
        for (const auto& turn : turns) {
            SCOPED_TRACE(std::string(view.View) + " " + std::to_string(turn.Deltas.front()));
            // Starting at 10 leaves room for the scroll bar to move either way.
            list->verticalScrollBar()->setValue(10);
            const QPointF at = list->viewport()->rect().center();
            // Each turn is a gesture of its own: what is left of a notch does not carry over.
            Qt::ScrollPhase phase = Qt::ScrollBegin;
            for (int delta : turn.Deltas) {
                QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                                  Qt::NoButton, Qt::NoModifier, phase, false);
                QApplication::sendEvent(list->viewport(), &wheel);
                phase = Qt::ScrollUpdate;
            }
            EXPECT_EQ(list->verticalScrollBar()->value(), 10 + turn.Moved);
        }
    }
}

TEST_F(MainWindowTest, CommandLineFilesAreLoadedAtStartInPlaceOfTheDialog) {
    QDir(FHome.path()).mkdir("args");
    const QString a = File("args/a.qif", kTwoPayments);
    const QString b = File("args/b.qif", kThreePayments);
    const QString missing = FHome.path() + "/args/gone.qif";
    const struct {
        // Case by case: a mask loads a.qif and then b.qif, so 2 + 3 = 5 rows with b in the box. A
        // missing file loads nothing and leaves the first-idle dialog to open. A failed update
        // ignores the arguments altogether.
        const char* Name;
        QStringList Arguments;
        bool UpdateFailed;  // the arguments were those of a self-update stage that failed
        int Rows;
        QString Box;
        bool Dialog;
    } cases[] = {
        {"one file", {a}, false, 2, a, false},
        {"a mask, in name order", {FHome.path() + "/args/*.qif"}, false, 5, b, false},
        {"a missing file", {missing}, false, 0, "", true},
        {"a failed update", {a}, true, 0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetProgramArguments(c.Arguments);
        SkipCommandLine = c.UpdateFailed;
        // Requests builds up across the cases of this one test, so only its growth is compared.
        const std::size_t dialogsBefore = FDialogs.Requests.size();
        auto window = Start();
        EXPECT_EQ(Transactions().RowCount(), c.Rows);
        if (c.Rows > 0) {
            EXPECT_EQ(TabText(*window, "pcContents", "tsTransactions"),
                      QStringLiteral("Transactions (%1)").arg(c.Rows));
        }
        EXPECT_EQ(Control<QLineEdit>(*window, "edFileName")->text(), c.Box);
        EXPECT_EQ(window->FirstTime, c.Dialog);
        window->show();
        Idle();
        EXPECT_EQ(FDialogs.Requests.size() - dialogsBefore, c.Dialog ? 1u : 0u);
    }
}

// A loaded file with transactions and categories, and a folder for what is written.
class OutputCommandsTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The mixed file gives 3 transactions and 2 categories. The dialog records are cleared so
        // that each test counts only its own requests.
        MainWindowTest::SetUp();
        FMixed = File("mixed.qif", QByteArray(kTwoCategories) + QByteArray(kThreePayments));
        ASSERT_TRUE(QDir(FHome.path()).mkdir("out"));
        FWindow = StartShown();
        Browse(*FWindow, {FMixed});
        ASSERT_EQ(Transactions().RowCount(), 3);
        FDialogs.Requests.clear();
        FDialogs.ShownDuringRead.clear();
    }
    void TearDown() override {
        // The window is destroyed before the base TearDown ends the business model it shows.
        FWindow.reset();
        MainWindowTest::TearDown();
    }

    QString Out(const QString& name) const { return FHome.path() + "/out/" + name; }
    void ShowPage(const char* page) {
        Control<QTabWidget>(*FWindow, "pcContents")
            ->setCurrentWidget(Control<QWidget>(*FWindow, page));
    }

    QString FMixed;
    std::unique_ptr<TfmMain> FWindow;
};

TEST_F(OutputCommandsTest, ConvertProposesAFileAndWritesThePagesOutput) {
    TfmMain& w = *FWindow;
    const auto button = [&] { Control<QPushButton>(w, "btSave")->click(); };
    const auto menu = [&] { Control<QAction>(w, "mnSave")->trigger(); };
    const QString home = FHome.path();
    // In order: the first Convert proposes the full path, later ones the name in the folder
    // chosen last.
    const struct {
        const char* Name;
        std::function<void()> Run;
        const char* Output;
        const char* Page;
        bool OpenAfterSave;
        QString StartPath;
        QString Filter;
        const char* Chosen;  // nullptr: the dialog is cancelled
        QByteArray Begins;
    } cases[] = {
        {"cancelled",
         button,
         "rbCSVOUTCSV",
         "tsTransactions",
         true,
         home + "/mixed.csv",
         "(*.csv)",
         nullptr,
         {}},
        {"csv", button, "rbCSVOUTCSV", "tsTransactions", true, home + "/mixed.csv", "(*.csv)",
         "a.csv", "Row #,Date,Payee,"},
        {"posh from the menu", menu, "rbCSVOUTPOSH", "tsTransactions", false, Out("mixed-posh.csv"),
         "(*.csv)", "b.csv", "tran_date,tran_amount,description\r\n"},
        {"xlsx", button, "rbCSVOUTXLSX", "tsTransactions", true, Out("mixed.xlsx"), "(*.xlsx)",
         "c.xlsx", "PK"},
        {"xls", button, "rbCSVOUTXLS", "tsTransactions", true, Out("mixed.xls"), "(*.xls)", "d.xls",
         "\xD0\xCF\x11\xE0"},
        {"pdf", button, "rbCSVOUTPDF", "tsTransactions", true, Out("mixed.pdf"), "(*.pdf)", "e.pdf",
         "%PDF-"},
        {"categories whatever the output", button, "rbCSVOUTXLS", "tsCategories", true,
         Out("mixed-Categories.csv"), "(*.csv)", "f.csv", "Row #,Name,"},
        {"memorized", button, "rbCSVOUTPOSH", "tsMemorized", true, Out("mixed-Memorized-posh.csv"),
         "(*.csv)", "g.csv", "Row,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Control<QRadioButton>(w, c.Output)->setChecked(true);
        ShowPage(c.Page);
        Control<QCheckBox>(w, "ckOpenAfterSave")->setChecked(c.OpenAfterSave);
        const QString chosen = c.Chosen != nullptr ? Out(QString::fromLatin1(c.Chosen)) : "";
        // The cancelled case queues an empty list, and the test then expects the out folder to
        // stay empty.
        FDialogs.Answers.push_back(c.Chosen != nullptr ? QStringList{chosen} : QStringList());
        FDesktop.Opened.clear();

        c.Run();

        ASSERT_EQ(FDialogs.Requests.size(), 1u);
        const TFileDialogRequest request = FDialogs.Requests.back();
        FDialogs.Requests.clear();
        EXPECT_TRUE(request.Save);
        EXPECT_EQ(request.Title, "Save data to...");
        EXPECT_EQ(request.StartPath, c.StartPath);
        EXPECT_EQ(request.Filter, c.Filter);
        if (c.Chosen == nullptr) {
            EXPECT_TRUE(QDir(home + "/out").isEmpty());
            continue;
        }
        EXPECT_TRUE(Contents(chosen).startsWith(c.Begins)) << Contents(chosen).left(80).data();
        // The desktop is asked to open the saved file only when the box is ticked.
        const std::vector<QUrl> opened =
            c.OpenAfterSave ? std::vector{QUrl::fromLocalFile(chosen)} : std::vector<QUrl>{};
        EXPECT_EQ(FDesktop.Opened, opened);
    }
    EXPECT_TRUE(FDesktop.Boxes.empty());
    // The save dialog remembers the last file chosen, the memorized list's g.csv.
    EXPECT_EQ(w.SaveDialog1().FileName, Out("g.csv"));
}

// After the clipboard's message the status bar tells what a save did; a list written as CSV only
// gets its CSV file in place of a name typed with another extension.
TEST_F(OutputCommandsTest, TheStatusBarSaysWhatASaveDid) {
    // Each copy first puts the "copied" message in the status bar, so the test proves the save
    // replaced it. In the last case a PDF chosen on the Categories page is written as c.csv, and
    // no c.pdf is ever made.
    TfmMain& w = *FWindow;
    Control<QCheckBox>(w, "ckOpenAfterSave")->setChecked(false);
    const struct {
        const char* output;
        const char* page;
        const char* chosen;
        const char* written;
        QString status;
    } cases[] = {
        {"rbCSVOUTXLSX", "tsTransactions", "a.xlsx", "a.xlsx", "XLSX saved to %1"},
        {"rbCSVOUTCSV", "tsTransactions", "b.csv", "b.csv", "CSV saved to %1"},
        {"rbCSVOUTPDF", "tsCategories", "c.pdf", "c.csv",
         "CSV saved to %1 (the Categories and Memorized lists are written as CSV only)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        Control<QRadioButton>(w, c.output)->setChecked(true);
        ShowPage(c.page);
        w.btCopyToClipboardClick();
        ASSERT_EQ(Control<QStatusBar>(w, "StatusBar1")->currentMessage(),
                  MainWindowTexts().DataCopied);
        FDialogs.Answers.push_back({Out(QString::fromLatin1(c.chosen))});
        w.btSaveClick();
        const QString written = Out(QString::fromLatin1(c.written));
        EXPECT_TRUE(QFile::exists(written));
        EXPECT_EQ(Control<QStatusBar>(w, "StatusBar1")->currentMessage(), c.status.arg(written));
    }
    EXPECT_FALSE(QFile::exists(Out("c.pdf")));
    EXPECT_TRUE(FDesktop.Boxes.empty());
}

TEST_F(OutputCommandsTest, ACsvMintFileIsAnnouncedAndAFailedWriteReported) {
    // The first save writes the file and is announced with one message box as well as the status
    // bar. The second path lies under folders that do not exist, so a second box is expected that
    // adds the system's reason to the save-error text.
    TfmMain& w = *FWindow;
    Control<QRadioButton>(w, "rbCSVOUTCSVMint")->setChecked(true);
    Control<QCheckBox>(w, "ckOpenAfterSave")->setChecked(false);
    FDialogs.Answers.push_back({Out("mint.csv")});
    FDialogs.Answers.push_back({FHome.path() + "/no/such/folder/mint.csv"});

    w.btSaveClick();
    EXPECT_TRUE(Contents(Out("mint.csv")).startsWith("Date,Description,"));
    EXPECT_EQ(Control<QStatusBar>(w, "StatusBar1")->currentMessage(), "CSV Mint file is saved");
    ASSERT_EQ(FDesktop.Boxes.size(), 1u);

    w.btSaveClick();
    ASSERT_EQ(FDesktop.Boxes.size(), 2u);
    EXPECT_EQ(FDesktop.Boxes[1].Text,
              PresenterTexts::CannotSaveToFile + QStringLiteral("\n\nNo such file or directory"));
}

TEST_F(OutputCommandsTest, CopyPutsTheShownListsCheckedRowsOnTheClipboard) {
    TfmMain& w = *FWindow;
    // The second transaction is unchecked, so the copied rows are 1 and 3. Every category stays
    // checked, and the Memorized list is empty, so only its header line is copied.
    Transactions().SetChecked(1, false);
    const auto button = [&] { Control<QPushButton>(w, "btCopyToClipboard")->click(); };
    const auto menu = [&] { Control<QAction>(w, "mnCopyToClipboard")->trigger(); };
    const struct {
        const char* Name;
        std::function<void()> Run;
        const char* Page;
        bool FirstRowColumnNames;
        QStringList Starts;  // the lines' beginnings
    } cases[] = {
        {"transactions", button, "tsTransactions", true, {"Row #\tDate\t", "1\t", "3\t"}},
        {"without header", menu, "tsTransactions", false, {"1\t", "3\t"}},
        {"categories", button, "tsCategories", true, {"Row #\tName\t", "1\tFood\t", "2\tSalary\t"}},
        {"memorized", menu, "tsMemorized", true, {"Row\t"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ShowPage(c.Page);
        Control<QCheckBox>(w, "ckFirstRowColumnNames")->setChecked(c.FirstRowColumnNames);
        QGuiApplication::clipboard()->clear();
        // The status message is cleared so that each case proves the copy itself set "copied".
        w.SetStatusBar(QString());

        c.Run();

        QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
        // Every copied line ends in CRLF, so splitting leaves an empty last item.
        EXPECT_EQ(lines.takeLast(), "");
        ASSERT_EQ(lines.size(), c.Starts.size()) << lines.join('|').toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.Starts[i])) << lines[i].toStdString();
        EXPECT_EQ(Control<QStatusBar>(w, "StatusBar1")->currentMessage(),
                  MainWindowTexts().DataCopied);
    }
}

TEST_F(OutputCommandsTest, PrintPreviewsTheTransactionsWhicheverPageIsShown) {
    // The preview dialog runs its own modal loop, so a 20 ms timer polls for it, records its page
    // count and rejects it. The 3 transactions fit on one page even though the Categories page is
    // shown.
    TfmMain& w = *FWindow;
    ShowPage("tsCategories");
    std::vector<int> pages;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
            pages.push_back(preview->pageCount());
        dialog->reject();
    });
    closer.start(20);

    Control<QPushButton>(w, "btPrint")->click();
    EXPECT_EQ(pages, std::vector<int>{1});
    EXPECT_TRUE(FDesktop.Boxes.empty());
}

TEST_F(OutputCommandsTest, OutputCommandsAskedForDuringAReadWaitForIt) {
    // Copy and save are asked for while the read is running. Afterwards the clipboard and the
    // saved file should each hold the 200 new rows without a header; the old rows are gone because
    // a new choice starts from empty lists.
    QByteArray many = "!Type:Bank\n";
    for (int i = 0; i < 200; ++i) many += "D01/15/2020\nT-1.00\nPShop\n^\n";
    const QString big = File("big.qif", many);
    TfmMain& w = *FWindow;
    Control<QCheckBox>(w, "ckFirstRowColumnNames")->setChecked(false);
    QGuiApplication::clipboard()->clear();
    QTimer::singleShot(0, &w, [&] {
        w.btCopyToClipboardClick();
        w.btSaveClick();
    });
    FDialogs.Answers.push_back({big});
    FDialogs.Answers.push_back({Out("all.csv")});

    w.btReadFileClick();
    EXPECT_EQ(FDialogs.Requests.size(), 1u);
    Idle();
    EXPECT_EQ(QGuiApplication::clipboard()->text().count("\r\n"), 200);
    ASSERT_EQ(FDialogs.Requests.size(), 2u);
    EXPECT_FALSE(FDialogs.ShownDuringRead[1]);
    EXPECT_EQ(Contents(Out("all.csv")).count("\r\n"), 200);
}

// A loaded file fills the pages and the tabs show their counts; the window is photographed under
// the given name for a person to look at.
class LoadedWindowTest : public MainWindowTest {
protected:
    // The file must fill all three lists, and each tab must show its own count. The grid must show
    // the whole Transactions model. The screenshots are saved in the build folder for a person to
    // compare.
    void ExpectLoadShowsCounts(const QString& file, const QString& photo) {
        ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        auto window = StartShown();
        TfmMain& w = *window;
        Browse(w, {file});

        const TParsedFilePresenter& presenter = GetParsedFilePresenter();
        const struct {
            const char* Page;
            const char* Name;
            const TParsedListModel* Model;
        } pages[] = {
            {"tsTransactions", "Transactions", presenter.TransactionsModel()},
            {"tsCategories", "Categories", presenter.CategoriesModel()},
            {"tsMemorized", "Memorized", presenter.MemorizedModel()},
        };
        for (const auto& page : pages) {
            EXPECT_GT(page.Model->RowCount(), 0) << page.Name;
            EXPECT_EQ(TabText(w, "pcContents", page.Page),
                      QStringLiteral("%1 (%2)").arg(QString::fromLatin1(page.Name),
                                                    QString::number(page.Model->RowCount())));
        }
        EXPECT_EQ(Control<QTableView>(w, "lvImport")->model()->rowCount(),
                  presenter.TransactionsModel()->RowCount());
        // A load that found transactions leaves the status bar alone.
        EXPECT_TRUE(Control<QStatusBar>(w, "StatusBar1")->currentMessage().isEmpty());
        w.SetStatusBar(QStringLiteral("Ready"));
        // A menu passing over its items tells the menu bar, which must not wipe the message.
        QStatusTipEvent tip{QString()};
        QApplication::sendEvent(w.menuBar(), &tip);
        EXPECT_EQ(Control<QStatusBar>(w, "StatusBar1")->currentMessage(), "Ready");

        Idle();
        const QString folder = QStringLiteral(BROVANE_BINARY_DIR);
        EXPECT_TRUE(w.grab().save(folder + "/" + photo + "_contents.png"));
        Control<QTabWidget>(w, "pcMain")->setCurrentWidget(Control<QWidget>(w, "tsSettings"));
        Idle();
        EXPECT_TRUE(w.grab().save(folder + "/" + photo + "_settings.png"));
    }
};

TEST_F(LoadedWindowTest, ASmallFileShowsCountsAndIsPhotographed) {
    ExpectLoadShowsCounts(
        QStringLiteral(BROVANE_TEST_DATA_DIR "/qif_bank_categories_memorized.qif"),
        QStringLiteral("main_window_small_file"));
}

TEST_F(LoadedWindowTest, ARealExportShowsCountsAndIsPhotographed) {
    // Skipped when the sample files are not available.
    BROVANE_SKIP_WITHOUT_SAMPLES();
    ExpectLoadShowsCounts(QStringLiteral(BROVANE_SAMPLES_DIR "/Finance-QIF/test.qif"),
                          QStringLiteral("main_window"));
}

// One language-file id. Shown reads the text it currently shows, and Global, when set, points at
// the variable TextsSnapshot must put back.
struct TEntry {
    int Id;
    std::function<QString(TfmMain&)> Shown;
    QString* Global = nullptr;  // the process-wide text it replaces, if any
};

TEntry Caption(int id, const char* name) {
    // The control is read through its "text" property, which buttons, labels, check boxes and
    // actions all have.
    return {id, [name](TfmMain& w) {
                const QObject* control = w.findChild<QObject*>(QString::fromLatin1(name));
                EXPECT_NE(control, nullptr) << name;
                return control != nullptr ? control->property("text").toString() : QString();
            }};
}
TEntry Title(int id, const char* name) {
    // Reads the "title" property, the caption that menus and group boxes carry.
    return {id, [name](TfmMain& w) {
                const QObject* control = w.findChild<QObject*>(QString::fromLatin1(name));
                EXPECT_NE(control, nullptr) << name;
                return control != nullptr ? control->property("title").toString() : QString();
            }};
}
TEntry Page(int id, const char* name) {
    return {id, [name](TfmMain& w) { return TabText(w, "pcMain", name); }};
}
TEntry DateOrderItem(int id, int i) {
    return {id, [i](TfmMain& w) { return Control<QComboBox>(w, "cbQIFDateFormat")->itemText(i); }};
}
TEntry Global(int id, QString& text) {
    // The text is captured by reference, so every call reads the variable as it is now.
    return {id, [&text](TfmMain&) { return text; }, &text};
}
// A caption of a column that the Transactions list shows.
TEntry Header(int id, int column, QString& text) {
    // The column index is where the Transactions model shows this name; the variable is kept so
    // TextsSnapshot can restore it.
    return {id,
            [column](TfmMain&) {
                return GetParsedFilePresenter()
                    .TransactionsModel()
                    ->headerData(column, Qt::Horizontal, Qt::DisplayRole)
                    .toString();
            },
            &text};
}

// What each entry of the window's section changes.
const std::vector<TEntry>& Entries() {
    // The table is built on the first call and reused, so every test walks the same ids in the
    // same order.
    TMainWindowTexts& texts = MainWindowTexts();
    static const std::vector<TEntry> entries = {
        Caption(10003, "btReadFile"),
        Caption(10007, "laQIFDateFormat"),
        Caption(10008, "btSave"),
        Caption(10010, "ckFirstRowColumnNames"),
        Caption(10011, "ckSelectAll"),
        DateOrderItem(10012, 0),
        DateOrderItem(10013, 1),
        Caption(10014, "btCopyToClipboard"),
        Global(10015, texts.Transactions),
        Page(10016, "tsFile"),
        Header(10017, 0, ColumnNames::RowNo),
        Header(10018, 20, ColumnNames::AccountName),
        Header(10019, 1, ColumnNames::Date),
        Header(10020, 4, ColumnNames::In),
        Header(10021, 5, ColumnNames::Out),
        Header(10022, 3, ColumnNames::Amount),
        Global(10023, ColumnNames::Notes),
        Global(10026, texts.DataCopied),
        Global(10027, PresenterTexts::NoTransactionsFound),
        Title(10029, "mnFile"),
        Caption(10030, "mnLoad"),
        Caption(10031, "mnSave"),
        Caption(10032, "mnExit"),
        Title(10033, "mnEdit"),
        Caption(10034, "mnCopyToClipboard"),
        Title(10035, "mnSettings"),
        Title(10036, "mnLanguage"),
        Caption(10037, "mnAddEditTranslation"),
        Title(10038, "mnHelp"),
        Caption(10039, "mnAbout"),
        Caption(10040, "mnOnlineHelp"),
        {10043, [](TfmMain& w) { return w.OpenDialog1().Title; }},
        {10044, [](TfmMain& w) { return w.SaveDialog1().Title; }},
        Caption(10046, "mnCheckForUpdates"),
        Caption(10048, "Submitselectedtranslation1"),
        Global(10049, PresenterTexts::CannotOpenFile),
        Header(10052, 22, ColumnNames::FileName),
        Global(10053, ColumnNames::UniqueTransID),
        Page(10054, "tsSettings"),
        Title(10055, "gbInputSettings"),
        Title(10056, "gbOutputSettings"),
        Caption(10057, "laCurrencyFormat"),
        Caption(10058, "laDateFormat"),
        Caption(10059, "UndoLastLoad1"),
        Global(10060, texts.FormatIsInvalid),
        Header(10062, 12, ColumnNames::CheckNo),
        Global(10063, PresenterTexts::CannotSaveToFile),
        Global(10064, ColumnNames::DebitCredit),
        DateOrderItem(10065, 2),
        Global(10067, ColumnNames::AccountNo),
        Header(10068, 6, ColumnNames::Balance),
        Global(10069, ColumnNames::Currency),
        Header(10070, 21, ColumnNames::AccountType),
        Global(10071, ColumnNames::BankID),
        Header(10072, 2, ColumnNames::Payee),
        Header(10073, 11, ColumnNames::Memo),
        Global(10074, ColumnNames::Cleared),
        Global(10075, ColumnNames::Address),
        Header(10076, 10, ColumnNames::Category),
        Global(10077, ColumnNames::Reimburse),
        Header(10078, 13, ColumnNames::InvestmentAction),
        Header(10079, 15, ColumnNames::SecurityName),
        Header(10080, 17, ColumnNames::Price),
        Header(10081, 18, ColumnNames::QuantityOfShares),
        Header(10082, 19, ColumnNames::Commission),
        Caption(10084, "ckOpenAfterSave"),
        Page(10300, "tsGrid"),
        Global(10301, texts.Categories),
        Global(10302, texts.Memorized),
        Caption(10310, "laSharesFormat"),
        Header(10312, 14, ColumnNames::SecurityID),
        Header(10313, 16, ColumnNames::Ticker),
    };
    return entries;
}

// Keeps the process-wide texts that a translation replaces, so that later tests see English.
class TextsSnapshot {
public:
    // The texts and the language are saved when it is constructed, so it has to be created before
    // any language switch. The destructor writes the texts back and then sets the saved language
    // again.
    TextsSnapshot() : FLanguage(GetTranslator().Language()) {
        for (const TEntry& entry : Entries())
            if (entry.Global != nullptr) FSaved.emplace_back(entry.Global, *entry.Global);
    }
    ~TextsSnapshot() {
        for (auto& [global, text] : FSaved) *global = text;
        GetTranslator().SetLanguage(FLanguage);
    }

private:
    std::vector<std::pair<QString*, QString>> FSaved;
    QString FLanguage;
};

QByteArray LanguageFile() {
    // Every id maps to "X-<id>", so a shown text tells which entry reached it. 10066 is the
    // dialog's "All Files" name, 10001 changes nothing the table reads, and 10003 also appears
    // under another section so that a mix-up would show "wrong section".
    QByteArray file = "[credits]\n1 = Tester\n[TfmMain]\n";
    for (const TEntry& entry : Entries())
        file += QByteArray::number(entry.Id) + " = X-" + QByteArray::number(entry.Id) + "\n";
    file += "10066 = Alle Dateien\n10001 = unused\n[TfmOther]\n10003 = wrong section\n";
    return file;
}

TEST_F(MainWindowTest, TranslationRelabelsARunningWindow) {
    const TextsSnapshot keep;
    const QString a = File("a.qif", kTwoPayments);
    auto window = Start();
    TfmMain& w = *window;
    Browse(w, {a});
    auto* dateOrder = Control<QComboBox>(w, "cbQIFDateFormat");
    dateOrder->setCurrentIndex(1);
    File("lang.lng", LanguageFile());
    // The file is copied into the data folder as zz.lng, where the translator is expected to find
    // the language "zz".
    ASSERT_TRUE(QFile::copy(FHome.path() + "/lang.lng", DataFolder() + "zz.lng"));

    GetTranslator().SetLanguage("zz");
    // Setting the same language a second time must leave the translated texts as they are, and all
    // entries are checked after it.
    GetTranslator().SetLanguage("zz");
    for (const TEntry& entry : Entries())
        EXPECT_EQ(entry.Shown(w), "X-" + QString::number(entry.Id)) << entry.Id;
    // The selection survives the new item texts: index 1 now reads X-10013.
    EXPECT_EQ(dateOrder->currentIndex(), 1);
    EXPECT_EQ(dateOrder->currentText(), "X-10013");
    EXPECT_EQ(w.OpenDialog1().Filter,
              "(Quicken, MSMoney QIF) (*.QIF *.qif *.QMTF *.qmtf);;Alle Dateien (*)");

    // The inner tabs take the new names with the next load's counts.
    EXPECT_EQ(TabText(w, "pcContents", "tsTransactions"), "Transactions (2)");
    // The inner tabs keep their English captions until the next load rebuilds them with counts.
    Browse(w, {a});
    EXPECT_EQ(TabText(w, "pcContents", "tsTransactions"), "X-10015 (2)");
    EXPECT_EQ(TabText(w, "pcContents", "tsCategories"), "X-10301 (0)");
    EXPECT_EQ(TabText(w, "pcContents", "tsMemorized"), "X-10302 (0)");
}

TEST_F(MainWindowTest, StoredLanguageTranslatesTheWindowAtStart) {
    const TextsSnapshot keep;
    QDir().mkpath(DataFolder());
    QFile file(DataFolder() + "zz.lng");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(LanguageFile());
    file.close();
    // Only the language key is stored, and the window must come up already translated, its dialog
    // filter included.
    Store([](TStorage& s) { s.WriteString("language", "zz"); });

    auto window = Start();
    EXPECT_EQ(GetTranslator().Language(), "zz");
    EXPECT_EQ(Control<QPushButton>(*window, "btReadFile")->text(), "X-10003");
    EXPECT_EQ(window->OpenDialog1().Filter,
              "(Quicken, MSMoney QIF) (*.QIF *.qif *.QMTF *.qmtf);;Alle Dateien (*)");
}

// The "TfmMain" entries of a language's file as the engine hands them over: id to trimmed text.
std::map<int, QString> MainWindowEntries(const QString& language) {
    // Any line that contains '[' starts a new section. The key is the part before the first '='
    // and the text is the rest, both trimmed, and a key that is not a number reads as 0.
    QStringList lines;
    GetTranslator().GetLanguageFile(language, lines);
    std::map<int, QString> entries;
    bool inMain = false;
    for (const QString& line : lines) {
        if (line.contains('[')) {
            inMain = line == "[TfmMain]";
        } else if (inMain) {
            entries[line.section('=', 0, 0).trimmed().toInt()] = line.section('=', 1).trimmed();
        }
    }
    return entries;
}

// Each built-in language relabels the running window from its own file alone. Every switch starts
// from English, so an id that a file lacks (German has no 10300 to 10310) keeps the English text,
// and one that no file has keeps the design text.
TEST_F(MainWindowTest, BuiltInLanguagesRelabelTheRunningWindowAndArePhotographed) {
    const TextsSnapshot keep;
    const QString a = File("a.qif", kTwoPayments);
    auto window = StartShown();
    TfmMain& w = *window;
    w.resize(900, 560);
    std::map<int, QString> design;
    // The design texts are taken from an untranslated window, before any language is set.
    for (const TEntry& entry : Entries()) design[entry.Id] = entry.Shown(w);
    GetTranslator().SetLanguage("en");
    const std::map<int, QString> english = MainWindowEntries("en");
    ASSERT_FALSE(english.empty());

    for (const char* language : {"de", "en", "en-ca", "es", "fr", "it", "pl", "pt", "ru", "uk"}) {
        SCOPED_TRACE(language);
        GetTranslator().SetLanguage("en");
        GetTranslator().SetLanguage(language);
        const std::map<int, QString> texts = MainWindowEntries(language);
        ASSERT_FALSE(texts.empty());
        for (const TEntry& entry : Entries()) {
            // The expected text is chosen in this order: the design text, replaced by English when
            // the English file has the id, replaced by the language's own text when its file has
            // it.
            QString expected = design[entry.Id];
            if (const auto it = english.find(entry.Id); it != english.end()) expected = it->second;
            if (const auto it = texts.find(entry.Id); it != texts.end()) expected = it->second;
            EXPECT_EQ(entry.Shown(w), expected) << entry.Id;
        }
        // texts.at throws if a language file has no 10066, and the test fails.
        EXPECT_TRUE(w.OpenDialog1().Filter.endsWith(";;" + texts.at(10066) + " (*)"))
            << w.OpenDialog1().Filter.toStdString();

        Browse(w, {a});
        // The next load writes the count caption with the language's name for the Transactions
        // page.
        EXPECT_TRUE(TabText(w, "pcContents", "tsTransactions").startsWith(texts.at(10015) + " ("));
        Idle();
        const QString shot =
            QStringLiteral(BROVANE_BINARY_DIR "/main_window_%1.png").arg(QLatin1String(language));
        EXPECT_TRUE(w.grab().save(shot)) << shot.toStdString();
    }
}

}  // namespace
