// Date recognition: reads the many ways statements write a date ("12/31'16", "31.12.2016",
// "Dec 31, 2016", "31 décembre 2016", ...) and keeps the input date formats the user picks
// from, the preferred and confirmed formats, and the year window for two-digit years.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "statement/DateSerial.h"

class TDateHelper {
public:
    TDateHelper() = delete;

    // Start-up set-up: forgets the separator list, takes the current and default year from the
    // clock, the preferred format from DefaultFormatSettings().ShortDateFormat (a year-first
    // locale format gives "M/D/Y"), and resets the confirmed format to "M/D/Y".
    static void Initialize();

    // The clock behind InitCurrentYear, Initialize and Now; nullptr restores the system clock.
    using TClock = TDate (*)();
    static void SetClock(TClock clock);
    static TDate Now();

    // Recognises a date in s. aDateFormat ("m/d/y", "d/m/y" or "y/m/d"; empty means the
    // preferred format) is tried first, then the others in turn. YearToUse completes a date
    // written without a year (0: the default year; below 0: such a date fails). On success
    // the date carries 13:00; a 29 February of a year without one succeeds with the date 0.
    static bool ConvertDate(std::string_view s, TDate& aDate, std::string_view aDateFormat,
                            int YearToUse) noexcept;
    static bool ConvertDate(std::string_view s, TDate& aDate, int YearToUse) noexcept;
    // The same recognition without the shortcuts for all-digit texts; ConvertDate gives the
    // same results faster.
    static bool ConvertDateGeneral(std::string_view s, TDate& aDate, std::string_view aDateFormat,
                                   int YearToUse) noexcept;

    static bool IsDate(std::string_view s, bool ignorealphas = false) noexcept;
    // Skips leading words until one that can begin a date, then converts the rest.
    static bool FindDate(std::string_view s, TDate& d1) noexcept;
    // Two dates joined by TO, THROUGH, THRU, "-" or AU; a single date fills both.
    static bool FindDateRange(std::string_view s, TDate& d1, TDate& d2) noexcept;

    // Month number 1..12 of an English, foreign or regional month name or its start; else 0.
    static int LocateMonth(std::string_view s);
    static bool HasMonth(std::string_view s);
    // Month words of other languages replaced by the English ones.
    static std::string MonthToEnglish(std::string_view s);

    // "m/d/y", "d/m/y", "y/m/d".
    static const std::vector<std::string>& GetDefaultDateFormats();
    // The regional date separator, then "/", "-", "." (while dots count) and "'".
    static const std::vector<std::string>& GetDateSeparators();
    // Entry i of list (the default formats when null); a negative i counts as 0; an index past
    // the end gives "".
    static std::string GetDateFormatByIndex(int i, const std::vector<std::string>* list);
    // Index of the default format with the same first letter as aShortDateFormat (the
    // preferred format when empty), or -1.
    static int GetDateFormatIndex(std::string_view aShortDateFormat);
    static std::string GetCurrentDateFormat();
    // Every character other than D, M, Y (either case) wrapped in double quotes.
    static std::string NormalizeDateFormat(std::string_view s);

    static std::string PreferredDateFormat();
    static void SetPreferredDateFormat(std::string_view s);
    static std::string ConfirmedDateFormat();
    static void SetConfirmedDateFormat(std::string_view s);
    static void SetConfirmedAsPreferredDateFormat();
    static bool RescanNeeded();
    static void ConsiderDotAsSeparator(bool value);

    static int CurrentYear();
    static void InitCurrentYear();
    static void SetCurrentYear(int y);
};
