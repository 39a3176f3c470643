#include "statement/TextDecoding.h"

#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "statement/ParallelFor.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Bytes 0x80..0x9F of Windows-1252; the five unassigned ones keep their C1 code points so that
// every byte maps somewhere and nothing is lost.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::size_t Utf8Size(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Writes cp at out (which has room) and returns the position after it.
char* PutUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Length of the well-formed UTF-8 sequence at p (end is one past the last byte), or 0 when the
// bytes there do not start one (overlong forms, surrogates and values above U+10FFFF included).
std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char b0 = p[0];
    std::size_t avail = static_cast<std::size_t>(end - p);
    auto cont = [&](std::size_t i) { return i < avail && (p[i] & 0xC0) == 0x80; };
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (avail < 3 || !cont(1) || !cont(2)) return 0;
        if (b0 == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (b0 == 0xED && p[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (avail < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
        if (b0 == 0xF0 && p[1] < 0x90) return 0;   // overlong
        if (b0 == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

bool IsValidUtf8(std::string_view s) {
    auto p = reinterpret_cast<const unsigned char*>(s.data());
    const auto end = p + s.size();
    while (p < end) {
        // Most statement text is ASCII: check eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p == end) break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = Utf8SequenceLength(p, end);
        if (n == 0) return false;
        p += n;
    }
    return true;
}

// Keeps valid sequences and turns every byte that starts none into U+FFFD.
std::string RepairUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    auto p = reinterpret_cast<const unsigned char*>(s.data());
    const auto end = p + s.size();
    char buf[4];
    while (p < end) {
        const std::size_t n = Utf8SequenceLength(p, end);
        if (n == 0) {
            out.append(buf, PutUtf8(buf, kReplacement));
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
        }
    }
    return out;
}

char32_t Cp1252ToCodePoint(unsigned char b) {
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
}

std::string DecodeCp1252(std::string_view s) {
    std::size_t size = 0;
    for (unsigned char b : s) size += Utf8Size(Cp1252ToCodePoint(b));
    std::string out(size, '\0');
    char* o = out.data();
    for (unsigned char b : s) o = PutUtf8(o, Cp1252ToCodePoint(b));
    return out;
}

void AppendUtf16(std::string_view s, bool bigEndian, std::string& out) {
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(s[i]);
        const auto b = static_cast<unsigned char>(s[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    char buf[4];
    std::size_t i = 0;
    const std::size_t pairs = s.size() & ~std::size_t{1};
    while (i < pairs) {
        char32_t cp = unit(i);
        i += 2;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i < pairs && unit(i) >= 0xDC00 && unit(i) <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i) - 0xDC00);
                i += 2;
            } else {
                cp = kReplacement;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        out.append(buf, PutUtf8(buf, cp));
    }
    if (pairs != s.size()) out.append(buf, PutUtf8(buf, kReplacement));
}

std::string DecodeUtf16(std::string_view s, bool bigEndian) {
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    AppendUtf16(s, bigEndian, out);
    return out;
}

// How many bytes at the end of s start a UTF-8 sequence that the bytes after them may complete.
std::size_t OpenUtf8Tail(std::string_view s) {
    for (std::size_t k = 1; k <= 3 && k <= s.size(); ++k) {
        const auto b = static_cast<unsigned char>(s[s.size() - k]);
        if ((b & 0xC0) == 0x80) continue;
        const std::size_t need = b >= 0xC2 && b <= 0xDF   ? 2
                                 : b >= 0xE0 && b <= 0xEF ? 3
                                 : b >= 0xF0 && b <= 0xF4 ? 4
                                                          : 0;
        return need > k ? k : 0;
    }
    return 0;
}

// Whether bytes [from, to) of the file, or up to its end when it ends sooner, are valid UTF-8 on
// their own, read a block at a time. Gives up, with false, once `valid` is false.
bool ValidUtf8Range(int fd, std::uint64_t from, std::uint64_t to, const std::string& path,
                    std::atomic<bool>& valid) {
    constexpr std::size_t kBlock = 1 << 20;
    std::string block(kBlock + 4, '\0');
    std::size_t carried = 0;  // an open sequence from the block before
    while (from < to && valid.load(std::memory_order_relaxed)) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, to - from));
        const ssize_t got =
            pread(fd, block.data() + carried, want, static_cast<off_t>(from));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error("Cannot read " + path);
        if (got == 0) break;
        from += static_cast<std::uint64_t>(got);
        const std::string_view text(block.data(), carried + static_cast<std::size_t>(got));
        const std::size_t open = from >= to ? 0 : OpenUtf8Tail(text);
        if (!IsValidUtf8(text.substr(0, text.size() - open))) return false;
        std::memmove(block.data(), text.data() + text.size() - open, open);
        carried = open;
    }
    return valid.load(std::memory_order_relaxed) &&
           IsValidUtf8(std::string_view(block.data(), carried));
}

// The first position from `at` on that does not continue a UTF-8 sequence, at most three bytes
// on: parts that start there split no valid sequence, so the file is valid exactly when every
// part is.
std::uint64_t PartStart(int fd, std::uint64_t at, std::uint64_t size) {
    if (at == 0 || at >= size) return std::min(at, size);
    unsigned char bytes[3];
    const ssize_t got = pread(fd, bytes, sizeof bytes, static_cast<off_t>(at));
    for (ssize_t i = 0; i < got && (bytes[i] & 0xC0) == 0x80; ++i) ++at;
    return at;
}

// The validity pass over a regular file: its parts are read and checked by several threads,
// then whatever was added after its size was taken.
bool IsValidUtf8File(int fd, std::uint64_t size, const std::string& path) {
    constexpr std::uint64_t kUnit = 4096;
    std::atomic<bool> valid{true};
    ParallelFor(static_cast<std::size_t>((size + kUnit - 1) / kUnit),
                [&](std::size_t first, std::size_t last) {
                    const std::uint64_t from = PartStart(fd, first * kUnit, size);
                    const std::uint64_t to = PartStart(fd, std::min(last * kUnit, size), size);
                    if (!ValidUtf8Range(fd, from, to, path, valid)) valid = false;
                });
    return valid && ValidUtf8Range(fd, size, UINT64_MAX, path, valid);
}

// How many bytes at the end of s (UTF-16) a following block may complete: an odd byte, and a
// high surrogate whose low half may follow.
std::size_t OpenUtf16Tail(std::string_view s, bool bigEndian) {
    std::size_t tail = s.size() & 1;
    if (s.size() - tail >= 2) {
        const auto hi = static_cast<unsigned char>(s[s.size() - tail - (bigEndian ? 2 : 1)]);
        if (hi >= 0xD8 && hi <= 0xDB) tail += 2;
    }
    return tail;
}

// Decodes the bytes of raw that no later byte can change, appending them to out as UTF-8, and
// returns how many that was; at the end of the file that is all of them.
std::size_t DecodeBlock(TextEncoding encoding, std::string_view raw, bool atEnd, std::string& out) {
    switch (encoding) {
        case TextEncoding::Utf8:
            // Checked in advance; a line end never falls inside a sequence.
            out.append(raw);
            return raw.size();
        case TextEncoding::Utf8Signature: {
            const std::size_t n = raw.size() - (atEnd ? 0 : OpenUtf8Tail(raw));
            out.append(RepairUtf8(raw.substr(0, n)));
            return n;
        }
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE: {
            const bool bigEndian = encoding == TextEncoding::Utf16BE;
            const std::size_t n = raw.size() - (atEnd ? 0 : OpenUtf16Tail(raw, bigEndian));
            AppendUtf16(raw.substr(0, n), bigEndian, out);
            return n;
        }
        case TextEncoding::Windows1252:
            out.append(DecodeCp1252(raw));
            return raw.size();
    }
    return raw.size();
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Finds the LF and CR bytes in order. Statement lines are short,
// so the bytes are tested sixteen at a time instead of by one search per line.
class LineBreakScanner {
public:
    LineBreakScanner(const char* data, std::size_t n) : FData(data), FSize(n) {}

    // The next break position, or the text's size when there is none.
    std::size_t Next() {
        while (FMask == 0) {
            if (FBlock >= FSize) return FSize;
            Load();
        }
        const std::size_t position = FBlock - 16 + static_cast<std::size_t>(__builtin_ctz(FMask));
        FMask &= FMask - 1;
        return position;
    }

private:
    void Load() {
#if defined(__SSE2__)
        if (FBlock + 16 <= FSize) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FData + FBlock));
            __m128i hits = _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
            FMask = static_cast<unsigned>(_mm_movemask_epi8(hits));
            FBlock += 16;
            return;
        }
#endif
        FMask = 0;
        for (std::size_t k = 0; k < 16 && FBlock + k < FSize; ++k) {
            const char c = FData[FBlock + k];
            if (c == '\n' || c == '\r') FMask |= 1u << k;
        }
        FBlock += 16;
    }

    const char* FData;
    std::size_t FSize;
    std::size_t FBlock = 0;  // end of the bytes that FMask covers
    unsigned FMask = 0;
};

}  // namespace

std::string DecodeToUtf8(std::string bytes, TextEncoding* found) {
    TextEncoding encoding;
    std::string text;
    const std::string_view view(bytes);
    if (StartsWith(view, "\xEF\xBB\xBF")) {
        encoding = TextEncoding::Utf8Signature;
        if (IsValidUtf8(view.substr(3))) {
            bytes.erase(0, 3);
            text = std::move(bytes);
        } else {
            text = RepairUtf8(view.substr(3));
        }
    } else if (StartsWith(view, "\xFF\xFE")) {
        encoding = TextEncoding::Utf16LE;
        text = DecodeUtf16(view.substr(2), false);
    } else if (StartsWith(view, "\xFE\xFF")) {
        encoding = TextEncoding::Utf16BE;
        text = DecodeUtf16(view.substr(2), true);
    } else if (IsValidUtf8(view)) {
        encoding = TextEncoding::Utf8;
        text = std::move(bytes);
    } else {
        encoding = TextEncoding::Windows1252;
        text = DecodeCp1252(view);
    }
    if (found) *found = encoding;
    return text;
}

TextLines::TextLines(const TextLines& other)
    : FText(other.FText), FHasLines(other.FHasLines), FEncoding(other.FEncoding) {}

TextLines::TextLines(TextLines&& other) noexcept
    : FText(std::move(other.FText)), FHasLines(other.FHasLines), FEncoding(other.FEncoding) {
    other.FText.clear();
    other.FHasLines = false;
    other.FLines.clear();
    other.FIndexed = false;
}

TextLines& TextLines::operator=(const TextLines& other) {
    if (this != &other) *this = TextLines(other);
    return *this;
}

TextLines& TextLines::operator=(TextLines&& other) noexcept {
    if (this != &other) {
        FText = std::move(other.FText);
        FHasLines = other.FHasLines;
        FEncoding = other.FEncoding;
        FLines.clear();
        FIndexed = false;
        other.FText.clear();
        other.FHasLines = false;
        other.FLines.clear();
        other.FIndexed = false;
    }
    return *this;
}

TextLines::const_iterator::const_iterator(const char* start, const char* end) : FEnd(end) {
    const void* lf = std::memchr(start, '\n', static_cast<std::size_t>(end - start));
    FLine = std::string_view(start, lf ? static_cast<const char*>(lf) - start : end - start);
}

TextLines::const_iterator& TextLines::const_iterator::operator++() {
    const char* next = FLine.data() + FLine.size();
    *this = next == FEnd ? const_iterator() : const_iterator(next + 1, FEnd);
    return *this;
}

TextLines::const_iterator TextLines::begin() const {
    if (!FHasLines) return {};
    return const_iterator(FText.data(), FText.data() + FText.size());
}

const std::vector<std::string_view>& TextLines::Lines() const {
    if (!FIndexed) {
        FLines.assign(begin(), end());
        FIndexed = true;
    }
    return FLines;
}

TextLines TextLines::FromText(std::string text) {
    TextLines lines;
    char* const data = text.data();
    const std::size_t n = text.size();
    lines.FHasLines = n > 0;
    if (std::memchr(data, '\r', n) == nullptr) {
        // Already lines joined by LF: only a final line end goes.
        if (n > 0 && data[n - 1] == '\n') text.pop_back();
        lines.FText = std::move(text);
        return lines;
    }
    std::size_t start = 0;
    std::size_t out = 0;
    // Lines move down in place so that each one is followed by a single LF; with no CR in the
    // text nothing moves at all. Writes stay at or before the line end being handled, so the
    // scan ahead of it always sees the original bytes.
    LineBreakScanner scanner(data, n);
    for (std::size_t eol = scanner.Next(); eol < n; eol = scanner.Next()) {
        const std::size_t len = eol - start;
        if (out != start) std::memmove(data + out, data + start, len);
        out += len;
        start = eol + 1;
        if (data[eol] == '\r' && start < n && data[start] == '\n') {
            ++start;
            scanner.Next();  // the LF of this CR LF
        }
        data[out++] = '\n';
    }
    if (start < n) {
        const std::size_t len = n - start;
        if (out != start) std::memmove(data + out, data + start, len);
        out += len;
    } else if (out > 0) {
        --out;  // the separator after the last line starts no line
    }
    text.resize(out);
    lines.FText = std::move(text);
    return lines;
}

TextLines TextLines::FromBytes(std::string bytes) {
    TextEncoding encoding;
    std::string text = DecodeToUtf8(std::move(bytes), &encoding);
    TextLines lines = FromText(std::move(text));
    lines.FEncoding = encoding;
    return lines;
}

TextLines TextLines::FromFile(const std::string& path) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::runtime_error("Cannot open " + path + ": " + std::strerror(errno));
    struct stat info;
    if (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
        throw std::runtime_error("Cannot read " + path);
    }
    std::string bytes;
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    }
    // Files whose size is not known in advance (pipes, special files) are read in chunks.
    char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.append(chunk, got);
    if (std::ferror(file.get())) throw std::runtime_error("Cannot read " + path);
    return FromBytes(std::move(bytes));
}

TextFileLines::TextFileLines(const std::string& path, std::size_t blockSize)
    : FPath(path), FFile(std::fopen(path.c_str(), "rb")), FBlockSize(blockSize) {
    if (!FFile) throw std::runtime_error("Cannot open " + path + ": " + std::strerror(errno));
    struct stat info;
    if (fstat(fileno(FFile.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
        throw std::runtime_error("Cannot read " + path);
    }
    // Lines are handed out as views into these buffers, which must never be short enough to be
    // kept inside the string object itself: swapping would then move the text.
    FText.reserve(64);
    FPrevious.reserve(64);
    if (!S_ISREG(info.st_mode)) {
        // A pipe cannot be read twice: it is taken whole.
        while (!FEof) ReadBlock();
    } else {
        // A signature may be longer than a block.
        while (!FEof && FRaw.size() < 3) ReadBlock();
    }
    const std::string_view head(FRaw);
    if (StartsWith(head, "\xEF\xBB\xBF")) {
        FEncoding = TextEncoding::Utf8Signature;
        FRaw.erase(0, 3);
    } else if (StartsWith(head, "\xFF\xFE")) {
        FEncoding = TextEncoding::Utf16LE;
        FRaw.erase(0, 2);
    } else if (StartsWith(head, "\xFE\xFF")) {
        FEncoding = TextEncoding::Utf16BE;
        FRaw.erase(0, 2);
    } else {
        // One pass over the whole file decides, since a single byte near its end may make it
        // Windows-1252; then reading starts over. A pipe is whole in FRaw already.
        const bool valid = S_ISREG(info.st_mode)
                               ? IsValidUtf8File(fileno(FFile.get()),
                                                 static_cast<std::uint64_t>(info.st_size), path)
                               : IsValidUtf8(FRaw);
        FEncoding = valid ? TextEncoding::Utf8 : TextEncoding::Windows1252;
        if (S_ISREG(info.st_mode)) {
            if (std::fseek(FFile.get(), 0, SEEK_SET) != 0) {
                throw std::runtime_error("Cannot read " + path);
            }
            FRaw.clear();
            FEof = false;
        }
    }
}

void TextFileLines::ReadBlock() {
    ReadBlockInto(FRaw);
}

void TextFileLines::ReadBlockInto(std::string& target) {
    const std::size_t had = target.size();
    target.resize(had + FBlockSize);
    const std::size_t got = std::fread(target.data() + had, 1, FBlockSize, FFile.get());
    target.resize(had + got);
    if (got < FBlockSize) {
        if (std::ferror(FFile.get())) throw std::runtime_error("Cannot read " + FPath);
        FEof = true;
    }
}

bool TextFileLines::Refill() {
    if (FEof && FRaw.empty()) return false;
    // The text already taken goes, but the last line taken must stay where it is.
    if (FLastInText) {
        FPrevious.swap(FText);
        FText.assign(FPrevious, FPos);
        FLastInText = false;
    } else {
        FText.erase(0, FPos);
    }
    FScan -= FPos;
    FPos = 0;
    if (FEncoding == TextEncoding::Utf8 && FRaw.empty()) {
        // Checked in advance: the bytes are the text, read where they are taken from.
        ReadBlockInto(FText);
        return true;
    }
    if (!FEof) ReadBlock();
    FRaw.erase(0, DecodeBlock(FEncoding, FRaw, FEof, FText));
    return true;
}

bool TextFileLines::SkipPendingLf() {
    if (!FPendingLf) return true;
    if (FPos == FText.size()) return false;
    if (FText[FPos] == '\n') FScan = ++FPos;
    FPendingLf = false;
    return true;
}

bool TextFileLines::AtEnd() {
    for (;;) {
        if (SkipPendingLf() && FPos < FText.size()) return false;
        if (!Refill()) return true;
    }
}

std::string_view TextFileLines::Take() {
    if (AtEnd()) return {};
    for (;;) {
        const std::size_t from = std::max(FPos, FScan);
        const std::size_t eol =
            from + LineBreakScanner(FText.data() + from, FText.size() - from).Next();
        if (eol < FText.size() || (FEof && FRaw.empty())) {
            const std::string_view line(FText.data() + FPos, eol - FPos);
            FPos = std::min(eol + 1, FText.size());
            if (eol < FText.size() && FText[eol] == '\r') {
                if (FPos == FText.size()) {
                    FPendingLf = true;
                } else if (FText[FPos] == '\n') {
                    ++FPos;
                }
            }
            FScan = FPos;
            FLastInText = true;
            return line;
        }
        FScan = FText.size();
        Refill();
    }
}
