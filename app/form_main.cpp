/*
 * The main window wires its menus, buttons and format boxes to handlers, restores and stores its
 * settings, and hands file reading, the lists and output to the shared parsed-file presenter.
 * Commands that open dialogs or read files go through WhenIdle. While a read runs they wait in
 * FWaiting; when the last TLoadScope ends, Unwound runs them, or closes the window if a close was
 * asked meanwhile. FormCreate restores settings, translates the window and loads the command-line
 * files; when there were none, the first show opens the file dialog. Valid format texts reach the
 * presenter before a read from the dialog and when the main tab changes.
 */
#include "app/form_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/ConvertCommand.h"
#include "app/ParsedFilePresenter.h"
#include "app/TransactionPrinter.h"
#include "app/business_model.h"
#include "app/command_line.h"
#include "app/form_about.h"
#include "app/language_menu.h"
#include "app/settings_helper.h"
#include "app/update_command.h"
#include "app/utils.h"
#include "localisation/form_selftranslate.h"
#include "statement/DateHelper.h"
#include "statement/DateSerial.h"
#include "statement/FormatMask.h"
#include "statement/ParserCommons.h"
#include "ui_form_main.h"

namespace {

const QString kProductName = QStringLiteral("Brovane");
constexpr int kFirstCopyrightYear = 2008;
// Below the menu bar; the layouts grow it where the system font needs more room.
constexpr QSize kDesignClientSize(608, 354);
// After a single file takes longer than this (one minute), BrowseAndLoad beeps.
constexpr qint64 kLongLoadMs = 60000;

// Each pattern in both cases: file names are case-sensitive here.
QString OpenFilter(const QString& allFiles) {
    // The statement pattern comes first, so the dialog opens with it. allFiles is the translated
    // caption of the catch-all "(*)" entry.
    return QStringLiteral("(Quicken, MSMoney QIF) (*.QIF *.qif *.QMTF *.qmtf);;") + allFiles +
           QStringLiteral(" (*)");
}

const QString kSaveFilter = QStringLiteral("(*.CSV *.csv)");

// Qt scrolls several lines per wheel notch; the lists and the source text move one line.
class TOneLineWheel : public QObject {
public:
    TOneLineWheel(QAbstractScrollArea* area, QObject* parent) : QObject(parent), FArea(area) {
        // Wheel events reach the viewport, not the area itself. The filter is parented to the
        // window, so it lives as long as the window.
        area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        // Horizontal-only wheels and wheels with a modifier held go on to Qt's own handling.
        if (delta == 0 || wheel->modifiers() != Qt::NoModifier) return false;
        // Touchpads report fractions of a notch; a line moves once a whole notch has built up
        // in one direction within one gesture.
        if (wheel->phase() == Qt::ScrollBegin || (FPending < 0) != (delta < 0)) FPending = 0;
        // One notch is 120. Touchpad steps of 40, 40 and 50 move one line on the third event and
        // keep 10 pending. A step in the other direction drops what was pending before it is
        // added.
        FPending += delta;
        QScrollBar* bar = FArea->verticalScrollBar();
        for (; FPending >= QWheelEvent::DefaultDeltasPerStep;
             FPending -= QWheelEvent::DefaultDeltasPerStep)
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        for (; FPending <= -QWheelEvent::DefaultDeltasPerStep;
             FPending += QWheelEvent::DefaultDeltasPerStep)
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // Consumed even when less than a notch has built up, so Qt never scrolls by its own amount
        // as well.
        return true;
    }

private:
    QAbstractScrollArea* FArea;
    int FPending = 0;
};

class TQtFileDialogs : public IFileDialogs {
public:
    QStringList Run(QWidget* parent, const TFileDialogRequest& request) override {
        QFileDialog dialog(parent, request.Title, request.StartPath, request.Filter);
        dialog.setDefaultSuffix(request.DefaultExt);
        if (request.Save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFiles);
        }
        // Cancel gives an empty list, which TFileDialog::Execute reads as nothing chosen.
        if (dialog.exec() != QDialog::Accepted) return {};
        return dialog.selectedFiles();
    }
};

TQtFileDialogs& QtFileDialogs() {
    // The dialogs used when the window's constructor is given none.
    static TQtFileDialogs dialogs;
    return dialogs;
}

void ReportError(const std::exception& e) {
    // what() is read as UTF-8 text.
    MsgBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONERROR);
}

// Replaces a format box's items without touching its text, as the stored text is applied apart.
void ReplaceItems(QComboBox& box, const QStringList& items) {
    // clear() would also empty an editable box's text, so the text is saved first and put back
    // afterwards.
    const QString text = box.currentText();
    box.clear();
    box.addItems(items);
    box.setCurrentText(text);
}

QString FolderOf(const QString& fileName) {
    // A bare name has no folder to start in; QFileInfo::path would return "." for it.
    return fileName.contains(QLatin1Char('/')) ? QFileInfo(fileName).path() : QString();
}

QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items.append(box.itemText(i));
    return items;
}

}  // namespace

bool TFileDialog::Execute(QWidget* parent) {
    TFileDialogRequest request;
    request.Save = FSave;
    request.Title = Title;
    request.Filter = Filter;
    request.DefaultExt = DefaultExt;
    request.StartPath = FileName;
    // InitialDir is used only when FileName has no folder of its own. InitialDir "/data" with
    // FileName "a.csv" starts at "/data/a.csv"; with an empty FileName it starts at "/data".
    if (!InitialDir.isEmpty() && !FileName.contains(QLatin1Char('/')))
        request.StartPath = FileName.isEmpty() ? InitialDir : QDir(InitialDir).filePath(FileName);
    const QStringList files = FServices.Run(parent, request);
    if (files.isEmpty()) return false;
    // Files and FileName change only on success, so a cancel keeps the previous name.
    FFiles = files;
    FileName = files.first();
    return true;
}

// Both dialogs use one service: the one passed in, or the Qt dialogs when it is null.
TfmMain::TfmMain(IFileDialogs* fileDialogs, QWidget* parent)
    : QMainWindow(parent),
      FUi(std::make_unique<Ui::TfmMain>()),
      FOpenDialog(false, fileDialogs != nullptr ? *fileDialogs : QtFileDialogs()),
      FSaveDialog(true, fileDialogs != nullptr ? *fileDialogs : QtFileDialogs()) {
    FUi->setupUi(this);
    // The design size counts the client area only, so the menu bar's height is added. Growing to
    // the minimum size hint keeps the layouts from being squeezed.
    resize(QSize(kDesignClientSize.width(),
                 kDesignClientSize.height() + menuBar()->sizeHint().height())
               .expandedTo(minimumSizeHint()));
    // Designer drops a lone blank; the test lines start with one.
    for (QLabel* test : {FUi->laCurrencyFormatTest, FUi->laSharesFormatTest, FUi->laDateFormatTest})
        test->setText(QStringLiteral(" "));
    // Striped once here; changeEvent redoes it whenever the palette changes.
    StripeTransactions();
    for (QAbstractScrollArea* area : std::initializer_list<QAbstractScrollArea*>{
             FUi->lvImport, FUi->lvCategories, FUi->lvMemorized, FUi->meFileSource})
        new TOneLineWheel(area, this);
    FUi->edFileName->setFocus();
    // The filter stops the file box from taking the undo shortcut (see eventFilter).
    FUi->edFileName->installEventFilter(this);

    connect(FUi->btReadFile, &QPushButton::clicked, this, &TfmMain::btReadFileClick);
    // The menu item and its button share one handler, so the same waiting rule applies whichever
    // is used.
    connect(FUi->mnLoad, &QAction::triggered, this, &TfmMain::btReadFileClick);
    connect(FUi->edFileName, &QLineEdit::returnPressed, this, &TfmMain::edFileNameEnter);
    connect(FUi->ckSelectAll, &QCheckBox::toggled, this, &TfmMain::ckSelectAllClick);
    connect(FUi->mnExit, &QAction::triggered, this, &QWidget::close);
    connect(FUi->mnEdit, &QMenu::aboutToShow, this, &TfmMain::mnEditClick);
    connect(FUi->UndoLastLoad1, &QAction::triggered, this, &TfmMain::UndoLastLoad1Click);
    connect(FUi->btSave, &QPushButton::clicked, this, &TfmMain::btSaveClick);
    connect(FUi->mnSave, &QAction::triggered, this, &TfmMain::btSaveClick);
    connect(FUi->btCopyToClipboard, &QPushButton::clicked, this, &TfmMain::btCopyToClipboardClick);
    connect(FUi->mnCopyToClipboard, &QAction::triggered, this, &TfmMain::btCopyToClipboardClick);
    connect(FUi->btPrint, &QPushButton::clicked, this, &TfmMain::btPrintClick);
    connect(FUi->mnCheckForUpdates, &QAction::triggered, this, &RunManualUpdateCheck);

    // Each edit updates the box's sample line at once. The text becomes the current format only
    // when it is valid, in TakeValidFormats or pcMainChange.
    connect(FUi->cbCurrencyFormat, &QComboBox::editTextChanged, this,
            &TfmMain::cbCurrencyFormatChange);
    connect(FUi->cbSharesFormat, &QComboBox::editTextChanged, this, &TfmMain::cbSharesFormatChange);
    connect(FUi->cbDateFormat, &QComboBox::editTextChanged, this, &TfmMain::cbDateFormatChange);
    // Losing focus files a valid text into the box's list (see eventFilter).
    for (QComboBox* box : {FUi->cbCurrencyFormat, FUi->cbSharesFormat, FUi->cbDateFormat})
        box->installEventFilter(this);
    connect(FUi->pcMain, &QTabWidget::currentChanged, this, &TfmMain::pcMainChange);
    connect(FUi->mnLanguage, &QMenu::aboutToShow, this, &TfmMain::mnLanguageClick);
    connect(FUi->mnAddEditTranslation, &QAction::triggered, this,
            &TfmMain::mnAddEditTranslationClick);
    connect(FUi->Submitselectedtranslation1, &QAction::triggered, this,
            &TfmMain::Submitselectedtranslation1Click);
    connect(FUi->mnOnlineHelp, &QAction::triggered, this, &TfmMain::mnOnlineHelpClick);
    connect(FUi->mnAbout, &QAction::triggered, this, &TfmMain::mnAboutClick);
    FUi->laCopyright->installEventFilter(this);
    FUi->laCopyright->setCursor(Qt::PointingHandCursor);
    setWindowIcon(ProductIcon());

    // Runs after every connection is made, so restoring the boxes' texts in ReadFormats already
    // fills the sample lines.
    FormCreate();
}

TfmMain::~TfmMain() {
    GetTranslator().RemoveForm(this);
    // Drops the window from the translator so that no later translation reaches a destroyed
    // window.
    GetParsedFilePresenter().ClearListView(nullptr, 0);
}

void TfmMain::FormCreate() {
    // Kept false during the set-up; the end sets it only when no command-line file was loaded.
    FirstTime = false;
    setWindowTitle(kProductName + QStringLiteral(" (") + AppVersion() + QStringLiteral(")"));
    SetTranslatorAppName(kProductName);

    // English defaults. Translation entries 10043, 10044 and 10066 replace the titles and the open
    // filter.
    FOpenDialog.Title = QStringLiteral("Select a transaction file(s)");
    FOpenDialog.DefaultExt = QStringLiteral("QFX");
    FOpenDialog.Filter = OpenFilter(PresenterTexts::AllFiles);
    FSaveDialog.Title = QStringLiteral("Save data to...");
    FSaveDialog.DefaultExt = QStringLiteral("CSV");
    FSaveDialog.Filter = kSaveFilter;

    // These hold the texts from the form file until TakeValidFormats or pcMainChange takes the
    // boxes' texts, including the stored ones that ReadFormats restores below.
    CurrentCurrencyFormat = FUi->cbCurrencyFormat->currentText();
    CurrentSharesFormat = FUi->cbSharesFormat->currentText();
    CurrentDateFormat = FUi->cbDateFormat->currentText();

    TParsedFilePresenter& presenter = GetParsedFilePresenter();
    presenter.Init(FUi->lvImport, FUi->lvCategories, FUi->lvMemorized, FUi->meFileSource,
                   FUi->StatusBar1, FUi->pcMain, nullptr);
    presenter.ClearListView(nullptr, 0);

    // The storage files must exist before any setting is read.
    InitStorageFiles(kProductName);
    TStorage& storage = AppStorage();
    try {
        TVarmothTranslator& translator = GetTranslator();
        // The stored language defaults to the current one, so the language changes only when a
        // different one was stored. An error is reported and the start goes on.
        const QString language =
            storage.ReadString(QStringLiteral("language"), translator.Language());
        if (language != translator.Language()) translator.SetLanguage(language);
    } catch (const std::exception& e) {
        ReportError(e);
    }

    FOpenDialog.FileName = storage.ReadString(QStringLiteral("loadpath"), QString());
    // A stored bare name leaves InitialDir empty.
    FOpenDialog.InitialDir = FolderOf(FOpenDialog.FileName);
    FSaveDialog.FileName = storage.ReadString(QStringLiteral("savepath"), QString());
    FSaveDialog.InitialDir = FolderOf(FSaveDialog.FileName);
    int dateOrder = storage.ReadInteger(QStringLiteral("inputdateformat"), -1);
    // -1 means nothing was stored, and the system's date order is used instead. Any index outside
    // 0 to 2, the box's three orders, falls back to 0.
    if (dateOrder == -1) dateOrder = TDateHelper::GetDateFormatIndex("");
    if (dateOrder < 0 || dateOrder > 2) dateOrder = 0;
    FUi->cbQIFDateFormat->setCurrentIndex(dateOrder);
    ReadFormats();

    try {
        const QString dataFolder =
            GetAppDataFolder(kProductName, QString(), CompanyStorage().StorageFolder());
        // Translated after the settings are read, so the stored language applies. A failure is
        // reported and the window stays in English.
        GetTranslatorWithPath(dataFolder).Translate(this);
    } catch (const std::exception& e) {
        ReportError(e);
    }

    // The column headers are built after translation so that they take the translated texts.
    presenter.PopulateColumnHeader();

    FUi->ckOpenAfterSave->setChecked(storage.ReadBoolean(QStringLiteral("OpenAfterSave"), true));
    FUi->ckClean->setChecked(storage.ReadBoolean(QStringLiteral("cleanforquotes"), false));
    FUi->ckFixReferences->setChecked(storage.ReadBoolean(QStringLiteral("fixreferences"), false));

    FUi->pcMain->setCurrentWidget(FUi->tsFile);
    FUi->pcMain->setCurrentWidget(FUi->tsGrid);
    FUi->pcContents->setCurrentWidget(FUi->tsTransactions);

    // Each command-line file is shown in the file box and read with the chosen date order.
    const bool loaded = LoadFromCommandLine([this](const QString& file) {
        FUi->edFileName->setText(file);
        LoadFile(file, FUi->cbQIFDateFormat->currentIndex());
    });

    FUi->laCopyright->setText(TfmAbout::GetCopyright(kFirstCopyrightYear));

    ReadBounds();
    UpdateUndoState();
    // True only when nothing was loaded; showEvent then opens the file dialog once.
    FirstTime = !loaded;
}

void TfmMain::ReadFormats() {
    TStorage& storage = AppStorage();
    const struct {
        QComboBox* Box;
        QString ListKey;
        QString TextKey;
    } boxes[] = {
        {FUi->cbCurrencyFormat, QStringLiteral("CurrencyFormatList"),
         QStringLiteral("CurrencyFormat")},
        {FUi->cbSharesFormat, QStringLiteral("SharesFormatList"), QStringLiteral("SharesFormat")},
        {FUi->cbDateFormat, QStringLiteral("DateFormatList"), QStringLiteral("DateFormat")},
    };
    for (const auto& box : boxes) {
        QStringList items;
        storage.ReadStringList(box.ListKey, items);
        // A list or text is applied only when stored and not empty, so a first start keeps the
        // form file's items and text.
        if (!items.isEmpty()) ReplaceItems(*box.Box, items);
        const QString text = storage.ReadString(box.TextKey, QString());
        if (!text.isEmpty()) box.Box->setCurrentText(text);
    }
}

void TfmMain::ReadBounds() {
    // Centred at the design size until bounds are stored.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    TStorage& storage = AppStorage();
    move(x(), storage.ReadInteger(QStringLiteral("formtop"), y()));
    move(storage.ReadInteger(QStringLiteral("formleft"), x()), y());
    resize(storage.ReadInteger(QStringLiteral("formwidth"), width()), height());
    resize(width(), storage.ReadInteger(QStringLiteral("formheight"), height()));
}

void TfmMain::WriteSettings() {
    TStorage& storage = AppStorage();
    // The paths stored are the dialogs' last names, whether chosen or only proposed.
    storage.WriteString(QStringLiteral("loadpath"), FOpenDialog.FileName);
    storage.WriteString(QStringLiteral("savepath"), FSaveDialog.FileName);
    storage.WriteInteger(QStringLiteral("inputdateformat"), FUi->cbQIFDateFormat->currentIndex());
    storage.WriteStringList(QStringLiteral("CurrencyFormatList"), Items(*FUi->cbCurrencyFormat));
    storage.WriteString(QStringLiteral("CurrencyFormat"), FUi->cbCurrencyFormat->currentText());
    storage.WriteStringList(QStringLiteral("SharesFormatList"), Items(*FUi->cbSharesFormat));
    storage.WriteString(QStringLiteral("SharesFormat"), FUi->cbSharesFormat->currentText());
    storage.WriteStringList(QStringLiteral("DateFormatList"), Items(*FUi->cbDateFormat));
    storage.WriteString(QStringLiteral("DateFormat"), FUi->cbDateFormat->currentText());
    storage.WriteBoolean(QStringLiteral("OpenAfterSave"), FUi->ckOpenAfterSave->isChecked());
    storage.WriteBoolean(QStringLiteral("cleanforquotes"), FUi->ckClean->isChecked());
    storage.WriteBoolean(QStringLiteral("fixreferences"), FUi->ckFixReferences->isChecked());
    storage.WriteInteger(QStringLiteral("formtop"), y());
    storage.WriteInteger(QStringLiteral("formleft"), x());
    storage.WriteInteger(QStringLiteral("formwidth"), width());
    storage.WriteInteger(QStringLiteral("formheight"), height());
    storage.WriteBoolean(QStringLiteral("Maximized"), isMaximized());
}

void TfmMain::FormCloseQuery() {
    // The first refused write is reported once: the ones after it would fail the same way.
    try {
        // WriteSettings stops at the first write that throws, so the keys after it are not
        // written.
        WriteSettings();
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // A close asked during a read is ignored for now. Unwound later posts a new close, which comes
    // back here when no read is running.
    if (IsLoading()) {
        // The reader still runs below this call: stop it and close once it has unwound.
        FCloseRequested = true;
        GetParsedFilePresenter().StopReading();
        event->ignore();
        return;
    }
    FormCloseQuery();
    // Settings are written before the window closes; a failed write is reported and the close goes
    // on.
    event->accept();
}

void TfmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Restriping on a palette change lets the tint follow a switch between light and dark schemes.
    if (event->type() == QEvent::PaletteChange) StripeTransactions();
}

void TfmMain::StripeTransactions() {
    if (FUi->lvImport == nullptr) return;
    // Light cyan under dark text; a dark colour scheme writes light text, which the tint would
    // swallow, so there the scheme's own alternate colour stays.
    const QPalette scheme = palette();
    QPalette striped = FUi->lvImport->palette();
    // Black text has lightness 0, under 128, which gives the cyan tint. White text has lightness
    // 255, which keeps the scheme's own colour.
    striped.setColor(QPalette::AlternateBase, scheme.color(QPalette::Text).lightness() < 128
                                                  ? QColor(224, 255, 255)
                                                  : scheme.color(QPalette::AlternateBase));
    FUi->lvImport->setPalette(striped);
}

void TfmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A zero timer opens the dialog after the window has appeared and the event loop runs, not
    // inside the show itself.
    if (FirstTime) QTimer::singleShot(0, this, &TfmMain::ApplicationEvents1Idle);
}

bool TfmMain::event(QEvent* event) {
    // The status bar keeps the window's and the presenter's messages; menus passing over their
    // items must not wipe them.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Currency and shares share one handler, which takes the box that lost focus.
        if (watched == FUi->cbCurrencyFormat || watched == FUi->cbSharesFormat)
            cbCurrencyFormatExit(static_cast<QComboBox*>(watched));
        else if (watched == FUi->cbDateFormat)
            cbDateFormatExit();
    }
    if (watched == FUi->laCopyright) {
        switch (event->type()) {
            case QEvent::Enter: {
                QFont font = FUi->laCopyright->font();
                font.setUnderline(true);
                FUi->laCopyright->setFont(font);
                QPalette colours = FUi->laCopyright->palette();
                colours.setColor(QPalette::WindowText, Qt::blue);
                FUi->laCopyright->setPalette(colours);
                break;
            }
            case QEvent::Leave: {
                QFont font = FUi->laCopyright->font();
                font.setUnderline(false);
                FUi->laCopyright->setFont(font);
                // Restoring the window's palette drops the blue colour set on Enter.
                FUi->laCopyright->setPalette(palette());
                break;
            }
            case QEvent::MouseButtonRelease:
                // Any mouse button's release opens the link, and the release is consumed.
                laCopyrightClick();
                return true;
            default:
                break;
        }
    }
    // The file box has the focus from the start; its own undo must not swallow the menu's Ctrl+Z
    // while a load can be undone.
    if (watched == FUi->edFileName && event->type() == QEvent::ShortcutOverride &&
        FUi->UndoLastLoad1->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Swallowing the override keeps the line edit from claiming the key, so the shortcut
        // reaches the undo action.
        if (QKeySequence(key->keyCombination()) == FUi->UndoLastLoad1->shortcut()) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmMain::SetStatusBar(const QString& s) {
    GetParsedFilePresenter().SetStatusBar(FUi->StatusBar1, s);
}

bool TfmMain::IsLoading() const {
    // A read counts as running while a TLoadScope is open or while the presenter reports itself
    // busy.
    return FLoadDepth > 0 || GetParsedFilePresenter().IsBusy();
}

// Counts nested loads: BrowseAndLoad's scope wraps each LoadFile's scope. Every scope's end calls
// Unwound, which acts only once nothing is loading, that is, after the outermost scope and the
// presenter are done.
class TfmMain::TLoadScope {
public:
    explicit TLoadScope(TfmMain& window) : FWindow(window) { ++FWindow.FLoadDepth; }
    ~TLoadScope() {
        --FWindow.FLoadDepth;
        FWindow.Unwound();
    }
    TLoadScope(const TLoadScope&) = delete;
    TLoadScope& operator=(const TLoadScope&) = delete;

private:
    TfmMain& FWindow;
};

void TfmMain::WhenIdle(TCommand command) {
    if (!IsLoading()) {
        RunCommand(command);
    } else if (std::find(FWaiting.begin(), FWaiting.end(), command) == FWaiting.end()) {
        FWaiting.push_back(command);
    }
}

void TfmMain::RunCommand(TCommand command) {
    try {
        (this->*command)();
    } catch (const std::exception& e) {
        // Errors are reported, not raised, so the commands queued after a failing one still run.
        ReportError(e);
    }
}

void TfmMain::RunWaitingCommands() {
    // IsLoading is checked on each pass. A command that starts a read leaves the rest queued, and
    // the end of its scope schedules them again through Unwound. A close request also stops the
    // loop.
    while (!IsLoading() && !FCloseRequested && !FWaiting.empty()) {
        const TCommand command = FWaiting.front();
        FWaiting.erase(FWaiting.begin());
        RunCommand(command);
    }
}

void TfmMain::Unwound() {
    // Acts only once every load scope has ended and the presenter is idle.
    if (IsLoading()) return;
    UpdateUndoState();
    if (FCloseRequested) {
        FCloseRequested = false;
        // A close drops the waiting commands. The zero timer runs the close after the reading call
        // stack has unwound.
        FWaiting.clear();
        QTimer::singleShot(0, this, &QWidget::close);
    } else if (!FWaiting.empty()) {
        QTimer::singleShot(0, this, &TfmMain::RunWaitingCommands);
    }
}

void TfmMain::ApplicationEvents1Idle() {
    if (!FirstTime) return;
    // Cleared before the dialog opens, so a later show does not open it again.
    FirstTime = false;
    // Goes through WhenIdle like the button does.
    btReadFileClick();
}

void TfmMain::TakeValidFormats() {
    // Only valid texts replace the current formats; an invalid text leaves the last valid one in
    // use. All three are then handed to the presenter before the read.
    if (IsValidNumberFormat(FUi->cbCurrencyFormat->currentText().toStdString()))
        CurrentCurrencyFormat = FUi->cbCurrencyFormat->currentText();
    if (IsValidNumberFormat(FUi->cbSharesFormat->currentText().toStdString()))
        CurrentSharesFormat = FUi->cbSharesFormat->currentText();
    if (IsValidDateFormat(FUi->cbDateFormat->currentText().toStdString()))
        CurrentDateFormat = FUi->cbDateFormat->currentText();
    TParsedFilePresenter& presenter = GetParsedFilePresenter();
    presenter.SetDateFormat(CurrentDateFormat);
    presenter.SetCurrencyFormat(CurrentCurrencyFormat);
    presenter.SetSharesFormat(CurrentSharesFormat);
}

void TfmMain::btReadFileClick() {
    WhenIdle(&TfmMain::BrowseAndLoad);
}

void TfmMain::BrowseAndLoad() {
    TakeValidFormats();
    // The dialog starts at the name in the file box.
    FOpenDialog.FileName = FUi->edFileName->text();
    // A cancel returns before anything is cleared, so the lists stay as they were.
    if (!FOpenDialog.Execute(this)) return;
    // One scope covers every chosen file, so waiting commands and a requested close run only after
    // the last file.
    const TLoadScope loading(*this);
    GetParsedFilePresenter().ClearListView(nullptr, 0);
    UpdateTabCaptions();
    const QStringList files = FOpenDialog.Files();
    for (const QString& file : files) {
        // A close asked while a file was read stops the loop; Unwound carries out the close.
        if (FCloseRequested) break;
        FUi->edFileName->setText(file);
        // Read for each file, because the events processed between files may change the chosen
        // order.
        const int dateOrder = FUi->cbQIFDateFormat->currentIndex();
        // A name that is no longer a file is skipped without a message, though it stays in the
        // file box.
        if (!QFileInfo(file).isFile()) continue;
        QElapsedTimer clock;
        clock.start();
        LoadFile(file, dateOrder);
        ShowPageWithRows();
        QCoreApplication::processEvents();
        // Beeps after a file that took longer than kLongLoadMs.
        if (clock.elapsed() > kLongLoadMs) QApplication::beep();
    }
}

void TfmMain::LoadFile(const QString& fileName, int dateOrder) {
    // Its own scope makes typed-name and command-line loads count as loading too. A failed read is
    // reported and the captions are still updated.
    const TLoadScope loading(*this);
    try {
        GetParsedFilePresenter().ShowFile(fileName, QString(), dateOrder);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    // Every way of loading: the dialog, a typed name, the command line.
    UpdateTabCaptions();
}

void TfmMain::UpdateTabCaptions() {
    const TParsedFilePresenter& presenter = GetParsedFilePresenter();
    const TMainWindowTexts& texts = MainWindowTexts();
    const struct {
        QWidget* Page;
        const QString& Name;
        const TParsedListModel* Model;
    } pages[] = {
        {FUi->tsTransactions, texts.Transactions, presenter.TransactionsModel()},
        {FUi->tsCategories, texts.Categories, presenter.CategoriesModel()},
        {FUi->tsMemorized, texts.Memorized, presenter.MemorizedModel()},
    };
    for (const auto& page : pages) {
        // A missing model counts as 0 rows, so a caption reads as, for example, "Transactions
        // (0)".
        const int rows = page.Model != nullptr ? page.Model->RowCount() : 0;
        FUi->pcContents->setTabText(
            FUi->pcContents->indexOf(page.Page),
            QStringLiteral("%1 (%2)").arg(page.Name, QString::number(rows)));
    }
}

void TfmMain::ShowPageWithRows() {
    const TParsedFilePresenter& presenter = GetParsedFilePresenter();
    const std::pair<QWidget*, const TParsedListModel*> pages[] = {
        {FUi->tsTransactions, presenter.TransactionsModel()},
        {FUi->tsCategories, presenter.CategoriesModel()},
        {FUi->tsMemorized, presenter.MemorizedModel()},
    };
    for (const auto& [page, model] : pages) {
        // The first of the three pages that has rows, in this order, is shown; when none has rows
        // the current page stays.
        if (model != nullptr && model->RowCount() > 0) {
            FUi->pcContents->setCurrentWidget(page);
            return;
        }
    }
}

void TfmMain::edFileNameEnter() {
    WhenIdle(&TfmMain::LoadTypedFile);
}

void TfmMain::LoadTypedFile() {
    const QString fileName = FUi->edFileName->text();
    // An existing file is read at once; any other text opens the dialog, which starts at that
    // text.
    if (QFileInfo(fileName).isFile())
        LoadFile(fileName, FUi->cbQIFDateFormat->currentIndex());
    else
        BrowseAndLoad();
}

void TfmMain::ckSelectAllClick() {
    // Does nothing while there is no transactions model.
    if (TParsedListModel* model = GetParsedFilePresenter().TransactionsModel())
        model->SetAllChecked(FUi->ckSelectAll->isChecked());
}

void TfmMain::mnEditClick() {
    // Checked each time the menu opens, as loads and undos change the load list.
    UpdateUndoState();
}

void TfmMain::UpdateUndoState() {
    // Enabled while the presenter's load list has an entry.
    FUi->UndoLastLoad1->setEnabled(!GetParsedFilePresenter().LoadList().isEmpty());
}

void TfmMain::UndoLastLoad1Click() {
    WhenIdle(&TfmMain::UndoLastLoad);
}

void TfmMain::UndoLastLoad() {
    // Runs through WhenIdle like loads do, so an undo never runs under a read.
    GetParsedFilePresenter().ResetToPreviousState();
    UpdateTabCaptions();
    UpdateUndoState();
}

void TfmMain::btSaveClick() {
    WhenIdle(&TfmMain::ConvertRows);
}

void TfmMain::btCopyToClipboardClick() {
    WhenIdle(&TfmMain::CopyRows);
}

void TfmMain::btPrintClick() {
    WhenIdle(&TfmMain::PrintRows);
}

TOutputOptions TfmMain::OutputOptions() const {
    const Ui::TfmMain& ui = *FUi;
    const std::pair<const QRadioButton*, TOutputKind> outputs[] = {
        {ui.rbCSVOUTPOSH, TOutputKind::POSH}, {ui.rbCSVOUTCSVMint, TOutputKind::CSVMint},
        {ui.rbCSVOUTXLS, TOutputKind::XLS},   {ui.rbCSVOUTXLSX, TOutputKind::XLSX},
        {ui.rbCSVOUTPDF, TOutputKind::PDF},
    };
    TOutputOptions options;
    // The first checked button decides; when none is checked, the Kind in TOutputOptions stays as
    // default-initialised.
    for (const auto& [button, kind] : outputs) {
        if (button->isChecked()) {
            options.Kind = kind;
            break;
        }
    }
    options.FirstRowColumnNames = ui.ckFirstRowColumnNames->isChecked();
    options.Clean = ui.ckClean->isChecked();
    options.FixReferences = ui.ckFixReferences->isChecked();
    options.OpenAfterSave = ui.ckOpenAfterSave->isChecked();
    return options;
}

TListKind TfmMain::ActivePage() const {
    const QWidget* page = FUi->pcContents->currentWidget();
    if (page == FUi->tsCategories) return TListKind::Categories;
    if (page == FUi->tsMemorized) return TListKind::Memorized;
    // Any page other than Categories and Memorized counts as Transactions.
    return TListKind::Transactions;
}

TOutputSource TfmMain::OutputSource() {
    // Output messages go to the window's status bar.
    return OutputSourceOf(GetParsedFilePresenter(), [this](const QString& s) { SetStatusBar(s); });
}

void TfmMain::ConvertRows() {
    const TListKind page = ActivePage();
    const TOutputOptions options = OutputOptions();
    const TMainWindowTexts& texts = MainWindowTexts();
    const TSaveProposal proposal =
        ProposeSaveFile(page, page == TListKind::Categories ? texts.Categories : texts.Memorized,
                        options.Kind, FUi->edFileName->text(), FSaveDialog.FileName);
    FSaveDialog.Filter = proposal.Filter;
    FSaveDialog.DefaultExt = proposal.DefaultExt;
    // The dialog starts from the proposed name, filter and extension, whatever was chosen last
    // time.
    FSaveDialog.FileName = proposal.FileName;
    // Later proposals are bare names: they open in the folder last proposed or chosen, also
    // after a cancelled dialog.
    if (const QString folder = FolderOf(proposal.FileName); !folder.isEmpty())
        FSaveDialog.InitialDir = folder;
    if (!FSaveDialog.Execute(this)) return;
    // The chosen folder becomes the starting folder of the next save.
    FSaveDialog.InitialDir = FolderOf(FSaveDialog.FileName);
    ConvertToFile(FSaveDialog.FileName, page, OutputSource(), options);
}

void TfmMain::CopyRows() {
    if (CopyToClipboard(ActivePage(), OutputSource(), FUi->ckFirstRowColumnNames->isChecked()))
        SetStatusBar(MainWindowTexts().DataCopied);
}

void TfmMain::PrintRows() {
    // Prints the checked rows of the presenter's transactions whatever page is shown;
    // PrintTransactions shows failures itself.
    PrintTransactions(this);
}

void TfmMain::FormatChanged(const QString& sFormat, QLabel* aLabel) {
    const std::string mask = sFormat.toStdString();
    try {
        // A positive, a negative and a zero sample joined by ";". A mask that FormatFloat rejects
        // with an exception shows the invalid-format text instead.
        aLabel->setText(QString::fromStdString(FormatFloat(mask, 1234.5612) + ';' +
                                               FormatFloat(mask, -1234.5612) + ';' +
                                               FormatFloat(mask, 0)));
    } catch (const std::exception&) {
        aLabel->setText(MainWindowTexts().FormatIsInvalid);
    }
}

void TfmMain::cbCurrencyFormatChange() {
    FormatChanged(FUi->cbCurrencyFormat->currentText(), FUi->laCurrencyFormatTest);
}

void TfmMain::cbSharesFormatChange() {
    FormatChanged(FUi->cbSharesFormat->currentText(), FUi->laSharesFormatTest);
}

void TfmMain::cbDateFormatChange() {
    TDate sample = 0;
    // If the date cannot be encoded, sample stays 0.
    TryEncodeDate(2010, 1, 25, sample);
    try {
        FUi->laDateFormatTest->setText(QString::fromStdString(
            FormatDateTime(FUi->cbDateFormat->currentText().toStdString(), sample)));
    } catch (const std::exception&) {
        FUi->laDateFormatTest->setText(MainWindowTexts().FormatIsInvalid);
    }
}

namespace {

// A new valid format goes to the top of its box's list; the text being edited stays as typed.
void KeepInList(QComboBox& box, bool valid) {
    const QString text = box.currentText();
    if (!valid || box.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    // Blocking signals keeps the insertion from firing the box's change handlers.
    const QSignalBlocker quiet(box);
    box.insertItem(0, text);
    box.setEditText(text);
}

}  // namespace

void TfmMain::cbCurrencyFormatExit(QComboBox* box) {
    // Serves the currency box and the shares box.
    KeepInList(*box, IsValidNumberFormat(box->currentText().toStdString()));
}

void TfmMain::cbDateFormatExit() {
    KeepInList(*FUi->cbDateFormat,
               IsValidDateFormat(FUi->cbDateFormat->currentText().toStdString()));
}

void TfmMain::pcMainChange() {
    // Rows being read take the masks they started with; the next change of page hands over.
    if (IsLoading()) return;
    bool changed = false;
    // A text becomes current only when it is valid and differs from the current one. The presenter
    // gets all three formats and the transaction list is filled again only when at least one
    // changed.
    const auto take = [&changed](const QComboBox& box, bool valid, QString& current) {
        const QString text = box.currentText();
        if (!valid || text == current) return;
        current = text;
        changed = true;
    };
    take(*FUi->cbCurrencyFormat,
         IsValidNumberFormat(FUi->cbCurrencyFormat->currentText().toStdString()),
         CurrentCurrencyFormat);
    take(*FUi->cbSharesFormat,
         IsValidNumberFormat(FUi->cbSharesFormat->currentText().toStdString()),
         CurrentSharesFormat);
    take(*FUi->cbDateFormat, IsValidDateFormat(FUi->cbDateFormat->currentText().toStdString()),
         CurrentDateFormat);
    if (!changed) return;
    TParsedFilePresenter& presenter = GetParsedFilePresenter();
    presenter.SetDateFormat(CurrentDateFormat);
    presenter.SetCurrencyFormat(CurrentCurrencyFormat);
    presenter.SetSharesFormat(CurrentSharesFormat);
    presenter.RepopulateItems(FUi->lvImport);
}

void TfmMain::mnLanguageClick() {
    // The language items are rebuilt each time the menu opens, so the list and its check mark
    // follow the current language. Each old item is removed from the menu before it is deleted.
    for (QAction* item : FLanguageItems) {
        FUi->mnLanguage->removeAction(item);
        delete item;
    }
    FLanguageItems.clear();
    TVarmothTranslator& translator = GetTranslator();
    for (const TLanguageMenuItem& language :
         LanguageMenuItems(TVarmothTranslator::GetSystemLocales(), translator)) {
        auto* item = new QAction(language.Caption, FUi->mnLanguage);
        item->setData(language.Code);
        item->setCheckable(true);
        item->setChecked(language.Checked);
        const QString code = language.Code;
        // The code is captured by value because language goes out of scope after the loop.
        connect(item, &QAction::triggered, this, [this, code] { LanguageItemClick(code); });
        FUi->mnLanguage->addAction(item);
        FLanguageItems.push_back(item);
    }
    // Submitting is possible only when the current language comes from a translation file.
    FUi->Submitselectedtranslation1->setEnabled(
        translator.GetTranslationType(translator.Language()) == tlftFile);
}

void TfmMain::LanguageItemClick(const QString& code) {
    TVarmothTranslator& translator = GetTranslator();
    // Choosing the current language does nothing. The choice is stored only after SetLanguage
    // returned without an exception.
    if (code == translator.Language()) return;
    try {
        translator.SetLanguage(code);
        AppStorage().WriteString(QStringLiteral("language"), translator.Language());
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

// The editor and the upload run event loops of their own: like loading, they wait for a read.
void TfmMain::mnAddEditTranslationClick() {
    WhenIdle(&TfmMain::EditTranslation);
}

void TfmMain::Submitselectedtranslation1Click() {
    WhenIdle(&TfmMain::SubmitTranslation);
}

void TfmMain::EditTranslation() {
    TVarmothTranslator& translator = GetTranslator();
    const QString language = TfmSelfTranslate::ShowSelfTranslate(
        translator.Language(), kProductName, AppVersion(), QString::fromLatin1(kProductHomeURL));
    // An empty result leaves the language as it was.
    if (!language.isEmpty()) translator.SetLanguage(language);
}

void TfmMain::SubmitTranslation() {
    const TVarmothTranslator& translator = GetTranslator();
    TfmSelfTranslate::SendLanguageFile(translator.Language(), translator.GetFileName(QString()),
                                       kProductName, AppVersion(),
                                       QString::fromLatin1(kProductHomeURL));
}

void TfmMain::mnOnlineHelpClick() {
    BrowseURL(QString::fromLatin1(kProductHelpURL));
}

void TfmMain::mnAboutClick() {
    TfmAbout::ShowForm(kProductName, AppVersion(), QString::fromLatin1(kProductHomeURL),
                       kFirstCopyrightYear);
}

void TfmMain::laCopyrightClick() {
    BrowseURL(QString::fromLatin1(kMakerWebSite));
}

void TfmMain::BrowseURL(const QString& URL) {
    OpenInBrowser(URL);
}

QString TfmMain::GetTranslateSectionName() const {
    return QString::fromLatin1(kMainWindowSection);
}

void TfmMain::Translate(quint16 iKey, const QString& value) {
    // Texts shared with other code are tried first; when TranslateMainWindowText takes the key,
    // the window's own switch is skipped.
    if (TranslateMainWindowText(iKey, value)) return;
    Ui::TfmMain& ui = *FUi;
    const auto setTab = [](QTabWidget* tabs, QWidget* page, const QString& caption) {
        tabs->setTabText(tabs->indexOf(page), caption);
    };
    // clang-format off
    switch (iKey) {
        case 10003: ui.btReadFile->setText(value); break;
        case 10007: ui.laQIFDateFormat->setText(value); break;
        case 10008: ui.btSave->setText(value); break;
        case 10010: ui.ckFirstRowColumnNames->setText(value); break;
        case 10011: ui.ckSelectAll->setText(value); break;
        // Replacing an item's text keeps the chosen date order selected.
        case 10012: ui.cbQIFDateFormat->setItemText(0, value); break;
        case 10013: ui.cbQIFDateFormat->setItemText(1, value); break;
        case 10065: ui.cbQIFDateFormat->setItemText(2, value); break;
        case 10014: ui.btCopyToClipboard->setText(value); break;
        case 10016: setTab(ui.pcMain, ui.tsFile, value); break;
        case 10029: ui.mnFile->setTitle(value); break;
        case 10030: ui.mnLoad->setText(value); break;
        case 10031: ui.mnSave->setText(value); break;
        case 10032: ui.mnExit->setText(value); break;
        case 10033: ui.mnEdit->setTitle(value); break;
        case 10034: ui.mnCopyToClipboard->setText(value); break;
        case 10035: ui.mnSettings->setTitle(value); break;
        case 10036: ui.mnLanguage->setTitle(value); break;
        case 10037: ui.mnAddEditTranslation->setText(value); break;
        case 10038: ui.mnHelp->setTitle(value); break;
        case 10039: ui.mnAbout->setText(value); break;
        case 10040: ui.mnOnlineHelp->setText(value); break;
        // New dialog titles show from the dialog's next Execute.
        case 10043: FOpenDialog.Title = value; break;
        case 10044: FSaveDialog.Title = value; break;
        case 10046: ui.mnCheckForUpdates->setText(value); break;
        case 10048: ui.Submitselectedtranslation1->setText(value); break;
        case 10054: setTab(ui.pcMain, ui.tsSettings, value); break;
        case 10055: ui.gbInputSettings->setTitle(value); break;
        case 10056: ui.gbOutputSettings->setTitle(value); break;
        case 10057: ui.laCurrencyFormat->setText(value); break;
        case 10058: ui.laDateFormat->setText(value); break;
        case 10059: ui.UndoLastLoad1->setText(value); break;
        // Built anew each time, so repeated translations never add entries.
        case 10066: FOpenDialog.Filter = OpenFilter(value); break;
        case 10084: ui.ckOpenAfterSave->setText(value); break;
        case 10300: setTab(ui.pcMain, ui.tsGrid, value); break;
        case 10310: ui.laSharesFormat->setText(value); break;
        default: break;
    }
    // clang-format on
}

void TfmMain::PostTranslate() {
    // The column headers are rebuilt after each translation so that they follow the language.
    GetParsedFilePresenter().PopulateColumnHeader();
}
