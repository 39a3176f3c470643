#include <gtest/gtest.h>

#include <string>

#include "app/CSVParser.h"
#include "statement/FormatSettings.h"
#include "statement/ParserCommons.h"

namespace {

TEST(CsvFieldTest, EncodesOneFieldByModeAndSeparator) {
    struct Case {
        const char* in;
        const char* sep;
        bool clean;
        const char* out;
    } cases[] = {
        // Quote mode: only what needs it is quoted, quotes are doubled.
        {"", ",", false, ""},
        {"Safeway", ",", false, "Safeway"},
        {"Smith, J.", ",", false, "\"Smith, J.\""},
        {"Smith, J.", ";", false, "Smith, J."},
        {"a;b", ";", false, "\"a;b\""},
        {"1,234.50", ",", false, "\"1,234.50\""},
        {"1.234,50", ";", false, "1.234,50"},
        {"12.5", ".", false, "\"12.5\""},
        {"say \"hi\"", ",", false, "\"say \"\"hi\"\"\""},
        {"\"", ";", false, "\"\"\"\""},
        {"line1\r\nline2", ",", false, "\"line1\r\nline2\""},
        {"cr\ronly", ";", false, "\"cr\ronly\""},
        {"12345678901", ",", false, "12345678901"},
        {"123456789012", ",", false, "\"123456789012\""},
        {"001234567890123", ";", false, "\"001234567890123\""},
        {"12345678901a", ",", false, "12345678901a"},
        {"-123456789012", ",", false, "-123456789012"},
        {"Café €", ",", false, "Café €"},
        // Clean mode: never quoted.
        {"Smith, J.", ",", true, "Smith. J."},
        {"a;b", ";", true, "a.b"},
        {"say \"hi\"", ",", true, "say .hi."},
        {"line1\r\nline2", ",", true, "line1  line2"},
        {"123456789012", ",", true, "123456789012"},
        {"1,234.50", ",", true, "1.234.50"},
        // With "." as the separator, dots and the dots made from quotes become blanks.
        {"12.5 \"x\"", ".", true, "12 5  x "},
        {"", ";", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " sep " + c.sep + (c.clean ? " clean" : " quote"));
        EXPECT_EQ(EncodeCSVField(c.in, c.sep, c.clean), c.out);
    }
}

TEST(CsvFieldTest, TheCommaLayoutQuotesOnlyWhatCouldShiftItsColumns) {
    struct Case {
        const char* in;
        bool clean;
        const char* out;
    } cases[] = {
        {"Rent", false, "Rent"},
        {"-12,50", false, "\"-12,50\""},
        {"a \"b\"", false, "\"a \"\"b\"\"\""},
        {"two\nlines", false, "\"two\nlines\""},
        {"123456789012", false, "123456789012"},
        {"a;b", false, "a;b"},
        {"-12,50", true, "-12.50"},
        {"two\r\nlines", true, "two  lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string field = "x,";  // appended after what a line holds already
        AppendCommaField(field, c.in, c.clean);
        EXPECT_EQ(field, std::string("x,") + c.out);
    }
}

// QuoteCSVField is the item filter of the line joiner: the regional list separator and the
// process-wide switch decide.
TEST(CsvFieldTest, TheItemFilterFollowsTheRegionalSeparatorAndTheCleanSwitch) {
    const FormatSettings saved = DefaultFormatSettings();
    const bool savedClean = CleanForQuotes;
    const std::vector<std::string> cells{"1", "Smith, J.", "a;b", ""};

    DefaultFormatSettings().ListSeparator = ",";
    CleanForQuotes = false;
    EXPECT_EQ(JoinStrings(",", cells, QuoteCSVField), "1,\"Smith, J.\",a;b,");
    CleanForQuotes = true;
    EXPECT_EQ(JoinStrings(",", cells, QuoteCSVField), "1,Smith. J.,a;b,");

    DefaultFormatSettings().ListSeparator = ";";
    CleanForQuotes = false;
    EXPECT_EQ(JoinStrings(";", cells, QuoteCSVField), "1;Smith, J.;\"a;b\";");

    DefaultFormatSettings() = saved;
    CleanForQuotes = savedClean;
}

}  // namespace
