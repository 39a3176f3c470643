// The CSV field encoder that every CSV layout (and the command-line conversion) passes its cells
// through: quoting, or, when the user asked for it, cleaning instead of quoting.
#pragma once

#include <span>
#include <string>
#include <string_view>

// Clean fields instead of quoting them; set from "Clean to avoid quotes" before every conversion.
extern bool CleanForQuotes;

// One field for a line joined by the regional list separator, in the mode CleanForQuotes picks.
// Fits JoinStrings as its item filter.
std::string QuoteCSVField(std::string_view s);

// The same with the separator and the mode given.
// Quote mode doubles every double quote and puts the field between double quotes when it holds
// the separator, a double quote, CR or LF, or is 12 or more ASCII digits (which a spreadsheet
// would otherwise turn into a rounded number). Clean mode turns double quotes and separators
// into "." (blanks when the separator is "." itself) and CR and LF into blanks, and never quotes.
std::string EncodeCSVField(std::string_view s, std::string_view sep, bool clean);

// EncodeCSVField appended to out.
void AppendCSVField(std::string& out, std::string_view s, std::string_view sep, bool clean);

// The fields, each as AppendCSVField appends it, joined by sep: one line of a file.
void AppendCSVLine(std::string& out, std::span<const std::string_view> fields, std::string_view sep,
                   bool clean);

// Appends a field of the fixed comma-separated layout whose other fields are never encoded:
// cleaned as above in clean mode; otherwise quoted (double quotes doubled) only when it holds
// ",", a double quote, CR or LF, so that it cannot shift the columns.
void AppendCommaField(std::string& out, std::string_view s, bool clean);
