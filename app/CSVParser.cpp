#include "app/CSVParser.h"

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

// The quote-mode encoding: one pass decides whether the field needs quotes.
void AppendQuoted(std::string& out, std::string_view s, std::string_view sep, bool digitRule) {
    bool needsQuotes = false, holdsQuote = false;
    bool allDigits = digitRule && s.size() >= 12;
    const char sep0 = sep.size() == 1 ? sep[0] : '\0';
    for (const char c : s) {
        if (c == '"') {
            holdsQuote = needsQuotes = true;
        } else if (c == '\r' || c == '\n' || (c == sep0 && sep0 != '\0')) {
            needsQuotes = true;
        }
        if (c < '0' || c > '9') allDigits = false;
    }
    if (!needsQuotes && sep.size() > 1) needsQuotes = s.find(sep) != std::string_view::npos;
    needsQuotes = needsQuotes || allDigits;
    if (needsQuotes) out.push_back('"');
    if (holdsQuote) {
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
