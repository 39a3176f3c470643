// The column layouts of the Transactions, Categories and Memorized lists: which record value each
// column shows, how it is written and aligned, and what a numeric column sorts by. The lists, the
// files and the clipboard all take their columns from here.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "statement/ParsedTransaction.h"

enum class TListKind : std::uint8_t { Transactions, Categories, Memorized };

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

// The texts of one cell, written with the regional settings of DefaultFormatSettings(). An invalid
// mask raises FormatError.
QString TransactionCellText(const TParsedTransaction& T, int column, const TDisplayMasks& masks);
QString CategoryCellText(const TParsedCategory& C, int column, const TDisplayMasks& masks);
QString MemorizedCellText(const TParsedTransaction& M, int column, const TDisplayMasks& masks);

// The record's own text that a column shows unchanged; nullptr for a column whose text is made.
const std::string* TransactionTextField(const TParsedTransaction& T, int column);
const std::string* CategoryTextField(const TParsedCategory& C, int column);
const std::string* MemorizedTextField(const TParsedTransaction& M, int column);

// The value a numeric column sorts by: the number the cell shows, 0 for an empty cell (the Amount
// column: the record's Amount, also on split lines that show none). Nothing for a column whose
// texts are compared.
std::optional<double> TransactionSortValue(const TParsedTransaction& T, int column);
std::optional<double> CategorySortValue(const TParsedCategory& C, int column);
std::optional<double> MemorizedSortValue(const TParsedTransaction& M, int column);

// Whether a column sorts by value (the ones above) rather than by its texts.
bool ColumnSortsByValue(TListKind kind, int column);
