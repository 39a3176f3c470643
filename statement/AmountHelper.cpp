#include "statement/AmountHelper.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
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
    if (s.ends_with("D")) {
        s.pop_back();
        s.insert(0, "-");
    }
    if (s.ends_with("C")) s.pop_back();
    ReplaceFirst(s, " CR", "-");

    ReplaceEvery(s, "KT", "");
    ReplaceEvery(s, kNoBreakSpace, "");
    ReplaceEvery(s, "'", "");

    ApplyCommaDecimals(s);

    if (s.ends_with("-")) {
        s.pop_back();
        s.insert(0, "-");
    }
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

bool TryParseAmount(std::string_view s, double& Value, bool Strict,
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
