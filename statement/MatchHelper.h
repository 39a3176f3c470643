// Keyword matching: tests a text against a comma-text list of keywords, ignoring punctuation,
// blanks and letter case. Used to spot month words, bank phrases and merchant names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TMatchHelper {
public:
    TMatchHelper() = delete;

    // A keyword list read once: upper-cased, blanks removed, split as comma text. Callers that
    // test the same list many times keep one of these instead of passing the text each time.
    class TKeywords {
    public:
        explicit TKeywords(std::string_view MatchesAsString);
        const std::vector<std::string>& Items() const { return FItems; }

    private:
        std::vector<std::string> FItems;
    };

    // True when one keyword (or ExtraValue, when not empty) equals the normalised text
    // (HasToBeExact), or occurs in it, at its very beginning when HastoStartWith is set.
    static bool Match(std::string_view s, std::string_view MatchesAsString, bool HasToBeExact,
                      bool HastoStartWith, std::string_view ExtraValue = {}) noexcept;
    static bool Match(std::string_view s, const TKeywords& Matches, bool HasToBeExact,
                      bool HastoStartWith, std::string_view ExtraValue = {}) noexcept;
    // Match on a text that Normalize has already prepared, for callers that test one text
    // several times.
    static bool MatchNormalized(std::string_view normalized, const TKeywords& Matches,
                                bool HasToBeExact, bool HastoStartWith,
                                std::string_view ExtraValue = {}) noexcept;

    // Index of the first entry of `list` that a keyword matches (earlier keywords win over
    // earlier entries), or -1. Entries already in ExcludeList are skipped; a found entry is
    // added to it unless `dry` is set.
    static int MatchList(const std::vector<std::string>& list, std::string_view MatchesAsString,
                         bool HasToBeExact, bool HastoStartWith, std::string_view ExtraValue,
                         std::vector<std::string>* ExcludeList, bool dry) noexcept;

    // The text as Match compares it: the characters ( ) : / $ € £ ¥ Â ™ ® * & \ | . removed,
    // "payment s" (any case) turned into "payment_s", blanks removed, upper-cased.
    static std::string Normalize(std::string_view s);
    // The same into `out`, reusing its storage: an ASCII text costs no allocation once `out`
    // has grown to its size. `s` must not view `out`.
    static void Normalize(std::string_view s, std::string& out);
};
