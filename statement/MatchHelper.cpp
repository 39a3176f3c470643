#include "statement/MatchHelper.h"

#include <array>

#include "statement/TextPrimitives.h"

namespace {

// Multi-byte characters dropped by Normalize: € £ ¥ Â ™ ®.
constexpr std::array<std::string_view, 6> kDroppedWide{"€", "£", "¥", "Â", "™", "®"};

bool IsDroppedAscii(char c) {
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

// Full upper-casing; on ASCII text that is the plain letter mapping.
std::string FullUpperCase(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return text::AnsiUpperCase(s);
    return text::UpperCase(s);
}

std::string WithoutBlanks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return out;
}

bool KeywordMatches(const std::string& keyword, const std::string& text, bool HasToBeExact,
                    bool HastoStartWith) {
    if (HasToBeExact) return keyword == text;
    const std::size_t p = text::Pos(keyword, text);
    return p > 0 && (!HastoStartWith || p == 1);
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

std::string TMatchHelper::Normalize(std::string_view s) {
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
    std::string upper = FullUpperCase(kept);
    if (upper.find("PAYMENT S") != std::string::npos) {
        kept = text::StringReplace(kept, "payment s", "payment_s",
                                   text::rfReplaceAll | text::rfIgnoreCase);
        upper = FullUpperCase(kept);
    }
    // Upper-casing neither adds nor removes blanks, so they can go afterwards.
    return WithoutBlanks(upper);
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
        const std::string text = Normalize(s);
        for (const std::string& keyword : Matches.Items())
            if (KeywordMatches(keyword, text, HasToBeExact, HastoStartWith)) return true;
        // An extra keyword already in the list was tested above; testing it again cannot
        // change the answer, so it needs no look-up.
        if (ExtraValue.empty()) return false;
        const std::string extra = FullUpperCase(ExtraValue);
        return !extra.empty() && KeywordMatches(extra, text, HasToBeExact, HastoStartWith);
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
