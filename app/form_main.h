// The program's main window: loads statement files into the three lists through the list
// presenter, keeps the user's formats and options between runs and carries its own translation.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "app/ConvertCommand.h"
#include "app/main_window_texts.h"
#include "localisation/translator.h"

namespace Ui {
class TfmMain;
}
class QAction;
class QCloseEvent;
class QComboBox;
class QLabel;
class QShowEvent;

// One showing of a file dialog. Filters are in Qt's form ("Name (*.a *.b);;Other (*)").
struct TFileDialogRequest {
    bool Save = false;  // a save dialog (asks before overwriting), else an open dialog for
                        // several existing files
    QString Title;
    QString Filter;
    QString DefaultExt;
    QString StartPath;  // the preset file name, with its folder when known
};

// What the window asks of the desktop's file dialogs; the program shows Qt's, tests answer from
// a script.
class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // The chosen files in the dialog's order; empty when the dialog was cancelled.
    virtual QStringList Run(QWidget* parent, const TFileDialogRequest& request) = 0;
};

// A file dialog that keeps its settings and its last file name between showings.
class TFileDialog {
public:
    TFileDialog(bool save, IFileDialogs& services) : FSave(save), FServices(services) {}

    QString Title;
    QString Filter;
    QString DefaultExt;
    // Preset before a showing; the first chosen file after one that was not cancelled.
    QString FileName;
    // Where the dialog starts when FileName names no folder.
    QString InitialDir;

    // True when files were chosen.
    bool Execute(QWidget* parent);
    const QStringList& Files() const { return FFiles; }

private:
    bool FSave;
    IFileDialogs& FServices;
    QStringList FFiles;
};

class TfmMain : public QMainWindow, public ITranslatable {
    Q_OBJECT

public:
    // fileDialogs: not owned; nullptr shows Qt's dialogs.
    explicit TfmMain(IFileDialogs* fileDialogs = nullptr, QWidget* parent = nullptr);
    ~TfmMain() override;

    Ui::TfmMain& ui() { return *FUi; }
    TFileDialog& OpenDialog1() { return FOpenDialog; }
    TFileDialog& SaveDialog1() { return FSaveDialog; }

    // Puts s into the status bar.
    void SetStatusBar(const QString& s);
    // True while a file is being read; commands that would load, clear or undo then wait.
    bool IsLoading() const;

    // ITranslatable
    void Translate(quint16 iKey, const QString& value) override;
    QString GetTranslateSectionName() const override;
    void PostTranslate() override;

    // Commands, public so that the program's start and the tests can drive them.
    void ApplicationEvents1Idle();
    void btReadFileClick();
    void edFileNameEnter();
    void ckSelectAllClick();
    void UndoLastLoad1Click();
    void mnEditClick();
    // Convert (also File > Save...), Copy to Clipboard (also in the Edit menu) and Print.
    void btSaveClick();
    void btCopyToClipboardClick();
    void btPrintClick();

    // The Settings page: test lines while a format is typed, new valid formats kept in the box's
    // list when the box is left, and changed formats handed to the lists on a change of page.
    void cbCurrencyFormatChange();
    void cbSharesFormatChange();
    void cbDateFormatChange();
    void cbCurrencyFormatExit(QComboBox* box);  // the money and the shares box
    void cbDateFormatExit();
    void pcMainChange();
    void FormatChanged(const QString& sFormat, QLabel* aLabel);

    // The Language menu, rebuilt each time it opens, and its items.
    void mnLanguageClick();
    void LanguageItemClick(const QString& code);
    void mnAddEditTranslationClick();
    void Submitselectedtranslation1Click();

    // The Help menu and the maker's link.
    void mnOnlineHelpClick();
    void mnAboutClick();
    void laCopyrightClick();
    static void BrowseURL(const QString& URL);

    // Arms the file dialog of the first idle moment; a start that loads files clears it.
    bool FirstTime = false;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    // Tints the odd rows of the Transactions list for the colour scheme in use.
    void StripeTransactions();
    void FormCloseQuery();
    void ReadFormats();
    void ReadBounds();
    void WriteSettings();
    void TakeValidFormats();
    // Reads one file into the lists; a failure that escapes the reader is reported.
    void LoadFile(const QString& fileName, int dateOrder);
    void UpdateTabCaptions();
    void ShowPageWithRows();
    void UpdateUndoState();
    // The commands that would disturb a running read. While one runs they wait, each once, in
    // the order asked for, and run after it has unwound.
    using TCommand = void (TfmMain::*)();
    void WhenIdle(TCommand command);
    void RunCommand(TCommand command);
    void RunWaitingCommands();
    void BrowseAndLoad();
    void LoadTypedFile();
    void UndoLastLoad();
    void ConvertRows();
    void CopyRows();
    void PrintRows();
    void EditTranslation();
    void SubmitTranslation();
    // The output choice and the options of the Settings page.
    TOutputOptions OutputOptions() const;
    // The list of the inner page shown.
    TListKind ActivePage() const;
    TOutputSource OutputSource();
    // Marks a load that pumps events; its end runs what waited for it.
    class TLoadScope;
    void Unwound();

    // The last valid masks of the format boxes, the ones the presenter was given.
    QString CurrentCurrencyFormat;
    QString CurrentSharesFormat;
    QString CurrentDateFormat;
    std::unique_ptr<Ui::TfmMain> FUi;
    TFileDialog FOpenDialog;
    TFileDialog FSaveDialog;
    int FLoadDepth = 0;
    std::vector<TCommand> FWaiting;
    bool FCloseRequested = false;
    // The Language menu's items of its last opening, owned by the menu.
    std::vector<QAction*> FLanguageItems;
};
