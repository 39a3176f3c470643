/*
 * Checks UnzipExecutable against zip packages made by python3's zipfile, the zip tool, raw
 * BuildZip bytes and hand-built deflate streams. Each case writes a package into a fresh TempDir
 * and calls UnzipExecutable on it. It then inspects the returned path, the unpacked bytes, the
 * file mode and the exact folder listing. A good package must yield the entry named Brovane beside
 * the package with mode 0700, replacing any older file. A broken, hostile or ambiguous package
 * must give an empty string and leave only the package behind, while a target that cannot be
 * created is expected to raise EFCreateError.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/update/zip_support.h"
#include "update/myunzip.h"

namespace {

using namespace zip_test;

// Builds 200004 bytes: the ELF magic followed by 200000 pseudo-random bytes, each from 0 to 6. The
// fixed seed gives the same content on every run, and the small range of byte values lets the
// deflated cases really shrink it.
std::string Executable() {
    std::string bytes =
        "\x7F"
        "ELF";
    std::mt19937 generator(3);
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(generator() % 7);
    return bytes;
}

// Built once at load and shared by every maker and check, so each ReadFile comparison is against
// the same bytes.
const std::string kExecutable = Executable();

// Lists the names directly inside a folder, sorted so tests can compare them with a fixed vector
// whatever order directory_iterator yields.
std::vector<std::string> FolderContents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the package into the folder with a tool: python3's zipfile, Debian's zip, or bytes.
using PackageMaker = std::function<void(const TempDir& dir, const std::string& package)>;

// Returns a maker that runs a python3 script whose body is the given entries text. Each entry line
// must be indented to sit inside the with block, and may use z, and exe, which holds the
// executable read from argv[2]; argv[1] is the package path. The helper files are removed
// afterwards so the folder checks see only the package.
PackageMaker PythonPackage(const std::string& entries) {
    return [=](const TempDir& dir, const std::string& package) {
        WriteFile(dir / "exe.bin", kExecutable);
        const std::string script =
            "import sys, zipfile\nexe = open(sys.argv[2], 'rb').read()\n"
            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n" +
            entries;
        const CommandResult made = Python(dir, script, {package, dir / "exe.bin"});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        fs::remove(dir / "exe.bin");
        fs::remove(dir / "script.py");
    };
}

// Returns a maker that writes whatever the generator returns as the package; the generator runs
// when the test runs, not at instantiation.
PackageMaker BytesPackage(std::function<std::string()> bytes) {
    return [=](const TempDir&, const std::string& package) { WriteFile(package, bytes()); };
}

struct GoodCase {
    const char* label;
    PackageMaker make;
};

class UnpackedTest : public testing::TestWithParam<GoodCase> {};

// A stale file is put at the target first, so passing proves the unpacked program replaces it. The
// final listing proves that no temporary or extra files remain.
TEST_P(UnpackedTest, GivesTheExecutableBesideThePackage) {
    TempDir dir;
    const std::string package = dir / "Brovane.zip";
    GetParam().make(dir, package);
    WriteFile(dir / "Brovane", "an older file in the way");
    const std::string target = UnzipExecutable(package);
    EXPECT_EQ(target, dir / "Brovane");
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both 200 KB strings.
    EXPECT_TRUE(ReadFile(target) == kExecutable);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // Only the permission bits are compared: the target must be readable, writable and runnable by
    // its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(FolderContents(dir.Path()), (std::vector<std::string>{"Brovane", "Brovane.zip"}));
}

// Each case builds a valid package in its own way, and its label becomes the test name.
// PythonDeflatedOtherCase shows that the name match ignores letter case and that other members are
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Packages, UnpackedTest,
    testing::Values(GoodCase{"PythonStored",
                             PythonPackage("    z.writestr(zipfile.ZipInfo('Brovane'), exe)\n")},
                    GoodCase{
                        "PythonDeflatedOtherCase",
                        PythonPackage("    z.writestr('readme.txt', 'hello')\n"
                                      "    z.writestr('BROVANE', exe, zipfile.ZIP_DEFLATED)\n")},
                    GoodCase{"DebianZip",
                             [](const TempDir& dir, const std::string& package) {
                                 // The nested folder and extra file give the archive directory
                                 // entries and other members to skip; zip runs inside src so the
                                 // member is stored as plain Brovane.
                                 fs::create_directories(dir / "src/docs");
                                 WriteFile(dir / "src/Brovane", kExecutable);
                                 WriteFile(dir / "src/docs/readme.txt", "read me");
                                 const CommandResult made =
                                     RunCommand("cd " + Quote(dir / "src") +
                                                " && /usr/bin/zip -q -r " + Quote(package) + " .");
                                 ASSERT_EQ(made.exitCode, 0) << made.output;
                                 fs::remove_all(dir / "src");
                             }},
                    // Written to a pipe, python3 puts the sizes after the data; the central
                    // record has them.
                    GoodCase{"DataDescriptor",
                             [](const TempDir& dir, const std::string& package) {
                                 // python3 -c takes the script inline, so the executable path
                                 // arrives as argv[1]; the temporary copy is removed so only the
                                 // package remains.
                                 WriteFile(dir / "exe.bin", kExecutable);
                                 const CommandResult made = RunCommand(
                                     "/usr/bin/python3 -c " +
                                     Quote("import sys, zipfile\n"
                                           "exe = open(sys.argv[1], 'rb').read()\n"
                                           "with zipfile.ZipFile(sys.stdout.buffer, 'w', "
                                           "zipfile.ZIP_DEFLATED) as z:\n"
                                           "    z.writestr('Brovane', exe)\n") +
                                     " " + Quote(dir / "exe.bin") + " | cat > " + Quote(package));
                                 ASSERT_EQ(made.exitCode, 0) << made.output;
                                 fs::remove(dir / "exe.bin");
                             }}),
    [](const auto& info) { return std::string(info.param.label); });

struct FailureCase {
    const char* label;
    PackageMaker make;
};

class FailedUnpackTest : public testing::TestWithParam<FailureCase> {};

// The package sits in an updates subfolder so both that folder and its parent can be checked. A
// failure must create nothing in either, and it must keep the package whenever the maker wrote
// one. For NoPackage the updates folder must stay empty.
TEST_P(FailedUnpackTest, GivesNothingAndLeavesNoTarget) {
    TempDir dir;
    fs::create_directories(dir / "updates");
    const std::string package = dir / "updates/Brovane.zip";
    GetParam().make(dir, package);
    const bool packageExists = fs::exists(package);
    EXPECT_EQ(UnzipExecutable(package), "");
    EXPECT_EQ(FolderContents(dir / "updates"),
              packageExists ? std::vector<std::string>{"Brovane.zip"} : std::vector<std::string>{});
    EXPECT_EQ(FolderContents(dir.Path()), std::vector<std::string>{"updates"});
}

// Flips one bit 1000 bytes into the entry's data, which starts after the 30 fixed local header
// bytes and the 7-byte name. The sizes still agree, so only the content check can catch it.
std::string WithFlippedDataByte() {
    RawLayout layout;
    std::string bytes = BuildZip({{.name = "Brovane", .content = kExecutable}}, {}, &layout);
    bytes[layout.localOffsets[0] + 30 + 7 + 1000] ^= 1;
    return bytes;
}

// Raises only the central record's uncompressed size field, at offset 24 in that record, by 100
// bytes, so the data ends before the declared size.
std::string WithLongerDeclaredSize() {
    RawLayout layout;
    std::string bytes = BuildZip({{.name = "Brovane", .content = kExecutable}}, {}, &layout);
    PutLE(bytes, layout.centralOffsets[0] + 24, kExecutable.size() + 100, 4);
    return bytes;
}

// Builds a package whose only entry has the given name and the executable as content.
PackageMaker EntryNamed(const std::string& name) {
    return BytesPackage([=] { return BuildZip({{.name = name, .content = kExecutable}}); });
}

// The declared size and CRC-32 cover only a first part of the data.
std::string WithShorterDeclaredSize() {
    // declared is 100 bytes short of the executable, and the CRC-32 matches exactly that prefix,
    // so a reader stopping at the declared size finds a consistent entry. The case still expects
    // failure because 100 bytes of data remain.
    const std::size_t declared = kExecutable.size() - 100;
    return BuildZip({{.name = "Brovane",
                      .content = kExecutable,
                      .method = 8,
                      .crc = Crc32(kExecutable.substr(0, declared)),
                      .uncompressedSize = static_cast<std::uint32_t>(declared)}});
}

// A small package whose deflated zeros unpack to exactly the 257 MB they declare, with the
// right CRC-32. The zeros are one fully flushed megabyte repeated, so building is quick.
std::string Declaring257Megabytes() {
    const std::string megabyte(1 << 20, '\0');
    z_stream z{};
    // Window bits of -15 give a raw deflate stream without zlib header or trailer, the form a zip
    // entry holds.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The 64 bytes of slack beyond deflateBound let one deflate call take all input and the flush.
    std::string block(deflateBound(&z, megabyte.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(megabyte.data()));
    z.avail_in = static_cast<uInt>(megabyte.size());
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = static_cast<uInt>(block.size());
    // Z_FULL_FLUSH ends on a byte boundary and resets the history, so copies of this block can
    // follow one another and each decodes on its own to one megabyte.
    deflate(&z, Z_FULL_FLUSH);
    // total_out is the compressed length; the unused rest of the buffer is dropped.
    block.resize(z.total_out);
    deflateEnd(&z);
    std::string data;
    // The CRC-32 runs over the megabyte once per copy, which yields the checksum of all 257 MB
    // without ever holding them.
    uLong crc = crc32(0, nullptr, 0);
    for (int i = 0; i < 257; ++i) {
        data += block;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(megabyte.data()),
                    static_cast<uInt>(megabyte.size()));
    }
    data += std::string("\x03\x00", 2);  // an empty last block
    // The declared size is 257 << 20 = 269,484,032 bytes; the case name expects a size this large
    // to be refused even though data and CRC-32 match it.
    return BuildZip({{.name = "Brovane",
                      .method = 8,
                      .data = data,
                      .crc = static_cast<std::uint32_t>(crc),
                      .uncompressedSize = 257u << 20}});
}

// Sixty-four megabytes of zeros that declare themselves as one.
std::string Bomb() {
    // 64 << 20 = 67,108,864 zero bytes deflate to a small entry. Only the central record is then
    // edited to claim 1 << 20 = 1,048,576 bytes, and the case expects failure when the data
    // inflates past what it declares.
    RawLayout layout;
    std::string bytes = BuildZip(
        {{.name = "Brovane", .content = std::string(64 << 20, '\0'), .method = 8}}, {}, &layout);
    PutLE(bytes, layout.centralOffsets[0] + 24, 1 << 20, 4);
    return bytes;
}

// Overwrites the first byte of the deflated data, 37 bytes into the local record, with a value
// this case expects inflation to reject.
std::string WithCorruptDeflateData() {
    RawLayout layout;
    std::string bytes =
        BuildZip({{.name = "Brovane", .content = kExecutable, .method = 8}}, {}, &layout);
    bytes[layout.localOffsets[0] + 30 + 7] = 0x07;
    return bytes;
}

// Each maker yields a package UnzipExecutable must refuse, or no package at all for NoPackage.
INSTANTIATE_TEST_SUITE_P(
    Packages, FailedUnpackTest,
    testing::Values(
        FailureCase{"NoPackage", [](const TempDir&, const std::string&) {}},
        FailureCase{"EmptyFile", BytesPackage([] { return std::string(); })},
        FailureCase{"NoArchive", BytesPackage([] { return std::string(10000, 'x'); })},
        FailureCase{"NoExecutable", PythonPackage("    z.writestr('Brovane.exe', exe)\n"
                                                  "    z.writestr('bin/Brovane', exe)\n")},
        // Only the name itself counts: none of these is the entry Brovane.
        FailureCase{"EntryOutsideTheFolder", EntryNamed("../Brovane")},
        FailureCase{"EntryThroughAParentFolder", EntryNamed("bin/../Brovane")},
        FailureCase{"EntryWithADrive", EntryNamed("x:/Brovane")},
        FailureCase{"EntryWithABackslashDrive", EntryNamed("C:\\Brovane")},
        FailureCase{"AbsoluteEntryName", EntryNamed("/Brovane")},
        FailureCase{"ExactNameHiddenByALaterOne", BytesPackage([] {
                        // An exact Brovane is followed by a drive-prefixed name that also ends in
                        // Brovane; the case expects the whole package refused rather than the
                        // first match taken.
                        return BuildZip({{.name = "Brovane", .content = kExecutable},
                                         {.name = "x:/Brovane", .content = kExecutable}});
                    })},
        FailureCase{"AFolderOfThatName",
                    BytesPackage([] { return BuildZip({{.name = "Brovane", .attributes = 16}}); })},
        FailureCase{"UnsupportedMethod", BytesPackage([] {
                        // Method 12 is neither stored nor deflated (8), the methods the other
                        // cases use.
                        return BuildZip(
                            {{.name = "Brovane", .content = kExecutable, .method = 12}});
                    })},
        FailureCase{"DataRunsShort", BytesPackage(WithLongerDeclaredSize)},
        FailureCase{"DataRunsLong", BytesPackage(WithShorterDeclaredSize)},
        FailureCase{"DeclaresMoreThanAnExecutableIs", BytesPackage(Declaring257Megabytes)},
        FailureCase{"DamagedData", BytesPackage(WithFlippedDataByte)},
        FailureCase{"CorruptDeflateData", BytesPackage(WithCorruptDeflateData)},
        FailureCase{"BombDeclaringLess", BytesPackage(Bomb)},
        FailureCase{"Encrypted",
                    [](const TempDir& dir, const std::string& package) {
                        // zip -P writes a password-encrypted entry named Brovane.
                        fs::create_directories(dir / "src");
                        WriteFile(dir / "src/Brovane", kExecutable);
                        const CommandResult made = RunCommand("cd " + Quote(dir / "src") +
                                                              " && /usr/bin/zip -q -P secret " +
                                                              Quote(package) + " Brovane");
                        ASSERT_EQ(made.exitCode, 0) << made.output;
                        fs::remove_all(dir / "src");
                    }}),
    [](const auto& info) { return std::string(info.param.label); });

// The folder name v1.2 holds a dot, so the stem must come from the file name alone. Brovane has no
// extension and .zip has nothing before it, so neither gives a target, and their bytes stay
// untouched. Only Brovane.zip yields v1.2/Brovane.
TEST(UnzipExecutable, APathWithoutAnExtensionIsLeftAlone) {
    TempDir dir;
    fs::create_directories(dir / "v1.2");
    const std::string zip = BuildZip({{.name = "Brovane", .content = kExecutable}});
    for (const std::string& package : {dir / "v1.2/Brovane", dir / "v1.2/.zip"}) {
        WriteFile(package, zip);
        EXPECT_EQ(UnzipExecutable(package), "") << package;
        EXPECT_TRUE(ReadFile(package) == zip) << package;
        fs::remove(package);
    }
    WriteFile(dir / "v1.2/Brovane.zip", zip);
    EXPECT_EQ(UnzipExecutable(dir / "v1.2/Brovane.zip"), dir / "v1.2/Brovane");
}

// A folder already at the target path cannot be replaced by a file. UnzipExecutable must throw
// EFCreateError naming the target instead of returning an empty string, and the folder must
// survive.
TEST(UnzipExecutable, ATargetThatCannotBeCreatedRaisesTheFileError) {
    TempDir dir;
    fs::create_directories(dir / "Brovane");
    WriteFile(dir / "Brovane.zip", BuildZip({{.name = "Brovane", .content = kExecutable}}));
    try {
        UnzipExecutable(dir / "Brovane.zip");
        ADD_FAILURE();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.what(), "Cannot create file " + dir / "Brovane");
    }
    EXPECT_TRUE(fs::is_directory(dir / "Brovane"));
}

}  // namespace
