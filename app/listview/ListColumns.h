// What a record list shows: the application describes the columns of each kind of list and writes
// every cell, so the list component itself knows records but not how they are presented.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "statement/ParsedTransaction.h"

enum class TListKind : std::uint8_t { Transactions, Categories, Memorized };

// A row remembers the masks it was last filled with by this small id; the columns resolve it.
using TMaskSetId = std::uint16_t;

class TListColumns {
public:
    virtual ~TListColumns() = default;

    virtual int ColumnCount(TListKind kind) const = 0;
    virtual bool RightAligned(TListKind kind, int column) const = 0;
    // Whether a column sorts by the value SortValue gives rather than by its texts.
    virtual bool SortsByValue(TListKind kind, int column) const = 0;

    // A cell's text; may throw for a mask the formatter rejects. Transactions and memorized rows
    // hold transactions, a Categories list categories.
    virtual QString CellText(TListKind kind, const TParsedTransaction& T, int column,
                             TMaskSetId masks) const = 0;
    virtual QString CellText(const TParsedCategory& C, int column, TMaskSetId masks) const = 0;

    virtual std::optional<double> SortValue(TListKind kind, const TParsedTransaction& T,
                                            int column) const = 0;
    virtual std::optional<double> SortValue(const TParsedCategory& C, int column) const = 0;

    // The record's own text that a column shows unchanged; nothing for a column whose text is
    // made, which is then compared by its CellText.
    virtual std::optional<std::string_view> TextField(TListKind kind, const TParsedTransaction& T,
                                                      int column) const = 0;
    virtual std::optional<std::string_view> TextField(const TParsedCategory& C,
                                                      int column) const = 0;
};
