/*
 * Converts between calendar dates and serials that count days from 30 December 1899, with the time
 * of day as the fraction of a day. TryEncodeDate and TryEncodeTime build the two parts and set 0
 * on invalid input. DecodeDateTime splits a serial back into DateParts. Both directions go through
 * a day count since 1970-01-01, moved by kEpochShift.
 */
#include "statement/DateSerial.h"

#include <cmath>

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kEpochShift = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Counts years from March so the leap day is the last day of a year. An era is 400 years of
    // 146097 days, and 719468 moves the origin from 1 March 0000 to 1 January 1970.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: months run from March until the last line moves January and February
// into the next year.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Serials of 1 January 0001 and 31 December 9999.
constexpr int64_t kFirstSerial = -693593;
constexpr int64_t kLastSerial = 2958465;

}  // namespace

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDate& value) {
    value = 0;
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) return false;
    // Subtracting the negative shift adds 25569, so 1970-01-01 gives 25569 and 1899-12-30 gives 0.
    value = static_cast<double>(DaysFromCivil(year, month, day) - kEpochShift);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, double& value) {
    value = 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return false;
    // For example, 13:00 gives 46800000 / 86400000 = 0.5416...
    value = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) /
            static_cast<double>(kMSecsPerDay);
    return true;
}

DateParts DecodeDateTime(TDate value) {
    DateParts parts;
    if (!std::isfinite(value)) return parts;
    // Round to the millisecond first, so 23:59:59.9996 becomes midnight of the next day; the
    // day count then truncates towards zero and the time is the magnitude of what is left.
    const double msecs = std::nearbyint(value * static_cast<double>(kMSecsPerDay));
    // Values far past the serial range are rejected before the conversion to int64_t.
    if (std::fabs(msecs) > static_cast<double>(kLastSerial + 1) * kMSecsPerDay * 2) return parts;
    const auto total = static_cast<int64_t>(msecs);
    const int64_t days = total / kMSecsPerDay;
    if (days < kFirstSerial || days > kLastSerial) return parts;
    // For -1.25 the day count is -1 and the time 0.25, i.e. 06:00.
    int64_t time = total % kMSecsPerDay;
    if (time < 0) time = -time;
    CivilFromDays(days + kEpochShift, parts.Year, parts.Month, parts.Day);
    parts.Hour = static_cast<int>(time / 3600000);
    parts.Minute = static_cast<int>(time / 60000 % 60);
    parts.Second = static_cast<int>(time / 1000 % 60);
    parts.MSec = static_cast<int>(time % 1000);
    // 1899-12-30 was a Saturday.
    parts.DayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
    return parts;
}
