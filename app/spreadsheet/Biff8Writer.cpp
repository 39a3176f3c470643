#include "app/spreadsheet/Biff8Writer.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace {

using Bytes = std::vector<uint8_t>;

namespace rec {
constexpr uint16_t Eof = 0x000A, Codepage = 0x0042, Window1 = 0x003D, Font = 0x0031,
                   Format = 0x041E, Xf = 0x00E0, Style = 0x0293, BoundSheet = 0x0085, Sst = 0x00FC,
                   Continue = 0x003C, ExtSst = 0x00FF, Bof = 0x0809, Dimensions = 0x0200,
                   Window2 = 0x023E, Number = 0x0203, LabelSst = 0x00FD, ColInfo = 0x007D;
}

constexpr std::size_t MaxRecordData = 8224;
constexpr uint16_t StyleXfCount = 15;
constexpr uint16_t GeneralCellXf = 15;
constexpr uint16_t FirstCustomFormat = 164;  // lower numbers are the built-in formats
constexpr std::size_t MaxFormats = 4000;     // keeps the XF count within what readers accept
constexpr std::size_t MaxFormatLength = 255;

void U8(Bytes& b, uint8_t v) {
    b.push_back(v);
}
void U16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void U32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void U64(Bytes& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Starts a record and returns where its data begins; EndRecord fills in the length.
std::size_t BeginRecord(Bytes& b, uint16_t type) {
    U16(b, type);
    U16(b, 0);
    return b.size();
}
void EndRecord(Bytes& b, std::size_t dataStart) {
    const std::size_t size = b.size() - dataStart;
    if (size > MaxRecordData) throw std::logic_error("BIFF8 record too long");
    b[dataStart - 2] = static_cast<uint8_t>(size);
    b[dataStart - 1] = static_cast<uint8_t>(size >> 8);
}

// Text is stored one byte per character when every character fits, else as UTF-16.
bool FitsOneByte(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x100; });
}
void Chars(Bytes& b, std::u16string_view s, bool oneByte) {
    for (char16_t c : s) {
        if (oneByte)
            U8(b, static_cast<uint8_t>(c));
        else
            U16(b, c);
    }
}
// A string with a 16-bit (XLUnicodeString) or an 8-bit (ShortXLUnicodeString) length.
void LongString(Bytes& b, std::u16string_view s) {
    const bool oneByte = FitsOneByte(s);
    U16(b, static_cast<uint16_t>(s.size()));
    U8(b, oneByte ? 0 : 1);
    Chars(b, s, oneByte);
}
void ShortString(Bytes& b, std::u16string_view s) {
    const bool oneByte = FitsOneByte(s);
    U8(b, static_cast<uint8_t>(s.size()));
    U8(b, oneByte ? 0 : 1);
    Chars(b, s, oneByte);
}

void Bof(Bytes& b, uint16_t kind) {
    const auto r = BeginRecord(b, rec::Bof);
    U16(b, 0x0600);  // BIFF8
    U16(b, kind);
    U16(b, 0x0DBB);  // build
    U16(b, 0x07CC);  // year
    U32(b, 0);       // file history
    U32(b, 0x0006);  // lowest BIFF version that reads everything
    EndRecord(b, r);
}

void Eof(Bytes& b) {
    EndRecord(b, BeginRecord(b, rec::Eof));
}

enum class XfKind { Style, StyleIgnoringAllButFormat, Cell };

void Xf(Bytes& b, XfKind kind, uint16_t format) {
    const auto r = BeginRecord(b, rec::Xf);
    U16(b, 0);  // font
    U16(b, format);
    // Locked; a style XF has no parent (0xFFF), a cell XF inherits from the Normal style.
    U16(b, kind == XfKind::Cell ? 0x0001 : 0xFFF5);
    U8(b, 0x20);  // general horizontal alignment, bottom vertical alignment
    U8(b, 0);     // no rotation
    U8(b, 0);     // no indent, context reading order
    // In a cell XF a set bit means "this attribute is mine" (0x04: the number format); in a
    // style XF it means "ignore this attribute".
    U8(b, kind == XfKind::Cell                        ? (format != 0 ? 0x04 : 0x00)
          : kind == XfKind::StyleIgnoringAllButFormat ? 0xF4
                                                      : 0x00);
    U32(b, 0);       // no borders
    U32(b, 0);       // no diagonal, no fill pattern
    U16(b, 0x20C0);  // automatic pattern colours (64, 65)
    EndRecord(b, r);
}

}  // namespace

uint16_t TBiff8Workbook::AddNumberFormat(std::u16string_view code) {
    if (code.empty() || code.size() > MaxFormatLength)
        throw std::length_error("XLS number format must hold 1 to 255 characters");
    if (formats_.size() >= MaxFormats) throw std::length_error("too many XLS number formats");
    formats_.emplace_back(code);
    return static_cast<uint16_t>(GeneralCellXf + formats_.size());
}

void TBiff8Workbook::SetText(uint32_t row, uint32_t col, std::u16string_view text) {
    if (text.size() > MaxTextLength)
        throw std::length_error("an XLS cell holds at most 32767 characters");
    auto found = stringIndex_.find(text);
    uint32_t index;
    if (found != stringIndex_.end()) {
        index = found->second;
    } else {
        index = static_cast<uint32_t>(strings_.size());
        stringIndex_.emplace(strings_.emplace_back(text), index);
    }
    Add(row, col, GeneralCellXf, true, index);
}

void TBiff8Workbook::SetNumber(uint32_t row, uint32_t col, double value, uint16_t style) {
    if (style != 0 && (style <= GeneralCellXf || style > GeneralCellXf + formats_.size()))
        throw std::invalid_argument("unknown XLS cell style");
    Add(row, col, style == 0 ? GeneralCellXf : style, false, std::bit_cast<uint64_t>(value));
}

void TBiff8Workbook::Add(uint32_t row, uint32_t col, uint16_t xf, bool text, uint64_t payload) {
    if (row >= MaxRows) throw std::length_error("an XLS sheet holds at most 65536 rows");
    if (col >= MaxColumns) throw std::length_error("an XLS sheet holds at most 256 columns");
    cells_.push_back(
        Cell{static_cast<uint16_t>(row), static_cast<uint16_t>(col), xf, text, payload});
}

std::vector<uint8_t> TBiff8Workbook::Finish() {
    // Readers expect the cells in row and column order; of a cell set twice the later value
    // stays, which stable sorting keeps last among its equals.
    const auto key = [](const Cell& c) { return (uint32_t{c.row} << 16) | c.col; };
    std::stable_sort(cells_.begin(), cells_.end(),
                     [&](const Cell& a, const Cell& b) { return key(a) < key(b); });
    auto kept = cells_.begin();
    for (auto c = cells_.begin(); c != cells_.end(); ++c) {
        if (kept != cells_.begin() && key(*(kept - 1)) == key(*c))
            *(kept - 1) = *c;
        else
            *kept++ = *c;
    }
    cells_.erase(kept, cells_.end());

    const auto textCells = static_cast<uint32_t>(
        std::count_if(cells_.begin(), cells_.end(), [](const Cell& c) { return c.text; }));
    Bytes out;
    WriteGlobals(out, textCells);
    WriteSheet(out);
    return out;
}

void TBiff8Workbook::WriteGlobals(Bytes& b, uint32_t textCells) const {
    Bof(b, 0x0005);

    auto r = BeginRecord(b, rec::Codepage);
    U16(b, 1200);  // UTF-16
    EndRecord(b, r);

    r = BeginRecord(b, rec::Window1);
    U16(b, 0);       // left
    U16(b, 0);       // top
    U16(b, 0x4000);  // width
    U16(b, 0x2000);  // height
    U16(b, 0x0038);  // horizontal and vertical scroll bars, sheet tabs
    U16(b, 0);       // active sheet
    U16(b, 0);       // first visible tab
    U16(b, 1);       // selected sheets
    U16(b, 600);     // tab bar width ratio
    EndRecord(b, r);

    // Font index 4 does not exist in this format, so the first four are written alike.
    for (int i = 0; i < 4; ++i) {
        r = BeginRecord(b, rec::Font);
        U16(b, 200);     // 10 points in twips
        U16(b, 0);       // no attributes
        U16(b, 0x7FFF);  // automatic colour
        U16(b, 400);     // normal weight
        U16(b, 0);       // no super- or subscript
        U8(b, 0);        // no underline
        U8(b, 0);        // family
        U8(b, 0);        // character set
        U8(b, 0);
        ShortString(b, u"Arial");
        EndRecord(b, r);
    }

    for (std::size_t i = 0; i < formats_.size(); ++i) {
        r = BeginRecord(b, rec::Format);
        U16(b, static_cast<uint16_t>(FirstCustomFormat + i));
        LongString(b, formats_[i]);
        EndRecord(b, r);
    }

    Xf(b, XfKind::Style, 0);  // Normal
    for (uint16_t i = 1; i < StyleXfCount; ++i) Xf(b, XfKind::StyleIgnoringAllButFormat, 0);
    Xf(b, XfKind::Cell, 0);  // GeneralCellXf
    for (std::size_t i = 0; i < formats_.size(); ++i)
        Xf(b, XfKind::Cell, static_cast<uint16_t>(FirstCustomFormat + i));

    r = BeginRecord(b, rec::Style);
    U16(b, 0x8000);  // built-in style on XF 0
    U8(b, 0);        // Normal
    U8(b, 0xFF);     // no outline level
    EndRecord(b, r);

    r = BeginRecord(b, rec::BoundSheet);
    const std::size_t sheetOffsetAt = b.size();
    U32(b, 0);  // the sheet's BOF position, filled in below
    U8(b, 0);   // visible
    U8(b, 0);   // worksheet
    ShortString(b, u"Sheet1");
    EndRecord(b, r);

    WriteSharedStrings(b, textCells);
    Eof(b);

    const auto sheetOffset = static_cast<uint32_t>(b.size());
    for (int i = 0; i < 4; ++i) b[sheetOffsetAt + i] = static_cast<uint8_t>(sheetOffset >> (8 * i));
}

// The shared string table overflows into CONTINUE records. A string's length and flags never
// split from its first character; when its characters go on in the next record, that record
// begins with the flags byte again, and a two-byte character is never cut in half.
void TBiff8Workbook::WriteSharedStrings(Bytes& b, uint32_t textCells) const {
    std::size_t record = BeginRecord(b, rec::Sst);
    U32(b, textCells);
    U32(b, static_cast<uint32_t>(strings_.size()));
    const auto room = [&] { return MaxRecordData - (b.size() - record); };
    const auto nextRecord = [&] {
        EndRecord(b, record);
        record = BeginRecord(b, rec::Continue);
    };

    // EXTSST: for every bucket of strings, where its first string starts in the stream and in
    // its record (counted from the record header); at most 128 buckets keep it one record.
    const auto perBucket =
        static_cast<uint16_t>(std::max<std::size_t>(8, strings_.size() / 128 + 1));
    std::vector<std::pair<uint32_t, uint16_t>> buckets;

    for (std::size_t i = 0; i < strings_.size(); ++i) {
        const std::u16string_view s = strings_[i];
        const bool oneByte = FitsOneByte(s);
        const std::size_t unit = oneByte ? 1 : 2;
        if (room() < 3 + unit) nextRecord();
        if (i % perBucket == 0)
            buckets.emplace_back(static_cast<uint32_t>(b.size()),
                                 static_cast<uint16_t>(b.size() - record + 4));
        U16(b, static_cast<uint16_t>(s.size()));
        U8(b, oneByte ? 0 : 1);
        std::size_t done = 0;
        for (;;) {
            const std::size_t n = std::min(s.size() - done, room() / unit);
            Chars(b, s.substr(done, n), oneByte);
            done += n;
            if (done == s.size()) break;
            nextRecord();
            U8(b, oneByte ? 0 : 1);
        }
    }
    EndRecord(b, record);

    record = BeginRecord(b, rec::ExtSst);
    U16(b, perBucket);
    for (const auto& [streamPos, recordPos] : buckets) {
        U32(b, streamPos);
        U16(b, recordPos);
        U16(b, 0);
    }
    EndRecord(b, record);
}

void TBiff8Workbook::SetColumnWidth(uint32_t col, double characters) {
    if (col >= MaxColumns) throw std::length_error("an XLS sheet holds at most 256 columns");
    widths_[static_cast<uint16_t>(col)] =
        static_cast<uint16_t>(std::clamp(characters, 0.0, 255.0) * 256);
}

void TBiff8Workbook::WriteSheet(Bytes& b) const {
    Bof(b, 0x0010);

    for (const auto& [col, width] : widths_) {
        const auto info = BeginRecord(b, rec::ColInfo);
        U16(b, col);
        U16(b, col);
        U16(b, width);
        U16(b, GeneralCellXf);
        U16(b, 0);  // shown, no outline
        U16(b, 0);
        EndRecord(b, info);
    }

    auto r = BeginRecord(b, rec::Dimensions);
    if (cells_.empty()) {
        U32(b, 0);
        U32(b, 0);
        U16(b, 0);
        U16(b, 0);
    } else {
        const auto [minCol, maxCol] =
            std::minmax_element(cells_.begin(), cells_.end(),
                                [](const Cell& a, const Cell& c) { return a.col < c.col; });
        U32(b, cells_.front().row);
        U32(b, uint32_t{cells_.back().row} + 1);  // one past the last
        U16(b, minCol->col);
        U16(b, static_cast<uint16_t>(maxCol->col + 1));
    }
    U16(b, 0);
    EndRecord(b, r);

    for (const Cell& c : cells_) {
        r = BeginRecord(b, c.text ? rec::LabelSst : rec::Number);
        U16(b, c.row);
        U16(b, c.col);
        U16(b, c.xf);
        if (c.text)
            U32(b, static_cast<uint32_t>(c.payload));
        else
            U64(b, c.payload);
        EndRecord(b, r);
    }

    r = BeginRecord(b, rec::Window2);
    // Grid lines, headers, zeros, outline symbols, default grid colour; selected and shown.
    U16(b, 0x06B6);
    U16(b, 0);   // top row
    U16(b, 0);   // left column
    U32(b, 64);  // header colour
    U16(b, 0);   // page-break preview zoom: default
    U16(b, 0);   // normal view zoom: default
    U32(b, 0);
    EndRecord(b, r);

    Eof(b);
}
