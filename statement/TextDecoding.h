// Turns a statement file's bytes into UTF-8 text and splits it into lines: the first step of
// every load, shared by the list presenter and the readers.
#pragma once

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <memory>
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
// text is available without a second copy. Walking the lines (begin/end) finds each line end as
// it goes; a table of all lines is built only for the calls that need one (Lines, size,
// operator[]), since for a large file it costs more memory than the records read from it.
class TextLines {
public:
    // Walks the lines in order; the views point into Text().
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = const std::string_view&;

        const_iterator() = default;
        const std::string_view& operator*() const { return FLine; }
        const std::string_view* operator->() const { return &FLine; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.FLine.data() == b.FLine.data();
        }

    private:
        friend class TextLines;
        const_iterator(const char* start, const char* end);

        std::string_view FLine;  // data() is nullptr past the last line
        const char* FEnd = nullptr;
    };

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
    const std::vector<std::string_view>& Lines() const;
    std::size_t size() const { return Lines().size(); }
    bool empty() const { return !FHasLines; }
    std::string_view operator[](std::size_t i) const { return Lines()[i]; }
    const_iterator begin() const;
    const_iterator end() const { return {}; }
    // The lines joined by LF, without a line end after the last one.
    const std::string& Text() const { return FText; }
    // How the bytes were read (Utf8 for text given as such).
    TextEncoding Encoding() const { return FEncoding; }

private:
    std::string FText;
    bool FHasLines = false;  // tells one empty line from none when FText is empty
    mutable std::vector<std::string_view> FLines;  // built on first use
    mutable bool FIndexed = false;
    TextEncoding FEncoding = TextEncoding::Utf8;
};

// Lines taken one at a time, for readers that go through a file once. A line taken stays valid
// while the next one is taken (a reader may still need it then) and no longer.
class LineSource {
public:
    virtual ~LineSource() = default;
    // True when no line is left; may read ahead without touching the last line taken.
    virtual bool AtEnd() = 0;
    // The next line without its line end; only when AtEnd() is false.
    virtual std::string_view Take() = 0;
};

// The lines of a TextLines, in order.
class TextLinesSource : public LineSource {
public:
    explicit TextLinesSource(const TextLines& lines) : FNext(lines.begin()), FEnd(lines.end()) {}
    bool AtEnd() override { return FNext == FEnd; }
    std::string_view Take() override { return *FNext++; }

private:
    TextLines::const_iterator FNext;
    TextLines::const_iterator FEnd;
};

// A file's lines read and decoded block by block, so that only a few blocks of its text are
// held at once. The lines and the encoding are those TextLines::FromFile gives; deciding between
// UTF-8 and Windows-1252 (no signature) takes one extra pass over the file.
class TextFileLines final : public LineSource {
public:
    static constexpr std::size_t kBlockSize = 1 << 20;

    // Throws std::runtime_error when the file cannot be opened or read.
    explicit TextFileLines(const std::string& path, std::size_t blockSize = kBlockSize);

    bool AtEnd() override;
    std::string_view Take() override;
    TextEncoding Encoding() const { return FEncoding; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    // Appends the next block's text; false at the end of the file.
    bool Refill();
    // Consumes the LF of a CR LF whose CR ended the last line; false when more text is needed.
    bool SkipPendingLf();
    void ReadBlock();
    void ReadBlockInto(std::string& target);

    std::string FPath;
    std::unique_ptr<std::FILE, Closer> FFile;
    std::size_t FBlockSize;
    TextEncoding FEncoding = TextEncoding::Utf8;
    std::string FRaw;          // bytes read but not yet decoded (a sequence cut by the block end)
    bool FEof = false;         // every byte of the file is in FRaw or decoded
    std::string FText;         // decoded text from FPos on is not taken yet
    std::string FPrevious;     // the buffer that holds the last line taken, once FText moved on
    bool FLastInText = false;  // the last line taken lies in FText
    std::size_t FPos = 0;
    std::size_t FScan = 0;    // no line end in FText before this (from FPos on)
    bool FPendingLf = false;  // the last line ended with a CR at the end of the text so far
};
