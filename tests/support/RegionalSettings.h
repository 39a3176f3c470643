// The regional settings of an English-like and a German-like user, for tests that format or
// read values the way such a user would.
#pragma once

#include "statement/FormatSettings.h"

namespace test_support {

inline FormatSettings EnglishSettings() {
    FormatSettings fs;
    fs.DecimalSeparator = ".";
    fs.ThousandSeparator = ",";
    fs.DateSeparator = "/";
    fs.ListSeparator = ",";
    fs.ShortDateFormat = "m/d/yyyy";
    return fs;
}

inline FormatSettings GermanSettings() {
    FormatSettings fs;
    fs.DecimalSeparator = ",";
    fs.ThousandSeparator = ".";
    fs.DateSeparator = ".";
    fs.ListSeparator = ";";
    fs.ShortDateFormat = "dd/mm/yyyy";
    return fs;
}

}  // namespace test_support
