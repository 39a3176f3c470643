#include "statement/AmountHelper.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "statement/TextPrimitives.h"

namespace {

// Texts removed as currency marks, in this order; "â‚¬" is "€" read byte by byte as
// Windows-1252, "Â" the lead byte of "£", "¥", "¨" or "¤" read the same way.
constexpr std::array<std::string_view, 13> kCurrencyMarks{
    "US$", "USD", "GBP", "EUR", "â‚¬", "$", "€", "£", "¥", "Â", "¨", "¤", "POS"};

// Dashes that Windows-1252 files use as minus signs: U+0096 is the byte 0x96 taken as Latin-1,
// U+2013 the same byte decoded as Windows-1252.
constexpr std::string_view kDash96 = "\u0096";
constexpr std::string_view kEnDash = "\u2013";
constexpr std::string_view kNoBreakSpace = "\u00A0";

constexpr double kLargestAmount = 999999999999.99;

// The search first: most texts hold none of the marks, and the replace copies the text.
void ReplaceEvery(std::string& s, std::string_view from, std::string_view to) {
    if (s.find(from) != std::string::npos) s = text::StringReplace(s, from, to, text::rfReplaceAll);
}

void ReplaceFirst(std::string& s, std::string_view from, std::string_view to) {
    if (s.find(from) != std::string::npos) s = text::StringReplace(s, from, to, 0);
}

// Drops the last character and puts "-" in front of the text.
void LastToLeadingMinus(std::string& s) {
    s.back() = '-';
    std::rotate(s.begin(), s.end() - 1, s.end());
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "1.234,56": a comma third from the end marks comma decimals with point thousands. A text
// too short to have a third character from the end, before or after the points go, is left
// alone.
void ApplyCommaDecimals(std::string& s) {
    if (s.find(',') == std::string::npos) return;
    const std::size_t length = text::Length(s);
    if (length < 3 || text::Copy(s, length - 2, 1) != ",") return;
    std::string without = s;
    ReplaceEvery(without, ".", "");
    const std::size_t shortened = text::Length(without);
    if (shortened < 3) return;
    s = text::Copy(without, 1, shortened - 3) + "." + text::Copy(without, shortened - 1, 2);
}

// Code-point start offsets of s, so that characters can be taken off its end one by one.
std::vector<std::size_t> CodePointStarts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size();) {
        starts.push_back(i);
        text::NextCodePoint(s, i);
    }
    return starts;
}

void DropTrailingNonNumber(std::string& s, std::string_view D) {
    auto endsWell = [&](const std::string& t) {
        const char last = t.back();
        return IsDigit(last) || last == '-' || last == 'E' || last == 'e' || t.ends_with(D);
    };
    if (s.empty() || endsWell(s)) return;
    const std::vector<std::size_t> starts = CodePointStarts(s);
    for (std::size_t n = starts.size(); n > 0; --n) {
        s.resize(starts[n - 1]);
        if (s.empty() || endsWell(s)) return;
    }
}

// What the shortcut for plain figures makes of a text.
enum class Plain { NotPlain, Amount, NotAnAmount };

// The longest trimmed text the shortcut takes: so few digits can neither overflow nor
// underflow a double.
constexpr std::size_t kMaxPlainLength = 32;

// The shortcut for the figures statements mostly hold: an optional sign, then digits with "."
// and "," between them, never two separators in a row. On such a text the general steps come
// down to where the decimal point goes among the digits, tested in their order:
// - a "," with exactly two digits after it at the end is the point (comma decimals);
// - with both separators, the one that first occurs later is the point and may occur only
//   once, the other one separates thousands;
// - with commas only, a comma with one, two or four characters after the first one, or any
//   comma when D is ",", is the point and may occur only once; otherwise the commas separate
//   thousands;
// - with points only, the point may occur only once.
// Texts of any other shape are NotPlain and go the general way.
Plain ParsePlain(std::string_view input, char D, double& Value) {
    std::string_view t = text::Trim(input);
    if (t.size() > kMaxPlainLength) return Plain::NotPlain;
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || !IsDigit(t.front()) || !IsDigit(t.back())) return Plain::NotPlain;

    // The digits, with room for the point inserted among them.
    char digits[kMaxPlainLength + 1];
    std::size_t count = 0;
    std::size_t points = 0, commas = 0;
    std::size_t firstPointAt = 0, firstCommaAt = 0;            // offsets in t
    std::size_t digitsBeforePoint = 0, digitsBeforeComma = 0;  // before the first of each
    char lastSeparator = 0;
    std::size_t digitsBeforeLast = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (IsDigit(c)) {
            digits[count++] = c;
            continue;
        }
        // t begins with a digit, so t[i - 1] exists.
        if ((c != '.' && c != ',') || !IsDigit(t[i - 1])) return Plain::NotPlain;
        if (c == '.' && points++ == 0) {
            firstPointAt = i;
            digitsBeforePoint = count;
        } else if (c == ',' && commas++ == 0) {
            firstCommaAt = i;
            digitsBeforeComma = count;
        }
        lastSeparator = c;
        digitsBeforeLast = count;
    }

    constexpr std::size_t kWhole = std::string_view::npos;
    std::size_t point = kWhole;       // digits before the decimal point
    std::size_t pointSeparators = 0;  // occurrences of the separator that makes the point
    if (lastSeparator == ',' && count - digitsBeforeLast == 2) {
        point = count - 2;
        pointSeparators = 1;
    } else if (points > 0 && commas > 0) {
        const bool pointIsLater = firstPointAt > firstCommaAt;
        point = pointIsLater ? digitsBeforePoint : digitsBeforeComma;
        pointSeparators = pointIsLater ? points : commas;
    } else if (commas > 0) {
        const std::size_t after = t.size() - firstCommaAt - 1;
        if (after == 1 || after == 2 || after == 4 || D == ',') {
            point = digitsBeforeComma;
            pointSeparators = commas;
        }
    } else if (points > 0) {
        point = digitsBeforePoint;
        pointSeparators = points;
    }
    // A second decimal point leaves a text that no number conversion reads.
    if (pointSeparators > 1) return Plain::NotAnAmount;

    if (point != kWhole) {
        std::memmove(digits + point + 1, digits + point, count - point);
        digits[point] = '.';
        ++count;
    }
    double number = 0;
    const auto [end, ec] = std::from_chars(digits, digits + count, number);
    if (ec != std::errc{} || end != digits + count) return Plain::NotPlain;
    if (negative) number = -number;
    if (number > kLargestAmount) return Plain::NotAnAmount;
    Value = number;
    return Plain::Amount;
}

bool Parse(std::string_view input, double& Value, bool Strict, std::string_view D) {
    std::string s = text::UpperCase(text::Trim(input));
    const bool parentheses = s.find('(') != std::string::npos && s.find(')') != std::string::npos;

    ReplaceEvery(s, kDash96, "-");
    ReplaceEvery(s, kEnDash, "-");
    ReplaceEvery(s, "--", "");
    ReplaceEvery(s, "+", "");
    ReplaceEvery(s, "(", "");
    ReplaceEvery(s, ")", "");
    for (std::string_view mark : kCurrencyMarks) ReplaceEvery(s, mark, "");

    // Debit and credit suffixes, each test on the text the one before left.
    if (s.ends_with(" DR")) ReplaceEvery(s, " DR", "-");
    if (s.ends_with("OD")) ReplaceEvery(s, "OD", "-");
    if (s.ends_with(" D")) ReplaceEvery(s, " D", "-");
    if (s.ends_with("D")) LastToLeadingMinus(s);
    if (s.ends_with("C")) s.pop_back();
    ReplaceFirst(s, " CR", "-");

    ReplaceEvery(s, "KT", "");
    ReplaceEvery(s, kNoBreakSpace, "");
    ReplaceEvery(s, "'", "");

    ApplyCommaDecimals(s);

    if (s.ends_with("-")) LastToLeadingMinus(s);
    if (!Strict) {
        const std::size_t start = s.find_first_of("+,-.0123456789");
        s.erase(0, start == std::string::npos ? s.size() : start);
    }
    s = std::string(text::Trim(s));

    const std::size_t P = s.find('.');
    const std::size_t C = s.find(',');
    const std::size_t S = s.find(' ');
    constexpr std::size_t npos = std::string::npos;
    if (P != npos && C != npos && P > C) {
        ReplaceEvery(s, ",", "");
    } else if (P != npos && C != npos && C > P) {
        ReplaceEvery(s, ".", "");
        ReplaceEvery(s, ",", ".");
    } else if (S != npos && C != npos && C > S) {
        ReplaceEvery(s, " ", "");
        ReplaceEvery(s, ",", ".");
    } else if (C != npos && P == npos) {
        const std::size_t after = text::Length(std::string_view(s).substr(C + 1));
        if (after == 1 || after == 2 || after == 4) ReplaceEvery(s, ",", ".");
    }

    if (D != " ") ReplaceEvery(s, " ", "");
    if (D != ",") ReplaceEvery(s, ",", "");
    if (D != ".") ReplaceFirst(s, ".", D);

    if (!Strict) DropTrailingNonNumber(s, D);

    if (s.empty() || s == D || s.find_first_of("Ee") != std::string::npos) return false;
    std::size_t i = 0;
    const char32_t decimal = text::NextCodePoint(D, i);
    double number = 0;
    if (!text::TryStrToFloat(s, number, decimal) || !std::isfinite(number) ||
        number > kLargestAmount)
        return false;
    Value = parentheses && number > 0 ? -number : number;
    return true;
}

}  // namespace

bool TryParseAmountGeneral(std::string_view s, double& Value, bool Strict,
                           const FormatSettings& fs) noexcept {
    Value = 0;
    try {
        const std::string_view D =
            fs.DecimalSeparator.empty() ? std::string_view(".") : fs.DecimalSeparator;
        std::size_t end = 0;
        text::NextCodePoint(D, end);
        if (Parse(s, Value, Strict, D.substr(0, end))) return true;
    } catch (...) {
    }
    Value = 0;
    return false;
}

bool TryParseAmount(std::string_view s, double& Value, bool Strict,
                    const FormatSettings& fs) noexcept {
    const char D = fs.DecimalSeparator.empty() ? '.' : fs.DecimalSeparator.front();
    if (D == '.' || D == ',') {
        switch (ParsePlain(s, D, Value)) {
            case Plain::Amount:
                return true;
            case Plain::NotAnAmount:
                Value = 0;
                return false;
            case Plain::NotPlain:
                break;
        }
    }
    return TryParseAmountGeneral(s, Value, Strict, fs);
}

bool TryParseAmount(std::string_view s, double& Value, bool Strict) noexcept {
    return TryParseAmount(s, Value, Strict, DefaultFormatSettings());
}

double ParseAmount(std::string_view s, const FormatSettings& fs) noexcept {
    double value = 0;
    TryParseAmount(s, value, false, fs);
    return value;
}

double ParseAmount(std::string_view s) noexcept {
    return ParseAmount(s, DefaultFormatSettings());
}
