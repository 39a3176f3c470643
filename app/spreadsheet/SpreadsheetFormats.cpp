/*
 * Converts the program's number and date masks into spreadsheet format codes and rounds numbers
 * the way a mask prints them. Number masks are first checked through FormatFloat, then split into
 * sections; ScanSection measures each section's digit places, grouping and exponent, and that
 * layout drives both TranslateSection, which builds the format code, and DigitsMask, which builds
 * a digits-only mask for TMaskRounding. Date masks are translated in a single pass that tracks the
 * previous field, because a spreadsheet reads "m" as month or minutes depending on its neighbours.
 */
#include "app/spreadsheet/SpreadsheetFormats.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "statement/FormatMask.h"
#include "statement/MaskSyntax.h"

namespace {

using mask_syntax::IsExponentAt;
using mask_syntax::IsQuote;
using mask_syntax::SkipQuoted;
using mask_syntax::Upper;

// Bytes of the UTF-8 sequence that starts with lead.
std::size_t SequenceLength(char lead) {
    // Continuation bytes (0x80 to 0xBF) and ASCII count as 1, so a broken sequence never stalls
    // the loops that step by this length.
    const auto b = static_cast<unsigned char>(lead);
    if (b >= 0xF0) return 4;
    if (b >= 0xE0) return 3;
    if (b >= 0xC0) return 2;
    return 1;
}

std::vector<std::string_view> SplitSections(std::string_view mask) {
    std::vector<std::string_view> sections;
    mask_syntax::ForEachSection(mask,
                                [&](std::string_view section) { sections.push_back(section); });
    return sections;
}

struct SectionLayout {
    int intPlaces = 0;
    int fracPlaces = 0;
    bool grouping = false;
    bool scientific = false;
};

// Only a comma before the first point counts as grouping, and every '0' or '#' counts as a place
// on its side of the point. Exponent digits are skipped so they are not counted as places.
// Example: ",0.00" gives intPlaces 1, fracPlaces 2, grouping true.
SectionLayout ScanSection(std::string_view s) {
    SectionLayout layout;
    bool point = false;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (IsQuote(c)) {
            i = SkipQuoted(s, i);
            continue;
        }
        if (IsExponentAt(s, i)) {
            layout.scientific = true;
            for (i += 2; i < s.size() && s[i] == '0';) ++i;
            continue;
        }
        if (c == ',' && !point) layout.grouping = true;
        if (c == '.') point = true;
        if (c == '0' || c == '#') ++(point ? layout.fracPlaces : layout.intPlaces);
        ++i;
    }
    // Grouping has no meaning in scientific notation, so it is dropped there.
    layout.grouping = layout.grouping && !layout.scientific;
    return layout;
}

// Literal text in a format code: a few characters stand for themselves, the rest is quoted so
// that nothing ("%", "/", letters) takes a meaning of its own.
class LiteralWriter {
public:
    explicit LiteralWriter(std::string& out) : out_(out) {}
    ~LiteralWriter() { Close(); }

    // Multi-byte UTF-8 characters are copied whole into the quoted run. Example: Put("USD ") gives
    // "USD" inside quotes followed by an unquoted space, and a double quote closes any open run
    // and is written escaped as \".
    void Put(std::string_view text) {
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t n = std::min(SequenceLength(text[i]), text.size() - i);
            const std::string_view ch = text.substr(i, n);
            i += n;
            if (ch.size() == 1 &&
                std::string_view(" -+()$").find(ch[0]) != std::string_view::npos) {
                Close();
                out_.append(ch);
            } else if (ch == "\"") {
                Close();
                out_.append("\\\"");
            } else {
                if (!open_) out_.push_back('"');
                open_ = true;
                out_.append(ch);
            }
        }
    }
    void Close() {
        if (open_) out_.push_back('"');
        open_ = false;
    }

private:
    std::string& out_;
    bool open_ = false;
};

// Digits are copied and every comma is dropped; grouping is rebuilt at the first integer digit
// from the scanned layout. Example: ",0.00" has intPlaces 1, so "#," plus two '#' goes before the
// '0', giving "#,##0.00". With four or more integer places, "0000," gives "0," then "000", that is
// "0,000".
std::string TranslateSection(std::string_view s) {
    const SectionLayout layout = ScanSection(s);
    std::string out;
    LiteralWriter literal(out);
    bool point = false;
    int place = 0;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (IsQuote(c)) {
            const std::size_t end = SkipQuoted(s, i);
            literal.Put(s.substr(i + 1, end - i - 2));
            i = end;
        } else if (IsExponentAt(s, i)) {
            literal.Close();
            out.push_back('E');
            out.push_back(s[i + 1]);
            int zeros = 0;
            for (i += 2; i < s.size() && s[i] == '0'; ++i) ++zeros;
            out.append(static_cast<std::size_t>(std::max(zeros, 1)), '0');
        } else if (c == '0' || c == '#') {
            literal.Close();
            if (!point && place == 0 && layout.grouping && layout.intPlaces < 4)
                out.append("#,").append(static_cast<std::size_t>(3 - layout.intPlaces), '#');
            out.push_back(c);
            if (!point && place == 0 && layout.grouping && layout.intPlaces >= 4)
                out.push_back(',');
            if (!point) ++place;
            ++i;
        } else if (c == '.') {
            // Only the first point is the decimal point; the others print nothing.
            if (!point) {
                literal.Close();
                // A grouped mask with no integer places, such as ",.00", still needs a grouped
                // integer part: "#,###.00".
                if (layout.grouping && layout.intPlaces == 0) out.append("#,###");
                out.push_back('.');
                point = true;
            }
            ++i;
        } else if (c == ',') {
            ++i;
        } else {
            const std::size_t n = std::min(SequenceLength(c), s.size() - i);
            literal.Put(s.substr(i, n));
            i += n;
        }
    }
    literal.Close();
    return out;
}

void CheckNumberMask(std::string_view mask) {
    // The formatted text is discarded; only an error raised for an invalid mask matters, and it
    // reaches the caller.
    FormatFloat(mask, 1, FormatSettings{});
}

// A mask with a section's digit places and nothing else, which rounds as the section does.
std::string DigitsMask(const SectionLayout& layout) {
    // Without an exponent, one integer '0' is enough, because integer places do not change
    // rounding, while a scientific mask keeps them, since they set the mantissa's digits.
    // Examples: intPlaces 4 and fracPlaces 2 give "0.00"; scientific with 2 and 3 gives
    // "00.000E+0".
    std::string mask(static_cast<std::size_t>(layout.scientific ? layout.intPlaces : 1), '0');
    if (layout.fracPlaces > 0)
        mask.append(".").append(static_cast<std::size_t>(layout.fracPlaces), '0');
    if (layout.scientific) mask.append("E+0");
    return mask;
}

}  // namespace

std::string SpreadsheetNumberFormat(std::string_view mask) {
    // Validation comes first, so the section split below only sees masks that the formatter
    // accepts.
    CheckNumberMask(mask);
    const std::vector<std::string_view> sections = SplitSections(mask);
    const std::string positive = TranslateSection(sections[0]);
    std::string code = positive;
    if (sections.size() >= 2) {
        // An empty section prints as the first one does: with a minus for negative numbers.
        code += ';';
        // Sections after the third are ignored.
        code += sections[1].empty() ? "-" + positive : TranslateSection(sections[1]);
    }
    if (sections.size() >= 3) {
        code += ';';
        code += sections[2].empty() ? positive : TranslateSection(sections[2]);
    }
    return code;
}

TMaskRounding::TMaskRounding(std::string_view mask) {
    CheckNumberMask(mask);
    const std::vector<std::string_view> sections = SplitSections(mask);
    FPositive = DigitsMask(ScanSection(sections[0]));
    // An empty or missing negative section rounds like the positive one.
    FNegative = sections.size() >= 2 && !sections[1].empty() ? DigitsMask(ScanSection(sections[1]))
                                                             : FPositive;
}

double TMaskRounding::operator()(double value) const {
    // Non-finite values pass through unchanged, and both zeros return a plain 0.
    if (!std::isfinite(value) || value == 0) return value == 0 ? 0 : value;
    // The same rounding as the mask's own, through the formatter.
    static const FormatSettings plain;
    // The absolute value is formatted with the section's digits mask and parsed back. Example:
    // mask "0" and value -2.5 give "3", then -3. Default settings are used, not the caller's.
    const std::string digits =
        FormatFloat(value < 0 ? FNegative : FPositive, std::fabs(value), plain);
    double magnitude = 0;
    // If parsing fails, magnitude stays 0 and the value is returned as 0.
    std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Returning here keeps a negative value that rounds away from producing -0.
    if (magnitude == 0) return 0;
    return value < 0 ? -magnitude : magnitude;
}

TSpreadsheetDateFormat SpreadsheetDateFormat(std::string_view mask, const FormatSettings& fs) {
    std::string code;
    bool showsTime = false, hadField = false, amPmSeen = false;
    char lastField = 0;  // the previous field's letter, 'N' for minutes, 'A' for am/pm
    const auto putLiteral = [&](std::string_view text) {
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t n = std::min(SequenceLength(text[i]), text.size() - i);
            const std::string_view ch = text.substr(i, n);
            // Every other character, including '.' and ',', is backslash-escaped so that the
            // spreadsheet shows it literally.
            if (ch != " " && ch != "-" && ch != "/" && ch != ":") code.push_back('\\');
            code.append(ch);
            i += n;
        }
    };
    for (std::size_t i = 0; i < mask.size();) {
        const char c = mask[i];
        if (c == '/') {
            putLiteral(fs.DateSeparator);
            ++i;
            continue;
        }
        if (c == ':') {
            putLiteral(fs.TimeSeparator);
            ++i;
            continue;
        }
        if (c == ' ' || c == '-' || c == '.' || c == ',') {
            putLiteral(mask.substr(i, 1));
            ++i;
            continue;
        }
        char token = Upper(c);
        if (token < 'A' || token > 'Z') return {};
        std::size_t count = 1;
        while (i + count < mask.size() && Upper(mask[i + count]) == token) ++count;
        // Separators do not reset lastField, so in "hh:mm" the run "mm" still follows the hour and
        // becomes minutes.
        if (token == 'M' && lastField == 'H') token = 'N';
        switch (token) {
            case 'Y':
                code += count <= 2 ? "yy" : "yyyy";
                break;
            case 'M':
                // Runs longer than four are cut to "mmmm".
                code.append(std::min<std::size_t>(count, 4), 'm');
                break;
            case 'D':
                if (count > 4) return {};  // the regional date masks
                code.append(count, 'd');
                break;
            case 'H':
                if (amPmSeen) return {};  // a spreadsheet would read it on the 12-hour clock
                code += count == 1 ? "h" : "hh";
                break;
            case 'N':
                // A spreadsheet reads "m" as minutes only right after an hour field.
                if (lastField != 'H') return {};
                code += count == 1 ? "m" : "mm";
                break;
            case 'S':
                // ...and a month right before seconds as minutes.
                if (lastField == 'M') return {};
                code += count == 1 ? "s" : "ss";
                break;
            case 'A': {
                const std::string_view rest = mask.substr(i);
                const auto startsWith = [&](std::string_view word) {
                    if (rest.size() < word.size()) return false;
                    for (std::size_t k = 0; k < word.size(); ++k)
                        if (Upper(rest[k]) != word[k]) return false;
                    return true;
                };
                if (startsWith("AM/PM")) {
                    code += "AM/PM";
                    count = 5;
                } else if (startsWith("A/P")) {
                    code += "A/P";
                    count = 3;
                } else if (startsWith("AMPM") && fs.TimeAMString == "AM" &&
                           fs.TimePMString == "PM") {
                    code += "AM/PM";
                    count = 4;
                } else {
                    return {};
                }
                amPmSeen = true;
                break;
            }
            default:
                return {};
        }
        if (token == 'H' || token == 'N' || token == 'S' || token == 'A') showsTime = true;
        lastField = token;
        hadField = true;
        i += count;
    }
    // A mask of separators only, or an empty mask, has no field to show.
    if (!hadField) return {};
    return {code, showsTime};
}
