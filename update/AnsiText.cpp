/*
 * Checks whether bytes are valid UTF-8 and, if they are not, reads them as Windows-1252 and
 * returns them as UTF-8. DecodeUtf8 decodes one sequence at a time: AnsiToUtf8 uses it to test the
 * whole input, and the header's ForEachUtf16Unit uses it to walk text. AppendUtf8 only encodes
 * code points below 0x10000, which is every value a single byte can map to.
 */
#include "update/AnsiText.h"

namespace {

// Windows-1252 at 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One byte below 0x80, two below 0x800, else three; for example 0xE9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

// Requires i < text.size(). The lead byte ranges leave out 0x80 to 0xC1 and 0xF5 and above, so
// continuation bytes and the C0/C1 overlong leads give 0 at once.
int DecodeUtf8(std::string_view text, std::size_t i, char32_t& code) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before reading any continuation byte, so a sequence cut off by the end gives 0
    // instead of reading past it.
    if (text.size() - i < static_cast<std::size_t>(length)) return 0;
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        // For C3 A9, code starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (next & 0x3F);
    }
    // Indexed by length, this rejects overlong forms that pass the lead check: E0 80 80 decodes to
    // 0, which is below 0x800.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid =
        code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    return valid ? length : 0;
}

std::string AnsiToUtf8(std::string_view bytes) {
    char32_t code;
    std::size_t i = 0;
    // Stops at the first invalid sequence, so i reaches the end only when the whole input is
    // valid.
    while (i < bytes.size()) {
        const int length = DecodeUtf8(bytes, i, code);
        if (length == 0) break;
        i += length;
    }
    // Valid input is returned byte for byte, including empty input.
    if (i == bytes.size()) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    // When any part is invalid, every byte is converted, including bytes that formed valid
    // sequences: "caf\xE9" becomes "caf\xC3\xA9".
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte);
    }
    return out;
}
