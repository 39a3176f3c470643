/*
 * Checks the day-serial calendar helpers against fixed tables and one exhaustive walk. The tables
 * cover month lengths and leap years, dates encoded as whole days counted from 1899-12-30, times
 * of day encoded as fractions of a day, and serials decoded back into date, time and weekday
 * parts. Encode cases that succeed are decoded again to prove the two directions agree, and
 * failing cases expect the output to be zeroed.
 */
#include <gtest/gtest.h>

#include <limits>

#include "statement/DateSerial.h"

namespace {

// Months 0 and 13 expect 0 days rather than an error. 1900 and 2100 have 28 days in February but
// 2000 has 29, so the century rule of the Gregorian calendar is exercised.
TEST(DateSerial, LeapYearsAndMonthLengths) {
    struct Case {
        int year, month, days;
    } cases[] = {
        {2016, 2, 29}, {2017, 2, 28}, {1900, 2, 28},  {2000, 2, 29}, {2100, 2, 28},
        {2024, 1, 31}, {2024, 4, 30}, {2024, 12, 31}, {2024, 0, 0},  {2024, 13, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
        // The February day count doubles as the expected leap flag: 29 days means a leap year.
        if (c.month == 2) {
            EXPECT_EQ(IsLeapYear(c.year), c.days == 29) << c.year;
        }
    }
}

// 1900-02-29 is refused, so 1900-02-28 is serial 60 and 1900-03-01 is 61. Years 1 to 9999 span the
// serials -693593 to 2958465.
TEST(DateSerial, EncodeDateCountsFrom30December1899) {
    struct Case {
        int year, month, day;
        bool ok;
        double serial;
    } cases[] = {
        {1899, 12, 30, true, 0},     {1899, 12, 31, true, 1},       {1900, 1, 1, true, 2},
        {1900, 2, 28, true, 60},     {1900, 3, 1, true, 61},        {1899, 12, 29, true, -1},
        {2016, 12, 31, true, 42735}, {2010, 1, 25, true, 40203},    {2000, 2, 29, true, 36585},
        {1, 1, 1, true, -693593},    {9999, 12, 31, true, 2958465}, {2017, 2, 29, false, 0},
        {1900, 2, 29, false, 0},     {0, 1, 1, false, 0},           {10000, 1, 1, false, 0},
        {2016, 0, 1, false, 0},      {2016, 13, 1, false, 0},       {2016, 4, 31, false, 0},
        {2016, 1, 0, false, 0},
    };
    for (const auto& c : cases) {
        // The output starts at 123, so a failed encode must write 0 over it for the next check to
        // pass.
        TDate d = 123;
        EXPECT_EQ(TryEncodeDate(c.year, c.month, c.day, d), c.ok)
            << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(d, c.serial) << c.year << "-" << c.month << "-" << c.day;
        if (!c.ok) continue;
        const DateParts p = DecodeDateTime(d);
        EXPECT_EQ(p.Year, c.year);
        EXPECT_EQ(p.Month, c.month);
        EXPECT_EQ(p.Day, c.day);
    }
}

// v starts at 9 and failed cases expect 0, so a rejected time also clears its output. Milliseconds
// must stay below 1000, and 23:59:59.999 is 86399999 of the 86400000 milliseconds in a day.
TEST(DateSerial, EncodeTimeIsTheDayFraction) {
    struct Case {
        int h, n, s, ms;
        bool ok;
        double value;
    } cases[] = {
        {0, 0, 0, 0, true, 0},    {12, 0, 0, 0, true, 0.5},
        {6, 0, 0, 0, true, 0.25}, {23, 59, 59, 999, true, 86399999.0 / 86400000.0},
        {24, 0, 0, 0, false, 0},  {0, 60, 0, 0, false, 0},
        {0, 0, 60, 0, false, 0},  {0, 0, 0, 1000, false, 0},
        {-1, 0, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        double v = 9;
        EXPECT_EQ(TryEncodeTime(c.h, c.n, c.s, c.ms, v), c.ok) << c.h << ":" << c.n;
        EXPECT_DOUBLE_EQ(v, c.value) << c.h << ":" << c.n;
    }
}

TEST(DateSerial, DecodeDateTime) {
    struct Case {
        double value;
        int y, m, d, h, n, s, ms, dow;
    } cases[] = {
        {0, 1899, 12, 30, 0, 0, 0, 0, 7},
        {1, 1899, 12, 31, 0, 0, 0, 0, 1},
        {42735.5, 2016, 12, 31, 12, 0, 0, 0, 7},
        {40203 + 13.0 / 24, 2010, 1, 25, 13, 0, 0, 0, 2},
        // Negative serials: the integer part counts days back, the fraction's magnitude is the
        // time of day.
        {-1.25, 1899, 12, 29, 6, 0, 0, 0, 6},
        {-0.5, 1899, 12, 30, 12, 0, 0, 0, 7},
        {-2.75, 1899, 12, 28, 18, 0, 0, 0, 5},
        // Rounded to the millisecond before the day is taken.
        {42735 + 86399999.6 / 86400000.0, 2017, 1, 1, 0, 0, 0, 0, 1},
        {42735 + 45296789.0 / 86400000.0, 2016, 12, 31, 12, 34, 56, 789, 7},
        {2958465.5, 9999, 12, 31, 12, 0, 0, 0, 6},
        {-693593, 1, 1, 1, 0, 0, 0, 0, 2},
        // Outside the calendar's years or not a number: nothing.
        {2958466, 0, 0, 0, 0, 0, 0, 0, 0},
        {-693594, 0, 0, 0, 0, 0, 0, 0, 0},
        {1e300, 0, 0, 0, 0, 0, 0, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0, 0, 0, 0, 0},
        {std::numeric_limits<double>::infinity(), 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const DateParts p = DecodeDateTime(c.value);
        EXPECT_EQ(p.Year, c.y) << c.value;
        EXPECT_EQ(p.Month, c.m) << c.value;
        EXPECT_EQ(p.Day, c.d) << c.value;
        EXPECT_EQ(p.Hour, c.h) << c.value;
        EXPECT_EQ(p.Minute, c.n) << c.value;
        EXPECT_EQ(p.Second, c.s) << c.value;
        EXPECT_EQ(p.MSec, c.ms) << c.value;
        EXPECT_EQ(p.DayOfWeek, c.dow) << c.value;
    }
}

// 146097 days is one 400-year Gregorian cycle. Each serial is checked against a date that is
// advanced by hand with DaysInMonth.
TEST(DateSerial, EveryDayRoundTrips) {
    // A walk over four centuries catches any slip in the calendar arithmetic.
    int y = 1899, m = 12, d = 30;
    for (int serial = 0; serial < 146097; ++serial) {
        TDate v;
        ASSERT_TRUE(TryEncodeDate(y, m, d, v));
        ASSERT_EQ(v, serial);
        const DateParts p = DecodeDateTime(serial);
        // Packing the date as yyyymmdd gives one readable number when a case fails.
        ASSERT_EQ(p.Year * 10000 + p.Month * 100 + p.Day, y * 10000 + m * 100 + d) << serial;
        if (++d > DaysInMonth(y, m)) {
            d = 1;
            if (++m > 12) m = 1, ++y;
        }
    }
}

}  // namespace
