/*
 * Checks TDateHelper's reading of dates from text under a clock fixed at 15 June 2017, with
 * English regional settings. The fixture resets the regional settings, fixes the clock, runs
 * Initialize and sets the preferred format "M/D/Y". Its teardown restores the settings and the
 * clock and turns dots back on as separators. Outcome turns each conversion into a short string,
 * so that table tests can compare failure, success without a date, the calendar day and the time
 * of day. Further tests cover the two-digit year window, the confirmation of a date format, the
 * month-name tables, the format-list helpers, date and range search in free text, a random
 * comparison of the fast path against ConvertDateGeneral, and random and invalid texts sent
 * through every recogniser.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "statement/AmountHelper.h"
#include "statement/DateHelper.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/MatchHelper.h"

namespace {

// 780 of the 1440 minutes in a day is 13:00. Every successful conversion carries this time, as the
// last test checks.
constexpr double kOnePm = 780.0 / 1440.0;

// The time of 0.25 of a day (06:00) differs from 13:00, so a converted date can never be confused
// with the clock's own value. The year 2017 is the default for texts without a year and sets the
// year window.
TDate June15th2017() {
    TDate d = 0;
    TryEncodeDate(2017, 6, 15, d);
    return d + 0.25;
}

// Every test starts from the state the program has at start in a year-2017 world with English
// regional settings and "/" as the date separator.
class DateHelperTest : public ::testing::Test {
protected:
    // The settings must be reset and the clock fixed before Initialize, because Initialize takes
    // the preferred format from ShortDateFormat and the current year from the clock (see
    // StartUpTakesTheRegionalFormat). The preferred format is set after Initialize so that
    // Initialize does not overwrite it.
    void SetUp() override {
        saved_ = DefaultFormatSettings();
        DefaultFormatSettings() = FormatSettings{};
        TDateHelper::SetClock(&June15th2017);
        TDateHelper::Initialize();
        TDateHelper::SetPreferredDateFormat("M/D/Y");
    }
    // DotsCountAsSeparatorsUnlessTurnedOff turns dots off, so they are turned back on here.
    // Initialize then runs again with the real clock.
    void TearDown() override {
        DefaultFormatSettings() = saved_;
        TDateHelper::SetClock(nullptr);
        TDateHelper::ConsiderDotAsSeparator(true);
        TDateHelper::Initialize();
    }

private:
    FormatSettings saved_;
};

// "fail", "no date" (success without a date), or the date as "YYYY-MM-DD" with " midnight"
// appended when it does not carry 13:00.
std::string Outcome(bool ok, TDate date) {
    // A failure that still wrote a date is reported separately from a plain "fail", so tests can
    // require that failures leave zero behind.
    if (!ok) return date == 0 ? "fail" : "fail with a date";
    if (date == 0) return "no date";
    const DateParts p = DecodeDateTime(date);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
    std::string result = buffer;
    // Only the part after the day counts. "12/31/116" gives "0116-12-31 midnight" because its date
    // carries no 13:00.
    const double fraction = std::fabs(date - std::trunc(date));
    if (std::fabs(fraction - kOnePm) > 1e-9) result += fraction == 0 ? " midnight" : " odd time";
    return result;
}

std::string Convert(const std::string& text, const std::string& format = "m/d/y",
                    int yearToUse = 0) {
    // The date starts at -1, so a failure prints "fail" only if ConvertDate reset it to zero.
    TDate date = -1;
    const bool ok = TDateHelper::ConvertDate(text, date, format, yearToUse);
    return Outcome(ok, date);
}

struct DateCase {
    std::string text;
    std::string format;
    int yearToUse;
    std::string expected;
};

void ExpectDates(const std::vector<DateCase>& cases) {
    for (const DateCase& c : cases) {
        // ConvertDate can change the confirmed format (see UnambiguousDatesConfirmTheirFormat), so
        // it is reset before each case to stop one case affecting the next.
        TDateHelper::SetConfirmedDateFormat("M/D/Y");
        EXPECT_EQ(Convert(c.text, c.format, c.yearToUse), c.expected)
            << '"' << c.text << "\" as " << c.format << ", year " << c.yearToUse;
    }
}

// A text without a year takes 2017 from the clock unless a year is passed in: 2010 is used as
// given, and -1 makes the conversion fail. A day above 12 overrides the format's order, so
// "31/12/2016" reads as 31 December even under "m/d/y".
TEST_F(DateHelperTest, DigitForms) {
    ExpectDates({
        {"12/31/2016", "m/d/y", 0, "2016-12-31"},
        {"31/12/2016", "m/d/y", 0, "2016-12-31"},
        {"1/2/2016", "m/d/y", 0, "2016-01-02"},
        {"1/2/2016", "d/m/y", 0, "2016-02-01"},
        {"12/31'16", "m/d/y", 0, "2016-12-31"},
        {" 1/15'24", "m/d/y", 0, "2024-01-15"},
        {"12/31/16", "m/d/y", 0, "2016-12-31"},
        {"123116", "m/d/y", 0, "2016-12-31"},
        {"12312016", "m/d/y", 0, "2016-12-31"},
        {"20161231", "m/d/y", 0, "2016-12-31"},
        {"2016-12-31", "m/d/y", 0, "2016-12-31"},
        {"31.12.2016", "m/d/y", 0, "2016-12-31"},
        {"1.12.2016", "m/d/y", 0, "2016-01-12"},
        {"12.31.2016", "m/d/y", 0, "2016-12-31"},
        {"12/31/2016 10:30", "m/d/y", 0, "2016-12-31"},
        {"#12/31/2016#", "m/d/y", 0, "2016-12-31"},
        {"12/31", "m/d/y", 0, "2017-12-31"},
        {"12/31", "m/d/y", 2010, "2010-12-31"},
        {"12/31", "m/d/y", -1, "fail"},
        // Eight digits that do not start with a year split by the format's first letter.
        {"00161231", "Y/M/D", 0, "2016-12-31"},
        {"00161231", "y/m/d", 0, "fail"},
        // The format rotation wraps from the last format to the first.
        {"12/31", "y/m/d", 0, "2017-12-31"},
        {"31/12/2016", "y/m/d", 0, "2016-12-31"},
        {"12/31/2016", "D/M/Y", 0, "2016-12-31"},
    });
}

// Ordinals, other languages' month names and month-first or day-first word orders all give the
// same day. "12DEC2016" reads as 12 December, and a missing year again comes from the clock.
TEST_F(DateHelperTest, WordForms) {
    ExpectDates({
        {"Dec 31, 2016", "m/d/y", 0, "2016-12-31"},
        {"December 31st, 2016", "m/d/y", 0, "2016-12-31"},
        {"31 Dec 2016", "m/d/y", 0, "2016-12-31"},
        {"31-DEC-2016", "m/d/y", 0, "2016-12-31"},
        {"Dec-31-2016", "m/d/y", 0, "2016-12-31"},
        {"12DEC2016", "m/d/y", 0, "2016-12-12"},
        {"Sept 5, 2016", "m/d/y", 0, "2016-09-05"},
        {"1 AUGUST 2016", "m/d/y", 0, "2016-08-01"},
        {"August 22nd, 2016", "m/d/y", 0, "2016-08-22"},
        {"3rd March 2016", "m/d/y", 0, "2016-03-03"},
        {"31 décembre 2016", "m/d/y", 0, "2016-12-31"},
        {"5 janvier 2017", "m/d/y", 0, "2017-01-05"},
        {"31 março 2016", "m/d/y", 0, "2016-03-31"},
        {"3 März 2016", "m/d/y", 0, "2016-03-03"},
        {"15 DEC", "m/d/y", 0, "2017-12-15"},
        {"DEC 15", "m/d/y", 0, "2017-12-15"},
        {"12/31/2016 (UTC+1)", "m/d/y", 0, "2016-12-31"},
        {"5 agosto 2016", "m/d/y", 0, "2016-08-05"},
        {"5 de agosto de 2016", "m/d/y", 0, "2016-08-05"},
        {"5 Augustus 2016", "m/d/y", 0, "2016-08-05"},
        {"August 31st, 2016", "m/d/y", 0, "2016-08-31"},
        {"2nd August 2016", "m/d/y", 0, "2016-08-02"},
        {"Augustus 4th, 2016", "m/d/y", 0, "2016-08-04"},
        {"1 AUGUST 2016", "d/m/y", 0, "2016-08-01"},
    });
}

// A leading word such as "BALANCE" or a weekday makes the text fail here, and so does "Dec 31
// 2016" without its comma. FindDate is the function that skips leading words.
TEST_F(DateHelperTest, TextsThatAreNotDates) {
    ExpectDates({
        {"", "m/d/y", 0, "fail"},
        {"10:30", "m/d/y", 0, "fail"},
        {"BALANCE 12/31/2016", "m/d/y", 0, "fail"},
        {"00/00/0000", "m/d/y", 0, "fail"},
        {"Dec 31 2016", "m/d/y", 0, "fail"},
        {"Monday, December 5, 2016", "m/d/y", 0, "fail"},
        {"Friday, December 2, 2016", "m/d/y", 0, "fail"},
        {"Thursday, December 1, 2016", "m/d/y", 0, "fail"},
        {"13/13/2016", "m/d/y", 0, "fail"},
        {"12/32/2016", "m/d/y", 0, "fail"},
        {"12//2016", "m/d/y", 0, "fail"},
        {"1/2/3/4", "m/d/y", 0, "fail"},
        {"1234567", "m/d/y", 0, "fail"},
        {"hello 7", "m/d/y", 0, "fail"},
    });
}

// With the year at 2017, two-digit years 70 to 99 and 00 to 46 are read, and 47 to 69 fail.
// Four-digit 1901 fails while 1902 is read. After SetCurrentYear(2021) the window moves, so 50
// gives 1950 and 51 fails, yet a text without a year still takes 2017.
TEST_F(DateHelperTest, YearWindow) {
    ExpectDates({
        {"12/31/46", "m/d/y", 0, "2046-12-31"},
        {"12/31/47", "m/d/y", 0, "fail"},
        {"12/31/50", "m/d/y", 0, "fail"},
        {"12/31/69", "m/d/y", 0, "fail"},
        {"12/31/70", "m/d/y", 0, "1970-12-31"},
        {"12/31/00", "m/d/y", 0, "2000-12-31"},
        {"12/31/1901", "m/d/y", 0, "fail"},
        {"12/31/1902", "m/d/y", 0, "1902-12-31"},
        {"12/31/116", "m/d/y", 0, "0116-12-31 midnight"},
    });
    TDateHelper::SetCurrentYear(2021);
    ExpectDates({
        {"12/31/50", "m/d/y", 0, "1950-12-31"},
        {"12/31/51", "m/d/y", 0, "fail"},
        // The default year for dates without one stays the year of the start.
        {"12/31", "m/d/y", 0, "2017-12-31"},
    });
}

TEST_F(DateHelperTest, TwentyNinthOfFebruary) {
    // 29 February in a year that is not a leap year counts as success without a date, unlike 30
    // February, which fails.
    ExpectDates({
        {"2/29/2017", "m/d/y", 0, "no date"},
        {"2/29/2016", "m/d/y", 0, "2016-02-29"},
        {"2/30/2016", "m/d/y", 0, "fail"},
    });
}

// ConfirmedDateFormat keeps the reset value "M/D/Y" when the text leaves the order open. This
// happens with a day below 13, a two-digit year, no "/" or "." in the text, an all-digit number, a
// month word, or an invalid date. A text whose order is clear confirms the lower-case format that
// read it.
TEST_F(DateHelperTest, UnambiguousDatesConfirmTheirFormat) {
    struct Case {
        std::string text, format, confirmed;
    } cases[] = {
        {"12/31/2016", "m/d/y", "m/d/y"},
        {"31/12/2016", "m/d/y", "d/m/y"},
        {"31.12.2016", "m/d/y", "d/m/y"},
        {"12/31", "y/m/d", "m/d/y"},     // the added year counts as written
        {"1/2/2016", "m/d/y", "M/D/Y"},  // day below 13
        {"12/31/16", "m/d/y", "M/D/Y"},  // two-digit year
        {"12/31'16", "m/d/y", "M/D/Y"},
        {"2016-12-31", "m/d/y", "M/D/Y"},  // neither "/" nor "." in the text
        {"12312016", "m/d/y", "M/D/Y"},    // the text reads as a number
        {"Dec 31, 2016", "m/d/y", "M/D/Y"},
        {"2/29/2017", "d/m/y", "m/d/y"},  // a success without a date confirms as well
        {"13/13/2016", "m/d/y", "M/D/Y"},
    };
    for (const Case& c : cases) {
        TDateHelper::SetConfirmedDateFormat("M/D/Y");
        TDate date = 0;
        TDateHelper::ConvertDate(c.text, date, c.format, 0);
        EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), c.confirmed) << c.text;
    }
}

// An empty format stands for the preferred one. When the preferred format is itself empty,
// GetDateFormatIndex returns -1 and the current format falls back to "m/d/y".
TEST_F(DateHelperTest, EmptyFormatMeansThePreferredOne) {
    TDateHelper::SetPreferredDateFormat("d/m/y");
    EXPECT_EQ(Convert("1/2/2016", ""), "2016-02-01");
    EXPECT_EQ(Convert("1/2/2016", "m/d/y"), "2016-01-02");
    TDateHelper::SetPreferredDateFormat("Y/M/D");
    EXPECT_EQ(Convert("00161231", ""), "2016-12-31");
    // An empty preferred format is not read past its end: eight digits split two, two, four.
    TDateHelper::SetPreferredDateFormat("");
    EXPECT_EQ(Convert("12312016", ""), "2016-12-31");
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(""), -1);
    EXPECT_EQ(TDateHelper::GetCurrentDateFormat(), "m/d/y");
}

// The overload without a format uses the current format, and the preferred "dd.MM.yyyy" makes
// "1/2/2016" read day first, as 1 February.
TEST_F(DateHelperTest, SecondFormUsesTheCurrentFormat) {
    TDateHelper::SetPreferredDateFormat("dd.MM.yyyy");
    TDate date = 0;
    EXPECT_TRUE(TDateHelper::ConvertDate("1/2/2016", date, 0));
    EXPECT_EQ(Outcome(true, date), "2016-02-01");
    EXPECT_TRUE(TDateHelper::IsDate("12/31/2016"));
    EXPECT_FALSE(TDateHelper::IsDate("CORNER CAFE"));
}

// The default list of separators contains ".". When dots are turned off, "1.12.2016" fails, but a
// point after a day above 12 or after a month word still separates. A regional separator of "."
// puts the dot back, at the head of the list, even with dots turned off.
TEST_F(DateHelperTest, DotsCountAsSeparatorsUnlessTurnedOff) {
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (std::vector<std::string>{"/", "-", ".", "'"}));
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (std::vector<std::string>{"/", "-", "'"}));
    EXPECT_EQ(Convert("1.12.2016"), "fail");
    EXPECT_EQ(Convert("31.12.2016"), "2016-12-31");   // a point third still separates
    EXPECT_EQ(Convert("Dec.31/2016"), "2016-12-31");  // so does one after a month word

    DefaultFormatSettings().DateSeparator = ".";
    TDateHelper::ConsiderDotAsSeparator(false);
    EXPECT_EQ(TDateHelper::GetDateSeparators(), (std::vector<std::string>{".", "/", "-", "'"}));
    EXPECT_EQ(Convert("1.12.2016"), "2016-01-12");
}

TEST_F(DateHelperTest, DigitInRegionalSeparatorTurnsOffTheShortcut) {
    // Initialize must run again so that the new regional separator reaches the helper. The fast
    // and general paths then both fail, so they still agree.
    DefaultFormatSettings().DateSeparator = "1";
    TDateHelper::Initialize();
    // Every "1" becomes a field boundary, so the text no longer reads as the date it shows.
    EXPECT_EQ(Convert("12/31/2016"), "fail");
    TDate general = -1;
    EXPECT_FALSE(TDateHelper::ConvertDateGeneral("12/31/2016", general, "m/d/y", 0));
}

// The regional names are changed after Initialize, and LocateMonth still finds them, so the names
// are read at each call. A prefix of a long name ("lokak") is enough in a date text.
TEST_F(DateHelperTest, RegionalMonthNames) {
    FormatSettings& fs = DefaultFormatSettings();
    fs.ShortMonthNames[2] = "mär";
    fs.LongMonthNames[9] = "lokakuu";
    EXPECT_EQ(TDateHelper::LocateMonth("LOKAKUU"), 10);
    EXPECT_EQ(Convert("5/lokak/2016", "d/m/y"), "2016-10-05");
}

// LocateMonth returns 1 to 12, or 0 when nothing matches. Prefixes such as "SEPT" and "AUGU"
// match, blanks around the text are ignored, and a name followed by digits or a piece as short as
// "de" gives 0.
TEST_F(DateHelperTest, LocateMonthTable) {
    struct Case {
        std::string text;
        int month;
    } cases[] = {
        {"SEPT", 9}, {"AUGU", 8},  {"december", 12}, {"DECEMBER2016", 0},
        {"de", 0},   {" Jan ", 1}, {"juin", 6},      {"Dezember", 12},
        {"MAYO", 5}, {"", 0},      {"13", 0},        {"märz", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(TDateHelper::LocateMonth(c.text), c.month) << c.text;
    EXPECT_TRUE(TDateHelper::HasMonth("oct"));
    EXPECT_FALSE(TDateHelper::HasMonth("octopus"));
}

// Long foreign names become long English names and short ones short names, with the rest of the
// text kept. A text that already holds an English name, or that has no month in it, comes back
// unchanged.
TEST_F(DateHelperTest, MonthToEnglishTable) {
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"5 janvier", "5 January"},
        {"MARÇO", "March"},
        {"Februar 2016", "February 2016"},
        {"February 2016", "February 2016"},  // "Februar" inside the English name stays
        {"Januar", "January"},
        {"déc", "Dec"},
        {"juin juin", "June Jun"},
        {"MEI", "May"},
        {"12/31", "12/31"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TDateHelper::MonthToEnglish(c.text), c.expected);
}

// A negative index gives the first format, an index past the end gives an empty string, and a
// custom list replaces the built-in one. GetDateFormatIndex maps regional spellings to positions 0
// to 2, returns -1 when nothing matches, and maps an empty string to the preferred format.
// NormalizeDateFormat quotes the separators, and RescanNeeded is false only while the confirmed
// format equals the normalized preferred one.
TEST_F(DateHelperTest, FormatListHelpers) {
    const std::vector<std::string> custom{"a", "b"};
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(-5, nullptr), "m/d/y");
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1, nullptr), "d/m/y");
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(3, nullptr), "");
    EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1, &custom), "b");

    EXPECT_EQ(TDateHelper::GetDateFormatIndex("dd.MM.yyyy"), 1);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex("M/d/yyyy"), 0);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex("yyyy-MM-dd"), 2);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex("e"), -1);
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(""), 0);  // the preferred "M/D/Y"

    EXPECT_EQ(TDateHelper::NormalizeDateFormat("M/D/Y"), "M\"/\"D\"/\"Y");
    EXPECT_EQ(TDateHelper::NormalizeDateFormat("\"d\".mm"), "d\".\"mm");
    TDateHelper::SetConfirmedDateFormat("M\"/\"D\"/\"Y");
    EXPECT_FALSE(TDateHelper::RescanNeeded());
    TDateHelper::SetConfirmedDateFormat("d/m/y");
    EXPECT_TRUE(TDateHelper::RescanNeeded());
    TDateHelper::SetConfirmedAsPreferredDateFormat();
    EXPECT_EQ(TDateHelper::PreferredDateFormat(), "d/m/y");
}

// A regional "yyyy-MM-dd" is not taken as the preferred format, which falls back to "M/D/Y". Each
// Initialize also resets the confirmed format and takes the current year from the clock.
TEST_F(DateHelperTest, StartUpTakesTheRegionalFormat) {
    struct Case {
        std::string regional, preferred;
        int index;
    } cases[] = {
        {"dd.MM.yyyy", "dd.MM.yyyy", 1},
        {"M/d/yyyy", "M/d/yyyy", 0},
        {"yyyy-MM-dd", "M/D/Y", 0},
    };
    for (const Case& c : cases) {
        DefaultFormatSettings().ShortDateFormat = c.regional;
        TDateHelper::Initialize();
        EXPECT_EQ(TDateHelper::PreferredDateFormat(), c.preferred) << c.regional;
        EXPECT_EQ(TDateHelper::GetDateFormatIndex(""), c.index) << c.regional;
        EXPECT_EQ(TDateHelper::ConfirmedDateFormat(), "M/D/Y");
        EXPECT_EQ(TDateHelper::CurrentYear(), 2017);
    }
}

// FindDate skips words in front of the date but needs a year. When it finds nothing it leaves the
// date at zero.
TEST_F(DateHelperTest, FindDateSkipsLeadingWords) {
    TDate d = 0;
    EXPECT_TRUE(TDateHelper::FindDate("Statement for Dec 31, 2016", d));
    EXPECT_EQ(Outcome(true, d), "2016-12-31");
    EXPECT_TRUE(TDateHelper::FindDate("closing 12/31/2016", d));
    EXPECT_EQ(Outcome(true, d), "2016-12-31");
    EXPECT_FALSE(TDateHelper::FindDate("closing 12/31", d)) << "a date without a year fails";
    EXPECT_FALSE(TDateHelper::FindDate("no date here", d));
    EXPECT_EQ(d, 0);
}

// The two dates may be joined by "to", "through", "-" or "au". A single date fills both ends, and
// when nothing is found both are zero, which Outcome prints as "fail".
TEST_F(DateHelperTest, FindDateRangeTable) {
    struct Case {
        std::string text;
        bool ok;
        std::string first, second;
    } cases[] = {
        {"Period 12/01/2016 to 12/31/2016", true, "2016-12-01", "2016-12-31"},
        {"12/01/2016 through 12/31/2016", true, "2016-12-01", "2016-12-31"},
        {"12/01/2016 - 12/31/2016", true, "2016-12-01", "2016-12-31"},
        {"from 01/12/2016 au 31/12/2016", true, "2016-01-12", "2016-12-31"},
        {"Statement to 12/31/2016", true, "2016-12-31", "2016-12-31"},
        {"nothing to see", false, "fail", "fail"},
    };
    for (const Case& c : cases) {
        TDate d1 = -1, d2 = -1;
        EXPECT_EQ(TDateHelper::FindDateRange(c.text, d1, d2), c.ok) << c.text;
        EXPECT_EQ(Outcome(d1 != 0, d1), c.first) << c.text;
        EXPECT_EQ(Outcome(d2 != 0, d2), c.second) << c.text;
    }
}

// Texts of digits and date punctuation: the shortcuts for all-digit forms must give exactly
// what the general recognition gives, confirmation included, whatever the separator settings.
TEST_F(DateHelperTest, ShortcutsAgreeWithTheGeneralRecognition) {
    // The last setting gives January the long name "2016", so texts of digits can also match a
    // month name.
    struct Settings {
        const char* name;
        bool dots;
        std::string regionalSeparator;
        std::string januaryName;
    } settings[] = {
        {"dots separate", true, "/", "January"},
        {"dots do not separate", false, "/", "January"},
        {"regional point", false, ".", "January"},
        {"month name of digits", false, "-", "2016"},
    };
    std::mt19937 random(20240115);
    // Digits are repeated in the alphabet, so most random texts are mainly digits with some
    // separators between them.
    const std::string alphabet = "0123456789012345678901234567890123456789//''--.. ";
    const char* const formats[] = {"m/d/y", "d/m/y", "y/m/d", "Y/M/D", ""};
    // 0 takes the clock's year, -1 refuses texts without a year, and 1999 supplies a year.
    const int years[] = {0, -1, 1999};
    for (const Settings& setting : settings) {
        DefaultFormatSettings().DateSeparator = setting.regionalSeparator;
        DefaultFormatSettings().LongMonthNames[0] = setting.januaryName;
        TDateHelper::ConsiderDotAsSeparator(setting.dots);
        const std::vector<std::string> crafted{"2016.12.31", "201.1.1",  "1.2.2016",
                                               "31.12.2016", "1/15'24",  "12-31'16",
                                               "20240115",   "12.31/16", "0.0.0"};
        for (std::size_t i = 0; i < 15000; ++i) {
            std::string text;
            if (i < crafted.size()) {
                text = crafted[i];
            } else {
                const int length = static_cast<int>(random() % 11);
                for (int k = 0; k < length; ++k)
                    text.push_back(alphabet[random() % alphabet.size()]);
            }
            const char* format = formats[random() % 5];
            const int year = years[random() % 3];

            // Both paths start from the same confirmed format, so the format each one leaves
            // behind can be compared.
            TDateHelper::SetConfirmedDateFormat("M/D/Y");
            TDate fast = -1;
            const bool fastOk = TDateHelper::ConvertDate(text, fast, format, year);
            const std::string fastConfirmed = TDateHelper::ConfirmedDateFormat();

            TDateHelper::SetConfirmedDateFormat("M/D/Y");
            TDate general = -1;
            const bool generalOk = TDateHelper::ConvertDateGeneral(text, general, format, year);
            const std::string context =
                '"' + text + "\" " + format + " " + std::to_string(year) + ", " + setting.name;
            // ASSERT stops the test at the first disagreement, which keeps the report to one text.
            ASSERT_EQ(fastOk, generalOk) << context;
            ASSERT_EQ(fast, general) << context;
            ASSERT_EQ(fastConfirmed, TDateHelper::ConfirmedDateFormat()) << context;
        }
    }
}

// Random, short, empty and non-ASCII texts (invalid UTF-8 included) through every recogniser:
// no crash and no out-of-range access (the sanitizer build checks that), and the documented
// result shapes.
TEST_F(DateHelperTest, RecognisersSurviveRandomTexts) {
    // The pieces mix date, amount and keyword fragments with broken UTF-8 sequences, a NUL byte, a
    // four-byte character and other non-ASCII letters.
    const std::vector<std::string> pieces{
        "",          "0",          "1",      "2",      "9",
        "12",        "31",         "2016",   "/",      "'",
        "-",         ".",          ",",      " ",      ":",
        "#",         "(",          ")",      "\"",     "*",
        "E",         "e",          "D",      "C",      "CR",
        "DR",        "OD",         "ST",     "ND",     "TH",
        "DE ",       "DEC",        "MONDAY", "UTC",    "BALANCE",
        "janvier",   "déc",        "März",   "\u00A0", "Â",
        "\u0096",    "\u2013",     "€",      "£",      "$",
        "USD",       "POS",        "KT",     "\xFF",   "\xC3",
        "\xE2\x82",  "\U0001F600", "\t",     "\n",     std::string(1, '\0'),
        "payment s", "\u017F"};
    // The lists include an empty list, a lone quote, a quoted comma and invalid bytes, which test
    // how the keyword list is split.
    const char* const keywordLists[] = {R"("JAN","FEB","DEC")",
                                        R"("POS PURCHASE","BILL PAYMENT")",
                                        "",
                                        R"(",")",
                                        "\"",
                                        "\xFF,\xC3"};
    std::mt19937 random(12345);
    for (int i = 0; i < 30000; ++i) {
        std::string text;
        // Every third text is made of raw random bytes, and the others join up to seven pieces.
        if (i % 3 == 0) {
            const int length = static_cast<int>(random() % 12);
            for (int k = 0; k < length; ++k) text.push_back(static_cast<char>(random() % 256));
        } else {
            const int count = static_cast<int>(random() % 8);
            for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
        }

        TDate date = -1;
        const bool dateOk = TDateHelper::ConvertDate(text, date, "m/d/y", 0);
        // A failure must leave zero, and a success either leaves zero (no date) or a date at
        // 13:00.
        if (!dateOk) {
            ASSERT_EQ(date, 0) << text;
        } else if (date > 0) {
            ASSERT_NEAR(date - std::floor(date), kOnePm, 1e-9) << text;
        }

        double amount = -1;
        // Strict mode alternates with the turn, and this overload uses the default settings.
        const bool amountOk = TryParseAmount(text, amount, i % 2 == 0);
        if (!amountOk) {
            ASSERT_EQ(amount, 0) << text;
        }
        // A result must be finite and no greater than 999999999999.99, whether or not the call
        // succeeded.
        ASSERT_TRUE(std::isfinite(amount)) << text;
        ASSERT_LE(amount, 999999999999.99) << text;

        // The results of Match are not checked. These calls only need to finish without a crash or
        // an out-of-range access, with the random text first as the text searched and then as the
        // keyword list.
        TMatchHelper::Match(text, keywordLists[random() % 6], random() % 2, random() % 2,
                            pieces[random() % pieces.size()]);
        TMatchHelper::Match(pieces[random() % pieces.size()], text, random() % 2, random() % 2,
                            text);
    }
}

}  // namespace
