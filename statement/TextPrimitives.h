// Exact equivalents of the desktop runtime's text and number routines that the statement readers
// rely on. Texts are UTF-8; wherever a rule counts characters, it counts code points.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Number of code points in a UTF-8 text (an invalid byte counts as one).
std::size_t Length(std::string_view s);

// Removes every character up to U+0020 from both ends (TrimLeft / TrimRight: one end only).
std::string_view Trim(std::string_view s);
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);

// 1-based code-point position of the first occurrence of needle in s; 0 when absent or when
// needle is empty. PosFrom starts the search at code point `from` (1-based).
std::size_t Pos(std::string_view needle, std::string_view s);
std::size_t PosFrom(std::string_view needle, std::string_view s, std::size_t from);

// Copy(s, index, count): `count` code points starting at the 1-based code point `index`;
// out-of-range parts are clipped, never read.
std::string Copy(std::string_view s, std::size_t index, std::size_t count);
// The first / last `count` code points (the whole text when shorter).
std::string LeftStr(std::string_view s, std::size_t count);
std::string RightStr(std::string_view s, std::size_t count);

enum ReplaceFlags : unsigned { rfReplaceAll = 1u, rfIgnoreCase = 2u };
// One left-to-right pass; inserted text is never searched again. An empty `from` changes nothing.
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          unsigned flags);

// Splits as a string list's DelimitedText does in non-strict mode: every character up to U+0020
// and the delimiter end an item; a quoted item reads to its closing quote, a doubled quote
// inside it standing for one; a trailing delimiter adds an empty item; an empty text gives no
// item. CommaText is the same with delimiter ',' and quote '"'.
std::vector<std::string> SplitDelimited(std::string_view s, char delimiter = ',',
                                        char quote = '"');
std::vector<std::string> SplitCommaText(std::string_view s);

// Decimal integer with an optional sign, no blanks, within the signed 32-bit range; else def.
int32_t StrToIntDef(std::string_view s, int32_t def);
bool TryStrToInt(std::string_view s, int32_t& value);

// Float text: optional blanks at both ends, optional sign, digits with at most one decimal
// separator (the given one; "." is not accepted when another separator is given), optional
// exponent. No thousands separators. Locale-independent.
bool TryStrToFloat(std::string_view s, double& value, char32_t decimalSeparator = U'.');

// Upper-casing: ASCII letters only, or every letter that has a one-code-point upper-case form
// (accented Latin, Greek, Cyrillic); the text's length in code points never changes.
std::string UpperCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Case-insensitive comparisons on the full upper-case form.
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// Decodes the code point at byte offset i and advances i; an invalid byte gives U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& i);

}  // namespace text
