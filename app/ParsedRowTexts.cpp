/*
 * Builds every text the three lists and the writers show: column captions, alignment, cell texts
 * and the numeric values used for sorting. Each per-column function returns a view that points
 * either into one of the record's text fields or into a caller-owned scratch string, here called
 * made, that holds formatted numbers and dates. The QString wrappers copy that view out before
 * their local scratch string dies. TRowCells keeps one scratch string per column, so a filled
 * row's views stay valid until the next fill. TMaskSets stores each distinct set of display masks
 * under a small id and forwards the list model's questions to the free functions here.
 */
#include "app/ParsedRowTexts.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/ParsedFilePresenter.h"
#include "app/ParsedTransactionColumnNames.h"
#include "statement/FormatMask.h"

namespace {

// Copies the view's UTF-8 bytes into a new QString; an empty view gives an empty string.
QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Moves the freshly formatted text into made and returns a view of it, so the view stays valid
// until made is next assigned or destroyed, not just until the temporary dies.
std::string_view Made(std::string& made, std::string text) {
    made = std::move(text);
    return made;
}

// 16 characters hold any 32-bit int: the longest is -2147483648 at 11. to_chars writes no
// terminator, so only [digits, end) is copied.
std::string_view Number(int value, std::string& made) {
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    made.assign(digits, end);
    return made;
}

// Formats with the currency mask, by default ",0.00;-,0.00". A zero amount is still formatted
// here; the UnlessZero variants decide blanking.
std::string_view Money(double value, const TDisplayMasks& masks, std::string& made) {
    return Made(made, FormatFloat(masks.CurrencyFormat, value));
}

// Amounts of 0 show nothing, and need no formatting.
std::string_view MoneyUnlessZero(double value, const TDisplayMasks& masks, std::string& made) {
    return value == 0 ? std::string_view() : Money(value, masks, made);
}

// Price, quantity and commission use the shares mask, by default four decimals. A value of exactly
// 0 shows as an empty cell.
std::string_view SharesUnlessZero(double value, const TDisplayMasks& masks, std::string& made) {
    return value == 0 ? std::string_view() : Made(made, FormatFloat(masks.SharesFormat, value));
}

// The account's own text; empty without an account.
std::string_view AccountText(const TParsedTransaction& T,
                             const std::string& (TParsedAccount::*text)() const) {
    // The member-function pointer picks which account text is shown, for example
    // &TParsedAccount::FileName for the file column. The view points into the account's own
    // string.
    return T.Account() != nullptr ? std::string_view((T.Account()->*text)()) : std::string_view();
}

// The three split columns show a split line's own amount: all of it, the positive part, and the
// negative part without its sign.
double SplitShown(const TParsedTransaction& T) {
    // SplitShown is used only for sorting the Split column, so a non-split row sorts as 0 although
    // its cell is blank. For a split amount of -25, SplitIn gives 0 and SplitOut gives 25.
    return T.SplitPart() ? T.SplitAmount() : 0;
}
double SplitInShown(const TParsedTransaction& T) {
    return T.SplitPart() && T.SplitAmount() > 0 ? T.SplitAmount() : 0;
}
double SplitOutShown(const TParsedTransaction& T) {
    return T.SplitPart() && T.SplitAmount() < 0 ? -T.SplitAmount() : 0;
}

// Any column not listed, including tcFileName, falls to the default and gets the FileName caption.
// ColumnCaption rejects out-of-range columns before calling this.
const QString& TransactionCaption(int column) {
    switch (column) {
        case tcRowNo:
            return ColumnNames::RowNo;
        case tcDate:
            return ColumnNames::Date;
        case tcPayee:
            return ColumnNames::Payee;
        case tcAmount:
            return ColumnNames::Amount;
        case tcIn:
            return ColumnNames::In;
        case tcOut:
            return ColumnNames::Out;
        case tcBalance:
            return ColumnNames::Balance;
        case tcSplit:
            return ColumnNames::Split;
        case tcSplitIn:
            return ColumnNames::SplitIn;
        case tcSplitOut:
            return ColumnNames::SplitOut;
        case tcCategory:
            return ColumnNames::Category;
        case tcMemo:
            return ColumnNames::Memo;
        case tcCheckNo:
            return ColumnNames::CheckNo;
        case tcInvestmentAction:
            return ColumnNames::InvestmentAction;
        case tcSecurityID:
            return ColumnNames::SecurityID;
        case tcSecurityName:
            return ColumnNames::SecurityName;
        case tcTicker:
            return ColumnNames::Ticker;
        case tcPrice:
            return ColumnNames::Price;
        case tcQuantity:
            return ColumnNames::QuantityOfShares;
        case tcCommission:
            return ColumnNames::Commission;
        case tcAccountName:
            return ColumnNames::AccountName;
        case tcAccountType:
            return ColumnNames::AccountType;
        default:
            return ColumnNames::FileName;
    }
}

// The category list numbers its rows under the transaction caption "Row #".
const QString& CategoryCaption(int column) {
    switch (column) {
        case ccRowNo:
            return ColumnNames::RowNo;
        case ccName:
            return CategoryColumnNames::Name;
        case ccDescription:
            return CategoryColumnNames::Description;
        case ccType:
            return CategoryColumnNames::Type;
        case ccBudget:
            return CategoryColumnNames::Budget;
        case ccTax:
            return CategoryColumnNames::Tax;
        default:
            // The default also covers ccTaxSchedule.
            return CategoryColumnNames::TaxSchedule;
    }
}

// The default covers mcType; mcPayee, mcMemo, mcAmount and mcCategory reuse the transaction
// captions.
const QString& MemorizedCaption(int column) {
    switch (column) {
        case mcRow:
            return MemorizedColumnNames::Row;
        case mcPayee:
            return ColumnNames::Payee;
        case mcMemo:
            return ColumnNames::Memo;
        case mcAmount:
            return ColumnNames::Amount;
        case mcCategory:
            return ColumnNames::Category;
        default:
            return MemorizedColumnNames::Type;
    }
}

}  // namespace

// Any kind other than Transactions and Categories is counted as Memorized.
int ColumnCount(TListKind kind) {
    switch (kind) {
        case TListKind::Transactions:
            return tcColumnCount;
        case TListKind::Categories:
            return ccColumnCount;
        default:
            return mcColumnCount;
    }
}

QString ColumnCaption(TListKind kind, int column) {
    // A column outside [0, count) gets an empty caption instead of falling into a switch default.
    // For the 23 transaction captions above, column 23 or -1 returns "".
    if (column < 0 || column >= ColumnCount(kind)) return {};
    switch (kind) {
        case TListKind::Transactions:
            return TransactionCaption(column);
        case TListKind::Categories:
            return CategoryCaption(column);
        default:
            return MemorizedCaption(column);
    }
}

// The numeric columns align right; the row-number columns count as numeric.
bool ColumnRightAligned(TListKind kind, int column) {
    switch (kind) {
        case TListKind::Transactions:
            switch (column) {
                case tcRowNo:
                case tcAmount:
                case tcIn:
                case tcOut:
                case tcBalance:
                case tcSplit:
                case tcSplitIn:
                case tcSplitOut:
                case tcPrice:
                case tcQuantity:
                case tcCommission:
                    return true;
                default:
                    return false;
            }
        case TListKind::Categories:
            return column == ccBudget;
        default:
            return column == mcRow || column == mcAmount;
    }
}

// Returns the cell text of one transaction column. Computed texts are written into made, and plain
// text fields are views of the record.
std::string_view TransactionCell(const TParsedTransaction& T, int column,
                                 const TDisplayMasks& masks, std::string& made) {
    switch (column) {
        case tcRowNo:
            return Number(T.Row(), made);
        case tcDate:
            // A date of 0 means no date, so the cell stays blank instead of formatting day zero.
            return T.Date() == 0 ? std::string_view()
                                 : Made(made, FormatDateTime(masks.DateFormat, T.Date()));
        case tcAmount:
            // A split line's amount shows in the Split columns, so its Amount cell is blank.
            return T.SplitPart() ? std::string_view() : MoneyUnlessZero(T.Amount(), masks, made);
        case tcIn:
            return MoneyUnlessZero(T.AmountIn(), masks, made);
        case tcOut:
            return MoneyUnlessZero(T.AmountOut(), masks, made);
        case tcBalance:
            // The balance is blank only on a split line whose balance is 0; any other row shows a
            // formatted balance, zero included.
            return T.Balance() == 0 && T.SplitPart() ? std::string_view()
                                                     : Money(T.Balance(), masks, made);
        case tcSplit:
            // A split line shows its split amount even when it is 0, unlike the In/Out columns,
            // which blank zeros.
            return T.SplitPart() ? Money(T.SplitAmount(), masks, made) : std::string_view();
        case tcSplitIn:
            return MoneyUnlessZero(SplitInShown(T), masks, made);
        case tcSplitOut:
            return MoneyUnlessZero(SplitOutShown(T), masks, made);
        case tcPrice:
            return SharesUnlessZero(T.Price(), masks, made);
        case tcQuantity:
            return SharesUnlessZero(T.Quantity(), masks, made);
        case tcCommission:
            return SharesUnlessZero(T.Commission(), masks, made);
        case tcAccountName:
            return AccountText(T, &TParsedAccount::AccountName);
        case tcAccountType:
            return AccountText(T, &TParsedAccount::AccountRawType);
        case tcFileName:
            return AccountText(T, &TParsedAccount::FileName);
        default: {
            // Columns with no computed text fall back to the record's text field. A column with
            // neither gives an empty view.
            return TransactionTextField(T, column).value_or(std::string_view());
        }
    }
}

// Text fields are tried first; only row number, budget and tax are computed. A budget of 0 is
// still shown.
std::string_view CategoryCell(const TParsedCategory& C, int column, const TDisplayMasks& masks,
                              std::string& made) {
    if (const auto field = CategoryTextField(C, column)) return *field;
    switch (column) {
        case ccRowNo:
            return Number(C.Row(), made);
        case ccBudget:
            return Money(C.Budget(), masks, made);
        case ccTax:
            // Yes/No come from PresenterTexts, which the window's translation may replace, and are
            // converted to UTF-8 for the view.
            return Made(made, (C.Tax() ? PresenterTexts::Yes : PresenterTexts::No).toStdString());
        default:
            return {};
    }
}

std::string_view MemorizedCell(const TParsedTransaction& M, int column, const TDisplayMasks& masks,
                               std::string& made) {
    if (const auto field = MemorizedTextField(M, column)) return *field;
    switch (column) {
        case mcRow:
            return Number(M.Row(), made);
        case mcAmount:
            return Money(M.Amount(), masks, made);
        default:
            return {};
    }
}

// made lives until Text has copied the view, which may point into it.
QString TransactionCellText(const TParsedTransaction& T, int column, const TDisplayMasks& masks) {
    std::string made;
    return Text(TransactionCell(T, column, masks, made));
}

QString CategoryCellText(const TParsedCategory& C, int column, const TDisplayMasks& masks) {
    std::string made;
    return Text(CategoryCell(C, column, masks, made));
}

QString MemorizedCellText(const TParsedTransaction& M, int column, const TDisplayMasks& masks) {
    std::string made;
    return Text(MemorizedCell(M, column, masks, made));
}

// Fills FViews with one view per column, with captions when record is null (the header row) and
// cell texts otherwise. FMade only grows, so switching to a list with fewer columns keeps the
// extra strings for reuse. The column equal to keptColumn is left untouched: its view and scratch
// string remain from the previous fill.
template <class Record, auto Cell>
void TRowCells::Fill(TListKind kind, const Record* record, const TDisplayMasks& masks,
                     int keptColumn) {
    const int count = ColumnCount(kind);
    FViews.resize(static_cast<std::size_t>(count));
    if (FMade.size() < FViews.size()) FMade.resize(FViews.size());
    for (int column = 0; column < count; ++column) {
        if (column == keptColumn) continue;
        std::string& made = FMade[static_cast<std::size_t>(column)];
        std::string_view& view = FViews[static_cast<std::size_t>(column)];
        if (record != nullptr) {
            view = Cell(*record, column, masks, made);
        } else {
            made = ColumnCaption(kind, column).toStdString();
            view = made;
        }
    }
}

void TRowCells::FillTransaction(const TParsedTransaction* T, const TDisplayMasks& masks) {
    // A statement lists several transactions a day, and split lines share their transaction's
    // date, which is the dearest text of a row.
    const bool sameDate =
        T != nullptr && FHasDate && T->Date() == FDate && masks.DateFormat == FDateMask;
    // Cleared first so a header fill, or any fill of the other lists, can never let the next
    // transaction reuse a stale date.
    FHasDate = false;
    // With two rows dated the same day and an unchanged mask, the second fill skips tcDate. Its
    // view still points at FMade[tcDate], formatted for the first row.
    Fill<TParsedTransaction, TransactionCell>(TListKind::Transactions, T, masks,
                                              sameDate ? tcDate : -1);
    if (T == nullptr) return;
    FHasDate = true;
    FDate = T->Date();
    // When the date was kept, FDateMask already equals the current mask.
    if (!sameDate) FDateMask = masks.DateFormat;
}

void TRowCells::FillCategory(const TParsedCategory* C, const TDisplayMasks& masks) {
    FHasDate = false;
    Fill<TParsedCategory, CategoryCell>(TListKind::Categories, C, masks, -1);
}

void TRowCells::FillMemorized(const TParsedTransaction* M, const TDisplayMasks& masks) {
    FHasDate = false;
    Fill<TParsedTransaction, MemorizedCell>(TListKind::Memorized, M, masks, -1);
}

// The transaction columns whose text is a record field as it stands. std::nullopt means the cell
// is computed by TransactionCell.
std::optional<std::string_view> TransactionTextField(const TParsedTransaction& T, int column) {
    switch (column) {
        case tcPayee:
            return T.Payee();
        case tcCategory:
            return T.RawCategory();
        case tcMemo:
            return T.Memo();
        case tcCheckNo:
            return T.CheckNum();
        case tcInvestmentAction:
            return T.InvestmentAction();
        case tcSecurityID:
            return T.SecurityID();
        case tcSecurityName:
            return T.SecurityName();
        case tcTicker:
            return T.Ticker();
        default:
            return std::nullopt;
    }
}

std::optional<std::string_view> CategoryTextField(const TParsedCategory& C, int column) {
    switch (column) {
        case ccName:
            return C.Name();
        case ccDescription:
            return C.Description();
        case ccType:
            return C.CategoryType();
        case ccTaxSchedule:
            return C.TaxSchedule();
        default:
            return std::nullopt;
    }
}

std::optional<std::string_view> MemorizedTextField(const TParsedTransaction& M, int column) {
    switch (column) {
        case mcPayee:
            return M.Payee();
        case mcMemo:
            return M.Memo();
        case mcCategory:
            return M.RawCategory();
        case mcType:
            return M.TransType();
        default:
            return std::nullopt;
    }
}

// The columns that sort by number; any other column returns std::nullopt, and the comparison then
// falls back to the column's text. The split columns sort by the same values they show, so blank
// non-split rows sort as 0.
std::optional<double> TransactionSortValue(const TParsedTransaction& T, int column) {
    switch (column) {
        case tcRowNo:
            return T.Row();
        case tcDate:
            return T.Date();
        case tcAmount:
            return T.Amount();
        case tcIn:
            return T.AmountIn();
        case tcOut:
            return T.AmountOut();
        case tcBalance:
            return T.Balance();
        case tcSplit:
            return SplitShown(T);
        case tcSplitIn:
            return SplitInShown(T);
        case tcSplitOut:
            return SplitOutShown(T);
        case tcPrice:
            return T.Price();
        case tcQuantity:
            return T.Quantity();
        case tcCommission:
            return T.Commission();
        default:
            return std::nullopt;
    }
}

std::optional<double> CategorySortValue(const TParsedCategory& C, int column) {
    switch (column) {
        case ccRowNo:
            return C.Row();
        case ccBudget:
            return C.Budget();
        default:
            return std::nullopt;
    }
}

std::optional<double> MemorizedSortValue(const TParsedTransaction& M, int column) {
    switch (column) {
        case mcRow:
            return M.Row();
        case mcAmount:
            return M.Amount();
        default:
            return std::nullopt;
    }
}

// Asks the sort functions with default-built records, because in their switches only the column
// decides whether a value exists. The statics are built once, on the first call.
bool ColumnSortsByValue(TListKind kind, int column) {
    static const TParsedTransaction blankTransaction;
    static const TParsedCategory blankCategory;
    switch (kind) {
        case TListKind::Transactions:
            return TransactionSortValue(blankTransaction, column).has_value();
        case TListKind::Categories:
            return CategorySortValue(blankCategory, column).has_value();
        default:
            return MemorizedSortValue(blankTransaction, column).has_value();
    }
}

// Returns the id of a stored set equal to masks, adding the set when none is equal.
TMaskSets::Id TMaskSets::IdOf(const TDisplayMasks& masks) {
    // Searched from the newest: the current masks are nearly always the last set.
    for (std::size_t i = FSets.size(); i-- > 0;) {
        if (FSets[i] == masks) return static_cast<Id>(i);
    }
    // One more than the largest Id, which is the number of distinct ids. When all are taken, the
    // last set is overwritten, so anything tagged with the last id then reads the new masks.
    constexpr std::size_t kIds = std::numeric_limits<Id>::max() + std::size_t{1};
    if (FSets.size() == kIds) {
        FSets.back() = masks;
    } else {
        FSets.push_back(masks);
    }
    return static_cast<Id>(FSets.size() - 1);
}

// The global qualifier reaches the free function, which this member's own name would otherwise
// hide.
int TMaskSets::ColumnCount(TListKind kind) const { return ::ColumnCount(kind); }

bool TMaskSets::RightAligned(TListKind kind, int column) const {
    return ColumnRightAligned(kind, column);
}

bool TMaskSets::SortsByValue(TListKind kind, int column) const {
    return ColumnSortsByValue(kind, column);
}

// Transactions and Memorized rows share TParsedTransaction, so kind picks the column layout. The
// text is formatted with the set stored under the given id, not with the presenter's current
// masks.
QString TMaskSets::CellText(TListKind kind, const TParsedTransaction& T, int column,
                            TMaskSetId masks) const {
    return kind == TListKind::Memorized ? MemorizedCellText(T, column, At(masks))
                                        : TransactionCellText(T, column, At(masks));
}

QString TMaskSets::CellText(const TParsedCategory& C, int column, TMaskSetId masks) const {
    return CategoryCellText(C, column, At(masks));
}

std::optional<double> TMaskSets::SortValue(TListKind kind, const TParsedTransaction& T,
                                           int column) const {
    return kind == TListKind::Memorized ? MemorizedSortValue(T, column)
                                        : TransactionSortValue(T, column);
}

std::optional<double> TMaskSets::SortValue(const TParsedCategory& C, int column) const {
    return CategorySortValue(C, column);
}

std::optional<std::string_view> TMaskSets::TextField(TListKind kind, const TParsedTransaction& T,
                                        int column) const {
    return kind == TListKind::Memorized ? MemorizedTextField(T, column)
                                        : TransactionTextField(T, column);
}

std::optional<std::string_view> TMaskSets::TextField(const TParsedCategory& C, int column) const {
    return CategoryTextField(C, column);
}
