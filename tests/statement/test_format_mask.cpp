/*
 * Tests number and date formatting with masks, general number text, and date parsing that follows
 * the regional settings. English() and German() build the two locales, and Date() builds serials
 * from calendar parts. FormatFloat masks hold up to three sections separated by ";" for positive,
 * negative and zero values. One randomized test proves the fast path used for amount masks gives
 * the same text as the general path. The StrToDate fixture sets the two-digit-year window to 2026
 * before each test and sets it to 0 afterwards.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "statement/FormatMask.h"

namespace {

// Default-constructed settings act as the English locale. The cases below show they write "." for
// decimals, "," for thousands, month/day/year short dates and a 12-hour long time.
FormatSettings English() {
    return FormatSettings{};
}

// The separators are the reverse of English, and the month and day names are UTF-8 byte strings
// that the expected texts compare byte for byte.
FormatSettings German() {
    FormatSettings fs;
    fs.DecimalSeparator = ",";
    fs.ThousandSeparator = ".";
    fs.DateSeparator = ".";
    fs.TimeSeparator = ":";
    fs.ListSeparator = ";";
    fs.ShortDateFormat = "dd.MM.yyyy";
    fs.LongDateFormat = "dddd, d. MMMM yyyy";
    fs.ShortTimeFormat = "HH:mm";
    fs.LongTimeFormat = "HH:mm:ss";
    fs.LongMonthNames = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                         "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
    fs.ShortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                          "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
    // Both day-name lists start with Sunday, the same order as DayOfWeek's 1 to 7.
    fs.LongDayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                       "Donnerstag", "Freitag", "Samstag"};
    fs.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    return fs;
}

// Adds the time fraction to the whole-day serial. For example, Date(2016, 12, 31, 12) is 42735 +
// 0.5. A bad part fails the calling test through EXPECT_TRUE and does not stop it.
TDate Date(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    TDate date;
    double time;
    EXPECT_TRUE(TryEncodeDate(y, m, d, date));
    EXPECT_TRUE(TryEncodeTime(h, n, s, ms, time));
    return date + time;
}

TEST(FormatFloat, EnglishSettings) {
    struct Case {
        const char* mask;
        double value;
        const char* text;
    } cases[] = {
        {",0.00;-,0.00", -1234.5, "-1,234.50"},
        {",0.00;-,0.00", 1234.5, "1,234.50"},
        {",0.00;-,0.00", 1234567.891, "1,234,567.89"},
        {",0.00;-,0.00", 0, "0.00"},
        {",0.00;-,0.00", 999.999, "1,000.00"},
        {"0.00;(0.00)", -12.5, "(12.50)"},
        {"0.00;(0.00)", 12.5, "12.50"},
        // The negative section decides the grouping and the decimals of negative values.
        {"0.00;-,0.00", -1234.5, "-1,234.50"},
        {",0.00;-0.00", -1234.5, "-1234.50"},
        {",0.00;-,0.000", -1.5, "-1.500"},
        {"0.00;-0.00 ", -1.5, "-1.50 "},
        {"00.00;-00.00", 1.5, "01.50"},
        {"0.0#;-0.0#", -1.5, "-1.5"},
        {"#.00;-#.00", 0.5, ".50"},
        {"#.00;-#.00", -0.5, "-.50"},
        {"0;-0", 2.5, "3"},
        {"0;-0", -2.5, "-3"},
        {"0", 0.5, "1"},
        {"0.0", 0.05, "0.1"},
        {",0.0000;-,0.0000", 1234.5612, "1,234.5612"},
        {",0.0000;-,0.0000", -0.00004, "0.0000"},
        {"0.0000;-0.0000", 1.23456, "1.2346"},
        {"#,##0.00", 1234.5, "1,234.50"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", 12, "12"},
        {"#,##0", 0, "0"},
        {"#.##", 1234, "1234"},
        {"#.##", 0.5, ".5"},
        {"#.##", 0, ""},
        {"#", 0.4, ""},
        {"0.00", 1e20, "100000000000000000000.00"},
        {"0.00", 1e-10, "0.00"},
        // Rounding works on the decimal digits of the value, half away from zero.
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.00", 2.675, "2.68"},
        {"0.00", 1.005, "1.01"},
        {"0.00", 0.994, "0.99"},
        {"0.00", 9.995, "10.00"},
        // Zero and what rounds to it: no minus sign, the zero section when there is one.
        {"0.00", -0.004, "0.00"},
        {"0.00", -0.005, "-0.01"},
        {"0.00;(0.00)", -0.001, "0.00"},
        {"0;-0", -0.4, "0"},
        {"0", -0.0, "0"},
        {"0.00;-0.00;zero", 0, "zero"},
        {"0.00;-0.00;zero", 0.001, "zero"},
        {"0.00;-0.00;zero", -0.001, "zero"},
        {"0.0000;-0.00", -0.001, "0.0000"},
        // An empty section falls back to the first one, which then writes the sign.
        {"#,##0.00;;Zero", -1234, "-1,234.00"},
        {"#,##0.00;;Zero", 0, "Zero"},
        {"0.00;(0.00);", 0, "0.00"},
        {"0.00;", -1, "-1.00"},
        // Digit places around literals; surplus integer digits go to the first place.
        {"00-00", 1234, "12-34"},
        {"00-00", 123456, "1234-56"},
        {"00-00", 5, "00-05"},
        {"##-##", 5, "-5"},
        {".00", 12.5, "12.50"},
        {"0.#0", 1.5, "1.50"},
        {"000.0", 1.25, "001.3"},
        {"$0.00", -5, "-$5.00"},
        {"\"USD \"0.00", 3, "USD 3.00"},
        {"'#'0", 3, "#3"},
        {"0.00 \"a;b\";-0.00", 1, "1.00 a;b"},
        {"0.00 \"a;b\";-0.00", -1, "-1.00"},
        {"0 E", 3, "3 E"},
        {"0x", 3, "3x"},
        // Scientific masks.
        {"0.000E+00", 1234, "1.234E+03"},
        {"0.000E+00", -1234, "-1.234E+03"},
        {"0.000E+00", 0.5, "5.000E-01"},
        {"0.000E+00", 0, "0.000E+00"},
        {"0.000E+00", 1234.5, "1.235E+03"},
        {"0.000E+00", 9999.9, "1.000E+04"},
        {"#.###E-0", 1234, "1.234E3"},
        {"#.###E-0", 0.5, "5E-1"},
        {"#.###E-0", 0, "0E0"},
        {"0.00e+00", 12345, "1.23e+04"},
        {"00.0E+0", 12345, "12.3E+3"},
        {"0E-000", 1e-20, "1E-020"},
        {"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
    };
    const FormatSettings fs = English();
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.mask, c.value, fs), c.text) << c.mask << " with " << c.value;
}

// In a mask, "." and "," mark the decimal point and grouping; the text uses the settings'
// separators. For example, ",0.00" on -1234.5 gives "-1.234,50" here.
TEST(FormatFloat, GermanSettings) {
    struct Case {
        const char* mask;
        double value;
        const char* text;
    } cases[] = {
        {",0.00;-,0.00", -1234.5, "-1.234,50"},
        {",0.0000;-,0.0000", 1234567.5, "1.234.567,5000"},
        {"0.00", 12.5, "12,50"},
        {"#.00", 0.5, ",50"},
        {"0.0E+00", 1234, "1,2E+03"},
        {"0", 12.5, "13"},
    };
    const FormatSettings fs = German();
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.mask, c.value, fs), c.text) << c.mask << " with " << c.value;
}

// The amount masks of the lists and files are written without scanning the mask; a third section
// that writes zero as the first section would sends the same mask down the general path, which
// must give the same text for every finite value.
TEST(FormatFloat, AmountMasksWriteWhatTheGeneralPathWrites) {
    // The hand-picked values cover signed zero, decimal midpoints, doubles just below a midpoint,
    // magnitudes beyond 15 significant digits, the largest finite double and the smallest
    // denormal.
    std::vector<double> values = {0.0, -0.0, 0.005, -0.005, 0.0049999999999999, 2.675, 1.005, 9.995,
                                  -999.995, 0.49999999999999994, 0.1 + 0.2, 0.00005, 999.99995,
                                  1e15, -1e15, 999999999999999.5, 999999999.995,
                                  // Just below a midpoint, where a product in double would
                                  // round up to it.
                                  113080655.63499999, 21542695.224999998, 86081650.524999991, 1e9,
                                  0.00001, 0.0000099999999999999991, 123456789012345678.0, 1e300,
                                  1e-300, std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min()};
    // A fixed seed makes every run draw the same values. The failure message prints 17 significant
    // digits, enough to rebuild the exact double.
    std::mt19937_64 random(20240115);
    std::uniform_int_distribution<long long> cents(-100000000000, 100000000000);
    std::uniform_int_distribution<int> places(0, 6);
    std::uniform_int_distribution<int> exponents(-12, 20);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<std::uint64_t> bits;
    double tenths[7] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    double balance = 0;
    for (int i = 0; i < 20000; ++i) {
        // Running sums of amounts are seldom the double nearest to a decimal.
        balance += static_cast<double>(cents(random) / 1000) / 100;
        values.push_back(balance);
        values.push_back(balance / 1e4);
        values.push_back(static_cast<double>(cents(random)) / 100);
        // Halfway between two texts in decimal, most of them not in binary.
        values.push_back((static_cast<double>(cents(random) / 10) + 0.5) / tenths[places(random)]);
        values.push_back(mantissa(random) * std::pow(10.0, exponents(random)));
        // Random bit patterns reach every exponent. NaN and infinity are skipped because the test
        // covers finite values only.
        const double any = std::bit_cast<double>(bits(random));
        if (std::isfinite(any)) values.push_back(any);
    }
    FormatSettings spaced = English();
    // A two-byte thousands separator checks that grouping copies the whole separator string.
    spaced.ThousandSeparator = "\xC2\xA0";
    FormatSettings ungrouped = German();
    // With an empty thousands separator, grouping writes nothing between the digit groups.
    ungrouped.ThousandSeparator = "";
    const char* masks[] = {",0.00;-,0.00", ",0.0000;-,0.0000",  "0.00;-0.00", "0.00", ",0",
                           "0.",           "0.000000;-0.000000"};
    for (const FormatSettings& fs : {English(), German(), spaced, ungrouped}) {
        for (const char* mask : masks) {
            // A mask without ";" makes find return npos, so substr keeps all of it. For example,
            // "0." yields the general mask "0.;-0.;0.", and ",0.00;-,0.00" yields
            // ",0.00;-,0.00;,0.00".
            const std::string first = std::string(mask).substr(0, std::string(mask).find(';'));
            const std::string general = first + ";-" + first + ";" + first;
            for (const double value : values) {
                ASSERT_EQ(FormatFloat(mask, value, fs), FormatFloat(general, value, fs))
                    << mask << " with " << std::setprecision(17) << value;
            }
        }
    }
}

// These masks have unterminated quotes, four sections, an empty first section, no digit
// placeholder outside quotes, or an exponent with no digits before it. Each value sign is tried,
// so the error cannot depend on which section would be chosen.
TEST(FormatFloat, InvalidMasks) {
    const char* masks[] = {
        "", "\"abc", "0.00 'x", "0;-0;0;0", "0;-0;0;", "abc", ";-0", "\"0.00\"", "E+00", "0;\"-0",
    };
    for (const char* mask : masks) {
        for (const double value : {1234.5678, -1234.5678, 0.0})
            EXPECT_THROW(FormatFloat(mask, value, English()), FormatError) << mask;
    }
}

// The two-argument overload reads DefaultFormatSettings() at call time. The saved copy is restored
// even if the German check fails, because EXPECT does not stop the test.
TEST(FormatFloat, DefaultSettingsAreUsed) {
    FormatSettings& defaults = DefaultFormatSettings();
    const FormatSettings saved = defaults;
    defaults = German();
    EXPECT_EQ(FormatFloat(",0.00", 1234.5), "1.234,50");
    defaults = saved;
    EXPECT_EQ(FormatFloat(",0.00", 1234.5), "1,234.50");
}

// Field letters ignore case. An "m" next to an hour reads as minutes, otherwise as the month.
// "ddddd" and "dddddd" expand to the short and long date masks, and "c" leaves out the time when
// it is midnight. An am/pm marker switches the nearest hour to 12-hour, showing 0 hours as 12. "y"
// writes two digits and "yyy" writes four.
TEST(FormatDateTime, EnglishSettings) {
    const TDate newYearsEve = Date(2016, 12, 31);
    const TDate afternoon = Date(2016, 12, 31, 13, 5, 9, 45);
    const TDate morning = Date(2010, 1, 5, 0, 7, 0);
    struct Case {
        const char* mask;
        TDate value;
        const char* text;
    } cases[] = {
        {"YYYY-MM-DD", newYearsEve, "2016-12-31"},
        {"#YYYY-MM-DD#", newYearsEve, "#2016-12-31#"},
        {"yyyy-mm-dd", newYearsEve, "2016-12-31"},
        {"m/dd/yyyy", Date(2010, 1, 5), "1/05/2010"},
        {"dd/mm/yyyy", newYearsEve, "31/12/2016"},
        {"dd.mm.yyyy", newYearsEve, "31.12.2016"},
        {"d-m-yy", Date(2010, 1, 5), "5-1-10"},
        {"y", newYearsEve, "16"},
        {"yyy", newYearsEve, "2016"},
        {"Yyyy", newYearsEve, "2016"},
        {"ddd dddd", newYearsEve, "Sat Saturday"},
        {"mmm mmmm", newYearsEve, "Dec December"},
        {"ddddd", newYearsEve, "12/31/2016"},
        {"dddddd", newYearsEve, "Saturday, December 31, 2016"},
        {"hh:nn:ss.zzz", afternoon, "13:05:09.045"},
        {"h:n:s.z", afternoon, "13:5:9.45"},
        {"h:m", afternoon, "13:5"},
        {"hh:mm", afternoon, "13:05"},
        {"hh dd mm", afternoon, "13 31 12"},  // the day field breaks the link to the hour
        {"hh\"h\"mm", afternoon, "13h05"},
        {"h:mm am/pm", afternoon, "1:05 pm"},
        {"h:mm AM/PM", afternoon, "1:05 PM"},
        {"h:mm Am/Pm", morning, "12:07 Am"},
        {"h a/p", afternoon, "1 p"},
        {"h A/P", morning, "12 A"},
        {"h ampm", afternoon, "1 PM"},
        {"h 'x' hh ampm", afternoon, "13 x 01 PM"},  // only the hour nearest the marker
        {"h ax", afternoon, "13 ax"},
        {"yyyymmddhhnnss\".000\"", afternoon, "20161231130509.000"},
        {"YYYYMMDDHHNNSSZZZ", afternoon, "20161231130509045"},
        {"yyyyMMDD", afternoon, "20161231"},
        {"c", afternoon, "12/31/2016 1:05:09 PM"},
        {"c", newYearsEve, "12/31/2016"},
        {"t", afternoon, "1:05 PM"},
        {"tt", afternoon, "1:05:09 PM"},
        {"'Date:' yyyy", newYearsEve, "Date: 2016"},
        {"\"mm\"-mm", newYearsEve, "mm-12"},
        {"Week x yyyy", newYearsEve, "Week x 2016"},
        {"d \xC3\xBC\xE2\x82\xAC yyyy", newYearsEve, "31 \xC3\xBC\xE2\x82\xAC 2016"},
        // Negative serials: days counted back, the fraction's magnitude the time.
        {"yyyy-mm-dd hh:nn", -1.25, "1899-12-29 06:00"},
        {"yyyy-mm-dd hh:nn", 0, "1899-12-30 00:00"},
    };
    const FormatSettings fs = English();
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.mask, c.value, fs), c.text) << c.mask << " with " << c.value;
}

// "/" and ":" in a mask write the settings' date and time separators. That is why "dd/mm/yyyy"
// gives "01.03.2016", and why changing TimeSeparator turns "hh:nn" into "13.05".
TEST(FormatDateTime, GermanSettings) {
    const TDate afternoon = Date(2016, 3, 1, 13, 5, 9);
    struct Case {
        const char* mask;
        const char* text;
    } cases[] = {
        {"dd/mm/yyyy", "01.03.2016"},
        {"dd.mm.yyyy", "01.03.2016"},
        {"d. mmmm yyyy", "1. M\xC3\xA4rz 2016"},
        {"ddd, d. mmm", "Di, 1. M\xC3\xA4r"},
        {"ddddd", "01.03.2016"},
        {"dddddd", "Dienstag, 1. M\xC3\xA4rz 2016"},
        {"c", "01.03.2016 13:05:09"},
        {"hh:nn", "13:05"},
    };
    FormatSettings fs = German();
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.mask, afternoon, fs), c.text) << c.mask;
    fs.TimeSeparator = ".";
    EXPECT_EQ(FormatDateTime("hh:nn", afternoon, fs), "13.05");
}

// Masks with no field outside quotes, or with an unterminated quote, throw. So do values outside
// years 1 to 9999, and NaN.
TEST(FormatDateTime, InvalidMasksAndValues) {
    const char* masks[] = {"", "\"yyyy", "yyyy 'x", "\"yyyy\"", "xx-!", "Week"};
    for (const char* mask : masks)
        EXPECT_THROW(FormatDateTime(mask, 42735, English()), FormatError) << mask;
    const double values[] = {2958466, -693594, 1e300, std::numeric_limits<double>::quiet_NaN()};
    for (const double value : values)
        EXPECT_THROW(FormatDateTime("yyyy", value, English()), FormatError) << value;
}

// "c" expands to the short date mask, which here is "ddddd" and expands to the short date mask
// again. The call must still return without throwing.
TEST(FormatDateTime, RegionalMasksDoNotRecurseForever) {
    FormatSettings fs = English();
    fs.ShortDateFormat = "ddddd";
    EXPECT_NO_THROW(FormatDateTime("c", 42735, fs));
}

// Text is limited to 15 significant digits, so 0.1 + 0.2 gives "0.3" and 1/3 gives fifteen threes.
// Exponent form starts below 0.0001 and from 1E15. Negative zero writes "0".
TEST(FloatToStr, GeneralFormat) {
    struct Case {
        double value;
        const char* english;
        const char* german;
    } cases[] = {
        {1234567.5, "1234567.5", "1234567,5"},
        {0.1, "0.1", "0,1"},
        {-3, "-3", "-3"},
        {0, "0", "0"},
        {-0.0, "0", "0"},
        {0.1 + 0.2, "0.3", "0,3"},
        {1.0 / 3, "0.333333333333333", "0,333333333333333"},
        {2.675, "2.675", "2,675"},
        {0.0001, "0.0001", "0,0001"},
        {0.00001, "1E-5", "1E-5"},
        {-1.5e-7, "-1.5E-7", "-1,5E-7"},
        {999999999999999, "999999999999999", "999999999999999"},
        {1e15, "1E15", "1E15"},
        {123456789012345678.0, "1.23456789012346E17", "1,23456789012346E17"},
        {1234.5612, "1234.5612", "1234,5612"},
        {std::numeric_limits<double>::infinity(), "INF", "INF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToStr(c.value, English()), c.english) << c.value;
        EXPECT_EQ(FloatToStr(c.value, German()), c.german) << c.value;
    }
}

// Dot-separated regional settings with the given short date mask.
FormatSettings DotSeparated(const char* shortDate) {
    // Starting from German() makes "." the DateSeparator that each "/" in the short date mask
    // stands for.
    FormatSettings fs = German();
    fs.ShortDateFormat = shortDate;
    return fs;
}

class StrToDate : public ::testing::Test {
protected:
    // With the window year fixed at 2026, two-digit years map to 1976 through 2075 whatever the
    // clock says.
    void SetUp() override { SetDateWindowYear(2026); }
    void TearDown() override { SetDateWindowYear(0); }
};

// Fields are read in the order of d, m and y in ShortDateFormat, and they must be joined by the
// DateSeparator. Spaces around fields are allowed. A missing year takes the window year, 2026. A
// four-digit "0075" stays year 75, and month names are not accepted.
TEST_F(StrToDate, FollowsTheShortDateOrder) {
    FormatSettings ymd = English();
    ymd.ShortDateFormat = "yyyy-MM-dd";
    ymd.DateSeparator = "-";
    FormatSettings quoted = German();
    quoted.ShortDateFormat = "'Y' dd.MM.yyyy";
    // Short dates that end with a separator or a word after the last field.
    const FormatSettings korean = DotSeparated("yy/ m/ d/");
    const FormatSettings hungarian = DotSeparated("yyyy/ mm/ dd/");
    const FormatSettings bulgarian = DotSeparated("d/mm/yy \"\xD0\xB3\"/");
    struct Case {
        const char* text;
        FormatSettings fs;
        int y, m, d;  // year 0: not a date
    } cases[] = {
        {"12/31/2016", English(), 2016, 12, 31},
        {" 1/5/2010 ", English(), 2010, 1, 5},
        {"1 / 5 / 2010", English(), 2010, 1, 5},
        {"12/31/16", English(), 2016, 12, 31},
        {"1/1/75", English(), 2075, 1, 1},  // two-digit years: 1976 .. 2075
        {"1/1/76", English(), 1976, 1, 1},
        {"1/1/00", English(), 2000, 1, 1},
        {"1/1/0075", English(), 75, 1, 1},
        {"12/31", English(), 2026, 12, 31},
        {"2/29/2016", English(), 2016, 2, 29},
        {"2/29/2017", English(), 0, 0, 0},
        {"13/1/2016", English(), 0, 0, 0},
        {"12-31-2016", English(), 0, 0, 0},
        {"12/31/2016x", English(), 0, 0, 0},
        {"12/31/12345", English(), 0, 0, 0},
        {"12/31/", English(), 0, 0, 0},
        {"12", English(), 0, 0, 0},
        {"", English(), 0, 0, 0},
        {"Dec/31/2016", English(), 0, 0, 0},
        {"31.12.2016", German(), 2016, 12, 31},
        {"31.12.16", German(), 2016, 12, 31},
        {"31. 12. 2016", German(), 2016, 12, 31},
        {"31.12", German(), 2026, 12, 31},
        {"12/31/2016", German(), 0, 0, 0},
        {"31.12.2016", quoted, 2016, 12, 31},  // quoted text does not name the order
        {"2016-12-31", ymd, 2016, 12, 31},
        {"16-12-31", ymd, 2016, 12, 31},
        {"12-31", ymd, 2026, 12, 31},
        {"24. 3. 5.", korean, 2024, 3, 5},
        {"24. 3. 5", korean, 2024, 3, 5},  // the closing separator may be left out
        {"3. 5.", korean, 2026, 3, 5},
        {"24. 3. 5..", korean, 0, 0, 0},
        {"24. 3. 5. 6", korean, 0, 0, 0},
        {"2024. 03. 05.", hungarian, 2024, 3, 5},
        {"5.03.24 \xD0\xB3.", bulgarian, 2024, 3, 5},
        {"5.03.24", bulgarian, 2024, 3, 5},
        {"5.03.24 \xD0\xB3", bulgarian, 0, 0, 0},  // half the word and separator
        {"5.03.24 .", bulgarian, 0, 0, 0},
        {"31.12.2016.", German(), 0, 0, 0},  // a mask that ends on its year takes nothing more
        {"5.03.24 \xD0\xB3.", German(), 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The value starts at -1 and is only decoded when the parse succeeds, so a failed parse
        // need not touch it.
        TDate value = -1;
        const bool ok = TryStrToDate(c.text, value, c.fs);
        EXPECT_EQ(ok, c.y != 0) << c.text;
        if (ok && c.y != 0) {
            const DateParts p = DecodeDateTime(value);
            EXPECT_EQ(p.Year * 10000 + p.Month * 100 + p.Day, c.y * 10000 + c.m * 100 + c.d)
                << c.text;
        }
    }
}

// The window runs from the current year minus 50 to the current year plus 49. For 2051 that is
// 2001 to 2100, so "00" becomes 2100.
TEST_F(StrToDate, WindowMovesWithTheCurrentYear) {
    struct Case {
        int currentYear, twoDigits, year;
    } cases[] = {
        {2026, 75, 2075}, {2026, 76, 1976}, {2000, 49, 2049}, {2000, 50, 1950},
        {2049, 99, 1999}, {2050, 99, 2099}, {2050, 0, 2000},  {2051, 0, 2100},
    };
    for (const auto& c : cases) {
        SetDateWindowYear(c.currentYear);
        TDate value;
        const std::string text = "1/1/" + std::to_string(c.twoDigits);
        ASSERT_TRUE(TryStrToDate(text, value, English())) << text;
        EXPECT_EQ(DecodeDateTime(value).Year, c.year) << c.currentYear << " " << text;
    }
}

// Two-digit years read back within the fixture's window (1976 .. 2075).
TEST_F(StrToDate, ShortDateReadsBack) {
    for (const FormatSettings& fs :
         {English(), German(), DotSeparated("yy/ m/ d/"), DotSeparated("d/mm/yy \"\xD0\xB3\"/")}) {
        // A 97-day step reaches many different days and months from 1990 to 2030. All of these
        // years lie in the 1976 to 2075 window, so a two-digit year text still reads back to the
        // same serial.
        for (TDate d = Date(1990, 1, 1); d < Date(2030, 1, 1); d += 97) {
            TDate back;
            const std::string text = FormatDateTime(fs.ShortDateFormat, d, fs);
            ASSERT_TRUE(TryStrToDate(text, back, fs)) << text;
            EXPECT_EQ(back, d) << text;
        }
    }
}

}  // namespace
