// Calendar arithmetic on date values: a double holding days since 30 December 1899, the
// fraction being the time of day; 0 means "no date".
#pragma once

#include <cstdint>

using TDate = double;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// False (and value 0) when year is outside 1..9999 or month/day do not exist.
bool TryEncodeDate(int year, int month, int day, TDate& value);
// False when hour > 23, minute > 59, second > 59 or msec > 999; value is the day fraction.
bool TryEncodeTime(int hour, int minute, int second, int msec, double& value);

struct DateParts {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int DayOfWeek = 0;  // 1 = Sunday .. 7 = Saturday
};
// Decodes as the runtime does: negative serials count back from 1899-12-30 with the fraction
// still meaning the time of day (|fraction|). The time is rounded to the nearest millisecond.
// A value outside the years 1..9999, or not finite, gives all fields 0.
DateParts DecodeDateTime(TDate value);
