// The list presenter: loads statement files through the readers into the Transactions, Categories
// and Memorized lists, keeps the display masks and the undo stacks of the loads, and makes the
// header and the texts of every row that the lists and the outputs show.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/listview/ParsedListModel.h"
#include "app/ParsedRowTexts.h"
#include "statement/ParsedTransaction.h"

class QStatusBar;
class QTabWidget;
class QTableView;
class TSourceTextView;

// The presenter's message texts; the main window's translation replaces some of them.
namespace PresenterTexts {
extern QString ClickBrowse;          // "Click Browse or type a filename here..."
extern QString CannotOpenFile;       // "Cannot open the file"
extern QString CannotSaveToFile;     // "Cannot save to this file"
extern QString NoTransactionsFound;  // "The file is loaded, but no bank or credit card ..."
extern QString TransactionsFound;    // "The file is loaded and %d bank and credit card ..."
extern QString Yes;                  // "Yes"
extern QString No;                   // "No"
extern QString AllFiles;             // "All Files"
}  // namespace PresenterTexts

enum class TSortDirection { None, Ascending, Descending };

class TParsedFilePresenter {
public:
    TParsedFilePresenter();
    ~TParsedFilePresenter();
    TParsedFilePresenter(const TParsedFilePresenter&) = delete;
    TParsedFilePresenter& operator=(const TParsedFilePresenter&) = delete;

    // Gives each list its model (the list owns it) and the record lists' look (SetUpListView).
    // lvCategories and lvMemorized may be null; pcMain is accepted for the window's sake and not
    // used. AccountMapping (not owned, may be null) is a name=value list that loads fill with
    // account label = target account id.
    void Init(QTableView* lv, QTableView* lvCategories, QTableView* lvMemorized,
              TSourceTextView* SourceView, QStatusBar* StatusBar, QTabWidget* pcMain,
              QStringList* AccountMapping);

    // Loads one file and appends its records to the lists. Currency is not used. Does nothing while
    // a read is running. A reader's exception passes out after the lists are restored.
    void ShowFile(const QString& aFileName, const QString& Currency, int DateFormatIndex);
    // ResetToPreviousState, then ShowFile when the file exists.
    void ReImportLastFile(const QString& aFileName, const QString& Currency, int DateFormatIndex);

    // True while a file is being read: the loading window lets the user work meanwhile, so the
    // window's commands that would load, clear, undo, convert or print ask this first.
    bool IsBusy() const noexcept { return FBusy; }
    // Asks the running read to stop at its next progress report.
    void StopReading() noexcept { FStopRequested = true; }

    // The readers' callbacks.
    bool LoadingProgress(int mode, int progress);
    void TryImportCallback(std::unique_ptr<TParsedTransaction> T);
    void TryImportCategoryCallback(std::unique_ptr<TParsedCategory> C);
    void TryImportMemorizedCallback(std::unique_ptr<TParsedTransaction> M);
    // Cycles the input date order index and undoes the last load.
    void ChangeDateFormat();

    // The Transactions stack: one decimal row count per recorded load.
    const QStringList& LoadList() const noexcept { return FLoadList; }
    unsigned GetLastLoadCount() const;
    unsigned GetLastLoadCountCategories() const;
    // Undoes the last recorded load of the Transactions and Categories lists: the rows added after
    // the load below it go, in load order, whatever the lists' sort. Not while a read is running.
    void ResetToPreviousState();
    // Frees the rows added last to lv until aLastCount remain; a null lv empties all three lists
    // and both stacks. Does nothing while a read is running.
    void ClearListView(QTableView* lv, int aLastCount);

    const QString& DateFormat() const noexcept { return FDateFormat; }
    const QString& CurrencyFormat() const noexcept { return FCurrencyFormat; }
    const QString& SharesFormat() const noexcept { return FSharesFormat; }
    // Rows already shown keep their texts until they are filled again.
    void SetDateFormat(const QString& s);
    void SetCurrencyFormat(const QString& s);
    void SetSharesFormat(const QString& s);
    void SetStatusBar(QStatusBar* StatusBar, const QString& s);

    // Row comparison of the three lists: -1, 0 or +1 times the direction for the numeric columns;
    // DoDefault is set (and 0 returned) when the column's texts decide.
    int CompareItems(const TParsedTransaction* Item1, const TParsedTransaction* Item2, int Column,
                     TSortDirection Direction, bool& DoDefault) const;
    int CompareCategoryItems(const TParsedCategory* Item1, const TParsedCategory* Item2, int Column,
                             TSortDirection Direction, bool& DoDefault) const;
    int CompareMemorizedItems(const TParsedTransaction* Item1, const TParsedTransaction* Item2,
                              int Column, TSortDirection Direction, bool& DoDefault) const;

    // Replaces list with the column captions (no record) or the record's cell texts, written with
    // the current masks.
    void PopulateHeaderOrRow(QStringList& list, const TParsedTransaction* Transaction) const;
    void PopulateHeaderOrRowCategory(QStringList& list, const TParsedCategory* Category) const;
    void PopulateHeaderOrRowMemorized(QStringList& list, const TParsedTransaction* Memorized) const;
    // The same texts as UTF-8, for the writers.
    void PopulateHeaderOrRow(TRowCells& cells, const TParsedTransaction* Transaction) const;
    void PopulateHeaderOrRowCategory(TRowCells& cells, const TParsedCategory* Category) const;
    void PopulateHeaderOrRowMemorized(TRowCells& cells, const TParsedTransaction* Memorized) const;

    // Rebuild a list's columns from the current captions (refilling its rows when it has any).
    void PopulateColumnHeaderTransactions();
    void PopulateColumnHeaderCategories();
    void PopulateColumnHeaderMemorized();
    void PopulateColumnHeader();

    // Fill one row (display position) or every row of a list with the current masks.
    void FillTransactionListItem(int row);
    void FillCategoryListItem(int row);
    void FillMemorizedListItem(int row);
    void RepopulateItems(QTableView* lv);
    void RepopulateCategoryItems(QTableView* lv);
    void RepopulateMemorizedItems(QTableView* lv);

    // After a load: fits the columns to their texts (a bounded sample of them), no column
    // narrower than its caption.
    void AdjustColumnWidthByHeader(QTableView* lv);
    // Whether column widths follow the texts; lists that are never shown (the quiet conversion)
    // skip the measuring. On by default.
    void SetFitColumns(bool fit) noexcept { FFitColumns = fit; }
    // Whether reading reports to the loading window. The quiet conversion turns it off: nobody
    // would see the window or press its Cancel, and the readers report before every line. On by
    // default.
    void SetShowLoading(bool show) noexcept { FShowLoading = show; }
    // Completes the tickers of transactions that name a security.
    void PopulateSecurityDetails();

    // Account mapping (only when a mapping list was given to Init).
    void PopulateAccountMapping(QStringList* list);
    void AddAccountMapping(TParsedAccount* A);
    void SetTargetAccountID(TParsedAccount* A);
    void SetTargetAccountName(TParsedAccount* A);
    void CleanUpAccountMapping();

    // Checks or unchecks every selected Transactions row.
    void CheckSelected(bool setchecked);

    TParsedListModel* TransactionsModel() const;
    TParsedListModel* CategoriesModel() const;
    TParsedListModel* MemorizedModel() const;

private:
    TMaskSets::Id CurrentMaskId();
    void PopulateColumns(QTableView* lv, TListKind kind);
    // Refills every row of lv when its records are of the given kind's class.
    void RepopulateList(QTableView* lv, bool categories);
    void ClearRows(QTableView* lv, int aLastCount);
    void UndoLastLoad();
    void ShowPendingRows();
    std::optional<QString> MappingValue(const QString& name) const;

    QString FDateFormat;
    int FDateFormatIndex = 0;
    QString FCurrencyFormat = QStringLiteral(",0.00;-,0.00");
    QString FSharesFormat = QStringLiteral(",0.0000;-,0.0000");
    TDisplayMasks FMasks;  // the three masks above, as the formatter takes them
    QPointer<QTableView> FListView;
    QPointer<QTableView> FListViewCategories;
    QPointer<QTableView> FListViewMemorized;
    QStringList FLoadList;
    QStringList FCategoriesLoadList;
    QPointer<QStatusBar> FStatusBar;
    QPointer<TSourceTextView> FSourceView;
    QStringList* FAccountMapping = nullptr;
    TMaskSets FMaskSets;
    std::optional<TMaskSets::Id> FCurrentMaskId;
    bool FBusy = false;
    bool FStopRequested = false;
    bool FFitColumns = true;
    bool FShowLoading = true;
};

// The process's presenter, created on first use and freed at exit; its lists must have been cleared
// before.
TParsedFilePresenter& GetParsedFilePresenter();
