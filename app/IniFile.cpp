/*
 * Holds an INI file in memory as a list of sections, each a list of lines, read once by the
 * constructor and written back whole by Save. Parse sorts the decoded text into header, key and
 * keyless lines. Section 0 collects every line before the first header, and keyless lines keep
 * their raw text in Value so that Text reproduces them. Look-ups compare the upper-cased names
 * held in Folded. Write, DeleteKey and EraseSection edit the lines in place and set FModified.
 * Values pass through Decode when read and Encode when written, so a value holding line breaks
 * comes back intact.
 */
#include "app/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "statement/SafeFile.h"
#include "statement/TextDecoding.h"
#include "statement/TextPrimitives.h"

namespace {

// A value that holds a line break, or that begins with this marker, is written as the marker
// followed by the value with "\" "\r" "\n" escaped, so that every value stays on its key's line and
// every other value is written exactly as given.
constexpr std::string_view kEscaped = "\\:";

// A value with no line break that does not start with the marker is returned unchanged, so
// ordinary files are rewritten byte for byte, and a backslash in such a value stays single.
// Example: "a", newline, "b" becomes the marker, then "a", backslash, "n", "b".
std::string Encode(std::string_view value) {
    if (value.find_first_of("\r\n") == std::string_view::npos && !value.starts_with(kEscaped))
        return std::string(value);
    std::string out(kEscaped);
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Only text that starts with the marker is unescaped. After it, a backslash followed by a
// backslash, "r" or "n" becomes one character, and any other backslash is kept as it stands,
// including a lone one at the end, where next is '\0'.
std::string Decode(std::string_view text) {
    if (!text.starts_with(kEscaped)) return std::string(text);
    text.remove_prefix(kEscaped.size());
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\\' && (next == '\\' || next == 'r' || next == 'n')) {
            out += next == 'r' ? '\r' : next == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Sections and keys are matched through this upper-case form, so "Main" and "MAIN" find the same
// section.
std::string Fold(std::string_view name) {
    return text::AnsiUpperCase(name);
}

enum class ReadOutcome { Missing, Read, Failed };

// Missing is returned only when open fails with ENOENT or ENOTDIR, and the constructor treats it
// as an empty file. Any other open error, a file that is not regular, or a read error gives
// Failed, which later makes Save refuse.
ReadOutcome ReadWholeFile(const std::string& path, std::string& bytes) {
    // O_NONBLOCK so that a FIFO in the file's place cannot hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Failed;
    struct stat st {};
    ReadOutcome outcome = ReadOutcome::Read;
    // A directory or device can be opened but is not a regular file, so it counts as Failed and is
    // not read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) outcome = ReadOutcome::Failed;
    char buffer[65536];
    while (outcome == ReadOutcome::Read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried. A result of 0 is the end of the file and ends
        // the loop with the outcome Read.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) outcome = ReadOutcome::Failed;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return outcome;
}

}  // namespace

IniFile::IniFile(std::string path) : FPath(std::move(path)) {
    // Section 0 exists even for a missing file. FindSection, HasKeys and EraseSection start after
    // it, so it never matches a name.
    FSections.emplace_back();
    std::string bytes;
    switch (ReadWholeFile(FPath, bytes)) {
        case ReadOutcome::Missing:
            break;
        case ReadOutcome::Read:
            Parse(std::move(bytes));
            break;
        case ReadOutcome::Failed:
            // With FReadable false, Save refuses, so an existing file that could not be read is
            // not replaced by the little this object holds.
            FReadable = false;
            break;
    }
}

void IniFile::Parse(std::string bytes) {
    const TextLines lines = TextLines::FromBytes(std::move(bytes));
    for (std::string_view line : lines.Lines()) {
        const std::string_view trimmed = text::Trim(line);
        const std::size_t close = trimmed.find(']');
        if (trimmed.starts_with('[') && close != std::string_view::npos) {
            // The name is the trimmed text between '[' and the first ']'. Anything after ']'
            // survives only in Header. Example: "[ Main ] ;x" gives Name "Main" and keeps the
            // whole line as Header.
            const std::string name(text::Trim(trimmed.substr(1, close - 1)));
            FSections.push_back(Section{name, Fold(name), std::string(line), {}});
            continue;
        }
        // The key is the trimmed text before the first '='. The value is everything after it,
        // untrimmed. Example: "a = b" gives key "a" and value " b".
        const std::size_t equals = line.find('=');
        const std::string_view key = equals == std::string_view::npos
                                         ? std::string_view()
                                         : text::Trim(line.substr(0, equals));
        // Lines before the first section are kept but hold no keys, as in every INI reader.
        if (key.empty() || key.starts_with(';') || FSections.size() == 1) {
            FSections.back().Lines.push_back(Line{{}, {}, std::string(line)});
            continue;
        }
        FSections.back().Lines.push_back(
            Line{std::string(key), Fold(key), Decode(line.substr(equals + 1))});
    }
}

// Each section writes its header line and then its lines, each ending in "\n". Section 0 has no
// header. Key lines are rebuilt as Key=Encode(Value), so "a = b" is saved as "a= b".
std::string IniFile::Text() const {
    std::string out;
    for (const Section& section : FSections) {
        if (!section.Header.empty()) out.append(section.Header).append("\n");
        for (const Line& line : section.Lines) {
            if (!line.Key.empty())
                out.append(line.Key).append("=").append(Encode(line.Value));
            else
                out.append(line.Value);
            out.append("\n");
        }
    }
    return out;
}

IniFile::Section* IniFile::FindSection(std::string_view folded) {
    // Only the first section of a name is returned.
    const auto found = std::find_if(FSections.begin() + 1, FSections.end(),
                                    [&](const Section& s) { return s.Folded == folded; });
    return found == FSections.end() ? nullptr : &*found;
}

const IniFile::Section* IniFile::FindSection(std::string_view folded) const {
    // The const overload reuses the other one and changes nothing.
    return const_cast<IniFile*>(this)->FindSection(folded);
}

// The returned pointer points into the stored lines, so a later Write, DeleteKey or EraseSection
// can leave it dangling. A key repeated in the section returns its first line.
const std::string* IniFile::Find(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(Fold(section));
    if (!s) return nullptr;
    const std::string folded = Fold(key);
    for (const Line& line : s->Lines)
        if (!line.Key.empty() && line.Folded == folded) return &line.Value;
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> IniFile::Values(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> values;
    if (const Section* s = FindSection(Fold(section)))
        for (const Line& line : s->Lines)
            if (!line.Key.empty()) values.emplace_back(line.Key, line.Value);
    return values;
}

// Unlike Find and Values, this checks every section of that name, not only the first.
bool IniFile::HasKeys(std::string_view section) const {
    const std::string folded = Fold(section);
    return std::any_of(FSections.begin() + 1, FSections.end(), [&](const Section& s) {
        return s.Folded == folded && std::any_of(s.Lines.begin(), s.Lines.end(),
                                                 [](const Line& l) { return !l.Key.empty(); });
    });
}

namespace {
// Write uses this to keep one blank line before a new section and to place a new key above a
// section's trailing blank lines.
bool IsBlank(std::string_view key, std::string_view value) {
    return key.empty() && text::Trim(value).empty();
}
}  // namespace

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    // FModified is set even when the value written equals the stored one.
    FModified = true;
    const std::string sectionFolded = Fold(section);
    Section* s = FindSection(sectionFolded);
    if (!s) {
        // One blank line between sections; an erased section leaves its separator for the next.
        Section& last = FSections.back();
        // A file with no lines and no sections gets no leading blank line, so a new file starts
        // with its header.
        const bool fileEmpty = FSections.size() == 1 && last.Lines.empty();
        if (!fileEmpty &&
            (last.Lines.empty() || !IsBlank(last.Lines.back().Key, last.Lines.back().Value)))
            last.Lines.push_back(Line{});
        const std::string name(section);
        FSections.push_back(Section{name, sectionFolded, "[" + name + "]", {}});
        s = &FSections.back();
    }
    const std::string folded = Fold(key);
    for (Line& line : s->Lines) {
        if (!line.Key.empty() && line.Folded == folded) {
            line.Value = value;
            return;
        }
    }
    // Example: for the lines "a=1", blank, blank, the new key goes after "a=1", so the blank lines
    // stay between it and the next section.
    auto at = s->Lines.end();
    while (at != s->Lines.begin() && IsBlank((at - 1)->Key, (at - 1)->Value)) --at;
    s->Lines.insert(at, Line{std::string(key), folded, std::string(value)});
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = FindSection(Fold(section));
    if (!s) return;
    const std::string folded = Fold(key);
    // FModified is set only when at least one line was removed.
    if (std::erase_if(s->Lines,
                      [&](const Line& l) { return !l.Key.empty() && l.Folded == folded; }))
        FModified = true;
}

void IniFile::EraseSection(std::string_view section) {
    const std::string folded = Fold(section);
    // Every section of that name is removed. Section 0 is left out of the search and is kept.
    const auto from = std::remove_if(FSections.begin() + 1, FSections.end(),
                                     [&](const Section& s) { return s.Folded == folded; });
    if (from == FSections.end()) return;
    FSections.erase(from, FSections.end());
    FModified = true;
}

bool IniFile::Save() {
    // The message is stored so that SaveError can report it.
    if (!FReadable) {
        FSaveError = "the file exists but cannot be read";
        return false;
    }
    try {
        TSafeFile file(FPath);
        file.Write(Text());
        // TSafeFile takes the text through Write, and the change is made on Commit. A
        // TSafeFileError leaves its message in FSaveError and leaves FModified as it was.
        file.Commit();
    } catch (const TSafeFileError& e) {
        FSaveError = e.what();
        return false;
    }
    FSaveError.clear();
    FModified = false;
    return true;
}
