// The Settings page's format boxes, the Language menu, the Help menu and the maker's link, driven
// on the real main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/ParsedFilePresenter.h"
#include "app/business_model.h"
#include "app/form_main.h"
#include "app/language_menu.h"
#include "app/listview/ParsedListModel.h"
#include "app/settings_helper.h"
#include "localisation/form_selftranslate.h"
#include "localisation/translator.h"
#include "statement/DateHelper.h"
#include "statement/FormatSettings.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/RegionalSettings.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestApplication.h"

namespace {

// Two bank transactions with m/d/y dates that match the preferred date format set in SetUp; the
// first amount, -1234.50, is expected as "(1234.500)" once the currency mask becomes
// "0.000;(0.000)".
const char kPayments[] =
    "!Type:Bank\nD01/15/2020\nT-1234.50\nPShop\n^\nD01/16/2020\nT100.00\nPSalary\n^\n";
// One category whose budget text must stay the same when only the transactions are re-rendered
// after a format change.
const char kCategories[] = "!Type:Cat\nNFood\nDGroceries\nE\nB1234.5\n^\n";

// Answers every file dialog request with the preset Answer list and shows nothing, so Load can
// pick the files that the window reads.
class NoFileDialogs : public IFileDialogs {
public:
    QStringList Run(QWidget*, const TFileDialogRequest&) override { return Answer; }
    QStringList Answer;
};

// Looks a child up by object name; a missing name is recorded as a nonfatal failure that carries
// the name, and null is still returned to the caller.
template <class T>
T* Control(QWidget& window, const char* name) {
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Three passes of the event loop, so that events posted while earlier ones are being handled also
// get delivered.
void Idle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Sends the focus-out event straight to the box, which runs its leave handling without moving real
// focus between widgets.
void Leave(QComboBox& box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&box, &out);
}

// Item texts in list order, so that the position of an added format can be compared before and
// after.
QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items.append(box.itemText(i));
    return items;
}

// Runs each test against a temporary home, with XDG_CONFIG_HOME and HOME pointing into it, so the
// settings and language files land under FHome; TearDown puts back the desktop services, format
// settings and language that SetUp replaced.
class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes sure an application object exists before any widget is built.
        TestApplication();
        ASSERT_TRUE(FHome.isValid());
        // The environment overrides are emplaced only after the temporary folder is known to be
        // valid; they are undone when the fixture is destroyed.
        FConfigHome.emplace("XDG_CONFIG_HOME", FHome.path() + "/config");
        FHomeEnv.emplace("HOME", FHome.path());
        // From here on, opened addresses are recorded in FDesktop; the previous services are kept
        // for TearDown.
        FOldDesktop = SetDesktopServices(&FDesktop);
        FOldSettings = DefaultFormatSettings();
        // English separators and m/d/y dates, so the QIF dates parse and the sample texts in the
        // cases come out as listed.
        DefaultFormatSettings() = test_support::EnglishSettings();
        TDateHelper::SetPreferredDateFormat("m/d/y");
        InitializeBusinessModel();
        // Remembered so that tests which switch the language leave the translator as they found
        // it.
        FLanguage = GetTranslator().Language();
    }

    void TearDown() override {
        GetTranslator().SetLanguage(FLanguage);
        SetDesktopServices(FOldDesktop);
        DefaultFormatSettings() = FOldSettings;
        FinalizeBusinessModel();
    }

    // Both paths follow the layout under XDG_CONFIG_HOME set in SetUp; language files are looked
    // for in the data folder.
    QString DataFolder() const { return FHome.path() + "/config/Tarnwickel/Brovane/"; }
    QString SettingsFile() const { return FHome.path() + "/config/Tarnwickel/Brovane.ini"; }

    // Writes test input directly under the temporary home and returns its full path.
    QString File(const QString& name, const QByteArray& text) {
        const QString path = FHome.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // Each language file starts with the [TfmMain] section; the tests pair entry 10003 with the
    // btReadFile caption.
    void LanguageFile(const QString& code, const QByteArray& entries) {
        QDir().mkpath(DataFolder());
        QFile file(DataFolder() + code + ".lng");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[TfmMain]\n" + entries);
    }

    // Shows the window with FirstTime cleared and lets pending events run, so its controls exist
    // before a test drives them.
    std::unique_ptr<TfmMain> Start() {
        auto window = std::make_unique<TfmMain>(&FDialogs);
        window->FirstTime = false;
        window->show();
        Idle();
        return window;
    }

    // The answer is cleared right after the click, so later dialogs return no files and nothing is
    // read again.
    void Load(TfmMain& window, const QStringList& files) {
        FDialogs.Answer = files;
        window.btReadFileClick();
        FDialogs.Answer.clear();
    }

    // Reads the settings file from disk through a fresh store, so it shows what was written rather
    // than cached state; "<absent>" means the key was never written.
    QString StoredLanguage() {
        TStorage storage;
        storage.AssignFile(SettingsFile());
        return storage.ReadString("language", "<absent>");
    }

    QTemporaryDir FHome;
    std::optional<ScopedEnv> FConfigHome;
    std::optional<ScopedEnv> FHomeEnv;
    RecordingDesktop FDesktop;
    IDesktopServices* FOldDesktop = nullptr;
    FormatSettings FOldSettings;
    NoFileDialogs FDialogs;
    QString FLanguage;
};

// Each box's test label renders the typed mask on sample values, for currency as
// positive;negative;zero, and shows "Format is invalid" when the mask cannot be used.
TEST_F(SettingsPageTest, TestLinesFollowTheTypedFormats) {
    auto window = Start();
    TfmMain& w = *window;
    const struct {
        const char* Box;
        const char* Label;
        const char* Typed;
        const char* Shown;
    } cases[] = {
        {"cbCurrencyFormat", "laCurrencyFormatTest", "0.00;(0.00)", "1234.56;(1234.56);0.00"},
        {"cbCurrencyFormat", "laCurrencyFormatTest", "#,##0.00", "1,234.56;-1,234.56;0.00"},
        {"cbCurrencyFormat", "laCurrencyFormatTest", "\"", "Format is invalid"},
        {"cbSharesFormat", "laSharesFormatTest", "0.0000", "1234.5612;-1234.5612;0.0000"},
        {"cbSharesFormat", "laSharesFormatTest", "0.00;0.00;0.00;0.00", "Format is invalid"},
        // The box starts with "YYYY-MM-DD": the line follows changes only.
        {"cbDateFormat", "laDateFormatTest", "dd/mm/yyyy", "25/01/2010"},
        {"cbDateFormat", "laDateFormatTest", "YYYY-MM-DD", "2010-01-25"},
        {"cbDateFormat", "laDateFormatTest", "#YYYY-MM-DD#", "#2010-01-25#"},
        {"cbDateFormat", "laDateFormatTest", "", "Format is invalid"},
    };
    for (const auto& c : cases) {
        Control<QComboBox>(w, c.Box)->setEditText(QString::fromUtf8(c.Typed));
        // The typed mask is attached to a failure, so the failing case is named.
        EXPECT_EQ(Control<QLabel>(w, c.Label)->text(), QString::fromUtf8(c.Shown)) << c.Typed;
    }
}

// Leaving a box puts a new valid format at the top of its list once; an invalid mask stays in the
// edit text but is not added.
TEST_F(SettingsPageTest, LeavingABoxKeepsEachNewValidFormatOnce) {
    auto window = Start();
    TfmMain& w = *window;
    for (const char* name : {"cbCurrencyFormat", "cbSharesFormat", "cbDateFormat"}) {
        QComboBox& box = *Control<QComboBox>(w, name);
        const QStringList before = Items(box);
        const QString valid = QString::fromLatin1(name) == "cbDateFormat" ? "yyyy.mm.dd"
                                                                          : "#,##0.00";
        box.setEditText(valid);
        Leave(box);
        // The second leave with the same text checks that the format is not added twice.
        Leave(box);
        EXPECT_EQ(Items(box), QStringList{valid} + before) << name;
        EXPECT_EQ(box.currentText(), valid) << name;

        box.setEditText("\"unclosed");
        Leave(box);
        // One more item than before means that only the valid format was added and the unclosed
        // mask was left out.
        EXPECT_EQ(Items(box).size(), before.size() + 1) << name;
        EXPECT_EQ(box.currentText(), "\"unclosed") << name;
    }
}

// Format changes take effect when the tab changes: the transactions re-render, the categories stay
// as they were, and the presenter's formats for the next Convert take only the valid masks.
TEST_F(SettingsPageTest, ChangedFormatsReachTheTransactionsAndTheNextConvertOnAPageChange) {
    const QString payments = File("a.qif", kPayments);
    const QString categories = File("c.qif", kCategories);
    auto window = Start();
    TfmMain& w = *window;
    Load(w, {payments, categories});
    TParsedFilePresenter& presenter = GetParsedFilePresenter();
    TParsedListModel& transactions = *presenter.TransactionsModel();
    TParsedListModel& cats = *presenter.CategoriesModel();
    // Columns are found by caption, so the test does not depend on column order.
    const int amount = transactions.Captions().indexOf("Amount");
    const int budget = cats.Captions().indexOf("Budget");
    ASSERT_GE(amount, 0);
    ASSERT_GE(budget, 0);
    const auto text = [](const TParsedListModel& model, int row, int column) {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    };
    const QString categoryBefore = text(cats, 0, budget);

    auto* pages = Control<QTabWidget>(w, "pcMain");
    int transactionsChanged = 0;
    int categoriesChanged = 0;
    // Counting dataChanged signals shows whether a page change re-rendered each model.
    QObject::connect(&transactions, &QAbstractItemModel::dataChanged,
                     [&transactionsChanged] { ++transactionsChanged; });
    QObject::connect(&cats, &QAbstractItemModel::dataChanged,
                     [&categoriesChanged] { ++categoriesChanged; });

    // Leaving and entering the Settings page without a change re-renders nothing.
    pages->setCurrentWidget(Control<QWidget>(w, "tsSettings"));
    // Nothing was typed, so this round trip must not re-render the transactions.
    pages->setCurrentWidget(Control<QWidget>(w, "tsGrid"));
    EXPECT_EQ(transactionsChanged, 0);

    pages->setCurrentWidget(Control<QWidget>(w, "tsSettings"));
    // Both masks are typed without leaving the boxes; only the page change below carries them
    // over.
    Control<QComboBox>(w, "cbCurrencyFormat")->setEditText("0.000;(0.000)");
    Control<QComboBox>(w, "cbDateFormat")->setEditText("\"broken");
    pages->setCurrentWidget(Control<QWidget>(w, "tsGrid"));

    // With "0.000;(0.000)" applied, -1234.50 becomes "(1234.500)".
    EXPECT_EQ(text(transactions, 0, amount), "(1234.500)");
    EXPECT_GT(transactionsChanged, 0);
    EXPECT_EQ(categoriesChanged, 0);
    EXPECT_EQ(text(cats, 0, budget), categoryBefore);
    // What Convert writes with; the invalid date mask never gets there.
    EXPECT_EQ(presenter.CurrencyFormat(), "0.000;(0.000)");
    // The date format stays at the box's starting mask because "\"broken" is invalid.
    EXPECT_EQ(presenter.DateFormat(), "YYYY-MM-DD");
}

// Only locales that have a .lng file get an item, with one item per file code even when two
// locales, such as both Swedish ones, share it; the items are sorted by caption, and the language
// set as "NL" marks "nl" as checked.
TEST(LanguageMenuItems, OneEntryPerTranslatedLanguageSortedByCaption) {
    TestApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* code : {"nl", "nl-be", "sv"}) {
        QFile file(folder.filePath(QString::fromLatin1(code) + ".lng"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[TfmMain]\n10003 = x\n");
    }
    // The temporary folder is inserted first in the search path, so its three files are the ones
    // found.
    TVarmothTranslator translator(QStringLiteral("MenuTest"), QLocale(QLocale::Dutch));
    translator.InsertPathFirst(folder.path());
    translator.SetLanguage(QStringLiteral("NL"));

    const QList<QLocale> locales = {
        QLocale(QLocale::Swedish, QLocale::Sweden),   QLocale(QLocale::Dutch, QLocale::Belgium),
        QLocale(QLocale::Dutch, QLocale::Netherlands), QLocale(QLocale::Finnish, QLocale::Finland),
        QLocale(QLocale::Swedish, QLocale::Finland),  QLocale(QLocale::Dutch, QLocale::Suriname),
        QLocale::c(),
    };
    const std::vector<TLanguageMenuItem> items = LanguageMenuItems(locales, translator);
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0].Code, "nl");
    EXPECT_EQ(items[0].Caption, "nl - Nederlands");
    EXPECT_TRUE(items[0].Checked);
    EXPECT_EQ(items[1].Code, "nl-be");
    // The Belgian caption comes from GetMyLocaleInfo rather than from fixed text.
    EXPECT_EQ(items[1].Caption, TVarmothTranslator::GetMyLocaleInfo(locales[1], true).Caption);
    EXPECT_FALSE(items[1].Checked);
    EXPECT_EQ(items[2].Code, "sv");
    EXPECT_FALSE(items[2].Checked);
}

// The language entries are the actions after the first separator; the fixed commands come before
// it.
std::vector<QAction*> LanguageItems(QMenu& menu) {
    std::vector<QAction*> items;
    bool fixedDone = false;
    for (QAction* action : menu.actions()) {
        // The push comes before the separator test, so the separator itself is never counted as a
        // language.
        if (fixedDone) items.push_back(action);
        if (action->isSeparator()) fixedDone = true;
    }
    return items;
}

TEST_F(SettingsPageTest, LanguageMenuListsTranslationsOnceAndSwitchesTheWindow) {
    LanguageFile("zz", "10003 = Blättern\n");
    auto window = Start();
    TfmMain& w = *window;
    auto& menu = *Control<QMenu>(w, "mnLanguage");

    // Opening the menu twice must rebuild the language entries without adding them again.
    w.mnLanguageClick();
    const std::vector<QAction*> first = LanguageItems(menu);
    w.mnLanguageClick();
    const std::vector<QAction*> items = LanguageItems(menu);
    EXPECT_EQ(items.size(), first.size());
    EXPECT_EQ(menu.actions().at(0), Control<QAction>(w, "mnAddEditTranslation"));
    EXPECT_EQ(menu.actions().at(1), Control<QAction>(w, "Submitselectedtranslation1"));
    QStringList captions;
    for (const QAction* item : items) captions.append(item->text());
    QStringList sorted = captions;
    // The captions must already be in case-insensitive order.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(captions, sorted);
    // removeDuplicates returns how many entries it removed, so zero means that every caption is
    // distinct.
    EXPECT_EQ(captions.removeDuplicates(), 0);

    // "zz" names no locale, so it is chosen the way a locale's item would choose it.
    w.LanguageItemClick("zz");
    // Choosing the item switches the translator, stores the choice and re-captions the open window
    // from the zz file.
    EXPECT_EQ(GetTranslator().Language(), "zz");
    EXPECT_EQ(StoredLanguage(), "zz");
    EXPECT_EQ(Control<QWidget>(w, "btReadFile")->property("text").toString(), "Blättern");
    w.mnLanguageClick();
    // Submitting is enabled because the current language has a file on disk.
    EXPECT_TRUE(Control<QAction>(w, "Submitselectedtranslation1")->isEnabled());

    // The current language again writes nothing.
    QFile::remove(SettingsFile());
    // The file was removed just before, so its absence shows that reselecting the current language
    // skipped the write.
    w.LanguageItemClick("zz");
    EXPECT_FALSE(QFile::exists(SettingsFile()));

    // A language without a file on disk cannot be submitted.
    GetTranslator().SetLanguage("default");
    // The menu state is refreshed only when it opens, so it is opened again after the language
    // change.
    w.mnLanguageClick();
    EXPECT_FALSE(Control<QAction>(w, "Submitselectedtranslation1")->isEnabled());
}

// Runs the editor without showing it: notes the existing translation it offers and closes it.
class EditorDesktop : public ISelfTranslateDesktop {
public:
    // Records the language that the editor was opened on and returns Rejected at once, so no
    // dialog is ever shown.
    int Run(TfmSelfTranslate& window) override {
        Offered.push_back(window.GetExistingLanguage());
        return QDialog::Rejected;
    }
    // Message boxes answer false and save prompts return an empty name, so nothing is saved.
    bool Message(TMessageIcon, const QString&, const QString&) override { return false; }
    QString AskSaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    std::vector<QString> Offered;
};

// The action must open the editor once, on the current language "nl", and a rejected editor leaves
// the language unchanged.
TEST_F(SettingsPageTest, AddEditTranslationOpensTheEditorOnTheCurrentTranslation) {
    LanguageFile("nl", "10003 = Bladeren\n");
    auto window = Start();
    GetTranslator().SetLanguage("nl");
    EditorDesktop editor;
    // The previous editor desktop is put back right after the trigger, so later tests use it
    // again.
    ISelfTranslateDesktop* previous = SetSelfTranslateDesktop(&editor);
    Control<QAction>(*window, "mnAddEditTranslation")->trigger();
    SetSelfTranslateDesktop(previous);
    EXPECT_EQ(editor.Offered, std::vector<QString>{"nl"});
    EXPECT_EQ(GetTranslator().Language(), "nl");
}

// Saves images of the open Language menu and of the Settings page into the build folder; the test
// fails only if an image cannot be saved.
TEST_F(SettingsPageTest, LanguageMenuIsPhotographedOpen) {
    LanguageFile("de", "10003 = Durchsuchen und laden\n");
    auto window = Start();
    TfmMain& w = *window;
    auto& menu = *Control<QMenu>(w, "mnLanguage");
    // Popped up at a point inside the window, mapped to screen coordinates.
    menu.popup(w.mapToGlobal(QPoint(40, 20)));
    Idle();
    EXPECT_TRUE(menu.grab().save(QStringLiteral(BROVANE_BINARY_DIR "/main_window_language_menu.png")));
    menu.close();
    Control<QTabWidget>(w, "pcMain")->setCurrentWidget(Control<QWidget>(w, "tsSettings"));
    Control<QComboBox>(w, "cbCurrencyFormat")->setEditText("#,##0.00;(#,##0.00)");
    Idle();
    EXPECT_TRUE(w.grab().save(QStringLiteral(BROVANE_BINARY_DIR "/main_window_settings_page.png")));
}

TEST_F(SettingsPageTest, HelpCommandsAndTheMakersLinkOpenTheirAddresses) {
    auto window = Start();
    TfmMain& w = *window;
    Control<QAction>(w, "mnOnlineHelp")->trigger();
    auto& link = *Control<QLabel>(w, "laCopyright");
    // A button release at a local point inside the label is the event that the label acts on.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), link.mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&link, &click);
    ASSERT_EQ(FDesktop.Opened.size(), 2U);
    EXPECT_EQ(FDesktop.Opened[0].toString(), kProductHelpURL);
    EXPECT_EQ(FDesktop.Opened[1].toString(), kMakerWebSite);
    EXPECT_TRUE(link.text().contains("2008"));

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&link, &enter);
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    EXPECT_FALSE(link.font().underline());
    EXPECT_EQ(link.palette().color(QPalette::WindowText), w.palette().color(QPalette::WindowText));
}

// The About dialog runs modally, so the trigger blocks until it closes; the zero-delay timer fires
// inside that modal loop, collects the https addresses shown, saves an image of the dialog and
// rejects it.
TEST_F(SettingsPageTest, AboutOpensFromTheHelpMenuAndIsPhotographed) {
    auto window = Start();
    TfmMain& w = *window;
    QString shownUrl;
    bool photographed = false;
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Without an active modal dialog the callback does nothing, and photographed stays false.
        if (about == nullptr) return;
        for (const QLabel* label : about->findChildren<QLabel*>())
            if (label->text().startsWith("https://")) shownUrl += label->text() + ' ';
        photographed = about->grab().save(QStringLiteral(BROVANE_BINARY_DIR "/about_window.png"));
        about->reject();
    });
    Control<QAction>(w, "mnAbout")->trigger();
    EXPECT_TRUE(photographed);
    EXPECT_TRUE(shownUrl.contains(kProductHomeURL)) << shownUrl.toStdString();
}

}  // namespace
