// Which masks are invalid (FormatFloat and FormatDateTime throw FormatError; the settings page
// uses the same rules to reject a mask):
//  - an empty mask;
//  - a quoted literal ("..." or '...') that is not closed;
//  - a number mask with more than three sections, or whose first section holds no digit place
//    (0 or #): such a mask would print no amount at all;
//  - a date mask that holds no date or time field outside quoted literals.
// A date value outside the years 1..9999 (or not finite) cannot be formatted either.
// Everything else is valid; characters that are not part of the mask language are copied.
//
// Numbers are rounded half away from zero on the shortest decimal digits that read back as the
// same double, the digits a person sees: 2.675 gives "2.68" with "0.00", not the "2.67" that its
// binary value would round to. A ',' after the decimal point is ignored.
#include "statement/FormatMask.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>

#include "statement/MaskSyntax.h"
#include "statement/TextPrimitives.h"

namespace {

using mask_syntax::IsExponentAt;
using mask_syntax::IsQuote;
using mask_syntax::SkipQuoted;
using mask_syntax::Upper;
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void AppendNumber(std::string& out, long value, int width) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    for (int pad = width - static_cast<int>(end - buf); pad > 0; --pad) out.push_back('0');
    out.append(buf, end);
}

// ---------------------------------------------------------------------------------------------
// Numbers

struct Sections {
    std::array<std::string_view, 3> text;
    std::size_t count = 0;
    // The section, or an empty one when the mask has fewer.
    std::string_view operator[](std::size_t i) const { return i < count ? text[i] : ""; }
};

Sections SplitSections(std::string_view mask) {
    if (mask.empty()) throw FormatError("empty number mask");
    Sections sections;
    mask_syntax::ForEachSection(mask, [&](std::string_view section) {
        if (sections.count == 3) throw FormatError("more than three sections in number mask");
        sections.text[sections.count++] = section;
    });
    return sections;
}

struct Layout {
    int intPlaces = 0;   // digit places before the decimal point
    int fracPlaces = 0;  // digit places after it
    int minInt = 0;      // integer digits printed even when they are leading zeros
    int minFrac = 0;     // decimals printed even when they are trailing zeros
    bool grouping = false;
    bool scientific = false;
};

Layout ScanSection(std::string_view s) {
    Layout layout;
    int digits = 0, point = -1, firstZero = -1, lastZeroEnd = 0;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (IsQuote(c)) {
            i = SkipQuoted(s, i);
            continue;
        }
        if (IsExponentAt(s, i)) {
            layout.scientific = true;
            for (i += 2; i < s.size() && s[i] == '0';) ++i;  // the exponent's own digits
            continue;
        }
        if (c == ',' && point < 0) layout.grouping = true;
        if (c == '.' && point < 0) point = digits;
        if (c == '#') ++digits;
        if (c == '0') {
            if (firstZero < 0) firstZero = digits;
            lastZeroEnd = ++digits;
        }
        ++i;
    }
    if (point < 0) point = digits;
    layout.intPlaces = point;
    layout.fracPlaces = digits - point;
    layout.minInt = firstZero < 0 ? 0 : std::max(0, point - firstZero);
    layout.minFrac = std::max(0, lastZeroEnd - point);
    return layout;
}

bool HasDigitPlace(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (IsQuote(s[i])) {
            i = SkipQuoted(s, i);
        } else if (IsExponentAt(s, i)) {
            for (i += 2; i < s.size() && s[i] == '0';) ++i;
        } else if (s[i] == '0' || s[i] == '#') {
            return true;
        } else {
            ++i;
        }
    }
    return false;
}

// A non-negative value as decimal digits: value = 0.digits x 10^exponent. No digits means zero.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The shortest digits that read back as the same double: the decimal digits a person sees.
Decimal ToDecimal(double a) {
    Decimal d;
    if (a == 0) return d;
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = text.find('e');
    for (const char c : text.substr(0, e))
        if (c != '.') d.digits.push_back(c);
    int exp10 = 0;
    const std::string_view expText = text.substr(e + 1);
    std::from_chars(expText.data() + (expText[0] == '+'), expText.data() + expText.size(), exp10);
    d.exponent = exp10 + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero.
void RoundDigits(Decimal& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size())) return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[i--] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.exponent = 0;
}

// Digit at index k of the decimal's digit string, '0' outside it.
char DigitAt(const Decimal& d, int k) {
    return k >= 0 && k < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(k)]
                                                           : '0';
}

Decimal RoundFor(double magnitude, const Layout& layout) {
    Decimal d = ToDecimal(magnitude);
    if (layout.scientific)
        RoundDigits(d, std::max(layout.intPlaces + layout.fracPlaces, 1));
    else
        RoundDigits(d, d.exponent + layout.fracPlaces);
    return d;
}

std::string EmitNumber(std::string_view s, const Layout& layout, const Decimal& d, bool minus,
                       const FormatSettings& fs) {
    // The integer digits, the decimals (trailing zeros dropped down to the mandatory ones) and,
    // for scientific masks, the exponent to print.
    std::string integer, fraction;
    int exponent = 0;
    int intCount;
    if (layout.scientific) {
        intCount = d.digits.empty() ? 0 : layout.intPlaces;
        if (!d.digits.empty()) exponent = d.exponent - layout.intPlaces;
    } else {
        intCount = std::max(d.exponent, 0);
    }
    const int fracStart = layout.scientific ? intCount : d.exponent;
    for (int k = 0; k < intCount; ++k) integer.push_back(DigitAt(d, k));
    int minInt = layout.minInt;
    if (layout.scientific && d.digits.empty() && layout.intPlaces > 0) minInt = std::max(minInt, 1);
    if (static_cast<int>(integer.size()) < minInt)
        integer.insert(0, static_cast<std::size_t>(minInt) - integer.size(), '0');
    for (int j = 0; j < layout.fracPlaces; ++j) fraction.push_back(DigitAt(d, fracStart + j));
    while (static_cast<int>(fraction.size()) > layout.minFrac && fraction.back() == '0')
        fraction.pop_back();

    const int n = static_cast<int>(integer.size());
    std::string out;
    if (minus) out.push_back('-');
    const auto putIntegerDigit = [&](int position) {  // position 0 = units
        out.push_back(integer[static_cast<std::size_t>(n - 1 - position)]);
        if (layout.grouping && !layout.scientific && position > 0 && position % 3 == 0)
            out.append(fs.ThousandSeparator);
    };
    int place = 0;  // digit places seen so far
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (IsQuote(c)) {
            const std::size_t end = SkipQuoted(s, i);
            out.append(s.substr(i + 1, end - i - 2));
            i = end;
        } else if (c == '0' || c == '#') {
            if (place == 0) {
                // Integer digits beyond the mask's places all go to its first place.
                for (int q = n - 1; q >= layout.intPlaces; --q) putIntegerDigit(q);
            }
            if (place < layout.intPlaces) {
                const int position = layout.intPlaces - 1 - place;
                if (position < n) putIntegerDigit(position);
            } else {
                const int j = place - layout.intPlaces;
                if (j < static_cast<int>(fraction.size())) {
                    if (j == 0) out.append(fs.DecimalSeparator);
                    out.push_back(fraction[static_cast<std::size_t>(j)]);
                }
            }
            ++place;
            ++i;
        } else if (layout.scientific && IsExponentAt(s, i)) {
            out.push_back(c);
            if (exponent < 0 || s[i + 1] == '+') out.push_back(exponent < 0 ? '-' : '+');
            int width = 0;
            for (i += 2; i < s.size() && s[i] == '0'; ++i) ++width;
            AppendNumber(out, std::abs(exponent), std::max(width, 1));
        } else if (c == ',' || c == '.') {
            ++i;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Plain masks

// The masks that the lists and files write amounts with (",0.00;-,0.00", "0.00;-0.00"): an
// optional grouping comma, "0", and an optional point with decimal zeros; optionally a second
// section that is the first with "-" before it, which writes what the minus sign would. Every
// row of a large file writes several amounts, so these skip the scanning of the general path;
// their texts are the ones the general path gives.
struct PlainMask {
    bool grouping = false;
    int decimals = 0;
};

// The length of the plain section that s begins with, which ends with s or at a ";"; 0 when s
// begins with none.
std::size_t PlainSectionLength(std::string_view s, PlainMask& mask) {
    std::size_t i = 0;
    mask.grouping = !s.empty() && s[0] == ',';
    if (mask.grouping) ++i;
    if (i == s.size() || s[i] != '0') return 0;
    ++i;
    mask.decimals = 0;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && s[i] == '0'; ++i) ++mask.decimals;
    return i == s.size() || s[i] == ';' ? i : 0;
}

// Looked at for every amount written, so byte by byte with no calls.
std::optional<PlainMask> PlainMaskOf(std::string_view mask) {
    PlainMask plain;
    const std::size_t length = PlainSectionLength(mask, plain);
    if (length == 0) return std::nullopt;
    if (length == mask.size()) return plain;
    // ";-" and the first section again, which ends the mask.
    if (mask.size() != 2 * length + 2 || mask[length + 1] != '-') return std::nullopt;
    for (std::size_t i = 0; i < length; ++i)
        if (mask[length + 2 + i] != mask[i]) return std::nullopt;
    return plain;
}

// A non-negative value as decimal digits: value = 0.digits x 10^exponent, at most 17 digits (18
// after a carry), no trailing zeros; no digits means zero.
struct PlainDigits {
    char digits[24];
    int count = 0;
    int exponent = 0;

    void DropTrailingZeros() {
        while (count > 0 && digits[count - 1] == '0') --count;
        if (count == 0) exponent = 0;
    }
    // The digits of n x 10^-decimals.
    void Set(std::uint64_t n, int decimals) {
        const auto [end, ec] = std::to_chars(digits, digits + 20, n);
        count = static_cast<int>(end - digits);
        exponent = count - decimals;
        DropTrailingZeros();
    }
};

// Most amounts have a few decimals: a = n / 10^6 with n below 10^15. No other decimal of at most
// 15 significant digits reads as the same double (every double of this range keeps 15 digits),
// so n's digits are those of ToDecimal; the division is rounded as reading is. False, and d
// unchanged, when a is not such an amount.
bool FewDecimalDigits(double a, PlainDigits& d) {
    if (a < 1e-5 || a >= 1e9) return false;
    const auto n = static_cast<std::uint64_t>(a * 1e6 + 0.5);
    if (static_cast<double>(n) / 1e6 != a) return false;
    d.Set(n, 6);
    return true;
}

// The digits of ToDecimal for a positive value.
void ShortestDigits(double a, PlainDigits& d) {
    char text[32];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, a, std::chars_format::scientific);
    const char* p = text;
    d.count = 0;
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.') d.digits[d.count++] = *p;
    int exp10 = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exp10);
    d.exponent = exp10 + 1;
    d.DropTrailingZeros();
}

// RoundDigits to the given decimals.
void RoundToDecimals(PlainDigits& d, int decimals) {
    const int keep = d.exponent + decimals;
    if (keep >= d.count) return;
    if (keep < 0) {
        d.count = 0;
        d.exponent = 0;
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i < 0) {
            std::copy_backward(d.digits, d.digits + d.count, d.digits + d.count + 1);
            d.digits[0] = '1';
            ++d.count;
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    }
    d.DropTrailingZeros();
}

// Amounts that are no short decimal, such as running balances (1234.5600000000002), rounded to
// the decimals exactly in the wider long double, for a that FewDecimalDigits turned down. No
// decimal of six or fewer places reads as a, so no rounding boundary or midpoint of up to five
// places lies between a and its shortest digits: both round alike. False when the product a x
// 10^decimals would not be exact (53 bits and those of 5^decimals in a wide enough type).
bool RoundedExactly(double a, int decimals, PlainDigits& d) {
    if constexpr (std::numeric_limits<long double>::digits < 64) {
        return false;
    } else {
        if (decimals > 4 || a < 1e-5 || a >= 1e9) return false;
        constexpr long double kScale[] = {1, 10, 100, 1000, 10000};
        const long double scaled = a * kScale[decimals];
        const auto whole = static_cast<std::uint64_t>(scaled);
        d.Set(whole + (scaled - static_cast<long double>(whole) >= 0.5L ? 1 : 0), decimals);
        return true;
    }
}

// A finite value in a plain mask: the digits of ToDecimal, rounded as RoundDigits does, in a
// fixed buffer.
std::string FormatPlain(double value, const PlainMask& mask, const FormatSettings& fs) {
    PlainDigits d;
    const double a = std::fabs(value);
    if (a != 0) {
        if (FewDecimalDigits(a, d)) {
            RoundToDecimals(d, mask.decimals);
        } else if (!RoundedExactly(a, mask.decimals, d)) {
            ShortestDigits(a, d);
            RoundToDecimals(d, mask.decimals);
        }
    }
    const char* const digits = d.digits;
    const int count = d.count;
    const int exponent = d.exponent;
    const auto digitAt = [&](int k) { return k >= 0 && k < count ? digits[k] : '0'; };
    // Separators are mostly one byte; a call to copy them would cost more than the rest.
    const auto put = [](char* p, std::string_view text) {
        if (text.size() == 1) {
            *p = text[0];
            return p + 1;
        }
        return std::copy(text.begin(), text.end(), p);
    };

    // The common case of short texts and one-byte separators is written into a fixed buffer.
    const int integerDigits = std::max(exponent, 0);
    const std::string_view thousands = mask.grouping ? fs.ThousandSeparator : std::string_view();
    const std::size_t most =
        1 + static_cast<std::size_t>(std::max(integerDigits, 1)) * (1 + thousands.size()) +
        fs.DecimalSeparator.size() + static_cast<std::size_t>(mask.decimals);
    char fixed[64];
    std::string grown;
    if (most > sizeof fixed) grown.resize(most);
    char* const start = most > sizeof fixed ? grown.data() : fixed;
    char* p = start;
    // Whatever rounds to zero is written as zero, never with a sign.
    if (value < 0 && count > 0) *p++ = '-';
    if (integerDigits == 0) *p++ = '0';
    for (int k = 0; k < integerDigits; ++k) {
        *p++ = digitAt(k);
        const int position = integerDigits - 1 - k;  // 0 = units
        if (position > 0 && position % 3 == 0) p = put(p, thousands);
    }
    if (mask.decimals > 0) {
        p = put(p, fs.DecimalSeparator);
        for (int j = 0; j < mask.decimals; ++j) *p++ = digitAt(exponent + j);
    }
    return std::string(start, p);
}

// ---------------------------------------------------------------------------------------------
// Dates

bool StartsWithNoCase(std::string_view s, std::size_t i, std::string_view word) {
    if (s.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (Upper(s[i + k]) != word[k]) return false;
    return true;
}

// An hour field uses the 12-hour clock when the next "a" after it (skipping quoted text, and
// before any further hour field) starts an am/pm field.
bool TwelveHourClock(std::string_view mask, std::size_t i) {
    while (i < mask.size()) {
        const char c = Upper(mask[i]);
        if (IsQuote(mask[i])) {
            i = SkipQuoted(mask, i);
            continue;
        }
        if (c == 'H') return false;
        if (c == 'A')
            return StartsWithNoCase(mask, i, "AM/PM") || StartsWithNoCase(mask, i, "A/P") ||
                   StartsWithNoCase(mask, i, "AMPM");
        ++i;
    }
    return false;
}

class DateWriter {
public:
    DateWriter(const DateParts& parts, const FormatSettings& fs) : parts_(parts), fs_(fs) {}

    // Appends `mask` formatted; nested regional masks (c, ddddd, t, ...) go at most two deep.
    void Write(std::string_view mask, int depth);
    bool HadField() const { return hadField_; }
    std::string& Out() { return out_; }
    // What was written after the last day, month or year field; empty when there is none or
    // when another field (a time, say) came later, since no reader of dates could match that.
    std::string_view DateTail() const {
        return dateLast_ ? std::string_view(out_).substr(dateEnd_) : "";
    }

private:
    void Nested(std::string_view mask, int depth) {
        if (depth < 2) Write(mask, depth + 1);
    }

    const DateParts& parts_;
    const FormatSettings& fs_;
    std::string out_;
    bool hadField_ = false;
    bool dateLast_ = false;  // the last field written was a day, month or year
    std::size_t dateEnd_ = 0;
};

void DateWriter::Write(std::string_view mask, int depth) {
    char lastToken = 0;
    for (std::size_t i = 0; i < mask.size();) {
        const char c = mask[i];
        if (IsQuote(c)) {
            const std::size_t end = SkipQuoted(mask, i);
            out_.append(mask.substr(i + 1, end - i - 2));
            i = end;
            continue;
        }
        if (c == '/') {
            out_.append(fs_.DateSeparator);
            ++i;
            continue;
        }
        if (c == ':') {
            out_.append(fs_.TimeSeparator);
            ++i;
            continue;
        }
        if (!IsLetter(c)) {
            out_.push_back(c);
            ++i;
            continue;
        }
        char token = Upper(c);
        // "m" right after an hour field (other letters in between break the link) is minutes.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
        std::size_t count = 1;
        while (i + count < mask.size() && Upper(mask[i + count]) == Upper(c)) ++count;
        const int n = static_cast<int>(std::min<std::size_t>(count, 16));
        bool field = true;
        bool nested = false;  // the nested mask records its own fields
        switch (token) {
            case 'Y':
                if (n <= 2)
                    AppendNumber(out_, parts_.Year % 100, 2);
                else
                    AppendNumber(out_, parts_.Year, 4);
                break;
            case 'M':
                if (n <= 2)
                    AppendNumber(out_, parts_.Month, n);
                else
                    out_.append(n == 3 ? fs_.ShortMonthNames[parts_.Month - 1]
                                       : fs_.LongMonthNames[parts_.Month - 1]);
                break;
            case 'N':
                AppendNumber(out_, parts_.Minute, n == 1 ? 1 : 2);
                break;
            case 'D':
                if (n <= 2)
                    AppendNumber(out_, parts_.Day, n);
                else if (n == 3)
                    out_.append(fs_.ShortDayNames[parts_.DayOfWeek - 1]);
                else if (n == 4)
                    out_.append(fs_.LongDayNames[parts_.DayOfWeek - 1]);
                else {
                    Nested(n == 5 ? fs_.ShortDateFormat : fs_.LongDateFormat, depth);
                    nested = true;
                }
                break;
            case 'H': {
                int hour = parts_.Hour;
                if (TwelveHourClock(mask, i + count)) {
                    hour %= 12;
                    if (hour == 0) hour = 12;
                }
                AppendNumber(out_, hour, n == 1 ? 1 : 2);
                break;
            }
            case 'S':
                AppendNumber(out_, parts_.Second, n == 1 ? 1 : 2);
                break;
            case 'Z':
                AppendNumber(out_, parts_.MSec, n == 1 ? 1 : 3);
                break;
            case 'T':
                Nested(n == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth);
                nested = true;
                break;
            case 'C':
                count = 1;
                nested = true;
                Nested(fs_.ShortDateFormat, depth);
                if (parts_.Hour != 0 || parts_.Minute != 0 || parts_.Second != 0 ||
                    parts_.MSec != 0) {
                    out_.push_back(' ');
                    Nested(fs_.LongTimeFormat, depth);
                }
                break;
            case 'A': {
                const bool pm = parts_.Hour >= 12;
                if (StartsWithNoCase(mask, i, "AM/PM")) {
                    out_.append(mask.substr(pm ? i + 3 : i, 2));
                    count = 5;
                } else if (StartsWithNoCase(mask, i, "A/P")) {
                    out_.push_back(mask[pm ? i + 2 : i]);
                    count = 3;
                } else if (StartsWithNoCase(mask, i, "AMPM")) {
                    out_.append(pm ? fs_.TimePMString : fs_.TimeAMString);
                    count = 4;
                } else {
                    out_.push_back(c);
                    count = 1;
                    field = false;
                }
                break;
            }
            default:
                out_.append(mask.substr(i, count));
                field = false;
                break;
        }
        hadField_ = hadField_ || field;
        if (field && !nested) {
            dateLast_ = token == 'Y' || token == 'M' || token == 'D';
            dateEnd_ = out_.size();
        }
        i += count;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading dates

int gWindowYear = 0;

int CurrentYear() {
    if (gWindowYear != 0) return gWindowYear;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// Reads up to four digits; false when there is none.
bool ScanNumber(std::string_view s, std::size_t& i, int& value, int& digits) {
    value = 0;
    digits = 0;
    while (i < s.size() && digits < 4 && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i++] - '0');
        ++digits;
    }
    return digits > 0;
}

void ScanBlanks(std::string_view s, std::size_t& i) {
    while (i < s.size() && s[i] == ' ') ++i;
}

bool ScanSeparator(std::string_view s, std::size_t& i, std::string_view separator) {
    ScanBlanks(s, i);
    if (s.substr(i).starts_with(separator)) {
        i += separator.size();
        return true;
    }
    return false;
}

// What the short date mask writes after its last date field: the closing separator of
// "yy/ m/ d/", the word and separator of "d/mm/yy \"г\"/". Blanks at either end are left to
// the reader's blank skipping.
std::string ShortDateTail(const FormatSettings& fs) {
    const DateParts parts = DecodeDateTime(0);  // the writer keeps a reference
    DateWriter writer(parts, fs);
    try {
        writer.Write(fs.ShortDateFormat, 0);
    } catch (const FormatError&) {
        return {};  // a broken mask: the text must end after its numbers
    }
    const std::string_view tail = writer.DateTail();
    std::size_t first = 0, last = tail.size();
    while (first < last && tail[first] == ' ') ++first;
    while (last > first && tail[last - 1] == ' ') --last;
    return std::string(tail.substr(first, last - first));
}

enum class DateOrder { MDY, DMY, YMD };

// The order is named by whichever of day, month and year comes first in the mask.
DateOrder OrderOf(std::string_view mask) {
    for (std::size_t i = 0; i < mask.size();) {
        if (IsQuote(mask[i])) {
            const std::size_t close = mask.find(mask[i], i + 1);
            if (close == std::string_view::npos) break;
            i = close + 1;
            continue;
        }
        switch (Upper(mask[i])) {
            case 'Y':
                return DateOrder::YMD;
            case 'M':
                return DateOrder::MDY;
            case 'D':
                return DateOrder::DMY;
        }
        ++i;
    }
    return DateOrder::MDY;
}

}  // namespace

std::string FormatFloat(std::string_view mask, double value, const FormatSettings& fs) {
    if (const std::optional<PlainMask> plain = PlainMaskOf(mask); plain && std::isfinite(value))
        return FormatPlain(value, *plain, fs);
    const Sections sections = SplitSections(mask);
    if (!HasDigitPlace(sections[0])) throw FormatError("number mask without digit places");
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";

    const bool negative = value < 0;
    std::size_t index = 0;
    if (negative && !sections[1].empty()) index = 1;
    Layout layout = ScanSection(sections[index]);
    const Decimal d = RoundFor(std::fabs(value), layout);
    if (d.digits.empty()) {
        // Whatever rounds to zero is written as zero, never with a sign.
        index = sections[2].empty() ? 0 : 2;
        layout = ScanSection(sections[index]);
        return EmitNumber(sections[index], layout, Decimal{}, false, fs);
    }
    // A negative section writes the sign itself; the first section needs the minus sign.
    return EmitNumber(sections[index], layout, d, negative && index == 0, fs);
}

std::string FormatFloat(std::string_view mask, double value) {
    return FormatFloat(mask, value, DefaultFormatSettings());
}

std::string FormatDateTime(std::string_view mask, TDate value, const FormatSettings& fs) {
    if (mask.empty()) throw FormatError("empty date mask");
    const DateParts parts = DecodeDateTime(value);
    const bool inRange = parts.Year != 0;
    // An out-of-range value still runs the mask through, so that a bad mask is reported as such.
    const DateParts shown = inRange ? parts : DecodeDateTime(0);
    DateWriter writer(shown, fs);
    writer.Write(mask, 0);
    if (!writer.HadField()) throw FormatError("date mask without date or time fields");
    if (!inRange) throw FormatError("date value out of range");
    return std::move(writer.Out());
}

std::string FormatDateTime(std::string_view mask, TDate value) {
    return FormatDateTime(mask, value, DefaultFormatSettings());
}

std::string FloatToStr(double value, const FormatSettings& fs) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    constexpr int kPrecision = 15;
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                         std::chars_format::scientific, kPrecision - 1);
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = text.find('e');
    Decimal d;
    for (const char c : text.substr(0, e))
        if (c != '.') d.digits.push_back(c);
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    int exp10 = 0;
    const std::string_view expText = text.substr(e + 1);
    std::from_chars(expText.data() + (expText[0] == '+'), expText.data() + expText.size(), exp10);
    d.exponent = exp10 + 1;

    std::string out;
    if (value < 0) out.push_back('-');
    const int count = static_cast<int>(d.digits.size());
    if (d.exponent > kPrecision || d.exponent < -3) {
        // Very large or very small: one digit, the decimals, and the exponent ("1.5E-5").
        out.push_back(d.digits[0]);
        if (count > 1) out.append(fs.DecimalSeparator).append(d.digits, 1);
        out.push_back('E');
        if (exp10 < 0) out.push_back('-');
        AppendNumber(out, std::abs(exp10), 1);
        return out;
    }
    if (d.exponent <= 0) {
        out.push_back('0');
        out.append(fs.DecimalSeparator);
        out.append(static_cast<std::size_t>(-d.exponent), '0');
        out.append(d.digits);
        return out;
    }
    for (int k = 0; k < d.exponent; ++k) out.push_back(DigitAt(d, k));
    if (count > d.exponent) out.append(fs.DecimalSeparator).append(d.digits, d.exponent);
    return out;
}

void SetDateWindowYear(int year) {
    gWindowYear = year;
}

bool TryStrToDate(std::string_view s, TDate& value, const FormatSettings& fs) {
    std::string_view separator = text::Trim(fs.DateSeparator);
    if (separator.empty()) separator = "/";
    std::size_t i = 0;
    int n1, n2, n3, l1, l2, l3;
    ScanBlanks(s, i);
    if (!ScanNumber(s, i, n1, l1) || !ScanSeparator(s, i, separator)) return false;
    ScanBlanks(s, i);
    if (!ScanNumber(s, i, n2, l2)) return false;
    const DateOrder order = OrderOf(fs.ShortDateFormat);
    int year, month, day, yearDigits;
    const std::size_t afterSecond = i;
    if (ScanSeparator(s, i, separator) && (ScanBlanks(s, i), ScanNumber(s, i, n3, l3))) {
        switch (order) {
            case DateOrder::MDY:
                month = n1, day = n2, year = n3, yearDigits = l3;
                break;
            case DateOrder::DMY:
                day = n1, month = n2, year = n3, yearDigits = l3;
                break;
            default:
                year = n1, month = n2, day = n3, yearDigits = l1;
                break;
        }
    } else {
        // Day and month only: the current year.
        i = afterSecond;
        year = CurrentYear(), yearDigits = 4;
        if (order == DateOrder::DMY)
            day = n1, month = n2;
        else
            month = n1, day = n2;
    }
    ScanBlanks(s, i);
    const std::string tail = ShortDateTail(fs);
    if (s.substr(i).starts_with(tail)) i += tail.size();
    ScanBlanks(s, i);
    if (i != s.size()) return false;
    if (yearDigits <= 2) {
        // A two-digit year lies in the century that starts 50 years before the current one.
        const int pivot = CurrentYear() - 50;
        year += pivot / 100 * 100;
        if (year < pivot) year += 100;
    }
    return TryEncodeDate(year, month, day, value);
}
