/*
 * Checks how amounts are read from text under a chosen decimal separator: written forms with
 * currency marks, parentheses, signs, debit and credit suffixes and foreign thousand marks, texts
 * that must be refused, the upper bound, strict mode and the default settings used by ParseAmount.
 * Most tests pass tables through ExpectAmounts, which calls TryParseAmount on each text and checks
 * both the result flag and the value written out. The last test builds forty thousand texts, fixed
 * and random, and requires TryParseAmount to match TryParseAmountGeneral bit for bit under both
 * separators, loose and strict.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "statement/AmountHelper.h"
#include "statement/FormatSettings.h"

namespace {

// The thousand separator is always the other mark of the pair: WithDecimal(".") gives ",", and
// WithDecimal(",") gives ".". Any separator other than "," also gets ",".
FormatSettings WithDecimal(const char* separator) {
    FormatSettings fs;
    fs.DecimalSeparator = separator;
    fs.ThousandSeparator = std::string(separator) == "," ? "." : ",";
    return fs;
}

// An empty expected value means the text must be refused.
struct AmountCase {
    std::string text;
    std::optional<double> expected;  // nullopt: not an amount
};

// The output starts at 12345, so a refused text that does not reset its output fails the zero
// check below.
void ExpectAmounts(const std::vector<AmountCase>& cases, const FormatSettings& fs,
                   bool strict = false) {
    for (const AmountCase& c : cases) {
        double value = 12345;
        const bool ok = TryParseAmount(c.text, value, strict, fs);
        if (c.expected) {
            EXPECT_TRUE(ok) << '"' << c.text << '"';
            EXPECT_DOUBLE_EQ(value, *c.expected) << '"' << c.text << '"';
        } else {
            EXPECT_FALSE(ok) << '"' << c.text << '"';
            // A refused text must leave the output at zero, not at the 12345 it started with.
            EXPECT_EQ(value, 0) << '"' << c.text << '"';
        }
    }
}

// Parentheses and a trailing minus both make the figure negative, and currency codes or symbols on
// either side are dropped. Mis-decoded symbols, apostrophe and no-break-space thousand marks, and
// inner blanks ("12 34" gives 1234) are dropped as well.
TEST(AmountHelper, WrittenFormsWithPointDecimals) {
    ExpectAmounts(
        {
            {"(1,234.56)", -1234.56},
            {"$1,234.56-", -1234.56},
            {"1.234,56 EUR", 1234.56},
            {"USD 12.50", 12.5},
            {"12.50 usd", 12.5},
            {"12.50 KT", 12.5},
            {"1'234.50", 1234.5},
            {"GBP 3,50", 3.5},
            {"€12,50", 12.5},
            {"â‚¬12.50", 12.5},  // € read as Windows-1252
            {"£1,000", 1000},
            {"Â£7", 7},  // £ read as Windows-1252
            {"pos 4.25", 4.25},
            {"1.234.567,89", 1234567.89},
            {"1,234,567.89", 1234567.89},
            {"1\u00A0234,56", 1234.56},  // no-break space
            {"  42  ", 42},
            {".50", 0.5},
            {"(12.50)", -12.5},
            {"(-12.50)", -12.5},
            {"(0)", 0},
            {"--5", 5},
            {"+5", 5},
            {"12 34", 1234},
        },
        WithDecimal("."));
}

// D, DR and OD mark a debit, with or without a space before them, so the figure turns negative.
TEST(AmountHelper, DebitAndCreditSuffixes) {
    ExpectAmounts(
        {
            {"100 DR", -100},
            {"100 dr", -100},
            {"100 OD", -100},
            {"100 D", -100},
            {"100D", -100},
            {"100 CR", -100},
            {"100 C", 100},
            {"100CR", 100},
        },
        WithDecimal("."));
}

// In the first list the comma's position leaves only one reading, so each text gives the same
// value under either setting: "1,5" has one digit after the comma and cannot be a thousands mark.
TEST(AmountHelper, CommaPlacementDecidesTheDecimalSeparator) {
    const std::vector<AmountCase> bothLocales{
        {"1,5", 1.5},          {"12,50", 12.5},       {"12,3456", 12.3456},
        {"1 234,56", 1234.56}, {"1.234,56", 1234.56}, {"1,234.56", 1234.56},
    };
    ExpectAmounts(bothLocales, WithDecimal("."));
    ExpectAmounts(bothLocales, WithDecimal(","));

    // Three digits after a lone comma: thousands unless the comma is the decimal separator.
    ExpectAmounts({{"1,234", 1234}, {"12.50", 12.5}, {".", std::nullopt}}, WithDecimal("."));
    // A lone separator is refused under either setting, like "." in the line above.
    ExpectAmounts({{"1,234", 1.234}, {"12.50", 12.5}, {",", std::nullopt}}, WithDecimal(","));
}

TEST(AmountHelper, DashesOfWindowsFilesAreMinusSigns) {
    ExpectAmounts(
        {
            {"\u00965.00", -5},  // U+0096: the byte 0x96 taken as Latin-1
            {"\u20135.00", -5},  // U+2013: the same byte decoded as Windows-1252
            {"5.00\u2013", -5},
        },
        WithDecimal("."));
}

// Exponents are refused, and so is any figure above 999999999999.99, both "1000000000000" and
// "999999999999.999".
TEST(AmountHelper, TextsThatAreNotAmounts) {
    ExpectAmounts(
        {
            {"", std::nullopt},
            {"   ", std::nullopt},
            {"abc", std::nullopt},
            {"-", std::nullopt},
            {"1e5", std::nullopt},
            {"2E3", std::nullopt},
            {"1.5.3", std::nullopt},
            {"12abc34", std::nullopt},
            {"()", std::nullopt},
            {"1000000000000", std::nullopt},
            {"999999999999.999", std::nullopt},
        },
        WithDecimal("."));
}

// The bound applies only above zero: -1000000000000 is read, although 1000000000000 is refused.
TEST(AmountHelper, OnlyTheUpperBoundIsChecked) {
    ExpectAmounts({{"999999999999.99", 999999999999.99}, {"-1000000000000", -1e12}},
                  WithDecimal("."));
}

// A comma at either end with a single digit beside it still reads as a decimal mark, as in ",5"
// giving 0.5. A text with no digits is refused.
TEST(AmountHelper, TextsTooShortForTheCommaDecimalStep) {
    ExpectAmounts(
        {
            {",5", 0.5},
            {"5,", 5},
            {",.", std::nullopt},
            {"1,..", std::nullopt},
            {",", std::nullopt},
        },
        WithDecimal("."));
}

// Strict mode refuses stray words before or after the figure but still drops a currency code.
// Loose mode reads the figure out of the same texts.
TEST(AmountHelper, StrictRefusesTextAroundTheFigure) {
    const FormatSettings fs = WithDecimal(".");
    ExpectAmounts({{"12.50 abc", std::nullopt}, {"abc 12", std::nullopt}, {"USD 12.50", 12.5}}, fs,
                  true);
    ExpectAmounts({{"12.50 abc", 12.5}, {"abc 12", 12}}, fs, false);
}

// ParseAmount reads DefaultFormatSettings at each call: the same "1,234" gives 1.234 and then 1234
// after the separator changes. An unreadable text gives 0. The settings are put back at the end so
// later tests start from the same state.
TEST(AmountHelper, DefaultSettingsAreReadAtEachCall) {
    FormatSettings& settings = DefaultFormatSettings();
    const FormatSettings saved = settings;
    settings.DecimalSeparator = ",";
    EXPECT_DOUBLE_EQ(ParseAmount("1,234"), 1.234);
    settings.DecimalSeparator = ".";
    EXPECT_DOUBLE_EQ(ParseAmount("1,234"), 1234);
    EXPECT_EQ(ParseAmount("n/a"), 0);
    settings = saved;
}

// Texts of digits, separators, signs and blanks, some of them plain figures and some not:
// the shortcut for plain figures must give exactly what the general recognition gives, down
// to the sign of a zero, under either decimal separator, loose or strict.
TEST(AmountHelper, ShortcutAgreesWithTheGeneralRecognition) {
    // These fixed texts run first, one for each of the first loop turns, and cover lone
    // separators, mixed marks, signed zeros and texts longer than any bound.
    const std::vector<std::string> crafted{",5",
                                           "1,",
                                           "1,2,3",
                                           "1.234.567",
                                           "1.234,56",
                                           "1,234.56",
                                           "-1,234.56",
                                           "12.50",
                                           " 12.50 ",
                                           "\t-7\r",
                                           "+3",
                                           "-0",
                                           "-0.00",
                                           "0",
                                           "1,23",
                                           "1,234",
                                           "1,2345",
                                           "1,23456",
                                           "1,23,4",
                                           "1.2,34",
                                           "12,345,67",
                                           "1,234,567",
                                           "1.234.567,8",
                                           "1,234.567.8",
                                           "1..2",
                                           "1,,23",
                                           ".5",
                                           "5.",
                                           "-",
                                           "+-5",
                                           "--5",
                                           "1 234,56",
                                           "12,50-",
                                           "1000000000000",
                                           "-1000000000000",
                                           "999999999999.99",
                                           "999999999999.991",
                                           "000.0001",
                                           "0,00",
                                           "123456789012345678901234567890",
                                           "1234567890123456789012345678901234"};
    // Digits appear forty times and punctuation only a few times, so most random texts are mostly
    // digits.
    const std::string soup = "0123456789012345678901234567890123456789..,,,-+  ";
    // The usual "." and "," appear three times each, so they make up most joints, while blanks,
    // apostrophes and doubled marks are rarer.
    const char* const joints[] = {".", ",", ".", ",", ".", ",", " ", "'", ",,", ".."};
    const char* const signs[] = {"", "", "", "-", "+", " -", "--"};
    const char* const ends[] = {"", "", "", "", " ", "\t", "-", "D"};

    // A fixed seed makes every run build the same texts, so a reported failure can be reproduced.
    std::mt19937 random(20240607);
    // A count of zero gives an empty group, so joints can stand next to each other or at the ends.
    auto digits = [&random](std::size_t count) {
        std::string out;
        for (std::size_t k = 0; k < count; ++k)
            out.push_back(static_cast<char>('0' + random() % 10));
        return out;
    };
    std::size_t failures = 0;
    // The loop stops after ten disagreements to keep the failure report short.
    for (std::size_t i = 0; i < 40000 && failures < 10; ++i) {
        std::string text;
        if (i < crafted.size()) {
            text = crafted[i];
        } else if (i % 2 == 0) {
            // Figures of up to five digit groups, mostly with the usual joints.
            text = signs[random() % std::size(signs)];
            const std::size_t groups = 1 + random() % 5;
            for (std::size_t g = 0; g < groups; ++g) {
                if (g > 0) text += joints[random() % std::size(joints)];
                text += digits(random() % 6);
            }
            text += ends[random() % std::size(ends)];
        } else {
            // Odd turns draw up to eleven characters straight from the soup, with no structure at
            // all.
            const std::size_t length = random() % 12;
            for (std::size_t k = 0; k < length; ++k) text.push_back(soup[random() % soup.size()]);
        }
        for (const char* separator : {".", ","}) {
            for (bool strict : {false, true}) {
                const FormatSettings fs = WithDecimal(separator);
                // Both outputs start at -1, so the bit comparison also catches a result that one
                // path writes and the other leaves.
                double fast = -1, general = -1;
                const bool fastOk = TryParseAmount(text, fast, strict, fs);
                const bool generalOk = TryParseAmountGeneral(text, general, strict, fs);
                // Comparing the bit patterns tells -0.0 from 0.0, which an ordinary == would treat
                // as equal.
                if (fastOk != generalOk ||
                    std::bit_cast<std::uint64_t>(fast) != std::bit_cast<std::uint64_t>(general)) {
                    ++failures;
                    ADD_FAILURE() << '"' << text << "\" decimal " << separator
                                  << (strict ? " strict" : "") << ": " << fastOk << ' ' << fast
                                  << " against " << generalOk << ' ' << general;
                }
            }
        }
    }
}

}  // namespace
