#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

// Fields are looked at several bytes at a time: a byte that needs quotes must be found at every
// position of fields of every length, and bytes close to those (other control characters,
// neighbours in the code table, UTF-8 bytes) must not be taken for them.
TEST(CsvFieldTest, ABytePutsAFieldInQuotesWhereverItStands) {
    const std::string nearMisses = "a!#\x0B\x0C\x0E+-/:<\x7F\xC3\xA9\x80\xFF 9";
    const auto quoted = [](const std::string& s) {
        std::string out = "\"";
        for (const char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    for (const std::string sep : {",", ";", ".", "\t", "\xC2\xB7"}) {
        std::string plain;
        for (const char c : nearMisses)
            if (sep.find(c) == std::string::npos) plain += c;
        for (std::size_t n = 1; n <= 20; ++n) {
            std::string base;
            for (std::size_t i = 0; i < n; ++i) base += plain[i % plain.size()];
            SCOPED_TRACE("sep " + sep + ", " + std::to_string(n) + " bytes");
            EXPECT_EQ(EncodeCSVField(base, sep, false), base);
            for (const std::string& special :
                 {std::string("\""), std::string("\r"), std::string("\n"), sep}) {
                for (std::size_t at = 0; at + special.size() <= n; ++at) {
                    const std::string s =
                        base.substr(0, at) + special + base.substr(at + special.size());
                    EXPECT_EQ(EncodeCSVField(s, sep, false), quoted(s)) << "at " << at;
                }
            }
        }
    }
}

// A whole line is the fields encoded one by one and joined, appended to what the buffer holds.
TEST(CsvFieldTest, ALineIsItsFieldsEncodedAndJoined) {
    const std::vector<std::string> fields{"",
                                          "1",
                                          "Smith, J.",
                                          "a;b",
                                          "",
                                          "say \"hi\"",
                                          "line1\r\nline2",
                                          "12.5",
                                          "123456789012",
                                          "Caf\xC3\xA9 \xE2\x82\xAC",
                                          "a\xC2\xB7"
                                          "b",
                                          ""};
    const std::vector<std::string_view> views(fields.begin(), fields.end());
    for (const std::string sep : {",", ";", ".", "\xC2\xB7"}) {
        for (const bool clean : {false, true}) {
            SCOPED_TRACE("sep " + sep + (clean ? " clean" : " quote"));
            std::string expected = "kept";
            for (std::size_t i = 0; i < fields.size(); ++i)
                expected += (i > 0 ? sep : "") + EncodeCSVField(fields[i], sep, clean);
            std::string line = "kept";
            AppendCSVLine(line, views, sep, clean);
            EXPECT_EQ(line, expected);
        }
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
