// The program's number and date masks as spreadsheet format codes, and cell values rounded the
// way a mask shows them, so that a workbook cell displays what the list shows.
#pragma once

#include <string>
#include <string_view>

#include "statement/FormatSettings.h"

// The spreadsheet number format of a valid number mask: "," anywhere before the decimal point
// turns into digit grouping ("#,##0.00"), literals are quoted, and empty negative or zero
// sections get what the mask prints there. For example ",0.00;-,0.00" gives
// "#,##0.00;-#,##0.00". Raises FormatError for an invalid mask.
std::string SpreadsheetNumberFormat(std::string_view mask);

// Rounds values to the digits that a number mask shows them with: the digits of the mask's
// section for the value, half away from zero, and 0 for whatever the mask shows as zero.
class TMaskRounding {
public:
    // Raises FormatError for an invalid mask.
    explicit TMaskRounding(std::string_view mask);
    double operator()(double value) const;

private:
    // Masks that print nothing but the digits of the positive and the negative section.
    std::string FPositive;
    std::string FNegative;
};

struct TSpreadsheetDateFormat {
    // Empty when the mask is not a plain pattern of fields and separators.
    std::string Code;
    // Whether the mask shows a time of day; a date cell without one holds the day alone.
    bool ShowsTime = false;
};

// The spreadsheet date format of a date mask made only of day, month, year, hour, minute and
// second fields, am/pm and the separators " - . , / :" ("/" and ":" being the regional date and
// time separators). Quoted literals, other characters and regional or millisecond fields leave
// the format empty: such dates stay text.
TSpreadsheetDateFormat SpreadsheetDateFormat(std::string_view mask, const FormatSettings& fs);
