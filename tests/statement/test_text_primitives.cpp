/*
 * Pins down the UTF-8 text helpers through tables of inputs and expected results, each checked in
 * a loop that prints the failing input. The expected values fix that lengths, positions and
 * clipping count code points rather than bytes. They also fix that an invalid or stray byte counts
 * as one character and passes through unchanged, and that replacement and splitting are single
 * left-to-right passes. Number parsing must reject anything outside a strict grammar, and case
 * mapping must keep the number of code points.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statement/TextPrimitives.h"

using namespace text;

namespace {

// Each malformed byte counts as one code point, so a truncated, overlong or surrogate sequence
// yields as many characters as it has bytes. The last row puts 26 ASCII bytes before one two-byte
// letter, giving 26 + 1 = 27.
TEST(TextPrimitives, LengthCountsCodePoints) {
    struct Case {
        std::string s;
        std::size_t length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"d\xC3\xA9j\xC3\xA0", 4},  // déjà
        {"\xE2\x82\xAC"
         "1",
         2},                      // €1
        {"\xF0\x9F\x98\x80", 1},  // emoji outside the BMP
        {"a\xFF"
         "b",
         3},                                         // an invalid byte counts as one
        {"\xC3", 1},                                 // truncated sequence
        {"\xE2\x82", 2},                             // truncated three-byte sequence: two bytes
        {"\xC0\xAF", 2},                             // overlong form is two invalid bytes
        {"\xED\xA0\x80", 3},                         // encoded surrogate is invalid
        {"0123456789abcdef0123456789\xC3\xA9", 27},  // ASCII run longer than a word
    };
    // Streaming the input into the failure message shows which row failed, since all rows share
    // one assertion.
    for (const auto& c : cases) EXPECT_EQ(Length(c.s), c.length) << c.s;
}

// Only ASCII blanks and control bytes are trimmable, tabs, line ends, 0x01 and 0x1F among them,
// while punctuation and a multi-byte character at either end survive. TrimLeft keeps trailing
// controls and TrimRight keeps leading ones.
TEST(TextPrimitives, TrimRemovesControlsAndBlanksOnly) {
    struct Case {
        std::string s, both, left, right;
    } cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {" \t\r\n a b \x01\x1F ", "a b", "a b \x01\x1F ", " \t\r\n a b"},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        {"!x!", "!x!", "!x!", "!x!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trim(c.s), c.both) << c.s;
        EXPECT_EQ(TrimLeft(c.s), c.left) << c.s;
        EXPECT_EQ(TrimRight(c.s), c.right) << c.s;
    }
}

// Results count code points from 1, and 0 means not found. An empty needle, an empty haystack, a
// needle longer than the haystack, a start of 0 or a start past the last character all give 0. A
// start equal to the match position still finds it, so "a" in "abca" from 4 is 4. After two
// two-byte letters, 'c' sits at byte offset 4 but position 3. A stray continuation byte matches
// only where it stands alone, never inside a multi-byte character.
TEST(TextPrimitives, PosIsOneBasedInCodePoints) {
    struct Case {
        std::string needle, s;
        std::size_t from, pos;
    } cases[] = {
        {"b", "abc", 1, 2},
        {"abc", "abc", 1, 1},
        {"x", "abc", 1, 0},
        {"", "abc", 1, 0},
        {"a", "", 1, 0},
        {"abcd", "abc", 1, 0},
        {"c",
         "\xC3\xA9\xC3\xA9"
         "c",
         1, 3},  // after two two-byte letters
        {"\xE2\x82\xAC", "12 \xE2\x82\xAC", 1, 4},
        {"a", "abca", 2, 4},
        {"a", "abca", 4, 4},
        {"a", "abca", 5, 0},
        {"a", "abca", 0, 0},
        {"\xC3\xA9", "\xC3\xA9x\xC3\xA9", 2, 3},
        {"b",
         "\xC3\xA9\xC3\xA9"
         "ab",
         3, 4},
        {"\xA9", "\xC3\xA9", 1, 0},  // a lone byte never matches inside é
        {"\xA9", "a\xA9", 1, 2},     // but matches the same stray byte
    };
    // PosFrom takes the needle first, then the haystack, then the code point to start from.
    for (const auto& c : cases)
        EXPECT_EQ(PosFrom(c.needle, c.s, c.from), c.pos)
            << c.needle << " in " << c.s << " from " << c.from;
    // Pos searches from the first character; "ca" first occurs at position 3, and the later match
    // at 6 is not reported.
    EXPECT_EQ(Pos("ca", "abcabca"), 3u);
}

// Index and count are code points from 1. An index below 1 starts at the first character without
// shortening the count, so {0, 2} still yields two characters. A count past the end stops at the
// end. An index past the last character, or a zero count, gives an empty string.
TEST(TextPrimitives, CopyClipsByCodePoints) {
    const std::string s =
        "a\xC3\xA9"
        "b\xE2\x82\xAC";  // aéb€
    struct Case {
        std::size_t index, count;
        std::string result;
    } cases[] = {
        {1, 2, "a\xC3\xA9"},
        {2, 1, "\xC3\xA9"},
        {3, 10, "b\xE2\x82\xAC"},
        {0, 2, "a\xC3\xA9"},  // an index below 1 starts at the first character
        {4, 1, "\xE2\x82\xAC"},
        {5, 1, ""},
        {99, 99, ""},
        {2, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Copy(s, c.index, c.count), c.result) << c.index;
    // LeftStr and RightStr count code points from their end; a count beyond the length returns the
    // whole string and a count of 0 returns an empty one.
    EXPECT_EQ(LeftStr(s, 2), "a\xC3\xA9");
    EXPECT_EQ(LeftStr(s, 9), s);
    EXPECT_EQ(RightStr(s, 2), "b\xE2\x82\xAC");
    EXPECT_EQ(RightStr(s, 9), s);
    EXPECT_EQ(RightStr(s, 0), "");
}

// After each replacement the search resumes past the matched source text, so neither inserted text
// nor the joined result is searched again. For example, "aaaa" with "aa" to "a" gives "aa", not
// "a". Without rfReplaceAll only the first match changes. With rfIgnoreCase, letters match their
// single-code-point case partners, including accented and dotless forms. A letter whose upper case
// would be two letters does not match "SS". An empty pattern leaves the input as it is.
TEST(TextPrimitives, StringReplaceIsOnePass) {
    struct Case {
        std::string s, from, to;
        unsigned flags;
        std::string result;
    } cases[] = {
        {"aaa", "a", "b", 0, "baa"},
        {"aaa", "a", "b", rfReplaceAll, "bbb"},
        {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"},  // inserted text is not searched again
        {"aaaa", "aa", "a", rfReplaceAll, "aa"},     // nor is the result rescanned
        {"abab", "ab", "ba", rfReplaceAll, "baba"},
        {"xAbx", "ab", "-", rfReplaceAll, "xAbx"},
        {"xAbxaBx", "ab", "-", rfReplaceAll | rfIgnoreCase, "x-x-x"},
        {"xAbxaBx", "ab", "-", rfIgnoreCase, "x-xaBx"},
        {"payment S payment s", "payment s", "payment_s", rfReplaceAll | rfIgnoreCase,
         "payment_s payment_s"},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"", "a", "x", rfReplaceAll, ""},
        {"abc", "abcd", "x", rfReplaceAll, "abc"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89", "e", rfReplaceAll | rfIgnoreCase, "ete"},  // é vs É
        {"\xC4\xB1x", "I", "y", rfIgnoreCase, "yx"},  // ı has the one-letter upper case I
        {"Stra\xC3\x9F"
         "e",
         "SS", "?", rfReplaceAll | rfIgnoreCase,
         "Stra\xC3\x9F"
         "e"},
        {"\xE2\x82\xAC"
         "1,\xE2\x82\xAC"
         "2",
         "\xE2\x82\xAC", "", rfReplaceAll, "1,2"},
    };
    // Flags combine as a bit set, so rfReplaceAll | rfIgnoreCase applies both behaviours in one
    // pass.
    for (const auto& c : cases)
        EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.result)
            << c.s << " / " << c.from << " / " << c.flags;
}

// Blanks and tabs around items are skipped, and they also end an unquoted item, so "a b" gives two
// items. A delimiter followed directly by another or by the end adds an empty item, yet one
// followed only by blanks adds none. A quote opens an item only at its start: doubled quotes
// inside stand for one quote, an unterminated quote reads to the end, and text right after the
// closing quote begins a new item. Blank-only input gives no items.
TEST(TextPrimitives, SplitDelimitedNonStrict) {
    using List = std::vector<std::string>;
    struct Case {
        std::string s;
        char delimiter;
        List items;
    } cases[] = {
        {"", ',', {}},
        {"   ", ',', {}},
        {"a", ',', {"a"}},
        {"a,b,c", ',', {"a", "b", "c"}},
        {"a,", ',', {"a", ""}},
        {",", ',', {"", ""}},
        {",a", ',', {"", "a"}},
        {"a,,b", ',', {"a", "", "b"}},
        {"a, ,b", ',', {"a", "", "b"}},
        {"  a  ,  b  ", ',', {"a", "b"}},
        {"a b", ',', {"a", "b"}},  // a blank ends an item
        {"a\tb,c", ',', {"a", "b", "c"}},
        {"a , ", ',', {"a"}},  // a delimiter followed by blanks adds nothing
        {"\"a b\",c", ',', {"a b", "c"}},
        {"\"a,b\"", ',', {"a,b"}},
        {"\"say \"\"hi\"\"\",x", ',', {"say \"hi\"", "x"}},
        {"\"\",x", ',', {"", "x"}},
        {"\"open", ',', {"open"}},  // an unterminated quote reads to the end
        {"\"a\"b,c", ',', {"a", "b", "c"}},
        {"x\"y\",z", ',', {"x\"y\"", "z"}},  // a quote inside an item is an ordinary character
        {"a;b,c", ';', {"a", "b,c"}},
        {"\xC3\xA9t\xC3\xA9,caf\xC3\xA9", ',', {"\xC3\xA9t\xC3\xA9", "caf\xC3\xA9"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitDelimited(c.s, c.delimiter), c.items) << c.s;
    // A NUL byte ends the input: of the five bytes only "a" is read, and what follows the NUL is
    // ignored.
    EXPECT_EQ(SplitDelimited(std::string("a\0b,c", 5)), (List{"a"}));
    // SplitCommaText splits on commas with double quotes, so the quoted item keeps its comma and
    // inner blank while the blank after the first comma is skipped.
    EXPECT_EQ(SplitCommaText("INTEREST, \"DIV, REINV\""), (List{"INTEREST", "DIV, REINV"}));
    // The third argument chooses the quote character, here a single quote guarding the semicolon.
    EXPECT_EQ(SplitDelimited("'a;b';c", ';', '\''), (List{"a;b", "c"}));
}

// Only an optional single sign followed by decimal digits is accepted, with leading zeros allowed.
// Blanks, points, hex prefixes, exponents, a bare sign, empty input, or a value outside
// -2147483648..2147483647 yield the default, here -1. The lower bound is written as -2147483647 -
// 1 because 2147483648 alone does not fit a 32-bit int.
TEST(TextPrimitives, StrToIntDefAcceptsSigned32BitDecimals) {
    struct Case {
        std::string s;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -1},
        {"-2147483649", -1},
        {"99999999999999999999", -1},
        {"", -1},
        {"+", -1},
        {"-", -1},
        {" 1", -1},
        {"1 ", -1},
        {"1.0", -1},
        {"0x10", -1},
        {"1e3", -1},
        {"--1", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.s, -1), c.value) << c.s;
    // v starts at 5, so the later success visibly overwrites it with -7; the failed call's effect
    // on v is not checked.
    int32_t v = 5;
    EXPECT_FALSE(TryStrToInt("abc", v));
    EXPECT_TRUE(TryStrToInt("-7", v));
    EXPECT_EQ(v, -7);
}

// The decimal separator is given as a code point, and the other of point or comma then fails.
// Digits may stand on only one side of it, and an exponent needs digits. Surrounding blanks are
// skipped, but tabs and inner blanks are not. Names such as inf and nan, hex floats and thousands
// separators fail. Overflow past the double range fails, while underflow succeeds as 0, even at
// 1e-405.
TEST(TextPrimitives, TryStrToFloatWithExplicitSeparator) {
    struct Case {
        std::string s;
        char32_t separator;
        bool ok;
        double value;
    } cases[] = {
        {"1234.5", U'.', true, 1234.5},
        {"1234,5", U',', true, 1234.5},
        {"1234,5", U'.', false, 0},
        {"1234.5", U',', false, 0},
        {"-0.25", U'.', true, -0.25},
        {"+3", U'.', true, 3},
        {".5", U'.', true, 0.5},
        {"5.", U'.', true, 5},
        {"  7.5  ", U'.', true, 7.5},
        {"1e3", U'.', true, 1000},
        {"1.5E-2", U'.', true, 0.015},
        {"2,5e+1", U',', true, 25},
        {"1e", U'.', false, 0},
        {"1e+", U'.', false, 0},
        {"e5", U'.', false, 0},
        {".", U'.', false, 0},
        {"", U'.', false, 0},
        {" ", U'.', false, 0},
        {"-", U'.', false, 0},
        {"1.2.3", U'.', false, 0},
        {"1,234.5", U'.', false, 0},  // no thousands separators
        {"\t1", U'.', false, 0},      // only blanks are skipped
        {"1 2", U'.', false, 0},
        {"inf", U'.', false, 0},
        {"nan", U'.', false, 0},
        {"0x1p3", U'.', false, 0},
        {"1e400", U'.', false, 0},
        {"1e-400", U'.', true, 0},
        {"0.0000000001e-395", U'.', true, 0},
        {"12\xD9\xAB"
         "5",
         U'\u066B', true, 12.5},  // a separator outside ASCII
        {"999999999999.99", U'.', true, 999999999999.99},
    };
    for (const auto& c : cases) {
        // v starts at -99 so that a success which never assigned would fail the value check; after
        // a failure v is not examined.
        double v = -99;
        EXPECT_EQ(TryStrToFloat(c.s, v, c.separator), c.ok) << c.s;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.s;
        }
    }
}

// UpperCase changes ASCII letters only. AnsiUpperCase maps each code point to its
// single-code-point upper case and leaves it as it is where that would take several, so lengths
// are preserved. Lowering the result back must keep the count too. Invalid bytes pass through
// both.
TEST(TextPrimitives, CaseMappingKeepsCodePointCount) {
    struct Case {
        std::string s, ascii, full;
    } cases[] = {
        {"abc xyz 09", "ABC XYZ 09", "ABC XYZ 09"},
        {"caf\xC3\xA9", "CAF\xC3\xA9", "CAF\xC3\x89"},  // é -> É
        {"stra\xC3\x9F"
         "e",
         "STRA\xC3\x9F"
         "E",
         "STRA\xC3\x9F"
         "E"},                                 // ß stays
        {"\xC3\xBF", "\xC3\xBF", "\xC5\xB8"},  // ÿ -> Ÿ
        {"\xCE\xB1\xCE\xB2\xCF\x82", "\xCE\xB1\xCE\xB2\xCF\x82",
         "\xCE\x91\xCE\x92\xCE\xA3"},  // αβς -> ΑΒΣ
        {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2"},          // привет
        {"\xC4\xB1", "\xC4\xB1", "I"},                                 // dotless ı -> I
        {"\xC5\x89", "\xC5\x89", "\xC5\x89"},                          // ŉ has no single form
        {"\xE1\xBE\x80", "\xE1\xBE\x80", "\xE1\xBE\x88"},              // ᾀ -> ᾈ
        {"\xEF\xBD\x81", "\xEF\xBD\x81", "\xEF\xBC\xA1"},              // fullwidth a
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},  // outside the BMP
        {"a\xFF"
         "b",
         "A\xFF"
         "B",
         "A\xFF"
         "B"},  // invalid byte kept
        {"\xE2\x82\xAC"
         "1",
         "\xE2\x82\xAC"
         "1",
         "\xE2\x82\xAC"
         "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpperCase(c.s), c.ascii) << c.s;
        const std::string full = AnsiUpperCase(c.s);
        EXPECT_EQ(full, c.full) << c.s;
        EXPECT_EQ(Length(full), Length(c.s)) << c.s;
        EXPECT_EQ(Length(AnsiLowerCase(full)), Length(c.s)) << c.s;
    }
    // LowerCase, like UpperCase, leaves non-ASCII letters as they are.
    EXPECT_EQ(LowerCase("ABC \xC3\x89"), "abc \xC3\x89");
    // The dotted capital lowers to one plain i, not i followed by a combining mark, which keeps
    // the code point count.
    EXPECT_EQ(AnsiLowerCase("ABC \xC3\x89 \xC4\xB0"), "abc \xC3\xA9 i");  // İ -> i
}

// Only the sign of CompareText matters: case is ignored, a prefix sorts first, and invalid bytes
// compare by their value, so 0xFF sorts above 0xFE.
TEST(TextPrimitives, CaseInsensitiveComparison) {
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {"abc", "ABC", 0},     {"caf\xC3\xA9", "CAF\xC3\x89", 0},
        {"abc", "abd", -1},    {"abd", "ABC", 1},
        {"ab", "abc", -1},     {"abc", "ab", 1},
        {"", "", 0},           {"a\xFF", "a\xFE", 1},
        {"a\xFF", "A\xFF", 0},
    };
    for (const auto& c : cases) {
        const int r = CompareText(c.a, c.b);
        // (r > 0) - (r < 0) reduces any magnitude to -1, 0 or 1 so it can be compared with the
        // expected sign.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(SameText(c.a, c.b), c.sign == 0) << c.a << " vs " << c.b;
    }
}

// AppendUtf8 and NextCodePoint are inverses for one- to four-byte forms, and NextCodePoint
// advances the index exactly past the sequence it read.
TEST(TextPrimitives, Utf8RoundTrip) {
    struct Case {
        char32_t cp;
        std::string bytes;
    } cases[] = {
        {U'A', "A"},
        {U'\u00E9', "\xC3\xA9"},
        {U'\u20AC', "\xE2\x82\xAC"},
        {U'\U0001F600', "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendUtf8(out, c.cp);
        EXPECT_EQ(out, c.bytes);
        std::size_t i = 0;
        EXPECT_EQ(NextCodePoint(out, i), c.cp);
        EXPECT_EQ(i, out.size());
    }
    std::string bad;
    // A surrogate cannot be encoded, so AppendUtf8 writes the three bytes of the replacement
    // character instead.
    AppendUtf8(bad, 0xD800);
    EXPECT_EQ(bad, "\xEF\xBF\xBD");
    std::size_t i = 0;
    // An invalid lead byte decodes as U+FFFD and consumes only that byte, so decoding resumes at
    // the 'a' at index 1.
    EXPECT_EQ(NextCodePoint("\xFF"
                            "a",
                            i),
              U'\uFFFD');
    EXPECT_EQ(i, 1u);
}

}  // namespace
