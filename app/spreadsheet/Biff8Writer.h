// Builds the "Workbook" stream of a one-sheet BIFF8 spreadsheet (the XLS format): text and
// number cells, and the number formats that make numbers show as amounts or dates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TBiff8Workbook {
public:
    static constexpr uint32_t MaxRows = 65536;
    static constexpr uint32_t MaxColumns = 256;
    static constexpr std::size_t MaxTextLength = 32767;  // UTF-16 units

    // The cell style that shows numbers with the number format `code` ("#,##0.00",
    // "dd/mm/yyyy"); every call adds a new style.
    uint16_t AddNumberFormat(std::u16string_view code);

    // Rows and columns are 0-based; cells may come in any order, and a cell set twice keeps the
    // last value. Out-of-range rows, columns and too long texts raise std::length_error.
    void SetText(uint32_t row, uint32_t col, std::u16string_view text);
    // `style` is 0 (general) or a value of AddNumberFormat.
    void SetNumber(uint32_t row, uint32_t col, double value, uint16_t style = 0);
    // The column's width in characters of the default font (up to 255).
    void SetColumnWidth(uint32_t col, double characters);

    // The finished stream.
    std::vector<uint8_t> Finish();

private:
    struct Cell {
        uint16_t row, col, xf;
        bool text;
        uint64_t payload;  // shared string index, or the number's bits
    };

    void Add(uint32_t row, uint32_t col, uint16_t xf, bool text, uint64_t payload);
    void WriteGlobals(std::vector<uint8_t>& out, uint32_t textCells) const;
    void WriteSharedStrings(std::vector<uint8_t>& out, uint32_t textCells) const;
    void WriteSheet(std::vector<uint8_t>& out) const;

    std::map<uint16_t, uint16_t> widths_;  // column -> width in 1/256 of a character
    std::vector<std::u16string> formats_;
    std::vector<Cell> cells_;
    std::deque<std::u16string> strings_;  // a deque never moves its elements: the keys below
    std::unordered_map<std::u16string_view, uint32_t> stringIndex_;
};
