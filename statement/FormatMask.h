// Number and date masks as the program's outputs write them (sections "pos;neg;zero",
// "0 # . , E+", quoted literals; d..dddd, m..mmmm, yy, yyyy, h, n, s, z, am/pm).
// Invalid masks raise FormatError; see FormatMask.cpp for what counts as invalid.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string FormatFloat(std::string_view mask, double value, const FormatSettings& fs);
std::string FormatFloat(std::string_view mask, double value);  // DefaultFormatSettings()

std::string FormatDateTime(std::string_view mask, TDate value, const FormatSettings& fs);
std::string FormatDateTime(std::string_view mask, TDate value);

// General float text: up to 15 significant digits, the regional decimal separator, trailing
// zeros dropped, no exponent for magnitudes the outputs meet ("1234567.5", "0.1", "-3").
std::string FloatToStr(double value, const FormatSettings& fs);

// The reverse of FormatDateTime for the regional short date mask (day, month and year fields
// in the mask's order, separated by the date separator, then whatever the mask writes after its
// last field, such as a closing separator or a word, which may be left out; a two-digit year is
// windowed around the current year as the runtime does). False when the text is not a date in
// that order.
bool TryStrToDate(std::string_view s, TDate& value, const FormatSettings& fs);

// The current year that two-digit years are windowed around; 0 (the default) follows the clock.
void SetDateWindowYear(int year);
