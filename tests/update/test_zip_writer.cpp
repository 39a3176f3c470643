#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/update/zip_support.h"
#include "update/ZipArchive.h"
#include "update/wstream.h"

namespace {

using namespace zip_test;

// One step of writing an archive: a file with its content, or a folder (folder set).
struct Step {
    std::string name;
    std::string content{};
    bool folder = false;
};

// One entry as it must come back: its name, and its content unless it is a folder.
struct Expected {
    std::string name;
    std::string content{};
    bool folder = false;
};

void WriteSteps(TZipArchive& archive, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.folder) {
            archive.CreateFolder(step.name);
            continue;
        }
        std::unique_ptr<TStream> stream = archive.CreateFile(step.name);
        // In uneven pieces, so that content crosses the deflating stream's blocks.
        for (std::size_t at = 0; at < step.content.size(); at += 100003) {
            stream->WriteBuffer(step.content.data() + at,
                                std::min<std::size_t>(100003, step.content.size() - at));
        }
    }
}

std::string RandomBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::mt19937 generator(11);
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// Checks a written archive with python3's zipfile: its own CRC test, the names in order, and
// for each entry its content, CRC-32, size, method, versions, attributes and the UTF-8 flag on
// exactly the names outside ASCII. The manifest holds, per entry, "D" or the path of the
// content, the CRC-32 and the size that this reader found, and the name.
constexpr const char* kPythonChecker = R"(
import sys, zipfile
path, manifest = sys.argv[1:3]
expected = [line.split('\t', 3) for line in open(manifest, encoding='utf-8').read().splitlines()]
with zipfile.ZipFile(path) as z:
    bad = z.testzip()
    assert bad is None, 'bad CRC: %s' % bad
    names = z.namelist()
    assert names == [name for _, _, _, name in expected], names
    for kind, crc, size, name in expected:
        info = z.getinfo(name)
        assert (info.CRC, info.file_size) == (int(crc), int(size)), name
        assert (info.create_system, info.create_version, info.extract_version) == (0, 20, 20), name
        if kind == 'D':
            assert info.is_dir() and info.file_size == 0, name
            assert (info.compress_type, info.external_attr) == (zipfile.ZIP_STORED, 16), name
        else:
            assert z.read(name) == open(kind, 'rb').read(), name
            assert (info.compress_type, info.external_attr) == (zipfile.ZIP_DEFLATED, 32), name
        assert bool(info.flag_bits & 0x800) == (not name.isascii()), name
print('checked')
)";

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// zipinfo's verbose listing: for each entry, its name and its "label: value" lines.
std::vector<std::pair<std::string, std::map<std::string, std::string>>> ZipInfo(
    const std::string& zip) {
    const CommandResult listed = RunCommand("/usr/bin/zipinfo -v " + Quote(zip));
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> entries;
    std::istringstream lines(listed.output);
    bool nameNext = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Central directory entry #")) {
            entries.emplace_back();
            nameNext = true;
            continue;
        }
        const std::size_t text = line.find_first_not_of(' ');
        if (entries.empty() || text == std::string::npos || line.starts_with("---")) continue;
        if (nameNext) {
            entries.back().first = line.substr(text);
            nameNext = false;
            continue;
        }
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::size_t value = line.find_first_not_of(' ', colon + 1);
        const std::size_t last = line.find_last_not_of(' ');
        entries.back().second[line.substr(text, colon - text)] =
            value == std::string::npos ? "" : line.substr(value, last + 1 - value);
    }
    return entries;
}

struct RoundTripCase {
    const char* label;
    std::vector<Step> steps;
    std::vector<Expected> expected;
    std::string prefix{};  // written to the file before the archive
};

class RoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, ReadsBackWithThisReaderPythonAndUnzip) {
    const RoundTripCase& c = GetParam();
    TempDir dir;
    const std::string zip = dir / "written.zip";
    {
        TWFileStream file(zip, fmCreate);
        file.WriteBuffer(c.prefix.data(), c.prefix.size());
        TZipArchive archive;
        archive.CreateArchive(file);
        WriteSteps(archive, c.steps);
        archive.Finish();
    }

    TZipArchive reader;
    reader.OpenArchive(zip);
    ASSERT_EQ(reader.ZipEntries().Count(), static_cast<int>(c.expected.size()));
    const auto listed = ZipInfo(zip);
    ASSERT_EQ(listed.size(), c.expected.size());
    std::string manifest;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const Expected& e = c.expected[i];
        const TZipEntry* entry = reader.ZipEntries()[static_cast<int>(i)];
        const TCentralDirectoryFile& central = entry->CentralDirectoryFile();
        EXPECT_EQ(entry->FileName(), e.name);
        EXPECT_EQ(entry->IsFolder(), e.folder) << e.name;
        EXPECT_EQ(central.Crc32(), Crc32(e.content)) << e.name;
        EXPECT_EQ(central.UnCompressedSize(), e.content.size()) << e.name;
        EXPECT_EQ(entry->LocalFile()->Crc32(), central.Crc32()) << e.name;
        EXPECT_EQ(entry->LocalFile()->CompressedSize(), central.CompressedSize()) << e.name;
        EXPECT_EQ(entry->LocalFile()->UncompressedSize(), central.UnCompressedSize()) << e.name;

        const auto& [listedName, field] = listed[i];
        // Debian's zipinfo takes the names of entries made on FAT for the DOS code page even
        // when they are flagged UTF-8; python3 above checks those names.
        if (IsAscii(e.name)) {
            EXPECT_EQ(listedName, e.name);
        }
        EXPECT_EQ(field.at("file system or operating system of origin"), "MS-DOS, OS/2 or NT FAT");
        EXPECT_EQ(field.at("version of encoding software"), "2.0");
        EXPECT_EQ(field.at("minimum software version required to extract"), "2.0");
        EXPECT_EQ(field.at("compression method"), e.folder ? "none (stored)" : "deflated");
        EXPECT_EQ(field.at(e.folder ? "MS-DOS file attributes (10 hex)"
                                    : "MS-DOS file attributes (20 hex)"),
                  e.folder ? "dir" : "arc");
        EXPECT_EQ(field.at("file security status"), "not encrypted");
        EXPECT_EQ(field.at("extended local header"), "no");
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", central.Crc32());
        EXPECT_EQ(field.at("32-bit CRC value (hex)"), crc);
        EXPECT_EQ(field.at("compressed size"), std::to_string(central.CompressedSize()) + " bytes");
        EXPECT_EQ(field.at("uncompressed size"), std::to_string(e.content.size()) + " bytes");

        const std::string sizes =
            std::to_string(central.Crc32()) + "\t" + std::to_string(central.UnCompressedSize());
        if (e.folder) {
            EXPECT_EQ(central.CompressedSize(), 0u);
            manifest += "D\t" + sizes + "\t" + e.name + "\n";
            continue;
        }
        const std::unique_ptr<TStream> stream = reader.OpenFile(e.name);
        EXPECT_EQ(ReadAll(*stream), e.content) << e.name;
        EXPECT_EQ(reader.ZipEntries().GetUncompressedSize(e.name),
                  static_cast<std::int64_t>(e.content.size()));
        const std::string contentFile = dir / ("content" + std::to_string(i));
        WriteFile(contentFile, e.content);
        manifest += contentFile + "\t" + sizes + "\t" + e.name + "\n";
    }
    WriteFile(dir / "manifest.txt", manifest);
    const CommandResult python = Python(dir, kPythonChecker, {zip, dir / "manifest.txt"});
    EXPECT_EQ(python.exitCode, 0) << python.output;
    const CommandResult unzip = RunCommand("/usr/bin/unzip -tq " + Quote(zip));
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
    EXPECT_EQ(unzip.output.find("extra bytes"), std::string::npos) << unzip.output;
}

const std::string kZeros(3 << 20, '\0');
const std::string kRandom = RandomBytes(1 << 20);

INSTANTIATE_TEST_SUITE_P(
    Archives, RoundTripTest,
    testing::Values(
        RoundTripCase{"OneEmptyFile", {{"empty.txt"}}, {{"empty.txt"}}},
        RoundTripCase{"SeveralFiles",
                      {{"a.txt", "some text\n"}, {"zeros.bin", kZeros}, {"random.bin", kRandom}},
                      {{"a.txt", "some text\n"}, {"zeros.bin", kZeros}, {"random.bin", kRandom}}},
        // Each file's folders come first; a folder that is there already is not added again.
        RoundTripCase{"Folders",
                      {{"docs/sub/readme.txt", "read me"},
                       {"docs/other.txt", "other"},
                       {"docs/sub/deeper", "", true},
                       {"x", "", true},
                       {"/docs/sub/", "", true}},
                      {{"docs/", "", true},
                       {"docs/sub/", "", true},
                       {"docs/sub/readme.txt", "read me"},
                       {"docs/other.txt", "other"},
                       {"docs/sub/deeper/", "", true},
                       {"x/", "", true}}},
        RoundTripCase{"NamesOutsideAscii",
                      {{"\xC3\x9C"
                        "bersicht/\xE2\x82\xAC"
                        "uro.txt",
                        "euro"},
                       {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "nihon"}},
                      {{"\xC3\x9C"
                        "bersicht/",
                        "", true},
                       {"\xC3\x9C"
                        "bersicht/\xE2\x82\xAC"
                        "uro.txt",
                        "euro"},
                       {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "nihon"}}},
        RoundTripCase{"NamesNormalized",
                      {{"C:\\tools\\run.sh", "#!/bin/sh\n"}, {"/top.txt", "top"}},
                      {{"tools/", "", true}, {"tools/run.sh", "#!/bin/sh\n"}, {"top.txt", "top"}}},
        // Dots that are no ".." part stay inside the folder.
        RoundTripCase{"DotsInNames",
                      {{"a..b/...txt", "dots"}, {"..hidden", "h"}},
                      {{"a..b/", "", true}, {"a..b/...txt", "dots"}, {"..hidden", "h"}}},
        // Offsets count from the start of the file, so tools find the entries behind a stub.
        RoundTripCase{"AfterAPrefix",
                      {{"bin/tool", "#!/bin/sh\necho hi\n"}, {"empty"}, {"zeros.bin", kZeros}},
                      {{"bin/", "", true},
                       {"bin/tool", "#!/bin/sh\necho hi\n"},
                       {"empty"},
                       {"zeros.bin", kZeros}},
                      "#!/bin/sh\nexit 0\n" + std::string(1000, '#')}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipWriter, AnArchiveWithoutEntriesIsOnlyItsEndRecord) {
    TempDir dir;
    const std::string zip = dir / "empty.zip";
    {
        TZipArchive archive;
        archive.CreateArchive(zip);
    }
    EXPECT_EQ(ReadFile(zip), BuildZip({}));
    const CommandResult python = Python(
        dir, "import sys, zipfile\nprint(len(zipfile.ZipFile(sys.argv[1]).namelist()))\n", {zip});
    EXPECT_EQ(python.output, "0\n");
}

// --- names that are refused ---

struct RefusedCase {
    const char* label;
    std::vector<Step> before;
    std::string name;
    std::string message;
    std::vector<std::string> written;  // the entries in the finished archive
};

class RefusedNameTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedNameTest, RaisesAndKeepsWhatWasWritten) {
    const RefusedCase& c = GetParam();
    TMemoryStream output;
    {
        TZipArchive archive;
        archive.CreateArchive(output);
        WriteSteps(archive, c.before);
        ExpectError([&] { archive.CreateFile(c.name); }, c.message);
    }
    TZipArchive reader;
    if (c.written.empty()) {
        EXPECT_EQ(output.Bytes().size(), 22u);
        return;
    }
    reader.OpenArchive(output);
    std::vector<std::string> names;
    for (int i = 0; i < reader.ZipEntries().Count(); ++i) {
        names.push_back(reader.ZipEntries()[i]->FileName());
    }
    EXPECT_EQ(names, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedNameTest,
    testing::Values(
        RefusedCase{"Empty", {}, "", "Invalid file name", {}},
        RefusedCase{"Blanks", {}, "   ", "Invalid file name", {}},
        RefusedCase{"ControlCharacters", {}, "\t\x01", "Invalid file name", {}},
        RefusedCase{"OnlyASlash", {}, "/", "Invalid file name", {}},
        RefusedCase{"OnlyADrive", {}, "C:/", "Invalid file name", {}},
        RefusedCase{"AFolderName", {}, "docs/", "Invalid file name", {"docs/"}},
        RefusedCase{"ABlankLastPart", {}, "a/b/ ", "Invalid file name", {"a/", "a/b/"}},
        RefusedCase{"TooLong", {}, std::string(65536, 'n'), "Invalid file name", {}},
        RefusedCase{"ParentFolder", {}, "../evil.txt", "Invalid file name", {}},
        RefusedCase{"ParentFolderInside", {}, "a/../../evil.txt", "Invalid file name", {}},
        RefusedCase{
            "ParentFolderWithBackslashes", {}, "C:\\a\\..\\..\\evil", "Invalid file name", {}},
        RefusedCase{"ParentFolderLast", {}, "a/..", "Invalid file name", {}},
        RefusedCase{"SameNameOtherCase",
                    {{"readme.txt", "x"}},
                    "Readme.TXT",
                    "file already exist",
                    {"readme.txt"}},
        RefusedCase{"SameNameWithDrive",
                    {{"d/readme.txt", "x"}},
                    "C:\\d\\readme.txt",
                    "file already exist",
                    {"d/", "d/readme.txt"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipWriter, AFolderPathWithAParentPartIsRefusedWhole) {
    TMemoryStream output;
    TZipArchive archive;
    archive.CreateArchive(output);
    ExpectError([&] { archive.CreateFolder("a/b/../../../etc"); }, "Invalid file name");
    ExpectError([&] { archive.CreateFolder(".."); }, "Invalid file name");
    EXPECT_EQ(archive.ZipEntries().Count(), 0);
    EXPECT_EQ(output.Bytes().size(), 0u);
}

TEST(ZipWriter, TakesEntriesOnlyWhileCreating) {
    TMemoryStream input(ToBytes(BuildZip({{.name = "a", .content = "x"}})));
    TZipArchive opened;
    opened.OpenArchive(input);
    ExpectError([&] { opened.CreateFile("b"); }, "Invalid operation!");
    ExpectError([&] { opened.CreateFolder("b"); }, "Invalid operation!");

    TZipArchive fresh;
    ExpectError([&] { fresh.CreateFile("b"); }, "Invalid operation!");
    ExpectError([&] { fresh.OpenFile("b"); }, "Invalid operation!");

    TMemoryStream output;
    TZipArchive finished;
    finished.CreateArchive(output);
    ExpectError([&] { finished.OpenFile("a"); }, "Invalid operation!");
    finished.Finish();
    ExpectError([&] { finished.CreateFolder("b"); }, "Invalid operation!");
    finished.Finish();  // finishing twice writes nothing more
    EXPECT_EQ(output.Bytes().size(), 22u);
}

// --- the records as written ---

TEST(ZipWriter, WritesTheHeadersAndTheEndRecordAsLaidDown) {
    TMemoryStream output;
    output.WriteBuffer("stub", 4);  // writing starts at the stream's position
    std::int64_t endOfData = 0;
    const std::string name = "\xC3\xA9t\xC3\xA9.txt";  // 7 characters, 9 bytes
    {
        TZipArchive archive;
        archive.CreateArchive(output);
        archive.CreateFolder("f");
        archive.CreateFile(name);  // freed at once: an empty file
        archive.CreateFile("f/a.txt")->WriteBuffer("abc", 3);
        endOfData = output.Position();
    }
    const std::string bytes = ToText(output.Bytes());
    TZipArchive reader;
    TMemoryStream input(output.Bytes());
    reader.OpenArchive(input);
    ASSERT_EQ(reader.ZipEntries().Count(), 3);

    const std::size_t end = bytes.size() - 22;
    EXPECT_EQ(GetLE(bytes, end, 4), 0x06054b50u);
    EXPECT_EQ(GetLE(bytes, end + 8, 2), 3u);
    EXPECT_EQ(GetLE(bytes, end + 10, 2), 3u);
    EXPECT_EQ(GetLE(bytes, end + 16, 4), static_cast<std::uint32_t>(endOfData));
    EXPECT_EQ(GetLE(bytes, end + 12, 4), end - endOfData);
    EXPECT_EQ(GetLE(bytes, end + 20, 2), 0u);

    struct HeaderCase {
        int entry;
        std::uint32_t method, attributes, flags, nameLength, crc, compressed, uncompressed;
    };
    for (const HeaderCase& h :
         {HeaderCase{0, 0, 16, 0, 2, 0, 0, 0}, HeaderCase{1, 8, 32, 0x800, 9, 0, 2, 0},
          HeaderCase{2, 8, 32, 0, 7, Crc32("abc"), 5, 3}}) {
        const TCentralDirectoryFile& central = reader.ZipEntries()[h.entry]->CentralDirectoryFile();
        const std::size_t local = central.LocalFileHeaderOffset();
        ASSERT_EQ(GetLE(bytes, local, 4), 0x04034b50u) << h.entry;
        // local header: version, flags, method, then CRC-32 and sizes patched in on closing
        EXPECT_EQ(GetLE(bytes, local + 4, 2), 20u);
        EXPECT_EQ(GetLE(bytes, local + 6, 2), h.flags) << h.entry;
        EXPECT_EQ(GetLE(bytes, local + 8, 2), h.method) << h.entry;
        EXPECT_EQ(GetLE(bytes, local + 14, 4), h.crc) << h.entry;
        EXPECT_EQ(GetLE(bytes, local + 18, 4), h.compressed) << h.entry;
        EXPECT_EQ(GetLE(bytes, local + 22, 4), h.uncompressed) << h.entry;
        EXPECT_EQ(GetLE(bytes, local + 26, 2), h.nameLength) << h.entry;
        EXPECT_EQ(GetLE(bytes, local + 28, 2), 0u);
        EXPECT_EQ(central.Crc32(), h.crc);
        EXPECT_EQ(central.CompressedSize(), h.compressed);
        EXPECT_EQ(central.UnCompressedSize(), h.uncompressed);
        EXPECT_EQ(central.ExternalFileAttributes(), h.attributes);
        EXPECT_EQ(central.GeneralPurposeBitFlags(), h.flags);
        EXPECT_EQ(central.Size(), 46 + h.nameLength);
    }
    EXPECT_EQ(reader.ZipEntries()[0]->CentralDirectoryFile().LocalFileHeaderOffset(), 4u);
}

struct DateCase {
    double date;
    int year, month, day, hour, minute, second;
};

class DosDateTest : public testing::TestWithParam<DateCase> {};

TEST_P(DosDateTest, StampsTheEntry) {
    const DateCase& c = GetParam();
    TMemoryStream output;
    TCentralDirectory directory;
    directory.CreateFolder("f", c.date, output);
    const std::uint32_t stamp =
        directory.Entries()[0]->CentralDirectoryFile().LastModFileTimeDate();
    const std::uint32_t date = stamp >> 16, time = stamp & 0xFFFF;
    EXPECT_EQ(static_cast<int>(date >> 9) + 1980, c.year);
    EXPECT_EQ(static_cast<int>(date >> 5 & 15), c.month);
    EXPECT_EQ(static_cast<int>(date & 31), c.day);
    EXPECT_EQ(static_cast<int>(time >> 11), c.hour);
    EXPECT_EQ(static_cast<int>(time >> 5 & 63), c.minute);
    EXPECT_EQ(static_cast<int>(time & 31) * 2, c.second);
}

constexpr double At(int days, int hour, int minute, int second) {
    return days + (hour * 3600 + minute * 60 + second) / 86400.0;
}

INSTANTIATE_TEST_SUITE_P(
    Dates, DosDateTest,
    testing::Values(DateCase{At(45351, 13, 45, 58), 2024, 2, 29, 13, 45, 58},
                    DateCase{At(45351, 13, 45, 59), 2024, 2, 29, 13, 45, 58},  // two-second steps
                    DateCase{At(29221, 0, 0, 0), 1980, 1, 1, 0, 0, 0},
                    DateCase{At(25569, 12, 0, 0), 1980, 1, 1, 0, 0, 0},  // before DOS dates
                    DateCase{0.0, 1980, 1, 1, 0, 0, 0},
                    DateCase{At(109575, 0, 0, 0), 2107, 12, 31, 23, 59, 58}));

// --- the entry's output stream ---

TEST(ZipOutputStream, CanBeAskedWhereItIsButNotMovedOrRead) {
    TMemoryStream output;
    TZipArchive archive;
    archive.CreateArchive(output);
    std::unique_ptr<TStream> stream = archive.CreateFile("a.txt");
    stream->WriteBuffer("12345", 5);
    EXPECT_EQ(stream->Position(), 5);
    EXPECT_EQ(stream->Size(), 5);
    EXPECT_EQ(stream->Seek(5, TSeekOrigin::soBeginning), 5);
    EXPECT_EQ(stream->Seek(0, TSeekOrigin::soEnd), 5);
    ExpectError([&] { stream->Seek(0, TSeekOrigin::soBeginning); }, "Unsupported feature");
    ExpectError([&] { stream->Seek(1, TSeekOrigin::soCurrent); }, "Unsupported feature");
    char buffer[1];
    ExpectError([&] { stream->Read(buffer, 1); }, "Read: Unsupported feature");
}

TEST(ZipOutputStream, AStreamLeftOpenIsClosedByTheNextEntryOrTheEnd) {
    TMemoryStream output;
    std::unique_ptr<TStream> first, second;
    {
        TZipArchive archive;
        archive.CreateArchive(output);
        first = archive.CreateFile("first.txt");
        first->WriteBuffer("hello", 5);
        second = archive.CreateFile("second.txt");
        ExpectError([&] { first->WriteBuffer("more", 4); }, "Invalid operation!");
        second->WriteBuffer("world", 5);
    }
    // Both streams outlive the archive that closed them.
    first.reset();
    second.reset();
    TMemoryStream input(output.Bytes());
    TZipArchive reader;
    reader.OpenArchive(input);
    EXPECT_EQ(ReadAll(*reader.OpenFile("first.txt")), "hello");
    EXPECT_EQ(ReadAll(*reader.OpenFile("second.txt")), "world");
}

// Takes a limited number of bytes, then no more.
class FullStream : public TMemoryStream {
public:
    explicit FullStream(std::size_t capacity) : FCapacity(capacity) {}
    std::size_t Write(const void* buffer, std::size_t count) override {
        const std::int64_t room = static_cast<std::int64_t>(FCapacity) - Position();
        const auto allowed = static_cast<std::size_t>(std::max<std::int64_t>(room, 0));
        return TMemoryStream::Write(buffer, std::min(count, allowed));
    }

private:
    std::size_t FCapacity;
};

TEST(ZipOutputStream, CloseReportsAnOutputThatIsFull) {
    FullStream output(30 + 5 + 1);  // the local header and one byte of data
    TZipArchive archive;
    archive.CreateArchive(output);
    std::unique_ptr<TStream> stream = archive.CreateFile("a.txt");
    stream->WriteBuffer("hello", 5);  // still held by the deflating stream
    ExpectError([&] { static_cast<TZipOutputStream&>(*stream).Close(); }, "Stream write error");
    ExpectError([&] { archive.Finish(); }, "Stream write error");
}

// Holds no bytes, only a position and a size: an output that is gigabytes long.
class CountingStream : public TStream {
public:
    explicit CountingStream(std::int64_t start) : FPosition(start), FSize(start) {}
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t count) override {
        FPosition += static_cast<std::int64_t>(count);
        FSize = std::max(FSize, FPosition);
        return count;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        FPosition = offset + (origin == TSeekOrigin::soBeginning ? 0
                              : origin == TSeekOrigin::soCurrent ? FPosition
                                                                 : FSize);
        return FPosition;
    }

private:
    std::int64_t FPosition, FSize;
};

TEST(ZipWriter, RefusesOffsetsBeyondFourGigabytes) {
    CountingStream nearTheLimit(0xFFFFFFF0);
    TZipArchive archive;
    archive.CreateArchive(nearTheLimit);
    archive.CreateFile("a.txt")->WriteBuffer("data", 4);
    ExpectError([&] { archive.Finish(); }, "Archive too large");

    CountingStream pastTheLimit(0x100000000);
    TZipArchive late;
    late.CreateArchive(pastTheLimit);
    ExpectError([&] { late.CreateFolder("f"); }, "Archive too large");
}

TEST(ZipWriter, HoldsAtMost65535Entries) {
    TMemoryStream output;
    {
        TZipArchive archive;
        archive.CreateArchive(output);
        for (int i = 0; i < 65535; ++i) archive.CreateFolder(std::to_string(i));
        ExpectError([&] { archive.CreateFolder("one more"); }, "Too many entries");
        ExpectError([&] { archive.CreateFile("one more.txt"); }, "Too many entries");
    }
    TMemoryStream input(output.Bytes());
    TZipArchive reader;
    reader.OpenArchive(input);
    EXPECT_EQ(reader.ZipEntries().Count(), 65535);
    EXPECT_NE(reader.ZipEntries().EntriesByName("65534/"), nullptr);
}

}  // namespace
