#include "statement/MatchHelper.h"

#include <array>
#include <string>
#include <string_view>

#include "statement/TextPrimitives.h"

namespace {

// Multi-byte characters dropped by Normalize: € £ ¥ Â ™ ®.
constexpr std::array<std::string_view, 6> kDroppedWide{"€", "£", "¥", "Â", "™", "®"};

constexpr bool IsDroppedAscii(char c) {
    switch (c) {
        case '(':
        case ')':
        case ':':
        case '/':
        case '$':
        case '*':
        case '&':
        case '\\':
        case '|':
        case '.':
            return true;
        default:
            return false;
    }
}

std::string WithoutBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return out;
}

bool KeywordMatches(std::string_view keyword, std::string_view text, bool HasToBeExact,
                    bool HastoStartWith) {
    if (HasToBeExact) return keyword == text;
    if (keyword.empty()) return false;  // Pos finds no empty keyword
    // A first occurrence at the very beginning needs the text to begin with the keyword's
    // bytes; the first byte settles most keywords without a search.
    if (HastoStartWith &&
        (text.size() < keyword.size() || text[0] != keyword[0] || !text.starts_with(keyword)))
        return false;
    const std::size_t p = text::Pos(keyword, text);
    return p > 0 && (!HastoStartWith || p == 1);
}

// What Normalize makes of each ASCII character: its upper-case form, or kDropped.
constexpr unsigned char kDropped = 0x80;
constexpr std::array<unsigned char, 128> kAsciiNormalized = [] {
    std::array<unsigned char, 128> map{};
    for (unsigned c = 0; c < map.size(); ++c)
        map[c] = IsDroppedAscii(static_cast<char>(c)) ? kDropped
                 : c >= 'a' && c <= 'z'               ? static_cast<unsigned char>(c - 'a' + 'A')
                                                      : static_cast<unsigned char>(c);
    return map;
}();

// Normalize of an ASCII text into `out`; false, with `out` undefined, when s is not ASCII.
// Upper-casing maps letter to letter, so "payment s" can be spotted in the upper-cased text as
// it is written; since "PAYMENT S" cannot overlap itself, each one is found at its "S" and its
// blank turned into "_" there, before the blanks go.
bool NormalizeAscii(std::string_view s, std::string& out) {
    constexpr std::string_view kPayment = "PAYMENT ";
    out.resize(s.size());
    char* const begin = out.data();
    char* kept = begin;
    bool blanks = false;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) return false;
        const unsigned char mapped = kAsciiNormalized[u];
        if (mapped == 'S' && static_cast<std::size_t>(kept - begin) >= kPayment.size() &&
            std::string_view(kept - kPayment.size(), kPayment.size()) == kPayment)
            kept[-1] = '_';
        *kept = static_cast<char>(mapped);
        kept += mapped != kDropped;
        blanks |= c == ' ';
    }
    out.resize(static_cast<std::size_t>(kept - begin));
    if (blanks) std::erase(out, ' ');
    return true;
}

// Normalize of any text: dropping the wide characters, and full upper-casing that may change
// a text's byte length, call for separate steps.
std::string NormalizeGeneral(std::string_view s) {
    std::string kept;
    kept.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            if (!IsDroppedAscii(c)) kept.push_back(c);
            ++i;
            continue;
        }
        bool dropped = false;
        for (std::string_view wide : kDroppedWide) {
            if (s.substr(i, wide.size()) == wide) {
                i += wide.size();
                dropped = true;
                break;
            }
        }
        if (!dropped) kept.push_back(s[i++]);
    }
    std::string upper = text::AnsiUpperCase(kept);
    if (upper.find("PAYMENT S") != std::string::npos) {
        kept = text::StringReplace(kept, "payment s", "payment_s",
                                   text::rfReplaceAll | text::rfIgnoreCase);
        upper = text::AnsiUpperCase(kept);
    }
    // Upper-casing neither adds nor removes blanks, so they can go afterwards.
    return WithoutBlanks(upper);
}

// The keyword list with the extra keyword appended when it is new.
std::vector<std::string> WithExtra(const TMatchHelper::TKeywords& Matches,
                                   std::string_view ExtraValue) {
    std::vector<std::string> items = Matches.Items();
    std::string extra = text::AnsiUpperCase(ExtraValue);
    if (extra.empty()) return items;
    for (const std::string& item : items)
        if (text::SameText(item, extra)) return items;
    items.push_back(std::move(extra));
    return items;
}

}  // namespace

TMatchHelper::TKeywords::TKeywords(std::string_view MatchesAsString)
    : FItems(text::SplitCommaText(WithoutBlanks(text::AnsiUpperCase(MatchesAsString)))) {}

void TMatchHelper::Normalize(std::string_view s, std::string& out) {
    if (!NormalizeAscii(s, out)) out = NormalizeGeneral(s);
}

std::string TMatchHelper::Normalize(std::string_view s) {
    std::string out;
    Normalize(s, out);
    return out;
}

bool TMatchHelper::Match(std::string_view s, std::string_view MatchesAsString, bool HasToBeExact,
                         bool HastoStartWith, std::string_view ExtraValue) noexcept {
    try {
        return Match(s, TKeywords(MatchesAsString), HasToBeExact, HastoStartWith, ExtraValue);
    } catch (...) {
        return false;
    }
}

bool TMatchHelper::Match(std::string_view s, const TKeywords& Matches, bool HasToBeExact,
                         bool HastoStartWith, std::string_view ExtraValue) noexcept {
    try {
        // Matching runs once per record in the readers: the normalised text reuses one buffer.
        thread_local std::string normalized;
        Normalize(s, normalized);
        return MatchNormalized(normalized, Matches, HasToBeExact, HastoStartWith, ExtraValue);
    } catch (...) {
        return false;
    }
}

bool TMatchHelper::MatchNormalized(std::string_view normalized, const TKeywords& Matches,
                                   bool HasToBeExact, bool HastoStartWith,
                                   std::string_view ExtraValue) noexcept {
    try {
        for (const std::string& keyword : Matches.Items())
            if (KeywordMatches(keyword, normalized, HasToBeExact, HastoStartWith)) return true;
        // An extra keyword already in the list was tested above; testing it again cannot
        // change the answer, so it needs no look-up.
        if (ExtraValue.empty()) return false;
        const std::string extra = text::AnsiUpperCase(ExtraValue);
        return !extra.empty() && KeywordMatches(extra, normalized, HasToBeExact, HastoStartWith);
    } catch (...) {
        return false;
    }
}

int TMatchHelper::MatchList(const std::vector<std::string>& list, std::string_view MatchesAsString,
                            bool HasToBeExact, bool HastoStartWith, std::string_view ExtraValue,
                            std::vector<std::string>* ExcludeList, bool dry) noexcept {
    try {
        const std::vector<std::string> keywords = WithExtra(TKeywords(MatchesAsString), ExtraValue);
        std::vector<std::string> upperEntries;
        upperEntries.reserve(list.size());
        for (const std::string& entry : list) upperEntries.push_back(text::AnsiUpperCase(entry));

        auto excluded = [&](const std::string& upperEntry) {
            if (ExcludeList == nullptr) return false;
            for (const std::string& ex : *ExcludeList)
                if (text::SameText(ex, upperEntry)) return true;
            return false;
        };

        int found = -1;
        for (const std::string& keyword : keywords) {
            for (std::size_t i = 0; i < upperEntries.size() && found < 0; ++i) {
                if (excluded(upperEntries[i])) continue;
                if (KeywordMatches(keyword, WithoutBlanks(upperEntries[i]), HasToBeExact,
                                   HastoStartWith))
                    found = static_cast<int>(i);
            }
            if (found >= 0) break;
        }
        if (found >= 0 && ExcludeList != nullptr && !dry && !upperEntries[found].empty())
            ExcludeList->push_back(upperEntries[found]);
        return found;
    } catch (...) {
        return -1;
    }
}
