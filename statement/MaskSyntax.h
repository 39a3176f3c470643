// The lexical rules that every reader of a number or date mask shares: quoted literals and the
// ";" between number sections.
#pragma once

#include <string_view>
#include <vector>

#include "statement/FormatMask.h"

namespace mask_syntax {

inline bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// Index just past the quoted literal that starts at i (mask[i] is the quote).
inline std::size_t SkipQuoted(std::string_view mask, std::size_t i) {
    const std::size_t close = mask.find(mask[i], i + 1);
    if (close == std::string_view::npos) throw FormatError("unterminated quote in mask");
    return close + 1;
}

// "E+", "E-", "e+" or "e-" at i: an exponent in a number mask.
inline bool IsExponentAt(std::string_view s, std::size_t i) {
    return (s[i] == 'e' || s[i] == 'E') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

inline char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Calls add(section) for every ";"-separated section of a number mask, quotes respected.
template <typename Add>
void ForEachSection(std::string_view mask, Add&& add) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < mask.size();) {
        if (IsQuote(mask[i])) {
            i = SkipQuoted(mask, i);
        } else if (mask[i] == ';') {
            add(mask.substr(start, i - start));
            start = ++i;
        } else {
            ++i;
        }
    }
    add(mask.substr(start));
}

}  // namespace mask_syntax
