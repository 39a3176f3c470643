#include "app/CSVParser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// Clean mode appended to out. The order of the replacements matters: with "." as the separator
// the dots made from quotes become blanks too.
void AppendCleaned(std::string& out, std::string_view s, std::string_view sep) {
    if (sep.size() != 1) {
        std::string cleaned(s);
        ReplaceAll(cleaned, "\"", ".");
        ReplaceAll(cleaned, "\r", " ");
        ReplaceAll(cleaned, "\n", " ");
        ReplaceAll(cleaned, sep, sep == "." ? " " : ".");
        out.append(cleaned);
        return;
    }
    // A one-byte separator: every replacement maps one byte to one byte, so the replacements
    // in their order come down to one mapping per byte.
    const char separator = sep[0];
    const auto special = [separator](char c) {
        return c == '"' || c == '\r' || c == '\n' || c == separator;
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (!special(c)) continue;
        out.append(s.substr(start, i - start));
        if (c == '"')
            c = '.';
        else if (c == '\r' || c == '\n')
            c = ' ';
        if (c == separator) c = separator == '.' ? ' ' : '.';
        out.push_back(c);
        start = i + 1;
    }
    out.append(s.substr(start));
}

bool IsLongDigitRun(std::string_view s) {
    if (s.size() < 12) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The most a field takes in quote mode: every byte doubled, and the quotes.
std::size_t QuotedRoom(std::string_view s) {
    return 2 * s.size() + 2;
}

// A field that needs quotes, written at p: between quotes, its double quotes doubled.
char* WriteBetweenQuotes(char* p, std::string_view s) {
    *p++ = '"';
    for (const char c : s) {
        *p++ = c;
        if (c == '"') *p++ = '"';
    }
    *p++ = '"';
    return p;
}

// What makes a field need quotes in quote mode, for a given separator. The writers run the
// encoding on every cell, so the bytes are looked at eight at a time while they are copied, with
// no loop over the bytes of a short field.
class TQuoteRule {
public:
    explicit TQuoteRule(std::string_view sep)
        : FSep(sep),
          // A longer separator is looked for separately; the double quote stands in for it here.
          FSepBytes(Repeated(sep.size() == 1 ? sep[0] : '"')) {}

    // The encoding of s written at p, which has QuotedRoom(s) bytes; returns the end.
    char* Write(char* p, std::string_view s, bool digitRule) const {
        const std::size_t n = s.size();
        const char* q = s.data();
        std::uint64_t hits = 0;
        // Every byte is copied and looked at, some of them twice through overlapping words.
        if (n >= 8) {
            std::size_t i = 0;
            for (; i + 8 < n; i += 8) hits |= CopyWord(q + i, p + i);
            hits |= CopyWord(q + n - 8, p + n - 8);
        } else if (n >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, q, 4);
            std::memcpy(&tail, q + n - 4, 4);
            std::memcpy(p, &head, 4);
            std::memcpy(p + n - 4, &tail, 4);
            hits = Hits(head | static_cast<std::uint64_t>(tail) << 32);
        } else if (n > 0) {
            const auto first = static_cast<unsigned char>(q[0]);
            const auto middle = static_cast<unsigned char>(q[n / 2]);
            const auto last = static_cast<unsigned char>(q[n - 1]);
            p[0] = q[0];
            p[n / 2] = q[n / 2];
            p[n - 1] = q[n - 1];
            // The first byte fills the rest of the word.
            hits = Hits(first | middle << 8 | last << 16 | first * (kOnes << 24));
        }
        if (hits != 0 || (FSep.size() > 1 && s.find(FSep) != std::string_view::npos) ||
            (digitRule && IsLongDigitRun(s)))
            return WriteBetweenQuotes(p, s);
        return p + n;
    }

private:
    static constexpr std::uint64_t kOnes = 0x0101010101010101;

    static constexpr std::uint64_t Repeated(char c) {
        return kOnes * static_cast<unsigned char>(c);
    }
    // Not zero when a byte of word equals the repeated byte.
    static std::uint64_t Matches(std::uint64_t word, std::uint64_t repeated) {
        const std::uint64_t x = word ^ repeated;
        return (x - kOnes) & ~x & Repeated('\x80');
    }
    std::uint64_t Hits(std::uint64_t word) const {
        return Matches(word, Repeated('"')) | Matches(word, Repeated('\r')) |
               Matches(word, Repeated('\n')) | Matches(word, FSepBytes);
    }
    std::uint64_t CopyWord(const char* from, char* to) const {
        std::uint64_t word;
        std::memcpy(&word, from, 8);
        std::memcpy(to, &word, 8);
        return Hits(word);
    }

    std::string_view FSep;
    std::uint64_t FSepBytes;
};

void AppendQuoted(std::string& out, std::string_view s, std::string_view sep, bool digitRule) {
    const std::size_t at = out.size();
    out.resize(at + QuotedRoom(s));
    char* const end = TQuoteRule(sep).Write(out.data() + at, s, digitRule);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

void AppendCSVField(std::string& out, std::string_view s, std::string_view sep, bool clean) {
    if (clean)
        AppendCleaned(out, s, sep);
    else
        AppendQuoted(out, s, sep, true);
}

void AppendCommaField(std::string& out, std::string_view s, bool clean) {
    if (clean)
        AppendCleaned(out, s, ",");
    else
        AppendQuoted(out, s, ",", false);
}

void AppendCSVLine(std::string& out, std::span<const std::string_view> fields, std::string_view sep,
                   bool clean) {
    if (clean) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out.append(sep);
            AppendCleaned(out, fields[i], sep);
        }
        return;
    }
    std::size_t room = 0;
    for (const std::string_view field : fields) room += QuotedRoom(field) + sep.size();
    const std::size_t at = out.size();
    out.resize(at + room);
    char* p = out.data() + at;
    const TQuoteRule rule(sep);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            if (sep.size() == 1)
                *p++ = sep[0];
            else
                p = std::copy(sep.begin(), sep.end(), p);
        }
        // Many cells are empty: they take no call.
        if (!fields[i].empty()) p = rule.Write(p, fields[i], true);
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string EncodeCSVField(std::string_view s, std::string_view sep, bool clean) {
    std::string out;
    AppendCSVField(out, s, sep, clean);
    return out;
}

std::string QuoteCSVField(std::string_view s) {
    return EncodeCSVField(s, DefaultFormatSettings().ListSeparator, CleanForQuotes);
}
