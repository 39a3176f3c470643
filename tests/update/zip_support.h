// Helpers of the zip tests: temporary folders, files as byte strings, Debian's python3 and zip
// tools, raw deflate, and hand-built archives whose every field a test can set.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "update/Stream.h"

namespace zip_test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "brovane-zip-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return (FPath / name).string(); }

private:
    fs::path FPath;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ToBytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline std::string ToText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// Runs a shell command line; its words must already be quoted.
inline CommandResult RunCommand(const std::string& commandLine) {
    CommandResult result;
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a python3 script (Debian's own interpreter) with the given arguments.
inline CommandResult Python(const TempDir& dir, const std::string& script,
                            const std::vector<std::string>& args = {}) {
    const std::string path = dir / "script.py";
    WriteFile(path, script);
    std::string commandLine = "/usr/bin/python3 " + Quote(path);
    for (const std::string& arg : args) commandLine += " " + Quote(arg);
    return RunCommand(commandLine);
}

inline std::uint32_t Crc32(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// Raw deflate (no zlib wrapper) at zlib's default level.
inline std::string Deflate(const std::string& bytes) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Expects a call to raise Exception (not one of its file-error kinds) with exactly this message.
inline void ExpectError(const std::function<void()>& call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected \"" << message << "\"";
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(), message);
    }
}

// Reads a stream to its end in pieces of the given size.
inline std::string ReadAll(TStream& stream, std::size_t piece = 4096) {
    std::string all;
    std::vector<char> buffer(piece);
    for (std::size_t n; (n = stream.Read(buffer.data(), buffer.size())) > 0;)
        all.append(buffer.data(), n);
    return all;
}

inline void PutLE(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int k = 0; k < width; ++k) bytes[at + k] = static_cast<char>(value >> (8 * k));
}

inline std::uint32_t GetLE(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int k = 0; k < width; ++k) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
    }
    return value;
}

// One entry of a hand-built archive. Every field of both headers can be set; the CRC-32 and the
// sizes follow from the data unless set, and the local header copies the central values unless
// its own are set.
struct RawEntry {
    std::string name{};
    std::string content{};  // the uncompressed bytes
    std::uint16_t method = 0;
    std::uint32_t attributes = 0;
    std::uint16_t flags = 0;
    std::string localName = "\x01";  // "\x01": the same as name
    std::string localExtra{};
    std::string centralExtra{};
    std::string comment{};
    std::optional<std::string> data{};  // the bytes stored; by default content, deflated for 8
    std::optional<std::uint32_t> crc{};
    std::optional<std::uint32_t> compressedSize{};
    std::optional<std::uint32_t> uncompressedSize{};
    std::optional<std::uint16_t> localMethod{};
    std::optional<std::uint16_t> localFlags{};
    std::optional<std::uint32_t> localCrc{};
    std::optional<std::uint32_t> localCompressedSize{};
    std::optional<std::uint32_t> localUncompressedSize{};
    std::optional<std::uint32_t> localOffset{};  // the central record's; by default where it is
    std::uint16_t versionMadeBy = 20;
    std::uint16_t versionNeeded = 20;
    std::uint16_t localVersionNeeded = 20;
    std::uint32_t timeDate = 0;
    std::uint16_t diskNumberStart = 0;
    std::uint16_t internalAttributes = 0;
};

// The end record's fields where they are not what the entries make them.
struct RawEnd {
    std::string comment{};
    std::uint16_t diskNumber = 0;
    std::uint16_t startDisk = 0;
    std::optional<std::uint16_t> thisDiskEntries{};
    std::optional<std::uint16_t> totalEntries{};
    std::optional<std::uint32_t> sizeOfCD{};
    std::optional<std::uint32_t> offsetOfStartCD{};
    std::optional<std::uint16_t> commentLength{};
};

// Where the records of a built archive lie.
struct RawLayout {
    std::vector<std::size_t> localOffsets;
    std::vector<std::size_t> centralOffsets;
    std::size_t centralStart = 0;
    std::size_t endOffset = 0;
};

// Builds an archive: local headers with data, the central directory, the end record.
inline std::string BuildRawZip(const std::vector<RawEntry>& entries, const RawEnd& end,
                               RawLayout* layout = nullptr) {
    RawLayout where;
    std::string out;
    std::vector<std::string> stored;
    for (const RawEntry& e : entries) {
        const std::string data = e.data ? *e.data : e.method == 8 ? Deflate(e.content) : e.content;
        stored.push_back(data);
        const std::string localName = e.localName == "\x01" ? e.name : e.localName;
        where.localOffsets.push_back(out.size());
        std::string header(30, '\0');
        PutLE(header, 0, 0x04034b50, 4);
        PutLE(header, 4, e.localVersionNeeded, 2);
        PutLE(header, 6, e.localFlags.value_or(e.flags), 2);
        PutLE(header, 8, e.localMethod.value_or(e.method), 2);
        PutLE(header, 10, e.timeDate, 4);
        PutLE(header, 14, e.localCrc.value_or(e.crc.value_or(Crc32(e.content))), 4);
        PutLE(header, 18, e.localCompressedSize.value_or(e.compressedSize.value_or(data.size())),
              4);
        PutLE(header, 22,
              e.localUncompressedSize.value_or(e.uncompressedSize.value_or(e.content.size())), 4);
        PutLE(header, 26, localName.size(), 2);
        PutLE(header, 28, e.localExtra.size(), 2);
        out += header + localName + e.localExtra + data;
    }
    where.centralStart = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        where.centralOffsets.push_back(out.size());
        std::string record(46, '\0');
        PutLE(record, 0, 0x02014b50, 4);
        PutLE(record, 4, e.versionMadeBy, 2);
        PutLE(record, 6, e.versionNeeded, 2);
        PutLE(record, 8, e.flags, 2);
        PutLE(record, 10, e.method, 2);
        PutLE(record, 12, e.timeDate, 4);
        PutLE(record, 16, e.crc.value_or(Crc32(e.content)), 4);
        PutLE(record, 20, e.compressedSize.value_or(stored[i].size()), 4);
        PutLE(record, 24, e.uncompressedSize.value_or(e.content.size()), 4);
        PutLE(record, 28, e.name.size(), 2);
        PutLE(record, 30, e.centralExtra.size(), 2);
        PutLE(record, 32, e.comment.size(), 2);
        PutLE(record, 34, e.diskNumberStart, 2);
        PutLE(record, 36, e.internalAttributes, 2);
        PutLE(record, 38, e.attributes, 4);
        PutLE(record, 42, e.localOffset.value_or(where.localOffsets[i]), 4);
        out += record + e.name + e.centralExtra + e.comment;
    }
    where.endOffset = out.size();
    std::string record(22, '\0');
    PutLE(record, 0, 0x06054b50, 4);
    PutLE(record, 4, end.diskNumber, 2);
    PutLE(record, 6, end.startDisk, 2);
    PutLE(record, 8, end.thisDiskEntries.value_or(entries.size()), 2);
    PutLE(record, 10, end.totalEntries.value_or(entries.size()), 2);
    PutLE(record, 12, end.sizeOfCD.value_or(where.endOffset - where.centralStart), 4);
    PutLE(record, 16, end.offsetOfStartCD.value_or(where.centralStart), 4);
    PutLE(record, 20, end.commentLength.value_or(end.comment.size()), 2);
    out += record + end.comment;
    if (layout) *layout = where;
    return out;
}

inline std::string BuildZip(const std::vector<RawEntry>& entries, const std::string& comment = {},
                            RawLayout* layout = nullptr) {
    return BuildRawZip(entries, RawEnd{.comment = comment}, layout);
}

}  // namespace zip_test
