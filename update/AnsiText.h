// Names as zip archives store them: bytes in the system code page, which on Linux is UTF-8 with
// Windows-1252 for bytes that are not, and the UTF-16 code units that name keys are hashed by.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length in bytes of the valid UTF-8 sequence that starts at text[i] (overlong forms,
// surrogates and values past U+10FFFF are not valid), with its code point; 0 when none starts
// there.
int DecodeUtf8(std::string_view text, std::size_t i, char32_t& code);

// bytes unchanged when they are valid UTF-8, else read as Windows-1252 (whose five unassigned
// bytes stand for the control characters of the same number) and returned as UTF-8.
std::string AnsiToUtf8(std::string_view bytes);

// Calls f with each UTF-16 code unit of UTF-8 text; a byte that starts no valid sequence counts
// as one unit of its own value.
template <typename F>
void ForEachUtf16Unit(std::string_view text, F f) {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t code;
        const int length = DecodeUtf8(text, i, code);
        if (length == 0) {
            f(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
            ++i;
        } else if (code >= 0x10000) {
            f(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            f(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            i += length;
        } else {
            f(static_cast<char16_t>(code));
            i += length;
        }
    }
}
