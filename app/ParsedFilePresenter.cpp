/*
 * Drives the three lists (transactions, categories and memorized), each a QTableView with a
 * TParsedListModel that Init attaches. It loads a file through ParseStringsByExtension, whose
 * callbacks append records to the models. After each load it records the total row count in
 * FLoadList and FCategoriesLoadList, so the last load can be undone by truncating. The other
 * methods fetch a list's model from its view and return when there is none. The date, currency and
 * shares masks are held in FMasks and mapped to an id in FMaskSets, which is cached until a
 * Set*Format call changes a mask. FBusy blocks reloads and clears while a load runs. Account
 * mappings are "name=value" entries in a QStringList owned by the caller.
 */
#include "app/ParsedFilePresenter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStatusBar>
#include <QTableView>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "app/listview/ParsedListView.h"
#include "app/listview/SourceTextView.h"
#include "app/form_import_loading.h"
#include "app/utils.h"
#include "statement/DateHelper.h"
#include "statement/FormatSettings.h"
#include "statement/ParserHelper.h"
#include "statement/ReadAheadLines.h"

namespace PresenterTexts {
QString ClickBrowse = QStringLiteral("Click Browse or type a filename here...");
QString CannotOpenFile = QStringLiteral("Cannot open the file");
QString CannotSaveToFile = QStringLiteral("Cannot save to this file");
QString NoTransactionsFound =
    QStringLiteral("The file is loaded, but no bank or credit card transactions are found.");
QString TransactionsFound =
    QStringLiteral("The file is loaded and %d bank and credit card transactions are found.");
QString Yes = QStringLiteral("Yes");
QString No = QStringLiteral("No");
QString AllFiles = QStringLiteral("All Files");
}  // namespace PresenterTexts

namespace {

// ShowFile uses this to restore the cursor, show rows and clear FBusy on every way out, including
// an exception.
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : FExit(std::move(f)) {}
    ~ScopeExit() { FExit(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F FExit;
};

// Suspends a list's painting for a bulk change.
class PaintingSuspended {
public:
    // Painting is turned back on only if this object turned it off, so nested suspensions leave it
    // off until the outermost ends. The QPointer keeps a view deleted in the meantime from being
    // touched.
    explicit PaintingSuspended(QWidget* view)
        : FView(view), FWasEnabled(view != nullptr && view->updatesEnabled()) {
        if (FWasEnabled) FView->setUpdatesEnabled(false);
    }
    ~PaintingSuspended() {
        if (FWasEnabled && FView) FView->setUpdatesEnabled(true);
    }
    PaintingSuspended(const PaintingSuspended&) = delete;
    PaintingSuspended& operator=(const PaintingSuspended&) = delete;

private:
    QPointer<QWidget> FView;
    bool FWasEnabled;
};

// The wait cursor is set only under a QApplication. A non-GUI QCoreApplication or no application
// at all gets no cursor change.
bool HasWindowedApplication() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

int Sign(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Any other direction gives 0, which makes every numeric comparison come out equal.
int DirectionFactor(TSortDirection direction) {
    switch (direction) {
        case TSortDirection::Ascending:
            return 1;
        case TSortDirection::Descending:
            return -1;
        default:
            return 0;
    }
}

// The comparison of two records by a numeric column, or the texts' turn.
template <class Record, class Value>
int CompareByValue(const Record* a, const Record* b, int column, TSortDirection direction,
                   bool& DoDefault, Value value) {
    // A column whose value for a is empty is not numeric, so DoDefault asks the caller to compare
    // texts. Example: values 3.5 and 2 give Sign 1, which is 1 ascending and -1 descending.
    DoDefault = false;
    if (a == nullptr || b == nullptr) return 0;
    const std::optional<double> va = value(*a, column);
    if (!va) {
        DoDefault = true;
        return 0;
    }
    return Sign(*va, *value(*b, column)) * DirectionFactor(direction);
}

// The split lines handed over with T, each owned on its own.
std::vector<std::unique_ptr<TParsedTransaction>> TakeSplitLines(const TParsedTransaction& T) {
    // Each pointer from Split is owned here, so lines not moved elsewhere are freed with the
    // returned vector.
    const std::vector<TParsedTransaction*> lines = T.Split();
    std::vector<std::unique_ptr<TParsedTransaction>> owned;
    owned.reserve(lines.size());
    for (TParsedTransaction* line : lines) owned.emplace_back(line);
    return owned;
}

void AppendRow(TParsedListModel& model, std::unique_ptr<TParsedTransaction> T,
               TMaskSets::Id masks) {
    // Row numbers start at 1: the first record of an empty model gets row 1.
    T->SetRow(static_cast<int>(model.RecordCount() + 1));
    model.Append(std::move(T), masks);
}

int CaptionWidth(const QTableView& view, const QString& caption) {
    return view.horizontalHeader()->fontMetrics().horizontalAdvance(caption);
}

QString Trimmed(const std::string& s) {
    return QString::fromStdString(s).trimmed();
}

}  // namespace

TParsedFilePresenter::TParsedFilePresenter()
    : FDateFormat(QString::fromStdString(DefaultFormatSettings().ShortDateFormat)) {
    FMasks = {FDateFormat.toStdString(), FCurrencyFormat.toStdString(),
              FSharesFormat.toStdString()};
}

TParsedFilePresenter::~TParsedFilePresenter() = default;

void TParsedFilePresenter::Init(QTableView* lv, QTableView* lvCategories, QTableView* lvMemorized,
                                TSourceTextView* SourceView, QStatusBar* StatusBar, QTabWidget*,
                                QStringList* AccountMapping) {
    const std::pair<QTableView*, TListKind> lists[] = {{lv, TListKind::Transactions},
                                                       {lvCategories, TListKind::Categories},
                                                       {lvMemorized, TListKind::Memorized}};
    for (const auto& [view, kind] : lists) {
        if (view == nullptr) continue;
        // The old model and old selection model are fetched before setModel replaces them, and
        // they are deleted only after the view holds the new model.
        TParsedListModel* old = ListModel(view);
        QItemSelectionModel* oldSelection = view->selectionModel();
        SetUpListView(view);
        // Each model is parented to its view and shares FMaskSets with the presenter.
        view->setModel(new TParsedListModel(kind, FMaskSets, view));
        delete oldSelection;
        delete old;
    }
    // Null views are stored as well, so later calls for that list find no model and do nothing.
    FListView = lv;
    FListViewCategories = lvCategories;
    FListViewMemorized = lvMemorized;
    FSourceView = SourceView;
    FStatusBar = StatusBar;
    FAccountMapping = AccountMapping;
}

TParsedListModel* TParsedFilePresenter::TransactionsModel() const {
    return ListModel(FListView);
}

TParsedListModel* TParsedFilePresenter::CategoriesModel() const {
    return ListModel(FListViewCategories);
}

TParsedListModel* TParsedFilePresenter::MemorizedModel() const {
    return ListModel(FListViewMemorized);
}

// ---------------------------------------------------------------------------------------------
// Loading

void TParsedFilePresenter::ShowFile(const QString& aFileName, const QString&, int DateFormatIndex) {
    // A second load while one is running is ignored.
    if (FBusy) return;
    // The source page shows the whole text; without one the file is read a block at a time, so
    // that its text is never held whole next to the records read from it, and ahead of the
    // reader on a thread of its own.
    TextLines lines;
    std::unique_ptr<LineSource> blocks;
    try {
        // encodeName gives the name in the local file system's encoding for the POSIX-level
        // readers.
        const std::string path = QFile::encodeName(aFileName).toStdString();
        if (FSourceView)
            lines = TextLines::FromFile(path);
        else
            blocks = std::make_unique<ReadAheadLines>(std::make_unique<TextFileLines>(path));
    } catch (const std::exception&) {
        // A file that cannot be opened changes nothing: FBusy was never set, and the lists keep
        // their rows.
        MsgBox(PresenterTexts::CannotOpenFile, MB_ICONSTOP);
        return;
    }
    {
        FBusy = true;
        FStopRequested = false;
        PaintingSuspended paintTransactions(FListView);
        PaintingSuspended paintCategories(FListViewCategories);
        PaintingSuspended paintMemorized(FListViewMemorized);
        const bool waitCursor = HasWindowedApplication();
        if (waitCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
        const ScopeExit done([&] {
            // Rows read before a stop or a failure stay and are shown.
            ShowPendingRows();
            if (waitCursor) QApplication::restoreOverrideCursor();
            FBusy = false;
        });

        const std::string dateOrder = TDateHelper::GetDateFormatByIndex(DateFormatIndex, nullptr);
        // wholeText refers to lines, so lines must stay in place until parsing ends. It is moved
        // to the source view only afterwards.
        TextLinesSource wholeText(lines);
        LineSource& source = blocks ? *blocks : wholeText;
        // found is the parser's count. Each record arrives through a callback and is appended to
        // its list at once. ChangeDateFormat lets the parser retry with another date order.
        const int found = ParseStringsByExtension(
            source, aFileName.toStdString(),
            [this](int mode, int progress) { return LoadingProgress(mode, progress); },
            [this](std::unique_ptr<TParsedTransaction> T) { TryImportCallback(std::move(T)); },
            [this](std::unique_ptr<TParsedCategory> C) { TryImportCategoryCallback(std::move(C)); },
            [this](std::unique_ptr<TParsedTransaction> M) {
                TryImportMemorizedCallback(std::move(M));
            },
            [this] { ChangeDateFormat(); }, dateOrder, std::string());
        // The rows are shown before the counts and column widths below are taken, and the scope
        // exit shows them again in case parsing was cut short.
        ShowPendingRows();

        if (found <= 0) {
            SetStatusBar(FStatusBar, PresenterTexts::NoTransactionsFound);
        } else {
            const TParsedListModel* transactions = TransactionsModel();
            // The entry is the list's total after this load. Example: a load of 100 rows records
            // "100", and a second load of 50 records "150". UndoLastLoad then drops "150" and
            // truncates to 100.
            FLoadList.append(QString::number(transactions ? transactions->RecordCount() : 0));
            if (const TParsedListModel* categories = CategoriesModel())
                FCategoriesLoadList.append(QString::number(categories->RecordCount()));
            AdjustColumnWidthByHeader(FListView);
            AdjustColumnWidthByHeader(FListViewCategories);
            AdjustColumnWidthByHeader(FListViewMemorized);
            if (FAccountMapping != nullptr) PopulateAccountMapping(FAccountMapping);
            PopulateSecurityDetails();
        }
    }
    if (FSourceView) {
        try {
            FSourceView->SetLines(std::move(lines));
        } catch (const std::exception&) {
            // The lists hold the file; a source view that cannot show it stays as it was.
        }
    }
}

void TParsedFilePresenter::ReImportLastFile(const QString& aFileName, const QString& Currency,
                                            int DateFormatIndex) {
    if (FBusy) return;
    // The last load is undone first, so the file's rows are not listed twice.
    ResetToPreviousState();
    // The file is reloaded only if it is still a regular file.
    if (QFileInfo(aFileName).isFile()) ShowFile(aFileName, Currency, DateFormatIndex);
}

bool TParsedFilePresenter::LoadingProgress(int mode, int progress) {
    // FStopRequested is checked whether or not the loading window is shown, so a stop request ends
    // loading in both cases.
    if (!FShowLoading) return !FStopRequested;
    const bool goOn = TfmImportLoading::Loading(mode, progress);
    return goOn && !FStopRequested;
}

void TParsedFilePresenter::TryImportCallback(std::unique_ptr<TParsedTransaction> T) {
    if (!T) return;
    // Every split line handed over with T becomes a row of its own, after T, so that none is lost;
    // it shows its parent's date and payee.
    std::vector<std::unique_ptr<TParsedTransaction>> lines = TakeSplitLines(*T);
    TParsedListModel* model = TransactionsModel();
    // Without a transactions list, T and its lines are freed on return.
    if (model == nullptr) return;
    // The mask id is fetched once, so T and its lines share it.
    const TMaskSets::Id masks = CurrentMaskId();
    const TDate date = T->Date();
    const std::string payee(T->Payee());
    AppendRow(*model, std::move(T), masks);
    for (std::unique_ptr<TParsedTransaction>& line : lines) {
        line->SetDate(date);
        line->SetPayee(payee);
        AppendRow(*model, std::move(line), masks);
    }
}

void TParsedFilePresenter::TryImportCategoryCallback(std::unique_ptr<TParsedCategory> C) {
    TParsedListModel* model = CategoriesModel();
    if (!C || model == nullptr) return;
    C->SetRow(static_cast<int>(model->RecordCount() + 1));
    model->Append(std::move(C), CurrentMaskId());
}

void TParsedFilePresenter::TryImportMemorizedCallback(std::unique_ptr<TParsedTransaction> M) {
    if (!M) return;
    // No memorized column shows split lines: they are freed with the record's delivery.
    TakeSplitLines(*M);
    TParsedListModel* model = MemorizedModel();
    if (model == nullptr) return;
    AppendRow(*model, std::move(M), CurrentMaskId());
}

void TParsedFilePresenter::ShowPendingRows() {
    for (TParsedListModel* model : {TransactionsModel(), CategoriesModel(), MemorizedModel()}) {
        if (model != nullptr) model->ShowPending();
    }
}

void TParsedFilePresenter::ChangeDateFormat() {
    // The index cycles 0, 1, 2, 0, and the last load is undone so the file can be read again with
    // the new order.
    ++FDateFormatIndex;
    if (FDateFormatIndex > 2) FDateFormatIndex = 0;
    UndoLastLoad();
}

// ---------------------------------------------------------------------------------------------
// Undo and clearing

unsigned TParsedFilePresenter::GetLastLoadCount() const {
    // The last entry is the list's total after the newest load, and 0 when nothing was loaded.
    return FLoadList.isEmpty() ? 0 : FLoadList.last().toUInt();
}

unsigned TParsedFilePresenter::GetLastLoadCountCategories() const {
    return FCategoriesLoadList.isEmpty() ? 0 : FCategoriesLoadList.last().toUInt();
}

void TParsedFilePresenter::ResetToPreviousState() {
    if (FBusy) return;
    UndoLastLoad();
}

void TParsedFilePresenter::UndoLastLoad() {
    // After the newest entry is removed, the last one left is the count before that load, and the
    // list is truncated to it. With a single load, it is truncated to 0. Only the transaction and
    // category lists are truncated here.
    if (!FLoadList.isEmpty()) FLoadList.removeLast();
    if (FListView) ClearRows(FListView, static_cast<int>(GetLastLoadCount()));
    if (!FCategoriesLoadList.isEmpty()) FCategoriesLoadList.removeLast();
    if (FListViewCategories)
        ClearRows(FListViewCategories, static_cast<int>(GetLastLoadCountCategories()));
}

void TParsedFilePresenter::ClearListView(QTableView* lv, int aLastCount) {
    if (FBusy) return;
    ClearRows(lv, aLastCount);
}

void TParsedFilePresenter::ClearRows(QTableView* lv, int aLastCount) {
    // A null view clears all three lists to 0 rows and empties both load histories.
    if (lv == nullptr) {
        for (QTableView* view :
             {FListView.data(), FListViewCategories.data(), FListViewMemorized.data()}) {
            if (view != nullptr) ClearRows(view, 0);
        }
        FLoadList.clear();
        FCategoriesLoadList.clear();
        return;
    }
    TParsedListModel* model = ListModel(lv);
    if (model == nullptr) return;
    PaintingSuspended painting(lv);
    // A negative count is treated as 0.
    model->TruncateTo(static_cast<std::size_t>(std::max(aLastCount, 0)));
}

// ---------------------------------------------------------------------------------------------
// Masks and the status bar

TMaskSets::Id TParsedFilePresenter::CurrentMaskId() {
    // The id is looked up once per set of masks and reused for every row until a Set*Format call
    // resets it.
    if (!FCurrentMaskId) FCurrentMaskId = FMaskSets.IdOf(FMasks);
    return *FCurrentMaskId;
}

void TParsedFilePresenter::SetDateFormat(const QString& s) {
    FDateFormat = s;
    FMasks.DateFormat = s.toStdString();
    // Resetting the cached id gives rows added later the id of the new masks. Rows already shown
    // keep theirs until they are refilled.
    FCurrentMaskId.reset();
}

void TParsedFilePresenter::SetCurrencyFormat(const QString& s) {
    FCurrencyFormat = s;
    FMasks.CurrencyFormat = s.toStdString();
    FCurrentMaskId.reset();
}

void TParsedFilePresenter::SetSharesFormat(const QString& s) {
    FSharesFormat = s;
    FMasks.SharesFormat = s.toStdString();
    FCurrentMaskId.reset();
}

void TParsedFilePresenter::SetStatusBar(QStatusBar* StatusBar, const QString& s) {
    if (StatusBar != nullptr) StatusBar->showMessage(s);
}

// ---------------------------------------------------------------------------------------------
// Comparison

int TParsedFilePresenter::CompareItems(const TParsedTransaction* Item1,
                                       const TParsedTransaction* Item2, int Column,
                                       TSortDirection Direction, bool& DoDefault) const {
    return CompareByValue(Item1, Item2, Column, Direction, DoDefault, TransactionSortValue);
}

int TParsedFilePresenter::CompareCategoryItems(const TParsedCategory* Item1,
                                               const TParsedCategory* Item2, int Column,
                                               TSortDirection Direction, bool& DoDefault) const {
    return CompareByValue(Item1, Item2, Column, Direction, DoDefault, CategorySortValue);
}

int TParsedFilePresenter::CompareMemorizedItems(const TParsedTransaction* Item1,
                                                const TParsedTransaction* Item2, int Column,
                                                TSortDirection Direction, bool& DoDefault) const {
    return CompareByValue(Item1, Item2, Column, Direction, DoDefault, MemorizedSortValue);
}

// ---------------------------------------------------------------------------------------------
// Headers and rows

void TParsedFilePresenter::PopulateHeaderOrRow(QStringList& list,
                                               const TParsedTransaction* Transaction) const {
    // Without a record the list gets the column captions, otherwise the record's cell texts in
    // FMasks. Its earlier contents are cleared first.
    list.clear();
    for (int column = 0; column < tcColumnCount; ++column) {
        list.append(Transaction ? TransactionCellText(*Transaction, column, FMasks)
                                : ColumnCaption(TListKind::Transactions, column));
    }
}

void TParsedFilePresenter::PopulateHeaderOrRowCategory(QStringList& list,
                                                       const TParsedCategory* Category) const {
    list.clear();
    for (int column = 0; column < ccColumnCount; ++column) {
        list.append(Category ? CategoryCellText(*Category, column, FMasks)
                             : ColumnCaption(TListKind::Categories, column));
    }
}

void TParsedFilePresenter::PopulateHeaderOrRowMemorized(QStringList& list,
                                                        const TParsedTransaction* Memorized) const {
    list.clear();
    for (int column = 0; column < mcColumnCount; ++column) {
        list.append(Memorized ? MemorizedCellText(*Memorized, column, FMasks)
                              : ColumnCaption(TListKind::Memorized, column));
    }
}

void TParsedFilePresenter::PopulateHeaderOrRow(TRowCells& cells,
                                               const TParsedTransaction* Transaction) const {
    cells.FillTransaction(Transaction, FMasks);
}

void TParsedFilePresenter::PopulateHeaderOrRowCategory(TRowCells& cells,
                                                       const TParsedCategory* Category) const {
    cells.FillCategory(Category, FMasks);
}

void TParsedFilePresenter::PopulateHeaderOrRowMemorized(TRowCells& cells,
                                                        const TParsedTransaction* Memorized) const {
    cells.FillMemorized(Memorized, FMasks);
}

void TParsedFilePresenter::PopulateColumns(QTableView* lv, TListKind kind) {
    TParsedListModel* model = ListModel(lv);
    if (model == nullptr) return;
    QStringList captions;
    for (int column = 0; column < ColumnCount(kind); ++column)
        captions.append(ColumnCaption(kind, column));
    PaintingSuspended painting(lv);
    model->SetColumns(captions);
    for (int column = 0; column < captions.size(); ++column)
        lv->setColumnWidth(column, CaptionWidth(*lv, captions[column]) + 20);
    // Lists other than Transactions show a sort indicator on column 0 and widen it by another 20
    // pixels to fit it.
    if (kind != TListKind::Transactions) {
        lv->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
        lv->setColumnWidth(0, lv->columnWidth(0) + 20);
    }
    // Existing rows are refilled so that their cells match the new columns.
    if (model->RowCount() > 0) {
        RepopulateList(lv, kind == TListKind::Categories);
        if (FFitColumns) FitColumnsToTexts(lv, {});
    }
}

void TParsedFilePresenter::PopulateColumnHeaderTransactions() {
    PopulateColumns(FListView, TListKind::Transactions);
}

void TParsedFilePresenter::PopulateColumnHeaderCategories() {
    PopulateColumns(FListViewCategories, TListKind::Categories);
}

void TParsedFilePresenter::PopulateColumnHeaderMemorized() {
    PopulateColumns(FListViewMemorized, TListKind::Memorized);
}

void TParsedFilePresenter::PopulateColumnHeader() {
    PopulateColumnHeaderTransactions();
    PopulateColumnHeaderCategories();
    PopulateColumnHeaderMemorized();
}

void TParsedFilePresenter::FillTransactionListItem(int row) {
    if (TParsedListModel* model = TransactionsModel()) model->Refill(row, CurrentMaskId());
}

void TParsedFilePresenter::FillCategoryListItem(int row) {
    if (TParsedListModel* model = CategoriesModel()) model->Refill(row, CurrentMaskId());
}

void TParsedFilePresenter::FillMemorizedListItem(int row) {
    if (TParsedListModel* model = MemorizedModel()) model->Refill(row, CurrentMaskId());
}

void TParsedFilePresenter::RepopulateList(QTableView* lv, bool categories) {
    TParsedListModel* model = ListModel(lv);
    // The flag must match whether the view holds the category list, otherwise nothing happens.
    // RepopulateItems and RepopulateMemorizedItems therefore refill only the transaction or
    // memorized list.
    if (model == nullptr || (model->Kind() == TListKind::Categories) != categories) return;
    PaintingSuspended painting(lv);
    model->RefillAll(CurrentMaskId());
}

void TParsedFilePresenter::RepopulateItems(QTableView* lv) {
    RepopulateList(lv, false);
}

void TParsedFilePresenter::RepopulateCategoryItems(QTableView* lv) {
    RepopulateList(lv, true);
}

void TParsedFilePresenter::RepopulateMemorizedItems(QTableView* lv) {
    RepopulateList(lv, false);
}

void TParsedFilePresenter::AdjustColumnWidthByHeader(QTableView* lv) {
    const TParsedListModel* model = ListModel(lv);
    if (!FFitColumns || model == nullptr || model->RowCount() == 0) return;
    std::vector<int> least;
    for (const QString& caption : model->Captions())
        least.push_back(CaptionWidth(*lv, caption) + 30);
    FitColumnsToTexts(lv, least);
}

void TParsedFilePresenter::PopulateSecurityDetails() {
    TParsedListModel* model = TransactionsModel();
    // Without a known security no row can be completed, and a bank statement's many rows need
    // not be visited.
    const TSecurityList* securities = SecurityList();
    // Without a known security no row can be completed, so the rows are not visited.
    if (model == nullptr || securities == nullptr || securities->Count() == 0) return;
    for (int row = 0; row < model->RowCount(); ++row) {
        TParsedTransaction* T = model->Transaction(row);
        // Only a name is looked up: a row that names its security by id alone keeps it.
        if (T == nullptr || T->SecurityName().empty() || !T->Ticker().empty()) continue;
        // The id and type are kept because PopulateSecurityByName may clear them. They are put
        // back only when the look-up left them empty.
        const std::string id(T->SecurityID());
        const std::string type(T->SecurityType());
        T->PopulateSecurityByName();
        if (T->SecurityID().empty() && !id.empty()) T->SetSecurityID(id);
        if (T->SecurityType().empty() && !type.empty()) T->SetSecurityType(type);
        // A row is refilled only when a ticker was found for it.
        if (!T->Ticker().empty()) model->Refill(row, CurrentMaskId());
    }
}

// ---------------------------------------------------------------------------------------------
// Account mapping

std::optional<QString> TParsedFilePresenter::MappingValue(const QString& name) const {
    // An entry without '=' matching the name gives an empty string, which differs from nullopt (no
    // matching entry). Example: "Checking = 123" matches "checking" and gives "123".
    if (FAccountMapping == nullptr) return std::nullopt;
    for (const QString& entry : *FAccountMapping) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString entryName = eq < 0 ? entry : entry.left(eq);
        if (entryName.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : entry.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

void TParsedFilePresenter::PopulateAccountMapping(QStringList* list) {
    const TParsedListModel* model = TransactionsModel();
    if (list == nullptr || model == nullptr) return;
    // first keeps the null starting value of handled from skipping a first row that has no
    // account.
    bool first = true;
    const TParsedAccount* handled = nullptr;
    for (int row = 0; row < model->RowCount(); ++row) {
        const TParsedTransaction* T = model->Transaction(row);
        if (T == nullptr || !model->IsChecked(row)) continue;
        TParsedAccount* A = T->Account();
        // Only a run of consecutive rows with the same account is handled once. An account seen
        // again after another is passed on again, and AddAccountMapping then skips its label.
        if (!first && A == handled) continue;
        first = false;
        handled = A;
        // A transaction without an account has nothing to map.
        if (A == nullptr) continue;
        // An account without an id gets the list's size plus 10000001. Example: a list of 2
        // entries gives "10000003".
        A->SetTargetAccountID(A->AccountID().empty()
                                  ? QString::number(list->size() + 10000001).toStdString()
                                  : A->AccountID());
        AddAccountMapping(A);
    }
}

void TParsedFilePresenter::AddAccountMapping(TParsedAccount* A) {
    if (FAccountMapping == nullptr || A == nullptr) return;
    const QString label = Trimmed(A->AccountLabel());
    // An existing entry for the label keeps its value, and only a new label is appended.
    if (!MappingValue(label))
        FAccountMapping->append(label + QLatin1Char('=') +
                                QString::fromStdString(A->TargetAccountID()));
}

void TParsedFilePresenter::SetTargetAccountID(TParsedAccount* A) {
    if (FAccountMapping == nullptr || A == nullptr) return;
    // A label with no entry, or an entry with no '=', sets an empty target id.
    A->SetTargetAccountID(
        MappingValue(Trimmed(A->AccountLabel())).value_or(QString()).toStdString());
}

void TParsedFilePresenter::SetTargetAccountName(TParsedAccount* A) {
    if (FAccountMapping == nullptr || A == nullptr) return;
    A->SetTargetAccountName(
        MappingValue(Trimmed(A->AccountLabel())).value_or(QString()).toStdString());
}

void TParsedFilePresenter::CleanUpAccountMapping() {
    if (FAccountMapping == nullptr) return;
    FAccountMapping->removeIf([](const QString& entry) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? entry : entry.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : entry.mid(eq + 1).trimmed();
        // An entry whose trimmed name equals its trimmed value is removed. Example:
        // "Savings=Savings" is removed. An entry without '=' is removed only when its name is
        // empty.
        return name == value;
    });
}

// ---------------------------------------------------------------------------------------------

void TParsedFilePresenter::CheckSelected(bool setchecked) {
    TParsedListModel* model = TransactionsModel();
    if (model == nullptr || FListView->selectionModel() == nullptr) return;
    // selectedRows lists the rows whose every column is selected, and each of them is checked or
    // unchecked.
    for (const QModelIndex& row : FListView->selectionModel()->selectedRows())
        model->SetChecked(row.row(), setchecked);
}

TParsedFilePresenter& GetParsedFilePresenter() {
    // A single presenter is created on the first call and shared by every caller afterwards.
    static TParsedFilePresenter presenter;
    return presenter;
}
