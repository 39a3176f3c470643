// Turns a statement file's bytes into UTF-8 text and splits it into lines: the first step of
// every load, shared by the list presenter and the readers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class TextEncoding { Utf8, Utf8Signature, Utf16LE, Utf16BE, Windows1252 };

// A UTF-8 (EF BB BF), UTF-16LE (FF FE) or UTF-16BE (FE FF) signature selects that encoding and
// is removed; otherwise bytes that are valid UTF-8 stay as they are, and anything else is read
// as Windows-1252. The result is always valid UTF-8: undecodable units become U+FFFD.
std::string DecodeToUtf8(std::string bytes, TextEncoding* found = nullptr);

// A file's lines held in one buffer. CR, LF and CR LF each end a line; a line end at the very
// end of the text adds no empty line. The buffer holds the lines joined by LF, so the whole
// text is available without a second copy, and the readers take the line views directly.
class TextLines {
public:
    TextLines() = default;
    TextLines(const TextLines& other);
    TextLines(TextLines&& other) noexcept;
    TextLines& operator=(const TextLines& other);
    TextLines& operator=(TextLines&& other) noexcept;

    // Splits UTF-8 text into lines, reusing its buffer.
    static TextLines FromText(std::string text);
    // Decodes (see DecodeToUtf8) and splits.
    static TextLines FromBytes(std::string bytes);
    // Reads a whole file, decodes and splits it; throws std::runtime_error when the file cannot
    // be read.
    static TextLines FromFile(const std::string& path);

    // Each line without its line end; the views point into Text().
    const std::vector<std::string_view>& Lines() const { return FLines; }
    std::size_t size() const { return FLines.size(); }
    bool empty() const { return FLines.empty(); }
    std::string_view operator[](std::size_t i) const { return FLines[i]; }
    std::vector<std::string_view>::const_iterator begin() const { return FLines.begin(); }
    std::vector<std::string_view>::const_iterator end() const { return FLines.end(); }
    // The lines joined by LF, without a line end after the last one.
    const std::string& Text() const { return FText; }
    // How the bytes were read (Utf8 for text given as such).
    TextEncoding Encoding() const { return FEncoding; }

private:
    // Points the views at FText again after its buffer moved (copies, short texts moved).
    void Rebase(const char* oldData);

    std::string FText;
    std::vector<std::string_view> FLines;
    TextEncoding FEncoding = TextEncoding::Utf8;
};
