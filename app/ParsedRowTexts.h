// The column layouts of the Transactions, Categories and Memorized lists: which record value each
// column shows, how it is written and aligned, and what a numeric column sorts by. The lists, the
// files and the clipboard all take their columns from here.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/listview/ListColumns.h"
#include "statement/ParsedTransaction.h"

enum TTransactionColumn : int {
    tcRowNo,
    tcDate,
    tcPayee,
    tcAmount,
    tcIn,
    tcOut,
    tcBalance,
    tcSplit,
    tcSplitIn,
    tcSplitOut,
    tcCategory,
    tcMemo,
    tcCheckNo,
    tcInvestmentAction,
    tcSecurityID,
    tcSecurityName,
    tcTicker,
    tcPrice,
    tcQuantity,
    tcCommission,
    tcAccountName,
    tcAccountType,
    tcFileName,
    tcColumnCount
};

enum TCategoryColumn : int {
    ccRowNo,
    ccName,
    ccDescription,
    ccType,
    ccBudget,
    ccTax,
    ccTaxSchedule,
    ccColumnCount
};

enum TMemorizedColumn : int { mcRow, mcPayee, mcMemo, mcAmount, mcCategory, mcType, mcColumnCount };

// The three masks every number and date text of a row is written with.
struct TDisplayMasks {
    std::string DateFormat;
    std::string CurrencyFormat;  // money columns
    std::string SharesFormat;    // price, quantity and commission
    bool operator==(const TDisplayMasks&) const = default;
};

int ColumnCount(TListKind kind);
// The caption as the translation has it now.
QString ColumnCaption(TListKind kind, int column);
// Money, share and row-number columns are right-aligned.
bool ColumnRightAligned(TListKind kind, int column);

// The text of one cell as UTF-8, written with the regional settings of DefaultFormatSettings(): a
// view of the record's own text, or of made, whose content is replaced by the text that is
// written for the cell. An invalid mask raises FormatError. These define what every column shows.
std::string_view TransactionCell(const TParsedTransaction& T, int column,
                                 const TDisplayMasks& masks, std::string& made);
std::string_view CategoryCell(const TParsedCategory& C, int column, const TDisplayMasks& masks,
                              std::string& made);
std::string_view MemorizedCell(const TParsedTransaction& M, int column, const TDisplayMasks& masks,
                               std::string& made);

// The same texts for the lists.
QString TransactionCellText(const TParsedTransaction& T, int column, const TDisplayMasks& masks);
QString CategoryCellText(const TParsedCategory& C, int column, const TDisplayMasks& masks);
QString MemorizedCellText(const TParsedTransaction& M, int column, const TDisplayMasks& masks);

// One row's texts as UTF-8, for the writers: the captions, or a record's cells, one per column of
// its list. A cell is a view of the record's own text or of a buffer kept here from row to row,
// so that a writer filling one object for millions of rows allocates next to nothing per cell.
// The views last until the next fill, and only while the record is unchanged. A transaction's
// date text is taken again, unwritten, for the next transaction of the same date and date mask:
// the regional settings must stay as they are while one object is in use.
class TRowCells {
public:
    std::size_t size() const noexcept { return FViews.size(); }
    std::string_view operator[](std::size_t i) const { return FViews[i]; }
    const std::string_view* begin() const noexcept { return FViews.data(); }
    const std::string_view* end() const noexcept { return FViews.data() + FViews.size(); }

    // The captions when the record is null.
    void FillTransaction(const TParsedTransaction* T, const TDisplayMasks& masks);
    void FillCategory(const TParsedCategory* C, const TDisplayMasks& masks);
    void FillMemorized(const TParsedTransaction* M, const TDisplayMasks& masks);

private:
    // Every column but keptColumn, whose view and buffer stay as the last fill left them.
    template <class Record, auto Cell>
    void Fill(TListKind kind, const Record* record, const TDisplayMasks& masks, int keptColumn);

    std::vector<std::string_view> FViews;
    std::vector<std::string> FMade;  // one per column
    // The last fill was a transaction's, whose date cell shows FDate in FDateMask.
    bool FHasDate = false;
    TDate FDate = 0;
    std::string FDateMask;
};

// The record's own text that a column shows unchanged; nullptr for a column whose text is made.
std::optional<std::string_view> TransactionTextField(const TParsedTransaction& T, int column);
std::optional<std::string_view> CategoryTextField(const TParsedCategory& C, int column);
std::optional<std::string_view> MemorizedTextField(const TParsedTransaction& M, int column);

// The value a numeric column sorts by: the number the cell shows, 0 for an empty cell (the Amount
// column: the record's Amount, also on split lines that show none). Nothing for a column whose
// texts are compared.
std::optional<double> TransactionSortValue(const TParsedTransaction& T, int column);
std::optional<double> CategorySortValue(const TParsedCategory& C, int column);
std::optional<double> MemorizedSortValue(const TParsedTransaction& M, int column);

// Whether a column sorts by value (the ones above) rather than by its texts.
bool ColumnSortsByValue(TListKind kind, int column);

// Every set of display masks that rows were filled with, under a small id, and the lists' columns
// written with them. A row keeps showing the texts of its set until it is filled again.
class TMaskSets final : public TListColumns {
public:
    using Id = TMaskSetId;

    // The id of masks, added when new. Once every id is taken, the last one is given to the newest
    // set: rows filled with its old masks then show the new ones.
    Id IdOf(const TDisplayMasks& masks);
    const TDisplayMasks& At(Id id) const { return FSets.at(id); }

    int ColumnCount(TListKind kind) const override;
    bool RightAligned(TListKind kind, int column) const override;
    bool SortsByValue(TListKind kind, int column) const override;
    QString CellText(TListKind kind, const TParsedTransaction& T, int column,
                     TMaskSetId masks) const override;
    QString CellText(const TParsedCategory& C, int column, TMaskSetId masks) const override;
    std::optional<double> SortValue(TListKind kind, const TParsedTransaction& T,
                                    int column) const override;
    std::optional<double> SortValue(const TParsedCategory& C, int column) const override;
    std::optional<std::string_view> TextField(TListKind kind, const TParsedTransaction& T,
                                 int column) const override;
    std::optional<std::string_view> TextField(const TParsedCategory& C, int column) const override;

private:
    std::vector<TDisplayMasks> FSets;
};
