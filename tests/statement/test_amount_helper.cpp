#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "statement/AmountHelper.h"
#include "statement/FormatSettings.h"

namespace {

FormatSettings WithDecimal(const char* separator) {
    FormatSettings fs;
    fs.DecimalSeparator = separator;
    fs.ThousandSeparator = std::string(separator) == "," ? "." : ",";
    return fs;
}

struct AmountCase {
    std::string text;
    std::optional<double> expected;  // nullopt: not an amount
};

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
            EXPECT_EQ(value, 0) << '"' << c.text << '"';
        }
    }
}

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

TEST(AmountHelper, CommaPlacementDecidesTheDecimalSeparator) {
    const std::vector<AmountCase> bothLocales{
        {"1,5", 1.5},          {"12,50", 12.5},       {"12,3456", 12.3456},
        {"1 234,56", 1234.56}, {"1.234,56", 1234.56}, {"1,234.56", 1234.56},
    };
    ExpectAmounts(bothLocales, WithDecimal("."));
    ExpectAmounts(bothLocales, WithDecimal(","));

    // Three digits after a lone comma: thousands unless the comma is the decimal separator.
    ExpectAmounts({{"1,234", 1234}, {"12.50", 12.5}, {".", std::nullopt}}, WithDecimal("."));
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

TEST(AmountHelper, OnlyTheUpperBoundIsChecked) {
    ExpectAmounts({{"999999999999.99", 999999999999.99}, {"-1000000000000", -1e12}},
                  WithDecimal("."));
}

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

TEST(AmountHelper, StrictRefusesTextAroundTheFigure) {
    const FormatSettings fs = WithDecimal(".");
    ExpectAmounts({{"12.50 abc", std::nullopt}, {"abc 12", std::nullopt}, {"USD 12.50", 12.5}}, fs,
                  true);
    ExpectAmounts({{"12.50 abc", 12.5}, {"abc 12", 12}}, fs, false);
}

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

}  // namespace
