/*
 * Code-point-aware string helpers for UTF-8 text: 1-based positions and lengths, substrings,
 * search and replace, trimming, case mapping, comparison, splitting of delimited lists and number
 * parsing. NextUnit decodes one unit at a time; a byte that starts no well-formed sequence becomes
 * a value above U+10FFFF that is tied to that byte, so malformed text still counts, compares and
 * copies byte for byte instead of failing. Advance and CountCodePoints convert between code-point
 * counts and byte offsets, and both skip ASCII runs eight bytes at a time through SkipAscii. Case
 * mapping looks up sorted run tables with a binary search in MapCase. Nothing keeps state between
 * calls.
 */
#include "statement/TextPrimitives.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace text {
namespace {

// Byte-offset "not found" value of the internal searches; the public position functions report 0
// instead.
constexpr std::size_t npos = std::string_view::npos;
// One high bit per byte of a 64-bit word: a word ANDed with this is non-zero exactly when one of
// its eight bytes is 0x80 or above.
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Reads the byte as unsigned so that comparisons with 0x80 and 0x20 work whether char is signed or
// not.
inline unsigned char Byte(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// End of the run of ASCII bytes that starts at i, looking no further than limit.
std::size_t SkipAscii(std::string_view s, std::size_t i, std::size_t limit) {
    // Whole words are tested only while eight bytes fit before limit; memcpy reads them with no
    // alignment requirement. The byte loop then finds the first high byte inside the word that
    // stopped it, or finishes the short tail. Example: "abc" followed by C3 A9 with limit 5 skips
    // the word loop (0 + 8 > 5) and stops at 3.
    while (i + 8 <= limit) {
        uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & kHighBits) break;
        i += 8;
    }
    while (i < limit && Byte(s, i) < 0x80) ++i;
    return i;
}

// Length in bytes of the well-formed sequence at s[i] (a byte from 0x80 up), 0 when it is not one.
std::size_t DecodeMultiByte(std::string_view s, std::size_t i, char32_t& cp) {
    // The lead byte fixes the length, the payload bits it carries, and the smallest value that
    // really needs that length. C0, C1, F5 and above, and lone continuation bytes start nothing.
    const unsigned char lead = Byte(s, i);
    std::size_t len;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Precondition i < s.size(). A sequence cut off by the end of s is not well-formed, so it is
    // rejected here before any byte past the end is read.
    if (s.size() - i < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char b = Byte(s, i + k);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values above U+10FFFF and surrogates. Example: E0 80 80 decodes to
    // 0, which is below 0x800, so it gives 0; ED A0 80 decodes to 0xD800 and gives 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The unit at byte i, advancing i: a code point, or for an invalid byte a value above the
// Unicode range that keeps the byte's identity (so two different invalid bytes never compare
// equal, and none equals U+FFFD).
constexpr char32_t kInvalidBase = 0x110000;
// Precondition i < s.size(). A malformed sequence uses up only its first byte, so the bytes after
// it are read again as units of their own: E2 82 followed by 'A' gives two invalid units and then
// 'A'.
char32_t NextUnit(std::string_view s, std::size_t& i) {
    const unsigned char b = Byte(s, i);
    if (b < 0x80) {
        ++i;
        return b;
    }
    char32_t cp;
    const std::size_t len = DecodeMultiByte(s, i, cp);
    if (len == 0) {
        ++i;
        return kInvalidBase + b;
    }
    i += len;
    return cp;
}

// Byte offset reached after stepping over n code points from byte i (clipped to the end).
std::size_t Advance(std::string_view s, std::size_t i, std::size_t n) {
    // Each ASCII run is skipped in bulk but never past n more code points. The inner min keeps i +
    // n from overflowing when n is huge. Example: "naïve" (n a C3 AF v e) with n = 3 stops the run
    // at byte 2, then one NextUnit reaches byte 4.
    while (n > 0 && i < s.size()) {
        if (Byte(s, i) < 0x80) {
            const std::size_t end = SkipAscii(s, i, std::min(s.size(), i + std::min(n, s.size())));
            n -= end - i;
            i = end;
        } else {
            NextUnit(s, i);
            --n;
        }
    }
    return i;
}

// Code points in s[begin, end).
std::size_t CountCodePoints(std::string_view s, std::size_t begin, std::size_t end) {
    // Cutting s at end makes a sequence that crosses end count as its separate bytes, so the count
    // never reaches past end. Precondition begin <= end.
    s = s.substr(0, end);
    std::size_t count = 0;
    std::size_t i = begin;
    while (i < end) {
        if (Byte(s, i) < 0x80) {
            const std::size_t next = SkipAscii(s, i, end);
            count += next - i;
            i = next;
        } else {
            NextUnit(s, i);
            ++count;
        }
    }
    return count;
}

// Accepts exactly what DecodeMultiByte accepts, so texts that pass it decode with no invalid
// units.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        i = SkipAscii(s, i, s.size());
        if (i == s.size()) break;
        char32_t cp;
        const std::size_t len = DecodeMultiByte(s, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// First byte offset from `start` where needle occurs as whole code points.
std::size_t FindCodePoints(std::string_view s, std::string_view needle, std::size_t start) {
    // A well-formed needle starts and ends on code-point boundaries of any text it matches in, so
    // a plain byte search finds exactly the code-point matches.
    if (IsValidUtf8(needle)) return s.find(needle, start);
    // An invalid needle can match bytes that do not start or end on unit boundaries. Here i moves
    // unit by unit, and a byte match counts only if stepping units from i lands exactly on its
    // end. Example: needle C3 alone does not match in C3 A9, because the unit at 0 ends at 2, not
    // 1.
    for (std::size_t i = start; i < s.size();) {
        if (s.compare(i, needle.size(), needle) == 0) {
            std::size_t j = i;
            while (j < i + needle.size()) NextUnit(s, j);
            if (j == i + needle.size()) return i;
        }
        NextUnit(s, i);
    }
    return npos;
}

// Simple (one code point to one code point) case mappings of Unicode 14 outside ASCII. A run maps
// every `step`-th code point from `first` to `last` by adding `delta`.
struct CaseRun {
    // Inclusive range of code points the run covers.
    char32_t first, last;
    // Signed amount added to each mapped code point.
    int32_t delta;
    // 1 maps every code point in the range. 2 suits alternating capital and small pairs, where
    // only code points an even distance from first map: {0x101, 0x12F, -1, 2} maps 0x103 to 0x102
    // and leaves 0x102 alone.
    uint32_t step;
};

// Small-to-capital runs. MapCase's binary search needs them sorted by first and not overlapping;
// ASCII is handled before the tables are consulted.
constexpr CaseRun kUpperRuns[] = {
    {0xB5, 0xB5, 743, 1},       {0xE0, 0xF6, -32, 1},        {0xF8, 0xFE, -32, 1},
    {0xFF, 0xFF, 121, 1},       {0x101, 0x12F, -1, 2},       {0x131, 0x131, -232, 1},
    {0x133, 0x137, -1, 2},      {0x13A, 0x148, -1, 2},       {0x14B, 0x177, -1, 2},
    {0x17A, 0x17E, -1, 2},      {0x17F, 0x17F, -300, 1},     {0x180, 0x180, 195, 1},
    {0x183, 0x185, -1, 2},      {0x188, 0x188, -1, 1},       {0x18C, 0x18C, -1, 1},
    {0x192, 0x192, -1, 1},      {0x195, 0x195, 97, 1},       {0x199, 0x199, -1, 1},
    {0x19A, 0x19A, 163, 1},     {0x19E, 0x19E, 130, 1},      {0x1A1, 0x1A5, -1, 2},
    {0x1A8, 0x1A8, -1, 1},      {0x1AD, 0x1AD, -1, 1},       {0x1B0, 0x1B0, -1, 1},
    {0x1B4, 0x1B6, -1, 2},      {0x1B9, 0x1B9, -1, 1},       {0x1BD, 0x1BD, -1, 1},
    {0x1BF, 0x1BF, 56, 1},      {0x1C5, 0x1C5, -1, 1},       {0x1C6, 0x1C6, -2, 1},
    {0x1C8, 0x1C8, -1, 1},      {0x1C9, 0x1C9, -2, 1},       {0x1CB, 0x1CB, -1, 1},
    {0x1CC, 0x1CC, -2, 1},      {0x1CE, 0x1DC, -1, 2},       {0x1DD, 0x1DD, -79, 1},
    {0x1DF, 0x1EF, -1, 2},      {0x1F2, 0x1F2, -1, 1},       {0x1F3, 0x1F3, -2, 1},
    {0x1F5, 0x1F5, -1, 1},      {0x1F9, 0x21F, -1, 2},       {0x223, 0x233, -1, 2},
    {0x23C, 0x23C, -1, 1},      {0x23F, 0x240, 10815, 1},    {0x242, 0x242, -1, 1},
    {0x247, 0x24F, -1, 2},      {0x250, 0x250, 10783, 1},    {0x251, 0x251, 10780, 1},
    {0x252, 0x252, 10782, 1},   {0x253, 0x253, -210, 1},     {0x254, 0x254, -206, 1},
    {0x256, 0x257, -205, 1},    {0x259, 0x259, -202, 1},     {0x25B, 0x25B, -203, 1},
    {0x25C, 0x25C, 42319, 1},   {0x260, 0x260, -205, 1},     {0x261, 0x261, 42315, 1},
    {0x263, 0x263, -207, 1},    {0x265, 0x265, 42280, 1},    {0x266, 0x266, 42308, 1},
    {0x268, 0x268, -209, 1},    {0x269, 0x269, -211, 1},     {0x26A, 0x26A, 42308, 1},
    {0x26B, 0x26B, 10743, 1},   {0x26C, 0x26C, 42305, 1},    {0x26F, 0x26F, -211, 1},
    {0x271, 0x271, 10749, 1},   {0x272, 0x272, -213, 1},     {0x275, 0x275, -214, 1},
    {0x27D, 0x27D, 10727, 1},   {0x280, 0x280, -218, 1},     {0x282, 0x282, 42307, 1},
    {0x283, 0x283, -218, 1},    {0x287, 0x287, 42282, 1},    {0x288, 0x288, -218, 1},
    {0x289, 0x289, -69, 1},     {0x28A, 0x28B, -217, 1},     {0x28C, 0x28C, -71, 1},
    {0x292, 0x292, -219, 1},    {0x29D, 0x29D, 42261, 1},    {0x29E, 0x29E, 42258, 1},
    {0x345, 0x345, 84, 1},      {0x371, 0x373, -1, 2},       {0x377, 0x377, -1, 1},
    {0x37B, 0x37D, 130, 1},     {0x3AC, 0x3AC, -38, 1},      {0x3AD, 0x3AF, -37, 1},
    {0x3B1, 0x3C1, -32, 1},     {0x3C2, 0x3C2, -31, 1},      {0x3C3, 0x3CB, -32, 1},
    {0x3CC, 0x3CC, -64, 1},     {0x3CD, 0x3CE, -63, 1},      {0x3D0, 0x3D0, -62, 1},
    {0x3D1, 0x3D1, -57, 1},     {0x3D5, 0x3D5, -47, 1},      {0x3D6, 0x3D6, -54, 1},
    {0x3D7, 0x3D7, -8, 1},      {0x3D9, 0x3EF, -1, 2},       {0x3F0, 0x3F0, -86, 1},
    {0x3F1, 0x3F1, -80, 1},     {0x3F2, 0x3F2, 7, 1},        {0x3F3, 0x3F3, -116, 1},
    {0x3F5, 0x3F5, -96, 1},     {0x3F8, 0x3F8, -1, 1},       {0x3FB, 0x3FB, -1, 1},
    {0x430, 0x44F, -32, 1},     {0x450, 0x45F, -80, 1},      {0x461, 0x481, -1, 2},
    {0x48B, 0x4BF, -1, 2},      {0x4C2, 0x4CE, -1, 2},       {0x4CF, 0x4CF, -15, 1},
    {0x4D1, 0x52F, -1, 2},      {0x561, 0x586, -48, 1},      {0x10D0, 0x10FA, 3008, 1},
    {0x10FD, 0x10FF, 3008, 1},  {0x13F8, 0x13FD, -8, 1},     {0x1C80, 0x1C80, -6254, 1},
    {0x1C81, 0x1C81, -6253, 1}, {0x1C82, 0x1C82, -6244, 1},  {0x1C83, 0x1C84, -6242, 1},
    {0x1C85, 0x1C85, -6243, 1}, {0x1C86, 0x1C86, -6236, 1},  {0x1C87, 0x1C87, -6181, 1},
    {0x1C88, 0x1C88, 35266, 1}, {0x1D79, 0x1D79, 35332, 1},  {0x1D7D, 0x1D7D, 3814, 1},
    {0x1D8E, 0x1D8E, 35384, 1}, {0x1E01, 0x1E95, -1, 2},     {0x1E9B, 0x1E9B, -59, 1},
    {0x1EA1, 0x1EFF, -1, 2},    {0x1F00, 0x1F07, 8, 1},      {0x1F10, 0x1F15, 8, 1},
    {0x1F20, 0x1F27, 8, 1},     {0x1F30, 0x1F37, 8, 1},      {0x1F40, 0x1F45, 8, 1},
    {0x1F51, 0x1F57, 8, 2},     {0x1F60, 0x1F67, 8, 1},      {0x1F70, 0x1F71, 74, 1},
    {0x1F72, 0x1F75, 86, 1},    {0x1F76, 0x1F77, 100, 1},    {0x1F78, 0x1F79, 128, 1},
    {0x1F7A, 0x1F7B, 112, 1},   {0x1F7C, 0x1F7D, 126, 1},    {0x1F80, 0x1F87, 8, 1},
    {0x1F90, 0x1F97, 8, 1},     {0x1FA0, 0x1FA7, 8, 1},      {0x1FB0, 0x1FB1, 8, 1},
    {0x1FB3, 0x1FB3, 9, 1},     {0x1FBE, 0x1FBE, -7205, 1},  {0x1FC3, 0x1FC3, 9, 1},
    {0x1FD0, 0x1FD1, 8, 1},     {0x1FE0, 0x1FE1, 8, 1},      {0x1FE5, 0x1FE5, 7, 1},
    {0x1FF3, 0x1FF3, 9, 1},     {0x214E, 0x214E, -28, 1},    {0x2170, 0x217F, -16, 1},
    {0x2184, 0x2184, -1, 1},    {0x24D0, 0x24E9, -26, 1},    {0x2C30, 0x2C5F, -48, 1},
    {0x2C61, 0x2C61, -1, 1},    {0x2C65, 0x2C65, -10795, 1}, {0x2C66, 0x2C66, -10792, 1},
    {0x2C68, 0x2C6C, -1, 2},    {0x2C73, 0x2C73, -1, 1},     {0x2C76, 0x2C76, -1, 1},
    {0x2C81, 0x2CE3, -1, 2},    {0x2CEC, 0x2CEE, -1, 2},     {0x2CF3, 0x2CF3, -1, 1},
    {0x2D00, 0x2D25, -7264, 1}, {0x2D27, 0x2D27, -7264, 1},  {0x2D2D, 0x2D2D, -7264, 1},
    {0xA641, 0xA66D, -1, 2},    {0xA681, 0xA69B, -1, 2},     {0xA723, 0xA72F, -1, 2},
    {0xA733, 0xA76F, -1, 2},    {0xA77A, 0xA77C, -1, 2},     {0xA77F, 0xA787, -1, 2},
    {0xA78C, 0xA78C, -1, 1},    {0xA791, 0xA793, -1, 2},     {0xA794, 0xA794, 48, 1},
    {0xA797, 0xA7A9, -1, 2},    {0xA7B5, 0xA7C3, -1, 2},     {0xA7C8, 0xA7CA, -1, 2},
    {0xA7D1, 0xA7D1, -1, 1},    {0xA7D7, 0xA7D9, -1, 2},     {0xA7F6, 0xA7F6, -1, 1},
    {0xAB53, 0xAB53, -928, 1},  {0xAB70, 0xABBF, -38864, 1}, {0xFF41, 0xFF5A, -32, 1},
    {0x10428, 0x1044F, -40, 1}, {0x104D8, 0x104FB, -40, 1},  {0x10597, 0x105A1, -39, 1},
    {0x105A3, 0x105B1, -39, 1}, {0x105B3, 0x105B9, -39, 1},  {0x105BB, 0x105BC, -39, 1},
    {0x10CC0, 0x10CF2, -64, 1}, {0x118C0, 0x118DF, -32, 1},  {0x16E60, 0x16E7F, -32, 1},
    {0x1E922, 0x1E943, -34, 1},
};
// Capital-to-small runs, kept in the same sorted, non-overlapping order that MapCase requires.
constexpr CaseRun kLowerRuns[] = {
    {0xC0, 0xD6, 32, 1},         {0xD8, 0xDE, 32, 1},         {0x100, 0x12E, 1, 2},
    {0x130, 0x130, -199, 1},     {0x132, 0x136, 1, 2},        {0x139, 0x147, 1, 2},
    {0x14A, 0x176, 1, 2},        {0x178, 0x178, -121, 1},     {0x179, 0x17D, 1, 2},
    {0x181, 0x181, 210, 1},      {0x182, 0x184, 1, 2},        {0x186, 0x186, 206, 1},
    {0x187, 0x187, 1, 1},        {0x189, 0x18A, 205, 1},      {0x18B, 0x18B, 1, 1},
    {0x18E, 0x18E, 79, 1},       {0x18F, 0x18F, 202, 1},      {0x190, 0x190, 203, 1},
    {0x191, 0x191, 1, 1},        {0x193, 0x193, 205, 1},      {0x194, 0x194, 207, 1},
    {0x196, 0x196, 211, 1},      {0x197, 0x197, 209, 1},      {0x198, 0x198, 1, 1},
    {0x19C, 0x19C, 211, 1},      {0x19D, 0x19D, 213, 1},      {0x19F, 0x19F, 214, 1},
    {0x1A0, 0x1A4, 1, 2},        {0x1A6, 0x1A6, 218, 1},      {0x1A7, 0x1A7, 1, 1},
    {0x1A9, 0x1A9, 218, 1},      {0x1AC, 0x1AC, 1, 1},        {0x1AE, 0x1AE, 218, 1},
    {0x1AF, 0x1AF, 1, 1},        {0x1B1, 0x1B2, 217, 1},      {0x1B3, 0x1B5, 1, 2},
    {0x1B7, 0x1B7, 219, 1},      {0x1B8, 0x1B8, 1, 1},        {0x1BC, 0x1BC, 1, 1},
    {0x1C4, 0x1C4, 2, 1},        {0x1C5, 0x1C5, 1, 1},        {0x1C7, 0x1C7, 2, 1},
    {0x1C8, 0x1C8, 1, 1},        {0x1CA, 0x1CA, 2, 1},        {0x1CB, 0x1DB, 1, 2},
    {0x1DE, 0x1EE, 1, 2},        {0x1F1, 0x1F1, 2, 1},        {0x1F2, 0x1F4, 1, 2},
    {0x1F6, 0x1F6, -97, 1},      {0x1F7, 0x1F7, -56, 1},      {0x1F8, 0x21E, 1, 2},
    {0x220, 0x220, -130, 1},     {0x222, 0x232, 1, 2},        {0x23A, 0x23A, 10795, 1},
    {0x23B, 0x23B, 1, 1},        {0x23D, 0x23D, -163, 1},     {0x23E, 0x23E, 10792, 1},
    {0x241, 0x241, 1, 1},        {0x243, 0x243, -195, 1},     {0x244, 0x244, 69, 1},
    {0x245, 0x245, 71, 1},       {0x246, 0x24E, 1, 2},        {0x370, 0x372, 1, 2},
    {0x376, 0x376, 1, 1},        {0x37F, 0x37F, 116, 1},      {0x386, 0x386, 38, 1},
    {0x388, 0x38A, 37, 1},       {0x38C, 0x38C, 64, 1},       {0x38E, 0x38F, 63, 1},
    {0x391, 0x3A1, 32, 1},       {0x3A3, 0x3AB, 32, 1},       {0x3CF, 0x3CF, 8, 1},
    {0x3D8, 0x3EE, 1, 2},        {0x3F4, 0x3F4, -60, 1},      {0x3F7, 0x3F7, 1, 1},
    {0x3F9, 0x3F9, -7, 1},       {0x3FA, 0x3FA, 1, 1},        {0x3FD, 0x3FF, -130, 1},
    {0x400, 0x40F, 80, 1},       {0x410, 0x42F, 32, 1},       {0x460, 0x480, 1, 2},
    {0x48A, 0x4BE, 1, 2},        {0x4C0, 0x4C0, 15, 1},       {0x4C1, 0x4CD, 1, 2},
    {0x4D0, 0x52E, 1, 2},        {0x531, 0x556, 48, 1},       {0x10A0, 0x10C5, 7264, 1},
    {0x10C7, 0x10C7, 7264, 1},   {0x10CD, 0x10CD, 7264, 1},   {0x13A0, 0x13EF, 38864, 1},
    {0x13F0, 0x13F5, 8, 1},      {0x1C90, 0x1CBA, -3008, 1},  {0x1CBD, 0x1CBF, -3008, 1},
    {0x1E00, 0x1E94, 1, 2},      {0x1E9E, 0x1E9E, -7615, 1},  {0x1EA0, 0x1EFE, 1, 2},
    {0x1F08, 0x1F0F, -8, 1},     {0x1F18, 0x1F1D, -8, 1},     {0x1F28, 0x1F2F, -8, 1},
    {0x1F38, 0x1F3F, -8, 1},     {0x1F48, 0x1F4D, -8, 1},     {0x1F59, 0x1F5F, -8, 2},
    {0x1F68, 0x1F6F, -8, 1},     {0x1F88, 0x1F8F, -8, 1},     {0x1F98, 0x1F9F, -8, 1},
    {0x1FA8, 0x1FAF, -8, 1},     {0x1FB8, 0x1FB9, -8, 1},     {0x1FBA, 0x1FBB, -74, 1},
    {0x1FBC, 0x1FBC, -9, 1},     {0x1FC8, 0x1FCB, -86, 1},    {0x1FCC, 0x1FCC, -9, 1},
    {0x1FD8, 0x1FD9, -8, 1},     {0x1FDA, 0x1FDB, -100, 1},   {0x1FE8, 0x1FE9, -8, 1},
    {0x1FEA, 0x1FEB, -112, 1},   {0x1FEC, 0x1FEC, -7, 1},     {0x1FF8, 0x1FF9, -128, 1},
    {0x1FFA, 0x1FFB, -126, 1},   {0x1FFC, 0x1FFC, -9, 1},     {0x2126, 0x2126, -7517, 1},
    {0x212A, 0x212A, -8383, 1},  {0x212B, 0x212B, -8262, 1},  {0x2132, 0x2132, 28, 1},
    {0x2160, 0x216F, 16, 1},     {0x2183, 0x2183, 1, 1},      {0x24B6, 0x24CF, 26, 1},
    {0x2C00, 0x2C2F, 48, 1},     {0x2C60, 0x2C60, 1, 1},      {0x2C62, 0x2C62, -10743, 1},
    {0x2C63, 0x2C63, -3814, 1},  {0x2C64, 0x2C64, -10727, 1}, {0x2C67, 0x2C6B, 1, 2},
    {0x2C6D, 0x2C6D, -10780, 1}, {0x2C6E, 0x2C6E, -10749, 1}, {0x2C6F, 0x2C6F, -10783, 1},
    {0x2C70, 0x2C70, -10782, 1}, {0x2C72, 0x2C72, 1, 1},      {0x2C75, 0x2C75, 1, 1},
    {0x2C7E, 0x2C7F, -10815, 1}, {0x2C80, 0x2CE2, 1, 2},      {0x2CEB, 0x2CED, 1, 2},
    {0x2CF2, 0x2CF2, 1, 1},      {0xA640, 0xA66C, 1, 2},      {0xA680, 0xA69A, 1, 2},
    {0xA722, 0xA72E, 1, 2},      {0xA732, 0xA76E, 1, 2},      {0xA779, 0xA77B, 1, 2},
    {0xA77D, 0xA77D, -35332, 1}, {0xA77E, 0xA786, 1, 2},      {0xA78B, 0xA78B, 1, 1},
    {0xA78D, 0xA78D, -42280, 1}, {0xA790, 0xA792, 1, 2},      {0xA796, 0xA7A8, 1, 2},
    {0xA7AA, 0xA7AA, -42308, 1}, {0xA7AB, 0xA7AB, -42319, 1}, {0xA7AC, 0xA7AC, -42315, 1},
    {0xA7AD, 0xA7AD, -42305, 1}, {0xA7AE, 0xA7AE, -42308, 1}, {0xA7B0, 0xA7B0, -42258, 1},
    {0xA7B1, 0xA7B1, -42282, 1}, {0xA7B2, 0xA7B2, -42261, 1}, {0xA7B3, 0xA7B3, 928, 1},
    {0xA7B4, 0xA7C2, 1, 2},      {0xA7C4, 0xA7C4, -48, 1},    {0xA7C5, 0xA7C5, -42307, 1},
    {0xA7C6, 0xA7C6, -35384, 1}, {0xA7C7, 0xA7C9, 1, 2},      {0xA7D0, 0xA7D0, 1, 1},
    {0xA7D6, 0xA7D8, 1, 2},      {0xA7F5, 0xA7F5, 1, 1},      {0xFF21, 0xFF3A, 32, 1},
    {0x10400, 0x10427, 40, 1},   {0x104B0, 0x104D3, 40, 1},   {0x10570, 0x1057A, 39, 1},
    {0x1057C, 0x1058A, 39, 1},   {0x1058C, 0x10592, 39, 1},   {0x10594, 0x10595, 39, 1},
    {0x10C80, 0x10CB2, 64, 1},   {0x118A0, 0x118BF, 32, 1},   {0x16E40, 0x16E5F, 32, 1},
    {0x1E900, 0x1E921, 34, 1},
};

// upper_bound finds the first run starting above cp, so the run before it is the only one that can
// hold cp. Example: 0x105 in kUpperRuns steps back to {0x101, 0x12F, -1, 2}; 0x105 - 0x101 = 4 is
// even, giving 0x104.
template <std::size_t N>
char32_t MapCase(const CaseRun (&runs)[N], char32_t cp) {
    const CaseRun* it = std::upper_bound(std::begin(runs), std::end(runs), cp,
                                         [](char32_t c, const CaseRun& r) { return c < r.first; });
    // cp lies below every run.
    if (it == std::begin(runs)) return cp;
    --it;
    // cp falls in a gap after the candidate run, or at an odd offset in a step-2 run, and keeps
    // its value.
    if (cp > it->last || (cp - it->first) % it->step != 0) return cp;
    return static_cast<char32_t>(static_cast<int32_t>(cp) + it->delta);
}

// Invalid-byte units pass through unchanged, so they keep their identity when compared or matched.
char32_t UpperUnit(char32_t u) {
    if (u < 0x80) return (u >= 'a' && u <= 'z') ? u - 32 : u;
    if (u >= kInvalidBase) return u;
    return MapCase(kUpperRuns, u);
}

// Mirror of UpperUnit, using the capital-to-small table.
char32_t LowerUnit(char32_t u) {
    if (u < 0x80) return (u >= 'A' && u <= 'Z') ? u + 32 : u;
    if (u >= kInvalidBase) return u;
    return MapCase(kLowerRuns, u);
}

// Rebuilds the text unit by unit. The byte length may change: U+0250 (two bytes) upper-cases to
// U+2C6F (three bytes), so the reserve is only a hint.
template <typename Map>
std::string MapText(std::string_view s, Map map) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        const char32_t u = NextUnit(s, i);
        if (u < 0x80) {
            out.push_back(static_cast<char>(map(u)));
        } else if (u >= kInvalidBase) {
            // Copies the single byte NextUnit used up, so malformed input keeps its bytes rather
            // than gaining U+FFFD.
            out.push_back(s[start]);  // an invalid byte is kept as it is
        } else {
            AppendUtf8(out, map(u));
        }
    }
    return out;
}

// Works byte by byte. Bytes of multi-byte sequences are negative as signed char, or above 'z' as
// unsigned char, so they never fall in the letter ranges used here and pass through unchanged.
std::string AsciiMap(std::string_view s, char lo, char hi, int delta) {
    std::string out(s);
    for (char& c : out)
        if (c >= lo && c <= hi) c = static_cast<char>(c + delta);
    return out;
}

// End of a case-insensitive match of `pattern` (upper-cased units) at byte i, or npos.
std::size_t MatchUpperAt(std::string_view s, std::size_t i, const std::u32string& pattern) {
    for (const char32_t p : pattern) {
        // If s ends before the whole pattern is matched, there is no match.
        if (i >= s.size() || UpperUnit(NextUnit(s, i)) != p) return npos;
    }
    return i;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Values above U+10FFFF and surrogate halves are written as U+FFFD (EF BF BD), so every call
// appends a well-formed sequence of one to four bytes.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Gives 0 at or past the end without moving i. A NUL byte also gives 0, so callers tell the end
// apart by i. An invalid byte gives U+FFFD and moves i on by one.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    if (i >= s.size()) return 0;
    const char32_t u = NextUnit(s, i);
    return u >= kInvalidBase ? 0xFFFD : u;
}

// Each invalid byte counts as one code point: "a" followed by FF has length 2.
std::size_t Length(std::string_view s) {
    return CountCodePoints(s, 0, s.size());
}

// Every byte up to 0x20 (control characters and space) counts as blank. Non-ASCII spaces are kept.
std::string_view TrimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && Byte(s, i) <= 0x20) ++i;
    return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && Byte(s, n - 1) <= 0x20) --n;
    return s.substr(0, n);
}

std::string_view Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

// 1-based code-point position of the first match, or 0 when there is none.
std::size_t Pos(std::string_view needle, std::string_view s) {
    return PosFrom(needle, s, 1);
}

// from is a 1-based code-point position. A from beyond the text's length clips the start to the
// end, where a non-empty needle finds nothing. Example: "v" in "naïve" from 2: start is byte 1,
// hit is byte 4, two code points lie between them, giving 4.
std::size_t PosFrom(std::string_view needle, std::string_view s, std::size_t from) {
    if (needle.empty() || from < 1) return 0;
    const std::size_t start = Advance(s, 0, from - 1);
    const std::size_t hit = FindCodePoints(s, needle, start);
    if (hit == npos) return 0;
    return from + CountCodePoints(s, start, hit);
}

// index is 1-based and 0 acts as 1. Both ends are clipped to the text, so Copy("abc", 5, 2) is
// empty and Copy("abc", 2, 9) is "bc".
std::string Copy(std::string_view s, std::size_t index, std::size_t count) {
    if (count == 0) return {};
    const std::size_t begin = Advance(s, 0, index < 1 ? 0 : index - 1);
    const std::size_t end = Advance(s, begin, count);
    return std::string(s.substr(begin, end - begin));
}

std::string LeftStr(std::string_view s, std::size_t count) {
    return Copy(s, 1, count);
}

// Example: "naïve" with count 2 has length 5, skips 3 code points to byte 4 and gives "ve".
std::string RightStr(std::string_view s, std::size_t count) {
    const std::size_t length = Length(s);
    if (count >= length) return std::string(s);
    return std::string(s.substr(Advance(s, 0, length - count)));
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          unsigned flags) {
    if (from.empty()) return std::string(s);
    const bool all = (flags & rfReplaceAll) != 0;
    std::string out;
    out.reserve(s.size());
    std::size_t done = 0;  // bytes of s already copied or replaced
    if ((flags & rfIgnoreCase) == 0) {
        // Each search starts after the last replacement, so inserted text is never searched again.
        // Without rfReplaceAll the loop stops after the first replacement.
        for (std::size_t hit; (hit = FindCodePoints(s, from, done)) != npos;) {
            out.append(s.substr(done, hit - done)).append(to);
            done = hit + from.size();
            if (!all) break;
        }
    } else {
        // Case-insensitive mode upper-cases the pattern once and takes each match's end from s,
        // not from.size(). Example: U+017F (two bytes) upper-cases to 'S', so the pattern "s"
        // matches it and uses up both of its bytes.
        std::u32string pattern;
        for (std::size_t i = 0; i < from.size();) pattern.push_back(UpperUnit(NextUnit(from, i)));
        std::size_t i = done;
        while (i < s.size()) {
            const std::size_t end = MatchUpperAt(s, i, pattern);
            if (end == npos) {
                // Moving a whole unit on keeps every match starting on a unit boundary.
                NextUnit(s, i);
                continue;
            }
            out.append(s.substr(done, i - done)).append(to);
            done = i = end;
            if (!all) break;
        }
    }
    // The rest after the last replacement, or all of s when nothing matched.
    out.append(s.substr(done));
    return out;
}

// Items are separated by the delimiter or by blanks (bytes up to 0x20): "a b" gives "a" and "b". A
// leading delimiter gives an empty first item, and a trailing one gives an empty last item, so
// "a," gives "a" and "". Text after a closing quote starts a new item. A quote of '\0' turns
// quoting off.
std::vector<std::string> SplitDelimited(std::string_view s, char delimiter, char quote) {
    // The text ends at its first NUL character, as a character-pointer scan would see it.
    s = s.substr(0, s.find('\0'));
    // Positions past the end are not blank, so the skip loops stop there.
    const auto blank = [&](std::size_t i) { return i < s.size() && Byte(s, i) <= 0x20; };
    // Reads '\0' past the end, so the doubled-quote look-ahead at p + 1 stays inside s.
    const auto at = [&](std::size_t i) { return i < s.size() ? s[i] : '\0'; };
    std::vector<std::string> items;
    std::size_t p = 0;
    while (blank(p)) ++p;
    while (p < s.size()) {
        std::string item;
        if (s[p] == quote && quote != '\0') {
            // A quoted item reads to its closing quote (or the end); a doubled quote is one.
            ++p;
            while (p < s.size()) {
                if (s[p] == quote) {
                    // A quote not followed by a second quote closes the item. With a second quote,
                    // the first one is skipped and the second is kept as text.
                    if (at(p + 1) != quote) {
                        ++p;
                        break;
                    }
                    ++p;
                }
                item.push_back(s[p++]);
            }
        } else {
            const std::size_t begin = p;
            while (p < s.size() && Byte(s, p) > 0x20 && s[p] != delimiter) ++p;
            item.assign(s.substr(begin, p - begin));
        }
        items.push_back(std::move(item));
        while (blank(p)) ++p;
        // The bound check matters when the delimiter is '\0', because at() also gives '\0' past
        // the end.
        if (at(p) == delimiter && p < s.size()) {
            // A delimiter that is the last byte adds an empty final item, which the loop, now
            // ending, would not add itself.
            if (p + 1 == s.size()) items.emplace_back();
            do ++p;
            while (blank(p));
        }
    }
    return items;
}

// Comma-separated, with double quotes for quoting.
std::vector<std::string> SplitCommaText(std::string_view s) {
    return SplitDelimited(s, ',', '"');
}

// Accepts an optional sign and then one or more ASCII digits only, with no blanks. Leading zeros
// are allowed. value is left unchanged on failure.
bool TryStrToInt(std::string_view s, int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        i = 1;
    }
    if (i == s.size()) return false;
    int64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        magnitude = magnitude * 10 + (s[i] - '0');
        // The cap of 2^31 keeps the int64 from overflowing on long inputs and still lets
        // "-2147483648" through; "2147483648" is then refused by the check below.
        if (magnitude > int64_t{1} << 31) return false;
    }
    const int64_t v = negative ? -magnitude : magnitude;
    if (v > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// def is returned for any text TryStrToInt refuses.
int32_t StrToIntDef(std::string_view s, int32_t def) {
    int32_t value;
    return TryStrToInt(s, value) ? value : def;
}

// The separator may be any code point; it is encoded to UTF-8 so that a multi-byte separator
// matches too. Only space bytes are trimmed. The text must be digits with at most one separator,
// at least one digit, and an optional exponent with digits, so "inf", "nan" and "1e" fail.
bool TryStrToFloat(std::string_view s, double& value, char32_t decimalSeparator) {
    std::string separator;
    AppendUtf8(separator, decimalSeparator);
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    std::string_view t = s.substr(b, e - b);

    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);  // from_chars reads no '+'; the sign is applied at the end
    }
    std::size_t i = 0, intDigits = 0, fracDigits = 0, point = npos;
    // Used only to tell overflow from underflow. Example: in "0.005" the '5' comes with two
    // fraction digits already read, giving order -3; in "123.4" order starts at 0 for '1' and
    // reaches 2.
    long firstNonZeroOrder = 0;  // decimal order of the first non-zero digit
    bool nonZero = false;
    while (i < t.size()) {
        if (IsDigit(t[i])) {
            if (!nonZero && t[i] != '0') {
                nonZero = true;
                firstNonZeroOrder = point != npos ? -static_cast<long>(fracDigits) - 1 : 0;
            } else if (nonZero && point == npos) {
                ++firstNonZeroOrder;
            }
            ++(point != npos ? fracDigits : intDigits);
            ++i;
        } else if (point == npos && t.substr(i).starts_with(separator)) {
            point = i;
            i += separator.size();
        } else {
            break;
        }
    }
    if (intDigits + fracDigits == 0) return false;
    long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativeExponent = t[i++] == '-';
        const std::size_t first = i;
        for (; i < t.size() && IsDigit(t[i]); ++i)
            exponent = std::min(exponent * 10 + (t[i] - '0'), 100000L);
        if (i == first) return false;
        if (negativeExponent) exponent = -exponent;
    }
    // Anything left over, such as trailing letters or a second separator, makes the text invalid.
    if (i != t.size()) return false;

    // from_chars reads '.' only: another separator is rewritten in a copy.
    std::string rewritten;
    // t then points into rewritten, which stays alive until from_chars has read it.
    if (point != npos && separator != ".") {
        rewritten.reserve(t.size());
        rewritten.append(t.substr(0, point)).push_back('.');
        rewritten.append(t.substr(point + separator.size()));
        t = rewritten;
    }
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Example: "1e400" has order 0 + 400 >= 0 and fails; "1e-400" has -400 and reads as 0.
        if (firstNonZeroOrder + exponent >= 0) return false;  // too large for a double
        v = 0;                                                // too small: rounds to zero
    } else if (ec != std::errc{} || end != t.data() + t.size()) {
        return false;
    }
    // "-0" gives negative zero.
    value = negative ? -v : v;
    return true;
}

// ASCII letters only; all other bytes are copied unchanged.
std::string UpperCase(std::string_view s) {
    return AsciiMap(s, 'a', 'z', -32);
}
std::string LowerCase(std::string_view s) {
    return AsciiMap(s, 'A', 'Z', 32);
}
// Plain-ASCII text goes through the byte-wise mapping with no decoding; anything else is mapped
// unit by unit with the full tables.
std::string AnsiUpperCase(std::string_view s) {
    // Most texts are plain ASCII, where the letter mapping alone does and needs no decoding.
    if (SkipAscii(s, 0, s.size()) == s.size()) return UpperCase(s);
    return MapText(s, UpperUnit);
}
// Always decodes, even plain ASCII text.
std::string AnsiLowerCase(std::string_view s) {
    return MapText(s, LowerUnit);
}

// Orders by upper-cased code-point value, unit by unit, so invalid-byte units (0x110000 and above)
// sort after every character. When one text is a prefix of the other, the shorter sorts first.
// Example: "abc" against "ABD" compares 'C' with 'D' and gives -1.
int CompareText(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = UpperUnit(NextUnit(a, i));
        const char32_t y = UpperUnit(NextUnit(b, j));
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Equal when every unit matches after upper-casing, so texts that differ only in letter case
// compare equal even when their byte lengths differ.
bool SameText(std::string_view a, std::string_view b) {
    return CompareText(a, b) == 0;
}

}  // namespace text
