/*
 * Tests the conversion of raw file bytes to UTF-8 and the splitting of the result into lines.
 * DecodeToUtf8 removes a UTF-8 signature, decodes UTF-16 when it finds a signature for it, keeps
 * valid UTF-8, and otherwise reads every byte as Windows-1252, reporting which choice it made.
 * TextLines builds on it: it decodes bytes, text or a whole file, keeps the text with lines joined
 * by single LFs, and gives views of the lines into its own buffer. TextFileLines reads a file in
 * blocks, and it must give the same lines and encoding as TextLines decoding the whole file at
 * once.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "statement/TextDecoding.h"

namespace {

// One decoding case: the raw bytes, the UTF-8 text expected back, and the encoding DecodeToUtf8
// must report.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
    TextEncoding encoding;
};

// Builds bytes from ints, so that values above 0x7F and zero bytes can be written; a string
// literal passed as const char* would stop at the first zero.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Both ends are included, so 0xA0 to 0xFF gives 96 bytes.
std::string AllBytes(int from, int to) {
    std::string s;
    for (int b = from; b <= to; ++b) s.push_back(static_cast<char>(b));
    return s;
}

TEST(DecodeToUtf8, SignaturesAndFallback) {
    // Without a signature, one bad UTF-8 sequence anywhere sends the whole text to Windows-1252,
    // each byte becoming its own code point. For example, the truncated "ab\xC3" becomes "ab"
    // followed by 0xC0|(0xC3>>6)=0xC3 and 0x80|(0xC3&0x3F)=0x83. After a UTF-8 signature, bad
    // bytes are replaced instead, and the encoding stays Utf8Signature. In UTF-16, a lone
    // surrogate or an odd trailing byte is also replaced.
    const std::vector<DecodeCase> cases = {
        {"empty", "", "", TextEncoding::Utf8},
        {"ascii", "Pabc", "Pabc", TextEncoding::Utf8},
        {"valid utf8 kept", "P\xC3\xA9t\xE2\x82\xAC", "P\xC3\xA9t\xE2\x82\xAC", TextEncoding::Utf8},
        {"four byte sequence", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", TextEncoding::Utf8},
        {"utf8 signature removed", "\xEF\xBB\xBFP\xC3\xA9", "P\xC3\xA9",
         TextEncoding::Utf8Signature},
        {"signature only", "\xEF\xBB\xBF", "", TextEncoding::Utf8Signature},
        {"invalid after utf8 signature repaired",
         "\xEF\xBB\xBF"
         "a\xFFz",
         "a\xEF\xBF\xBDz", TextEncoding::Utf8Signature},
        {"utf16le", Bytes({0xFF, 0xFE, 'P', 0, 0xE9, 0, 0xAC, 0x20}), "P\xC3\xA9\xE2\x82\xAC",
         TextEncoding::Utf16LE},
        {"utf16be", Bytes({0xFE, 0xFF, 0, 'P', 0, 0xE9, 0x20, 0xAC}), "P\xC3\xA9\xE2\x82\xAC",
         TextEncoding::Utf16BE},
        {"utf16le surrogate pair", Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80",
         TextEncoding::Utf16LE},
        {"utf16le lone high surrogate", Bytes({0xFF, 0xFE, 0x3D, 0xD8, 'a', 0}),
         "\xEF\xBF\xBD"
         "a",
         TextEncoding::Utf16LE},
        {"utf16be lone low surrogate", Bytes({0xFE, 0xFF, 0xDE, 0x00}), "\xEF\xBF\xBD",
         TextEncoding::Utf16BE},
        {"utf16 odd trailing byte", Bytes({0xFF, 0xFE, 'a', 0, 'b'}), "a\xEF\xBF\xBD",
         TextEncoding::Utf16LE},
        {"lone continuation byte is cp1252", "a\x80z", "a\xE2\x82\xACz", TextEncoding::Windows1252},
        {"pound, trademark and euro", "\xA3\x99\x80", "\xC2\xA3\xE2\x84\xA2\xE2\x82\xAC",
         TextEncoding::Windows1252},
        {"truncated sequence at end", "ab\xC3", "ab\xC3\x83", TextEncoding::Windows1252},
        {"overlong slash", "\xC0\xAF", "\xC3\x80\xC2\xAF", TextEncoding::Windows1252},
        {"overlong three byte", "\xE0\x80\xAF", "\xC3\xA0\xE2\x82\xAC\xC2\xAF",
         TextEncoding::Windows1252},
        {"utf16 surrogate written as utf8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC",
         TextEncoding::Windows1252},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC",
         TextEncoding::Windows1252},
        {"nbsp in a long ascii run", std::string(20, 'x') + "\xA0",
         std::string(20, 'x') + "\xC2\xA0", TextEncoding::Windows1252},
    };
    // Each case checks both the text returned and the encoding written through the pointer.
    for (const auto& c : cases) {
        TextEncoding found = TextEncoding::Utf8;
        EXPECT_EQ(DecodeToUtf8(c.bytes, &found), c.text) << c.name;
        EXPECT_EQ(found, c.encoding) << c.name;
    }
}

// Every byte 0x80..0x9F, including the five that Windows-1252 leaves unassigned (they keep
// their C1 code points, so nothing is dropped).
TEST(DecodeToUtf8, Windows1252HighControlRange) {
    const char32_t expected[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int b = 0x80; b <= 0x9F; ++b) {
        TextEncoding found;
        const std::string text = DecodeToUtf8(std::string(1, static_cast<char>(b)), &found);
        ASSERT_EQ(found, TextEncoding::Windows1252);
        char32_t cp = expected[b - 0x80];
        std::string utf8;
        // Encodes the expected code point as UTF-8 by hand. For 0x0081, the two-byte form gives
        // 0xC0|(0x81>>6)=0xC2 and 0x80|0x01=0x81. For 0x20AC, the three-byte form gives 0xE2,
        // 0x80|(0x82&0x3F)=0x82 and 0x80|0x2C=0xAC. No value in the table reaches 0x10000, so a
        // four-byte form is never needed.
        if (cp < 0x800) {
            utf8 = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        } else {
            utf8 = {static_cast<char>(0xE0 | (cp >> 12)),
                    static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (cp & 0x3F))};
        }
        EXPECT_EQ(text, utf8) << "byte " << std::hex << b;
    }
}

TEST(DecodeToUtf8, Windows1252LatinHalfIsLatin1) {
    // With no pointer passed, only the text is checked.
    const std::string text = DecodeToUtf8(AllBytes(0xA0, 0xFF));
    std::string expected;
    // Bytes 0xA0 to 0xFF map to the same code point, and all of them lie below 0x100, so each
    // gives two bytes: 0xA0 becomes C2 A0 and 0xFF becomes C3 BF.
    for (int b = 0xA0; b <= 0xFF; ++b) {
        expected.push_back(static_cast<char>(0xC0 | (b >> 6)));
        expected.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
    EXPECT_EQ(text, expected);
}

// The lines expected from the split, and Text() as the lines joined by single LFs with no final
// line end.
struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    std::string joined;
};

TEST(TextLines, LineEnds) {
    const std::vector<SplitCase> cases = {
        {"empty text has no line", "", {}, ""},
        {"one line without end", "abc", {"abc"}, "abc"},
        {"final LF adds no line", "abc\n", {"abc"}, "abc"},
        {"final CR LF adds no line", "abc\r\n", {"abc"}, "abc"},
        {"final lone CR adds no line", "abc\r", {"abc"}, "abc"},
        {"lone line end is one empty line", "\n", {""}, ""},
        {"lone CR is one empty line", "\r", {""}, ""},
        {"LF", "a\nb", {"a", "b"}, "a\nb"},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}, "a\nb"},
        {"lone CR ends a line", "a\rb", {"a", "b"}, "a\nb"},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}, "a\n\nb"},
        {"CR CR LF", "a\r\r\nb", {"a", "", "b"}, "a\n\nb"},
        {"empty lines kept", "a\n\n\nb\n\n", {"a", "", "", "b", ""}, "a\n\n\nb\n"},
        {"mixed ends", "1\r\n2\n3\r4\r\n", {"1", "2", "3", "4"}, "1\n2\n3\n4"},
        {"leading line end", "\r\nx", {"", "x"}, "\nx"},
        {"blanks are kept", " a \t\r\n b", {" a \t", " b"}, " a \t\n b"},
    };
    // Lines() and the TextLines object's own iterators must give the same lines; empty() is true
    // exactly when there is no line.
    for (const auto& c : cases) {
        const TextLines lines = TextLines::FromText(c.text);
        EXPECT_EQ(std::vector<std::string>(lines.Lines().begin(), lines.Lines().end()), c.lines)
            << c.name;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << c.name;
        EXPECT_EQ(lines.empty(), c.lines.empty()) << c.name;
        EXPECT_EQ(lines.Text(), c.joined) << c.name;
    }
}

// Line ends are found sixteen bytes at a time; a CR LF pair or a line end may sit on either side
// of such a block's edge. Random texts of a few blocks are checked against a byte-by-byte split.
TEST(TextLines, LineEndsAcrossBlockEdges) {
    // The byte-by-byte reference split: a CR directly followed by LF counts as one line end. The
    // open flag makes a final line end add no empty line, while text after the last line end still
    // becomes a line.
    auto reference = [](const std::string& text) {
        std::vector<std::string> lines;
        std::string line;
        bool open = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\r' || c == '\n') {
                lines.push_back(line);
                line.clear();
                open = false;
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                line.push_back(c);
                open = true;
            }
        }
        if (open) lines.push_back(line);
        return lines;
    };
    // A fixed seed gives the same 2000 texts on every run, so a failing round number can be rerun
    // as it stands.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // CR appears twice, so CR LF pairs and runs of CRs come up more often than other bytes.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', 'x'};
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 69 bytes, which is up to four full 16-byte blocks and a partial
        // one, so line ends land on every position of a block edge over the rounds.
        std::string text(next() % 70, ' ');
        for (char& c : text) c = alphabet[next() % sizeof alphabet];
        const TextLines lines = TextLines::FromText(text);
        const std::vector<std::string> expected = reference(text);
        ASSERT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected)
            << "round " << round;
        std::string joined;
        // Lines are joined with LF only between them, matching Text() in the LineEnds cases.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            joined += (i ? "\n" : "") + expected[i];
        }
        ASSERT_EQ(lines.Text(), joined) << "round " << round;
    }
}

TEST(TextLines, DecodesBeforeSplitting) {
    // UTF-16 line ends are two-byte units; a 0x0D byte inside another unit must not end a line.
    const TextLines lines =
        TextLines::FromBytes(Bytes({0xFF, 0xFE, 'a', 0, 0x0D, 0x01, '\r', 0, '\n', 0, 'b', 0}));
    EXPECT_EQ(lines.Encoding(), TextEncoding::Utf16LE);
    ASSERT_EQ(lines.Lines().size(), 2u);
    EXPECT_EQ(lines.Lines()[0], "a\xC4\x8D");
    EXPECT_EQ(lines.Lines()[1], "b");

    // 0x80 can't start a UTF-8 sequence, so the text falls back to Windows-1252; 0x80 and 0x96
    // take their entries from the high-control table above.
    const TextLines cp = TextLines::FromBytes("P\x80\r\nM\x96");
    EXPECT_EQ(cp.Encoding(), TextEncoding::Windows1252);
    ASSERT_EQ(cp.Lines().size(), 2u);
    EXPECT_EQ(cp.Lines()[0], "P\xE2\x82\xAC");
    EXPECT_EQ(cp.Lines()[1], "M\xE2\x80\x93");
}

// The views point into the object's own buffer, also after copies and moves of short texts
// (whose characters live inside the string object itself) whose line table was already built.
TEST(TextLines, ViewsFollowTheirBuffer) {
    // The first text fits inside the string object itself. The second is over 200 bytes, so it
    // lives on the heap, which covers both ways a copy or move can relocate the characters.
    for (const std::string& text : {std::string("a\nb"), std::string(200, 'x') + "\ny"}) {
        TextLines original = TextLines::FromText(text);
        ASSERT_EQ(original.size(), 2u);
        // original has already built its line table (size was called), so the copies and moves
        // must rebuild or shift views that already exist.
        TextLines copy = original;
        TextLines moved = std::move(original);
        TextLines assigned;
        assigned = copy;
        TextLines moveAssigned;
        moveAssigned = std::move(copy);
        for (const TextLines* lines : {&moved, &assigned, &moveAssigned}) {
            ASSERT_EQ(lines->Lines().size(), 2u);
            const char* begin = lines->Text().data();
            for (std::string_view line : lines->Lines()) {
                EXPECT_GE(line.data(), begin);
                EXPECT_LE(line.data() + line.size(), begin + lines->Text().size());
            }
            // A view that lay in range but over the wrong buffer could still read other bytes;
            // comparing the last character checks the content as well.
            EXPECT_EQ(lines->Lines()[1].back(), text.back());
        }
    }
}

TEST(TextLines, FromFile) {
    const auto path = std::filesystem::temp_directory_path() / "brovane_text_lines_test.txt";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The signature is dropped, and the final CR LF adds no line, so three lines remain.
        std::fputs("\xEF\xBB\xBF!Type:Bank\r\nD1/2/2017\r\n^\r\n", f);
        std::fclose(f);
    }
    const TextLines lines = TextLines::FromFile(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(lines.Encoding(), TextEncoding::Utf8Signature);
    EXPECT_EQ(lines.Text(), "!Type:Bank\nD1/2/2017\n^");
    EXPECT_EQ(lines.Lines().size(), 3u);

    EXPECT_THROW(TextLines::FromFile((path.parent_path() / "no such dir" / "x.qif").string()),
                 std::runtime_error);
    // A directory exists but can't be read as a file, and that must throw rather than give empty
    // text.
    EXPECT_THROW(TextLines::FromFile(path.parent_path().string()), std::runtime_error);
}

class TempFile {
public:
    // The process id in the name keeps test processes running at the same time from sharing a
    // file; in one process only one TempFile exists at a time.
    explicit TempFile(const std::string& bytes)
        : FPath(std::filesystem::temp_directory_path() /
                ("brovane_text_file_lines_" + std::to_string(::getpid()) + ".txt")) {
        std::FILE* f = std::fopen(FPath.c_str(), "wb");
        if (!f) throw std::runtime_error("cannot create " + FPath.string());
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // The file is removed when the object goes out of scope, also when an ASSERT leaves the loop
    // early.
    ~TempFile() { std::filesystem::remove(FPath); }
    std::string Path() const { return FPath.string(); }

private:
    std::filesystem::path FPath;
};

// A file read block by block gives the lines and the encoding of the whole file decoded at once,
// whatever the block size: lines, CR LF pairs, UTF-8 and UTF-16 sequences and surrogate pairs
// cut by a block's end, lines longer than a block. Each line taken must still read the same
// while the next one is taken.
TEST(TextFileLines, SameLinesAsTheWholeText) {
    const std::string longLine(40, 'L');
    const std::vector<std::pair<const char*, std::string>> files = {
        {"empty file", ""},
        {"no final line end", "!Type:Bank\r\nD1/2/17\r\nT-5.00"},
        {"final CR LF", "a\r\nbc\r\n\r\nd\r\n"},
        {"lone CRs and LFs", "\r\ra\n\rb\r\r\nc\r"},
        {"one empty line", "\n"},
        {"line longer than a block", "x\n" + longLine + "\r\n" + longLine},
        {"utf8 sequences", "P\xC3\xA9t\xE2\x82\xAC\r\n\xF0\x9F\x98\x80z\n\xC3\xA9"},
        {"windows-1252 found near the end", "a\r\nb\r\n" + longLine + "\r\nM\x96\r\n"},
        {"windows-1252 truncated sequence at the end", "ab\r\n\xC3"},
        {"utf8 signature with invalid bytes",
         "\xEF\xBB\xBF"
         "a\xFFz\r\n\xE2\x82\xAC\xE2\x82\r\n\xF0\x9F\x98\x80"},
        {"utf16le with surrogate pair",
         Bytes({0xFF, 0xFE, 'a', 0,    0x0D, 0x01, '\r', 0,    '\n', 0,   0x3D, 0xD8, 0x00,
                0xDE, '\r', 0,   '\r', 0,    '\n', 0,    0x3D, 0xD8, 'b', 0,    'c'})},
        {"utf16be",
         Bytes({0xFE, 0xFF, 0, 'P', 0, 0xE9, 0, '\r', 0, '\n', 0xD8, 0x3D, 0xDE, 0x00, 0, '\n'})},
        {"signature only", "\xFF\xFE"},
    };
    for (const auto& [name, bytes] : files) {
        const TextLines whole = TextLines::FromBytes(bytes);
        const std::vector<std::string> expected(whole.begin(), whole.end());
        const TempFile file(bytes);
        // Block sizes of 1 to 7 bytes cut every multibyte sequence, CR LF pair and surrogate pair
        // at every offset; 16 is shorter than the 40-byte line, and 1 << 20 holds every file in
        // one read.
        for (std::size_t block : {1, 2, 3, 4, 5, 7, 16, 1 << 20}) {
            TextFileLines lines(file.Path(), block);
            std::vector<std::string> got;
            std::string_view previous;
            while (!lines.AtEnd()) {
                const std::string_view line = lines.Take();
                if (!got.empty()) {
                    // The view returned by the previous Take must still read the same after the
                    // next Take has run.
                    ASSERT_EQ(previous, got.back()) << name << ", block " << block;
                }
                got.emplace_back(line);
                previous = line;
            }
            // AtEnd stays true once it has been reached.
            EXPECT_TRUE(lines.AtEnd()) << name;
            EXPECT_EQ(got, expected) << name << ", block " << block;
            EXPECT_EQ(lines.Encoding(), whole.Encoding()) << name << ", block " << block;
        }
    }
}

// A large file is checked for UTF-8 in parts, by several threads where there are cores for it;
// with two parts this size splits at 10 MiB. Sequences cut there, and faults placed there or at
// the end, must decide the encoding as the whole text decoded at once does.
TEST(TextFileLines, LargeFilesAreCheckedInParts) {
    // kSize is 20 MiB and kSplit is 10 MiB.
    constexpr std::size_t kSize = 20 << 20;
    constexpr std::size_t kSplit = 10 << 20;
    // Whole periods are appended while they fit, and the rest is padded with z. With a six-byte
    // period, 20971520 mod 6 = 2, so both texts end in two z bytes, and 10485760 mod 6 = 4, so
    // byte 4 of a period sits at the split.
    const auto repeated = [](const std::string& period) {
        std::string text;
        text.reserve(kSize);
        while (text.size() + period.size() <= kSize) text += period;
        text.append(kSize - text.size(), 'z');
        return text;
    };
    // Both periods put a sequence's continuation byte at the split.
    const std::string euros = repeated("ab\xE2\x82\xAC\n");
    const std::string emoji = repeated("a\xF0\x9F\x98\x80\n");
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding expected;
    };
    std::vector<Case> cases = {{"three-byte sequences", euros, TextEncoding::Utf8},
                               {"four-byte sequences", emoji, TextEncoding::Utf8}};
    cases.push_back({"continuation bytes across the split", euros, TextEncoding::Windows1252});
    // The four bytes at offsets 2 to 5 of the period, the three-byte sequence and its LF, become
    // 0x80, so two lone continuation bytes lie on each side of the split.
    std::fill_n(cases.back().bytes.begin() + kSplit - 2, 4, '\x80');
    cases.push_back({"invalid byte at the split", euros, TextEncoding::Windows1252});
    // 0xFF replaces the continuation byte at the split, leaving the sequence before it cut short.
    cases.back().bytes[kSplit] = '\xFF';
    cases.push_back({"windows-1252 byte near the end", emoji, TextEncoding::Windows1252});
    // kSize - 3 is the LF of the last whole period, just after a complete four-byte sequence.
    cases.back().bytes[kSize - 3] = '\x96';
    cases.push_back({"sequence cut by the end", emoji, TextEncoding::Windows1252});
    // The two z padding bytes become a four-byte lead and one continuation byte, so the sequence
    // is cut by the end of the file.
    cases.back().bytes.replace(kSize - 2, 2, "\xF0\x9F");
    for (const Case& c : cases) {
        // The whole-text result is asserted first, so a wrong expectation is reported apart from
        // any difference in the file reader.
        ASSERT_EQ(TextLines::FromBytes(c.bytes).Encoding(), c.expected) << c.name;
        const TempFile file(c.bytes);
        TextFileLines lines(file.Path());
        EXPECT_EQ(lines.Encoding(), c.expected) << c.name;
    }
}

TEST(TextFileLines, UnreadableFiles) {
    const auto folder = std::filesystem::temp_directory_path();
    // The constructor itself throws, both for a missing directory and for a path that names a
    // directory.
    EXPECT_THROW(TextFileLines((folder / "no such dir" / "x.qif").string()), std::runtime_error);
    EXPECT_THROW(TextFileLines(folder.string()), std::runtime_error);
}

}  // namespace
