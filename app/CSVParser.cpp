#include "app/CSVParser.h"

#include <array>

#include "statement/FormatSettings.h"

bool CleanForQuotes = false;

namespace {

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    if (from.empty() || s.find(from) == std::string::npos) return;
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    for (std::size_t hit; (hit = s.find(from, start)) != std::string::npos;) {
        out.append(s, start, hit - start).append(to);
        start = hit + from.size();
    }
    out.append(s, start);
    s = std::move(out);
}

std::string Clean(std::string_view s, std::string_view sep) {
    // The order matters: with "." as the separator the dots made from quotes become blanks too.
    std::string out(s);
    if (s.find_first_of("\"\r\n") == std::string_view::npos &&
        (sep.empty() || s.find(sep) == std::string_view::npos))
        return out;
    ReplaceAll(out, "\"", ".");
    ReplaceAll(out, "\r", " ");
    ReplaceAll(out, "\n", " ");
    ReplaceAll(out, sep, sep == "." ? " " : ".");
    return out;
}

// Bytes that make a field need quotes (bit 1), and the double quote, which is also doubled
// (bit 2).
constexpr std::array<unsigned char, 256> kSpecial = [] {
    std::array<unsigned char, 256> table{};
    table['\r'] = table['\n'] = 1;
    table['"'] = 1 | 2;
    return table;
}();

bool IsLongDigitRun(std::string_view s) {
    if (s.size() < 12) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The quote-mode encoding; the writers run it on every cell, so one cheap pass decides.
void AppendQuoted(std::string& out, std::string_view s, std::string_view sep, bool digitRule) {
    const unsigned char sep0 = sep.size() == 1 ? static_cast<unsigned char>(sep[0]) : 0;
    unsigned flags = 0;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        flags |= kSpecial[b] | (b == sep0 && sep0 != 0 ? 1u : 0u);
    }
    bool needsQuotes = flags != 0;
    if (!needsQuotes && sep.size() > 1) needsQuotes = s.find(sep) != std::string_view::npos;
    if (!needsQuotes && digitRule) needsQuotes = IsLongDigitRun(s);
    if (needsQuotes) out.push_back('"');
    if (flags & 2) {
        for (const char c : s) {
            out.push_back(c);
            if (c == '"') out.push_back('"');
        }
    } else {
        out.append(s);
    }
    if (needsQuotes) out.push_back('"');
}

}  // namespace

void AppendCSVField(std::string& out, std::string_view s, std::string_view sep, bool clean) {
    if (clean)
        out.append(Clean(s, sep));
    else
        AppendQuoted(out, s, sep, true);
}

void AppendCommaField(std::string& out, std::string_view s, bool clean) {
    if (clean)
        out.append(Clean(s, ","));
    else
        AppendQuoted(out, s, ",", false);
}

std::string EncodeCSVField(std::string_view s, std::string_view sep, bool clean) {
    std::string out;
    AppendCSVField(out, s, sep, clean);
    return out;
}

std::string QuoteCSVField(std::string_view s) {
    return EncodeCSVField(s, DefaultFormatSettings().ListSeparator, CleanForQuotes);
}
