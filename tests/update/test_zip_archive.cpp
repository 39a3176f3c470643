/*
 * Tests the ZIP reader from several angles: archives made by Python's zipfile module and by the
 * zip tool, the search for the end-of-central-directory record, name lookup and name decoding,
 * entry streams, header fields it uses or skips, damaged archives, and the byte-buffer, path,
 * string and file-stream helpers it is built on. Most cases build archive bytes in memory with the
 * helpers in zip_support.h, open them through a TMemoryStream, and check either the bytes read
 * back or the text of the Exception raised. Damage tests change single header fields, found
 * through the offsets that BuildZip reports in a RawLayout.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/update/zip_support.h"
#include "update/ZipArchive.h"
#include "update/wstream.h"

namespace {

using namespace zip_test;

// Returns "<missing>" rather than an empty string when OpenFile gives no stream, so an absent
// entry is never taken for an empty one. piece is the read size handed to ReadAll.
std::string ReadEntry(TZipArchive& archive, const std::string& name, std::size_t piece = 4096) {
    const std::unique_ptr<TStream> stream = archive.OpenFile(name);
    if (!stream) return "<missing>";
    return ReadAll(*stream, piece);
}

// --- archives made by other tools ---

// A folder tree that the tools archive, and the contents the reader must give back.
struct SourceTree {
    std::map<std::string, std::string> files;
    std::vector<std::string> folders;
};

// Creates the folders before the files, so every WriteFile lands in an existing directory. The
// returned tree is what every tool-made archive must give back, entry for entry.
SourceTree MakeSourceTree(const std::string& root) {
    // 70000 bytes of pseudo-random data from a fixed seed, so the content is the same on every run
    // and does not compress. Each char keeps only the low byte of one generator output.
    std::string random(70000, '\0');
    std::mt19937 generator(7);
    for (char& c : random) c = static_cast<char>(generator());
    SourceTree tree;
    tree.files = {{"readme.txt", std::string(2000, 'r') + "\nthe end\n"},
                  {"empty.bin", ""},
                  {"docs/\xC3\x9Cn\xC3\xAF"
                   "code \xE2\x82\xAC.txt",
                   "a name outside ASCII"},
                  {"docs/deep/random.bin", random}};
    tree.folders = {"docs/", "docs/deep/"};
    for (const auto& folder : tree.folders) fs::create_directories(root + "/" + folder);
    for (const auto& [name, content] : tree.files) WriteFile(root + "/" + name, content);
    return tree;
}

// Takes the source folder, output path and "stored" or "deflated" from argv. dirs.sort() sorts
// os.walk's list in place, so folders are visited in a fixed order. Each folder other than the
// root gets its own entry with a trailing slash, which the folder count below relies on.
constexpr const char* kPythonArchiver = R"(
import os, sys, zipfile
src, out, method = sys.argv[1:4]
compression = zipfile.ZIP_STORED if method == 'stored' else zipfile.ZIP_DEFLATED
with zipfile.ZipFile(out, 'w', compression) as z:
    for root, dirs, files in os.walk(src):
        dirs.sort()
        rel = os.path.relpath(root, src)
        if rel != '.':
            z.write(root, rel + '/')
        for name in sorted(files):
            path = os.path.join(root, name)
            z.write(path, os.path.relpath(path, src))
)";

// One archiving tool setup. label names the test instance, stored asks for no compression, and
// python picks the Python script over the zip tool.
struct Maker {
    const char* label;
    bool stored;
    bool python;
};

class ForeignArchiveTest : public testing::TestWithParam<Maker> {};

TEST_P(ForeignArchiveTest, EveryEntryReadsBack) {
    const Maker& maker = GetParam();
    TempDir dir;
    const std::string source = dir / "src";
    const SourceTree tree = MakeSourceTree(source);
    const std::string zip = dir / "made.zip";
    // The zip tool is run from inside the source folder, so the stored names are relative to it.
    // -0 asks it to store without compressing.
    const CommandResult made =
        maker.python
            ? Python(dir, kPythonArchiver, {source, zip, maker.stored ? "stored" : "deflated"})
            : RunCommand("cd " + Quote(source) + " && /usr/bin/zip -q -r " +
                         (maker.stored ? "-0 " : "") + Quote(zip) + " .");
    // A failing tool is reported with its output, and the test stops before opening an archive
    // that may not exist.
    ASSERT_EQ(made.exitCode, 0) << made.output;

    TZipArchive archive;
    archive.OpenArchive(zip);
    // The count includes folder entries, so both tools must have written one entry per folder as
    // well as one per file.
    EXPECT_EQ(archive.ZipEntries().Count(),
              static_cast<int>(tree.files.size() + tree.folders.size()));
    for (const auto& [name, content] : tree.files) {
        const TZipEntry* entry = archive.ZipEntries().EntriesByName(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->FileName(), name);
        EXPECT_FALSE(entry->IsFolder()) << name;
        EXPECT_EQ(ReadEntry(archive, name), content) << name;
        // GetUncompressedSize is checked against the real content length, including 0 for
        // empty.bin.
        EXPECT_EQ(archive.ZipEntries().GetUncompressedSize(name),
                  static_cast<std::int64_t>(content.size()));
    }
    for (const std::string& folder : tree.folders) {
        const TZipEntry* entry = archive.ZipEntries().EntriesByName(folder);
        ASSERT_NE(entry, nullptr) << folder;
        EXPECT_TRUE(entry->IsFolder()) << folder;
    }
    // Only readme.txt is checked. Its 2000 repeated letters compress, so the method that was asked
    // for must show on it.
    EXPECT_EQ(archive.ZipEntries().EntriesByName("readme.txt")->CompressionMethod(),
              maker.stored ? TCompressionMethod::cmStored : TCompressionMethod::cmDeflated);
}

// The label of each Maker becomes the name of its test instance.
INSTANTIATE_TEST_SUITE_P(Tools, ForeignArchiveTest,
                         testing::Values(Maker{"PythonStored", true, true},
                                         Maker{"PythonDeflated", false, true},
                                         Maker{"ZipStored", true, false},
                                         Maker{"ZipDeflated", false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- finding the end record ---

std::string OneEntryZip(const std::string& comment = {}) {
    return BuildZip({{.name = "a.txt", .content = "payload"}}, comment);
}

// 0 when the archive cannot be opened, else 1 + the number of entries.
int OpenedEntries(const std::string& bytes) {
    // Any Exception other than the expected one fails the EXPECT_STREQ below and still counts as
    // 0.
    TMemoryStream stream(ToBytes(bytes));
    TZipArchive archive;
    try {
        archive.OpenArchive(stream);
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Can't open zip archive");
        return 0;
    }
    return 1 + archive.ZipEntries().Count();
}

struct EndRecordCase {
    const char* label;
    // Held as a function, so each archive is built only when its case runs.
    std::function<std::string()> bytes;
    int expected;  // see OpenedEntries
};

class EndRecordTest : public testing::TestWithParam<EndRecordCase> {};

TEST_P(EndRecordTest, IsFoundWhereItMayBe) {
    EXPECT_EQ(OpenedEntries(GetParam().bytes()), GetParam().expected);
}

std::string FakeEndRecord() {
    // A bare 22-byte end record with only its signature set. Every count and offset in it is zero,
    // so an archive that takes it as its end lists no entries.
    std::string record(22, '\0');
    PutLE(record, 0, 0x06054b50, 4);
    return record;
}

// Counts follow OpenedEntries. The 65535-byte comment is the longest allowed and is still found.
// One byte more puts the real record too far from the end to be searched. A 23-byte empty archive
// with a one-letter comment opens with 0 entries and gives 1. The fake record in a comment gives
// 1. A fake cut to 21 bytes is skipped, so the real record gives 2.
INSTANTIATE_TEST_SUITE_P(
    Archives, EndRecordTest,
    testing::Values(
        EndRecordCase{"Nothing", [] { return std::string(); }, 0},
        EndRecordCase{"TenBytes", [] { return std::string(10, 'P'); }, 0},
        // A valid empty archive is exactly 22 bytes: too short to be searched.
        EndRecordCase{"EmptyArchive", [] { return BuildZip({}); }, 0},
        EndRecordCase{"EmptyArchiveWithComment", [] { return BuildZip({}, "x"); }, 1},
        EndRecordCase{"LongestComment", [] { return OneEntryZip(std::string(65535, 'c')); }, 2},
        EndRecordCase{"RecordTooFarFromTheEnd",
                      [] { return OneEntryZip(std::string(65535, 'c')) + "!"; }, 0},
        EndRecordCase{"NoSignature", [] { return std::string(5000, 'x'); }, 0},
        // A signature in the comment nearer the end wins: this one describes no entries.
        EndRecordCase{"SignatureInComment", [] { return OneEntryZip("note " + FakeEndRecord()); },
                      1},
        // One that leaves no room for the record's 22 bytes is passed over.
        EndRecordCase{"CutOffSignatureInComment",
                      [] { return OneEntryZip("note " + FakeEndRecord().substr(0, 21)); }, 2}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(EndRecord, IsFoundAcrossEverySearchWindowBoundary) {
    // Comment lengths that move the record over several 256-byte window boundaries, including
    // the ones where its signature straddles two windows.
    for (std::size_t length = 0; length < 800; ++length) {
        // Each archive holds one entry, so a found record gives 1 + 1 = 2.
        ASSERT_EQ(OpenedEntries(OneEntryZip(std::string(length, 'c'))), 2) << length;
    }
}

TEST(EndRecord, ReportsWhereItWasFound) {
    // The seven-letter comment makes the record sit 22 + 7 = 29 bytes from the end.
    const std::string bytes = OneEntryZip("comment");
    TMemoryStream stream(ToBytes(bytes));
    TEndOfCentralDirectoryRecord record;
    // Locate returns the offset where the record starts, and OffsetEOCD reports the same value
    // afterwards.
    EXPECT_EQ(record.Locate(stream), static_cast<std::int64_t>(bytes.size() - 22 - 7));
    EXPECT_EQ(record.OffsetEOCD(), static_cast<std::int64_t>(bytes.size() - 22 - 7));
    EXPECT_EQ(record.TotalEntries(), 1);
    // Size counts the record's 22 fixed bytes plus its comment.
    EXPECT_EQ(record.Size(), 22 + 7);
}

// --- names ---

struct LookupCase {
    const char* asked;
    bool found;
};

class NameLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(NameLookupTest, IgnoresTheCaseOfAsciiLettersOnly) {
    // One ASCII name with mixed case and one name whose first letter is outside ASCII. Every
    // LookupCase asks for one of them.
    const std::string bytes = BuildZip({{.name = "Setup/App.EXE", .content = "app"},
                                        {.name = "\xC3\x84pfel.txt", .content = "apple"}});
    TMemoryStream stream(ToBytes(bytes));
    TZipArchive archive;
    archive.OpenArchive(stream);
    // EntriesByName and Exists must agree on every asked name.
    EXPECT_EQ(archive.ZipEntries().EntriesByName(GetParam().asked) != nullptr, GetParam().found);
    EXPECT_EQ(archive.Exists(GetParam().asked), GetParam().found);
}

// A leading slash or drive prefix is dropped and a backslash matches a slash before the lookup. A
// bare file name does not find an entry stored under a folder.
INSTANTIATE_TEST_SUITE_P(
    Names, NameLookupTest,
    testing::Values(LookupCase{"Setup/App.EXE", true}, LookupCase{"setup/app.exe", true},
                    LookupCase{"/SETUP/app.exe", true}, LookupCase{"C:/setup/APP.exe", true},
                    LookupCase{"setup\\app.exe", true}, LookupCase{"app.exe", false},
                    LookupCase{"\xC3\x84PFEL.TXT", true},
                    // ä is not Ä: only ASCII letters fold
                    LookupCase{"\xC3\xA4pfel.txt", false}));

// "SAME.txt" matches "same.txt" once case is folded. All three entries stay in the index order,
// but the name lookup goes to the last one.
TEST(ZipEntries, ALaterEntryTakesItsNameOver) {
    const std::string bytes = BuildZip({{.name = "same.txt", .content = "first"},
                                        {.name = "other.txt", .content = "other"},
                                        {.name = "SAME.txt", .content = "second"}});
    TMemoryStream stream(ToBytes(bytes));
    TZipArchive archive;
    archive.OpenArchive(stream);
    EXPECT_EQ(archive.ZipEntries().Count(), 3);
    EXPECT_EQ(archive.ZipEntries()[0]->FileName(), "same.txt");
    EXPECT_EQ(archive.ZipEntries()[2]->FileName(), "SAME.txt");
    // The lookup of "same.txt" gives the third entry's content.
    EXPECT_EQ(ReadEntry(archive, "same.txt"), "second");
}

TEST(ZipEntries, AbsentNamesAndNumbersGiveNothing) {
    TMemoryStream stream(ToBytes(OneEntryZip()));
    TZipArchive archive;
    archive.OpenArchive(stream);
    // Index -1 and index 1, one past the only entry, both give null rather than raising.
    EXPECT_EQ(archive.ZipEntries().Entries(-1), nullptr);
    EXPECT_EQ(archive.ZipEntries().Entries(1), nullptr);
    EXPECT_EQ(archive.ZipEntries().EntriesByName("b.txt"), nullptr);
    // An absent name gives size 0, a null stream and false from Exists.
    EXPECT_EQ(archive.ZipEntries().GetUncompressedSize("b.txt"), 0);
    EXPECT_EQ(archive.OpenFile("b.txt"), nullptr);
    EXPECT_FALSE(archive.Exists("b.txt"));
}

TEST(ZipEntries, NamesOutsideUtf8AreReadAsWindows1252) {
    // The stored name is not valid UTF-8.
    const std::string bytes = BuildZip({{.name = "\xC4rger \x80.txt", .content = "x"}});
    TMemoryStream stream(ToBytes(bytes));
    TZipArchive archive;
    archive.OpenArchive(stream);
    // The name is converted to UTF-8 as Windows-1252, and lookup uses the converted name.
    EXPECT_EQ(archive.ZipEntries()[0]->FileName(), "\xC3\x84rger \xE2\x82\xAC.txt");
    EXPECT_EQ(ReadEntry(archive, "\xC3\x84rger \xE2\x82\xAC.txt"), "x");
}

// --- entry streams ---

TEST(EntryStream, DataStartsAfterTheLocalHeadersOwnNameAndExtraField) {
    // Entry a has a local name and extra field longer than its central ones, and entry b has
    // central-only extra bytes and a comment. The data offset must come from the local header's
    // own name and extra lengths, or a and everything after it would read from the wrong place.
    const std::string bytes = BuildZip({{.name = "a.txt",
                                         .content = "the data",
                                         .localName = "a much longer local name.txt",
                                         .localExtra = std::string(9, 'e')},
                                        {.name = "b.txt",
                                         .content = "more data",
                                         .method = 8,
                                         .centralExtra = std::string(5, 'x'),
                                         .comment = "a comment"},
                                        {.name = "c.txt", .content = "last"}});
    TMemoryStream stream(ToBytes(bytes));
    TZipArchive archive;
    archive.OpenArchive(stream);
    EXPECT_EQ(ReadEntry(archive, "a.txt"), "the data");
    EXPECT_EQ(ReadEntry(archive, "b.txt"), "more data");
    EXPECT_EQ(ReadEntry(archive, "c.txt"), "last");
}

TEST(EntryStream, AStoredEntryIsAWindowOfTheLocalCompressedSize) {
    std::string content(100, '\0');
    // 100 bytes of the alphabet repeated, so a read from a wrong offset would show.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    RawLayout layout;
    // layout receives the offsets of the records inside bytes.
    std::string bytes = BuildZip({{.name = "a.bin", .content = content}}, {}, &layout);
    PutLE(bytes, layout.centralOffsets[0] + 20, 5, 4);  // the central size is not the window's
    TMemoryStream base(ToBytes(bytes));
    TZipArchive archive;
    archive.OpenArchive(base);
    std::unique_ptr<TStream> stream = archive.OpenFile("a.bin");
    // Reads in 7-byte pieces, so the last read is short (100 = 14 × 7 + 2).
    EXPECT_EQ(ReadAll(*stream, 7), content);
    char byte;
    // At the end of the window a read returns 0 and does not go on into the next record.
    EXPECT_EQ(stream->Read(&byte, 1), 0u);
    EXPECT_EQ(stream->Size(), 100);
    // Seeking to exactly the size is allowed. From the end, -40 lands at 60, and from there -10
    // from the current position lands at 50.
    EXPECT_EQ(stream->Seek(100, TSeekOrigin::soBeginning), 100);
    EXPECT_EQ(stream->Seek(-40, TSeekOrigin::soEnd), 60);
    EXPECT_EQ(stream->Seek(-10, TSeekOrigin::soCurrent), 50);
    EXPECT_EQ(ReadAll(*stream), content.substr(50));
    // Positions past the size and before 0 raise different messages, and writing is not supported.
    ExpectError([&] { stream->Seek(101, TSeekOrigin::soBeginning); }, "invalid position");
    ExpectError([&] { stream->Seek(1, TSeekOrigin::soEnd); }, "invalid position");
    ExpectError([&] { stream->Seek(-1, TSeekOrigin::soBeginning); }, "negative position");
    ExpectError([&] { stream->Write("x", 1); }, "Unsupported feature");
}

// Both streams read from the same base stream. Alternate 300-byte reads show that each stream
// keeps its own position and does not rely on where the other one left the base.
TEST(EntryStream, StreamsOnOneArchiveCanBeReadInTurn) {
    const std::string first(5000, '1'), second(5000, '2');
    const std::string bytes = BuildZip(
        {{.name = "one", .content = first}, {.name = "two", .content = second, .method = 8}});
    TMemoryStream base(ToBytes(bytes));
    TZipArchive archive;
    archive.OpenArchive(base);
    std::unique_ptr<TStream> one = archive.OpenFile("one");
    // Entry "one" is stored and "two" is deflated, so the test covers both kinds of stream.
    std::unique_ptr<TStream> two = archive.OpenFile("two");
    std::string readOne, readTwo;
    char buffer[300];
    // The loop runs until both streams return 0 in the same round.
    for (std::size_t n1 = 1, n2 = 1; n1 + n2 > 0;) {
        n1 = one->Read(buffer, sizeof buffer);
        readOne.append(buffer, n1);
        n2 = two->Read(buffer, sizeof buffer);
        readTwo.append(buffer, n2);
    }
    EXPECT_EQ(readOne, first);
    EXPECT_EQ(readTwo, second);
}

// "defl" is read first, so 4 is the current position.
TEST(EntryStream, AnInflatingStreamOnlyStaysWhereItIs) {
    const std::string bytes = BuildZip({{.name = "d", .content = "deflated text", .method = 8}});
    TMemoryStream base(ToBytes(bytes));
    TZipArchive archive;
    archive.OpenArchive(base);
    std::unique_ptr<TStream> stream = archive.OpenFile("d");
    char buffer[4];
    ASSERT_EQ(stream->Read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(stream->Position(), 4);
    // A seek to the current position is accepted as a no-op. Any other target, and Size, raise
    // "Unsupported feature", since a deflated stream cannot go back or know its length.
    EXPECT_EQ(stream->Seek(4, TSeekOrigin::soBeginning), 4);
    ExpectError([&] { stream->Seek(0, TSeekOrigin::soBeginning); }, "Unsupported feature");
    ExpectError([&] { stream->Size(); }, "Unsupported feature");
    // Reading goes on from the fourth byte: "deflated text" less "defl".
    EXPECT_EQ(ReadAll(*stream), "ated text");
}

TEST(EntryStream, FoldersAndOtherMethodsHaveNoStream) {
    const std::string bytes =
        BuildZip({{.name = "folder/", .attributes = TCentralDirectoryFile::FfaDirectory},
                  {.name = "bzip2.bin", .content = "BZh", .method = 12},
                  {.name = "deflate64.bin", .content = "xx", .method = 9}});
    TMemoryStream base(ToBytes(bytes));
    TZipArchive archive;
    archive.OpenArchive(base);
    // A folder raises its own message. Methods 12 and 9 both raise "Unsupported compression
    // method", while methods 0 and 8 are read in the other tests.
    ExpectError([&] { archive.OpenFile("folder/"); }, "Can't get the stream for folder");
    ExpectError([&] { archive.OpenFile("bzip2.bin"); }, "Unsupported compression method");
    ExpectError([&] { archive.OpenFile("deflate64.bin"); }, "Unsupported compression method");
}

// --- header fields the reader keeps, ignores or acts on ---

struct FieldCase {
    const char* label;
    std::vector<RawEntry> entries;
    RawEnd end;
    std::string asked;
    std::string read;  // the entry's bytes, or the message of the error that reading raises
    std::int64_t uncompressedSize = -1;  // what GetUncompressedSize reports, when checked
};

class HeaderFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(HeaderFieldTest, ReadsAsItShould) {
    const FieldCase& c = GetParam();
    // BuildRawZip writes every header field as given in the case, so central and local values can
    // disagree.
    TMemoryStream base(ToBytes(BuildRawZip(c.entries, c.end)));
    TZipArchive archive;
    archive.OpenArchive(base);
    std::string read;
    // A raised Exception becomes the read text, so one string compares content and error alike.
    try {
        read = ReadEntry(archive, c.asked);
    } catch (const Exception& e) {
        read = e.what();
    }
    EXPECT_EQ(read, c.read);
    // A negative uncompressedSize in a case means the size is not checked.
    if (c.uncompressedSize >= 0) {
        EXPECT_EQ(archive.ZipEntries().GetUncompressedSize(c.asked), c.uncompressedSize);
    }
}

// The content shared by most field cases.
const std::string kText = "text that is read back";

// Fields that are checked by no code path must not stop a read: disk numbers, versions, directory
// size, CRC, time and internal attributes. The method comes from the central record and the stored
// window from the local compressed size. With flag bit 3 set the local sizes are 0, and the read
// still gives the full text. Two central records may share one local header, so b reads a's data.
// Encryption flagged in either header is refused.
INSTANTIATE_TEST_SUITE_P(
    Fields, HeaderFieldTest,
    testing::Values(
        FieldCase{"DiskNumbersAreNotValidated",
                  {{.name = "a", .content = kText, .diskNumberStart = 5}},
                  {.diskNumber = 3, .startDisk = 2, .thisDiskEntries = 9},
                  "a",
                  kText},
        FieldCase{"VersionsAreNotValidated",
                  {{.name = "a",
                    .content = kText,
                    .versionMadeBy = 0x0A3F,
                    .versionNeeded = 63,
                    .localVersionNeeded = 99}},
                  {},
                  "a",
                  kText},
        FieldCase{"TheDirectorySizeIsNotUsed",
                  {{.name = "a", .content = kText}},
                  {.sizeOfCD = 1},
                  "a",
                  kText},
        FieldCase{
            "NoCrcIsChecked", {{.name = "a", .content = kText, .crc = 0xDEADBEEF}}, {}, "a", kText},
        FieldCase{"TheCentralMethodDecides",
                  {{.name = "a", .content = kText, .method = 8, .localMethod = 0}},
                  {},
                  "a",
                  kText},
        FieldCase{"TheCentralMethodDecidesStored",
                  {{.name = "a", .content = kText, .method = 0, .localMethod = 8}},
                  {},
                  "a",
                  kText},
        // The size reported is the central record's; the window is the local header's.
        FieldCase{"TheCentralUncompressedSizeIsReported",
                  {{.name = "a", .content = kText, .uncompressedSize = 12345}},
                  {},
                  "a",
                  kText,
                  12345},
        FieldCase{"TheLocalCompressedSizeIsTheWindow",
                  {{.name = "a",
                    .content = kText,
                    .compressedSize = 3,
                    .localCompressedSize = static_cast<std::uint32_t>(kText.size())}},
                  {},
                  "a",
                  kText},
        FieldCase{"TwoRecordsOnOneLocalHeader",
                  {{.name = "a", .content = "first"},
                   {.name = "b", .content = "second", .localOffset = 0}},
                  {},
                  "b",
                  "first"},
        // Sizes that follow the data: the local header says 0, the central record knows.
        FieldCase{"DataDescriptor",
                  {{.name = "a",
                    .content = kText,
                    .method = 8,
                    .flags = 8,
                    .localCrc = 0,
                    .localCompressedSize = 0,
                    .localUncompressedSize = 0}},
                  {},
                  "a",
                  kText,
                  static_cast<std::int64_t>(kText.size())},
        FieldCase{"DataDescriptorStored",
                  {{.name = "a",
                    .content = kText,
                    .flags = 8,
                    .localCompressedSize = 0,
                    .localUncompressedSize = 0}},
                  {},
                  "a",
                  kText},
        // Bytes under encryption are no content.
        FieldCase{"Encrypted",
                  {{.name = "a", .content = kText, .flags = 1}},
                  {},
                  "a",
                  "Encrypted entries are not supported"},
        FieldCase{"EncryptedOnlyInTheLocalHeader",
                  {{.name = "a", .content = kText, .method = 8, .localFlags = 1}},
                  {},
                  "a",
                  "Encrypted entries are not supported"},
        // Bit 11 only says how the name is encoded; valid UTF-8 is kept either way.
        FieldCase{"Utf8NameFlag",
                  {{.name = "\xC3\xA9t\xC3\xA9", .content = kText, .flags = 0x800}},
                  {},
                  "\xC3\xA9t\xC3\xA9",
                  kText},
        // Unix tools put the mode into the high word; only the DOS folder bit counts.
        FieldCase{"UnixModeOfAFile",
                  {{.name = "a", .content = kText, .attributes = 0x81ED0020}},
                  {},
                  "a",
                  kText},
        FieldCase{"UnixModeOfAFolder",
                  {{.name = "d/", .attributes = 0x41ED0010}},
                  {},
                  "d/",
                  "Can't get the stream for folder"},
        FieldCase{
            "TimeAndInternalAttributesAreOnlyKept",
            {{.name = "a", .content = kText, .timeDate = 0xFFFFFFFF, .internalAttributes = 1}},
            {},
            "a",
            kText},
        // An empty name is read with an empty buffer.
        FieldCase{"EmptyName", {{.name = "", .content = kText}}, {}, "", kText},
        FieldCase{"Deflate64",
                  {{.name = "a", .content = kText, .method = 9}},
                  {},
                  "a",
                  "Unsupported compression method"}),
    [](const auto& info) { return std::string(info.param.label); });

// --- damaged archives ---

struct DamageCase {
    const char* label;
    // Changes a good archive of three entries (stored, deflated, stored).
    std::function<void(std::string&, const RawLayout&)> damage;
    int entriesListed;  // after the failed open
};

class DamagedArchiveTest : public testing::TestWithParam<DamageCase> {};

// Three entries (stored, deflated, stored) with layout filled in, used by every damage case.
std::string ThreeEntries(RawLayout* layout) {
    return BuildZip({{.name = "one.txt", .content = "first entry"},
                     {.name = "two.txt", .content = std::string(300, 'z'), .method = 8},
                     {.name = "three.txt", .content = "third entry"}},
                    {}, layout);
}

TEST_P(DamagedArchiveTest, FailsToOpen) {
    RawLayout layout;
    std::string bytes = ThreeEntries(&layout);
    // Each case changes the bytes in place before they are opened.
    GetParam().damage(bytes, layout);
    TMemoryStream stream(ToBytes(bytes));
    TZipArchive archive;
    ExpectError([&] { archive.OpenArchive(stream); }, "Can't open zip archive");
    // Entries parsed before the failure stay listed, which shows how far opening got.
    EXPECT_EQ(archive.ZipEntries().Count(), GetParam().entriesListed);
}

// A changed central signature stops at the second record, leaving one. A bad local signature still
// lists all three, so local headers are checked only after every central record has been read. A
// directory offset past the end, or a directory cut by 10 bytes, lists none. A total of 4 or 65535
// entries fails after the three real records.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedArchiveTest,
    testing::Values(
        DamageCase{"CentralSignature",
                   [](std::string& b, const RawLayout& l) { b[l.centralOffsets[1]] = 'X'; }, 1},
        DamageCase{"LocalSignature",
                   [](std::string& b, const RawLayout& l) { b[l.localOffsets[1] + 3] = 9; }, 3},
        DamageCase{"DirectoryPastTheEnd",
                   [](std::string& b, const RawLayout& l) {
                       // Offset 16 of the end record is the directory's start offset. It is
                       // pointed 100 bytes past the end of the data.
                       PutLE(b, l.endOffset + 16, b.size() + 100, 4);
                   },
                   0},
        DamageCase{
            "DirectoryFarPastTheEnd",
            [](std::string& b, const RawLayout& l) { PutLE(b, l.endOffset + 16, 0xFFFFFFFF, 4); },
            0},
        DamageCase{"MoreEntriesThanRecords",
                   [](std::string& b, const RawLayout& l) { PutLE(b, l.endOffset + 10, 4, 2); }, 3},
        DamageCase{
            "MostEntriesAWordHolds",
            [](std::string& b, const RawLayout& l) { PutLE(b, l.endOffset + 10, 0xFFFF, 2); }, 3},
        DamageCase{"CentralNamePastTheEnd",
                   [](std::string& b, const RawLayout& l) {
                       // Offset 28 of the third central record is its name length. 0xFFFF runs
                       // that name past the data, so only the first two records remain.
                       PutLE(b, l.centralOffsets[2] + 28, 0xFFFF, 2);
                   },
                   2},
        DamageCase{"LocalHeaderPastTheEnd",
                   [](std::string& b, const RawLayout& l) {
                       // Offset 42 of a central record holds its local header offset. 0xFFFFFFF0
                       // also tests that offset plus header size cannot wrap around.
                       PutLE(b, l.centralOffsets[0] + 42, 0xFFFFFFF0, 4);
                   },
                   3},
        DamageCase{"LocalHeaderCutByTheEnd",
                   [](std::string& b, const RawLayout& l) {
                       // Ten bytes before the end leave no room for a 30-byte local header.
                       PutLE(b, l.centralOffsets[0] + 42, b.size() - 10, 4);
                   },
                   3},
        DamageCase{
            "LocalNamePastTheEnd",
            [](std::string& b, const RawLayout& l) { PutLE(b, l.localOffsets[2] + 26, 0xFFFF, 2); },
            3},
        DamageCase{
            "LocalExtraPastTheEnd",
            [](std::string& b, const RawLayout& l) { PutLE(b, l.localOffsets[2] + 28, 0xFFFF, 2); },
            3},
        DamageCase{"DirectoryCutShort",
                   [](std::string& b, const RawLayout& l) { b.erase(l.centralStart, 10); }, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DamagedEntry, CorruptOrShortDeflateDataRaisesWhenRead) {
    RawLayout layout;
    std::string corrupt = ThreeEntries(&layout);
    // The deflate data starts after the 30-byte local header and the 7-letter name "two.txt".
    const std::size_t data = layout.localOffsets[1] + 30 + 7;
    corrupt[data] = 0x07;  // a last block of the reserved type
    std::string shortened = ThreeEntries(&layout);
    // Offset 18 of the local header is the compressed size, which is the window the inflater may
    // read. Halving it cuts the deflate data short.
    const std::uint32_t size = GetLE(shortened, layout.localOffsets[1] + 18, 4);
    PutLE(shortened, layout.localOffsets[1] + 18, size / 2, 4);
    for (const std::string& bytes : {corrupt, shortened}) {
        TMemoryStream base(ToBytes(bytes));
        TZipArchive archive;
        archive.OpenArchive(base);
        std::unique_ptr<TStream> stream = archive.OpenFile("two.txt");
        // Both kinds of damage are found only when the data is read, not when the archive is
        // opened.
        ExpectError([&] { ReadAll(*stream); }, "Invalid deflate data");
        // A failed read of one entry leaves the archive and its other entries readable.
        EXPECT_EQ(ReadEntry(archive, "three.txt"), "third entry");
    }
}

TEST(DamagedEntry, AStoredWindowPastTheEndStopsThere) {
    RawLayout layout;
    std::string bytes = ThreeEntries(&layout);
    // The third entry's compressed size is set far past the data.
    PutLE(bytes, layout.localOffsets[2] + 18, 0xFFFFFFF0, 4);
    TMemoryStream base(ToBytes(bytes));
    TZipArchive archive;
    archive.OpenArchive(base);
    const std::string read = ReadEntry(archive, "three.txt");
    // The read stops at the end of the base stream: everything from the data start (30 header
    // bytes plus the 9-letter "three.txt") up to the end, central directory included.
    EXPECT_EQ(read.size(), bytes.size() - (layout.localOffsets[2] + 30 + 9));
    EXPECT_EQ(read.substr(0, 11), "third entry");
}

// Opens the bytes and reads every entry to its end; only Exception may come out.
void OpenAndReadEverything(const std::string& bytes) {
    // Any exception type other than Exception escapes and fails the calling test, as do crashes.
    TMemoryStream base(ToBytes(bytes));
    TZipArchive archive;
    try {
        archive.OpenArchive(base);
    } catch (const Exception&) {
        return;
    }
    for (int i = 0; i < archive.ZipEntries().Count(); ++i) {
        try {
            // Each entry is opened by its own name, so a lookup that fails on a changed name also
            // raises inside the try.
            std::unique_ptr<TStream> stream = archive.OpenFile(archive.ZipEntries()[i]->FileName());
            if (stream) ReadAll(*stream);
        } catch (const Exception&) {
        }
    }
}

// A small archive with a folder, a stored and a deflated entry and a comment: every cut of it
// and every other value of every one of its bytes must open or fail cleanly. Under the
// sanitizers this also shows that no damage reads or writes outside a buffer; the tests' time
// limit catches a hang.
const std::string kSmallArchive =
    BuildZip({{.name = "a/", .attributes = 16},
              {.name = "a/1", .content = "first"},
              {.name = "a/2", .content = std::string(40, 'z') + "end", .method = 8}},
             "c");

TEST(DamagedArchive, NoCutGetsPastTheChecks) {
    // Each prefix of the archive, from empty up to one byte short of the whole.
    for (std::size_t length = 0; length < kSmallArchive.size(); ++length) {
        OpenAndReadEverything(kSmallArchive.substr(0, length));
    }
}

// The byte positions are shared out among the shards, which run in parallel.
constexpr std::size_t kShards = 8;

// The parameter is the shard number, from 0 up to kShards - 1.
class ChangedByteTest : public testing::TestWithParam<std::size_t> {};

TEST_P(ChangedByteTest, NoChangedByteGetsPastTheChecks) {
    std::string changed = kSmallArchive;
    // Shard s takes positions s, s + 8, s + 16, and so on, so the shards cover each position
    // exactly once.
    for (std::size_t at = GetParam(); at < kSmallArchive.size(); at += kShards) {
        for (int value = 0; value < 256; ++value) {
            // The original value is skipped, so each position is tried with its 255 other values.
            if (static_cast<char>(value) == kSmallArchive[at]) continue;
            changed[at] = static_cast<char>(value);
            OpenAndReadEverything(changed);
        }
        // The byte is restored before the next position, so only one byte ever differs from
        // kSmallArchive.
        changed[at] = kSmallArchive[at];
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ChangedByteTest, testing::Range<std::size_t>(0, kShards));

// --- the archive object ---

TEST(ZipArchive, OpensAnArchiveFileByItsUtf8Name) {
    TempDir dir;
    // The file name is UTF-8 and not ASCII, so the path must be passed to the file system as
    // given.
    const std::string path = dir /
                             "\xC3\xBC"
                             "bersicht.zip";
    WriteFile(path, OneEntryZip());
    TZipArchive archive;
    archive.OpenArchive(path);
    EXPECT_EQ(archive.Mode(), TArchiveMode::ArchiveModeOpen);
    EXPECT_EQ(ReadEntry(archive, "a.txt"), "payload");
}

TEST(ZipArchive, AnArchiveFileThatCannotBeOpenedRaisesTheFileError) {
    TempDir dir;
    // A missing file and a directory both raise EFOpenError with the path in the message.
    for (const std::string& path : {dir / "missing.zip", dir.Path().string()}) {
        TZipArchive archive;
        try {
            archive.OpenArchive(path);
            ADD_FAILURE() << path;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.what(), "Cannot open file " + path);
        }
    }
}

TEST(ZipArchive, AnArchiveIsOpenedOnce) {
    TMemoryStream first(ToBytes(OneEntryZip()));
    TMemoryStream second(ToBytes(OneEntryZip()));
    TZipArchive archive;
    archive.OpenArchive(first);
    // After one successful open, opening again or creating on the same object is refused.
    ExpectError([&] { archive.OpenArchive(second); }, "Invalid operation!");
    ExpectError([&] { archive.CreateArchive(second); }, "Invalid operation!");
}

// --- byte buffers and names ---

TEST(ByteBuffer, StoresLittleEndianAndNeverOverruns) {
    // Ten bytes, one more than the nine written, so the untouched last byte shows that
    // PutAnsiString writes no terminator.
    TBytes buffer(10);
    std::size_t i = 0;
    i += PutWord(buffer, i, 0x1234);
    i += PutLongWord(buffer, i, 0xA1B2C3D4);
    i += PutAnsiString(buffer, i, "xyz");
    // Each Put returns the number of bytes it wrote: 2 + 4 + 3 = 9.
    EXPECT_EQ(i, 9u);
    // Words and long words are stored with the low byte first.
    EXPECT_EQ(buffer, (TBytes{0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 'x', 'y', 'z', 0}));
    EXPECT_EQ(GetWord(buffer, 0), 0x1234);
    EXPECT_EQ(GetLongWord(buffer, 2), 0xA1B2C3D4u);
    EXPECT_EQ(GetAnsiString(buffer, 6, 3), "xyz");
    // Every call would need bytes up to index 11 or beyond, past the 10-byte buffer. PutWord at 9
    // needs 9 and 10, and GetAnsiString(5, 6) needs up to 10.
    ExpectError([&] { PutWord(buffer, 9, 1); }, "Buffer overrun");
    ExpectError([&] { PutLongWord(buffer, 7, 1); }, "Buffer overrun");
    ExpectError([&] { PutAnsiString(buffer, 8, "abc"); }, "Buffer overrun");
    ExpectError([&] { GetWord(buffer, 9); }, "Buffer overrun");
    ExpectError([&] { GetLongWord(buffer, 12); }, "Buffer overrun");
    ExpectError([&] { GetAnsiString(buffer, 5, 6); }, "Buffer overrun");
}

struct NormalizeCase {
    const char* name;
    const char* normalized;
};

class NormalizeZipPathTest : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeZipPathTest, Normalizes) {
    EXPECT_EQ(NormalizeZipPath(GetParam().name), GetParam().normalized) << GetParam().name;
}

// A drive prefix and everything before its ":/" is dropped. Each doubled backslash becomes one
// slash before single ones do, so three backslashes become two slashes. Only one leading slash is
// removed, a colon at the very start is no drive, and ".." is kept.
INSTANTIATE_TEST_SUITE_P(Names, NormalizeZipPathTest,
                         testing::Values(NormalizeCase{"dir/a.exe", "dir/a.exe"},
                                         NormalizeCase{"C:/dir/a.exe", "dir/a.exe"},
                                         NormalizeCase{"C:\\\\dir\\\\a.exe", "dir/a.exe"},
                                         NormalizeCase{"C:\\dir\\a.exe", "dir/a.exe"},
                                         NormalizeCase{"a\\\\\\b", "a//b"},
                                         NormalizeCase{":/a", ":/a"}, NormalizeCase{"x/C:/y", "y"},
                                         NormalizeCase{"/a", "a"}, NormalizeCase{"//a", "/a"},
                                         NormalizeCase{"../a", "../a"}, NormalizeCase{"", ""}));

struct LastPosCase {
    const char* text;
    const char* sought;
    int position;
};

class LastPosTest : public testing::TestWithParam<LastPosCase> {};

// Positions count from 1, -1 means not found, and an empty sought string gives the text's length.
TEST_P(LastPosTest, FindsTheLastOccurrence) {
    EXPECT_EQ(LastPos(GetParam().text, GetParam().sought), GetParam().position)
        << GetParam().text << " / " << GetParam().sought;
}

// "aaa" gives 2 because the last match may overlap an earlier one. The slash in the last text is
// its sixth byte but position 4, so positions count code points rather than bytes.
INSTANTIATE_TEST_SUITE_P(Texts, LastPosTest,
                         testing::Values(LastPosCase{"a/b/c", "/", 4}, LastPosCase{"aaa", "aa", 2},
                                         LastPosCase{"abc", "abc", 1}, LastPosCase{"abc", "", 3},
                                         LastPosCase{"", "", 0}, LastPosCase{"abc", "x", -1},
                                         LastPosCase{"ab", "abc", -1},
                                         LastPosCase{"\xC3\xA9t\xC3\xA9/x", "/", 4}));

// The text is scanned once from left to right. Replaced text is not searched again, matching is
// case-sensitive, and an empty pattern changes nothing.
TEST(WideStringReplace, ReplacesEveryOccurrenceLeftToRight) {
    EXPECT_EQ(WideStringReplace("a\\\\b\\\\c", "\\\\", "/"), "a/b/c");
    // The match at index 0 is replaced first, and the leftover "a" is too short to match.
    EXPECT_EQ(WideStringReplace("aaa", "aa", "b"), "ba");
    EXPECT_EQ(WideStringReplace("abab", "ab", "abab"), "abababab");
    EXPECT_EQ(WideStringReplace("ABC", "b", "x"), "ABC");
    EXPECT_EQ(WideStringReplace("abc", "", "x"), "abc");
}

// --- the file stream ---

TEST(WideFileOpen, AcceptsOnlyTheDefinedAccessAndSharingCodes) {
    // Each accepted mode gives a POSIX descriptor that the test closes itself.
    TempDir dir;
    const std::string path = dir / "f.bin";
    WriteFile(path, "content");
    struct ModeCase {
        std::uint32_t mode;
        bool opens;
    };
    // Access code 3 is not defined, and 0x50 and 0xF2 carry sharing codes outside the defined
    // ones. A defined access code combined with a defined sharing flag opens.
    for (const ModeCase& c :
         {ModeCase{fmOpenRead, true}, ModeCase{fmOpenWrite, true}, ModeCase{fmOpenReadWrite, true},
          ModeCase{3, false}, ModeCase{fmOpenRead | fmShareExclusive, true},
          ModeCase{fmOpenReadWrite | fmShareDenyNone, true}, ModeCase{0x50, false},
          ModeCase{0xF2, false}}) {
        const int handle = WideFileOpen(path, c.mode);
        EXPECT_EQ(handle >= 0, c.opens) << std::hex << c.mode;
        if (handle >= 0) ::close(handle);
    }
    // A missing file gives -1 rather than raising.
    EXPECT_EQ(WideFileOpen(dir / "missing.bin", fmOpenRead), -1);
    // None of the opens, including write modes, changed the file's content.
    EXPECT_EQ(ReadFile(path), "content");
}

TEST(WFileStream, CreatesEmptiesReadsAndWrites) {
    TempDir dir;
    const std::string path = dir / "\xE2\x82\xAC.bin";
    WriteFile(path, "old content that is longer");
    {
        // fmCreate truncates the existing longer file, and the stream can be read back as well as
        // written.
        TWFileStream stream(path, fmCreate);
        EXPECT_EQ(stream.Size(), 0);
        stream.WriteBuffer("hello", 5);
        // After the write, the position is moved back to read bytes 1 to 4.
        stream.SetPosition(1);
        char buffer[4];
        stream.ReadBuffer(buffer, 4);
        EXPECT_EQ(std::string(buffer, 4), "ello");
    }
    // The file is closed at the end of the block, so its new content can be read back here.
    EXPECT_EQ(ReadFile(path), "hello");
    TWFileStream reader(path, fmOpenRead);
    EXPECT_EQ(reader.Size(), 5);
    // On a stream opened for reading, Write returns 0 bytes written rather than raising.
    EXPECT_EQ(reader.Write("x", 1), 0u);
}

// The parent folders do not exist, so both creating and opening fail, each with its own exception
// type and the path in its message.
TEST(WFileStream, RaisesTheFileErrorsWithTheName) {
    TempDir dir;
    const std::string missing = dir / "no/such/file.bin";
    try {
        TWFileStream stream(missing, fmCreate);
        ADD_FAILURE();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.what(), "Cannot create file " + missing);
    }
    try {
        TWFileStream stream(missing, fmOpenRead);
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.what(), "Cannot open file " + missing);
    }
}

}  // namespace
