// The archive's three header records, the byte-buffer routines they are built with, and the
// name routines.
#include <algorithm>
#include <cmath>

#include "update/AnsiText.h"
#include "update/ZipArchive.h"

namespace {

// The three record signatures: HasSignature compares the first four bytes of a record read from
// the archive with them, and PutSignature writes them at the start of each record this file
// stores.
constexpr std::uint8_t kLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};
constexpr std::uint8_t kCentralSignature[4] = {0x50, 0x4B, 0x01, 0x02};
constexpr std::uint8_t kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
// Written into both version fields of every new record, local and central.
constexpr std::uint16_t kVersion = 20;
// Names outside ASCII are written as UTF-8 and flagged so, for readers that would take them
// for the old DOS code page.
constexpr std::uint16_t kUtf8NameFlag = 0x0800;
// The search window of the end record.
constexpr std::int64_t kSearchBlock = 256;

// Checking index > size first keeps size - index from wrapping, and comparing count with the room
// left avoids the overflow that index + count could cause. Example: size 30, index 28, count 4
// gives 4 > 2, so it raises.
void CheckRange(std::size_t size, std::size_t index, std::size_t count) {
    if (index > size || count > size - index) throw Exception("Buffer overrun");
}

// No range check here: callers must give a buffer with at least index + 4 bytes.
bool HasSignature(const TBytes& buffer, std::size_t index, const std::uint8_t (&signature)[4]) {
    for (std::size_t k = 0; k < 4; ++k) {
        if (buffer[index + k] != signature[k]) return false;
    }
    return true;
}

int PutSignature(TBytes& buffer, std::size_t index, const std::uint8_t (&signature)[4]) {
    CheckRange(buffer.size(), index, 4);
    std::copy(signature, signature + 4, buffer.begin() + static_cast<std::ptrdiff_t>(index));
    return 4;
}

// Any byte of 0x80 or more makes the text non-ASCII, and that includes every byte of a multi-byte
// UTF-8 sequence.
bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Pure ASCII names get no flags at all, so only names that need it are marked as UTF-8.
std::uint16_t NameFlags(std::string_view name) {
    return IsAscii(name) ? 0 : kUtf8NameFlag;
}

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting January and February as the end of the year before puts the leap day last. Worked
    // check: 1970-01-01 gives era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 =
    // 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: day 0 comes back as 1970, month 1, day 1.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Days from 1899-12-30 (the date value's day 0) to 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 25569;

// MS-DOS time in the low word, date in the high word. DOS dates run from 1980 to 2107; dates
// outside are written as the nearest end of that range.
std::uint32_t DosDateTime(double date) {
    // Both bounds are in the same day count as date: 1980-01-01 is day 3652 after 1970, so
    // firstDay is 29221.
    const double firstDay = static_cast<double>(DaysFromCivil(1980, 1, 1) + kUnixEpochDay);
    const double lastDay = static_cast<double>(DaysFromCivil(2108, 1, 1) + kUnixEpochDay);
    // Written negated so that NaN is also caught; such dates become 1980-01-01 00:00:00 (year 0,
    // month 1, day 1, time 0).
    if (!(date >= firstDay)) return (1u << 5 | 1u) << 16;
    // The last DOS moment: year field 127 (2107), December 31, 23:59:58. The seconds field holds
    // 29 because it counts two-second steps.
    if (date >= lastDay) return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    auto day = static_cast<std::int64_t>(std::floor(date));
    // The fraction of the day is rounded to whole seconds, so the result is near the date's time
    // rather than truncated to the second below it.
    auto seconds = static_cast<std::int64_t>(std::llround((date - std::floor(date)) * 86400.0));
    // Rounding can reach a full day, for example a fraction of 0.999999. That moment becomes
    // midnight of the next day.
    if (seconds >= 86400) {
        ++day;
        seconds = 0;
    }
    std::int64_t year;
    unsigned month, dayOfMonth;
    CivilFromDays(day - kUnixEpochDay, year, month, dayOfMonth);
    // Only the roll-over above can push a date below lastDay into 2108. It is then clamped through
    // the lastDay branch.
    if (year > 2107) return DosDateTime(lastDay);
    const auto dosDate =
        static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | dayOfMonth);
    // Example 13:45:31 gives 13 << 11 | 45 << 5 | 15; the DOS field keeps seconds halved, so odd
    // seconds lose one.
    const auto dosTime = static_cast<std::uint32_t>((seconds / 3600) << 11 |
                                                    (seconds / 60 % 60) << 5 | (seconds % 60) / 2);
    return dosDate << 16 | dosTime;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), one per code point: "é" is
// two bytes but counts 1.
int CodePoints(std::string_view text) {
    int count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace

int PutWord(TBytes& buffer, std::size_t index, std::uint16_t value) {
    CheckRange(buffer.size(), index, 2);
    buffer[index] = static_cast<std::uint8_t>(value);
    buffer[index + 1] = static_cast<std::uint8_t>(value >> 8);
    return 2;
}

int PutLongWord(TBytes& buffer, std::size_t index, std::uint32_t value) {
    CheckRange(buffer.size(), index, 4);
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (std::size_t k = 0; k < 4; ++k)
        buffer[index + k] = static_cast<std::uint8_t>(value >> 8 * k);
    return 4;
}

int PutAnsiString(TBytes& buffer, std::size_t index, std::string_view text) {
    CheckRange(buffer.size(), index, text.size());
    std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(index));
    return static_cast<int>(text.size());
}

std::uint16_t GetWord(const TBytes& buffer, std::size_t index) {
    CheckRange(buffer.size(), index, 2);
    // Byte 0 is the low byte, byte 1 the high byte.
    return static_cast<std::uint16_t>(buffer[index] | buffer[index + 1] << 8);
}

std::uint32_t GetLongWord(const TBytes& buffer, std::size_t index) {
    CheckRange(buffer.size(), index, 4);
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) value |= std::uint32_t{buffer[index + k]} << 8 * k;
    return value;
}

std::string GetAnsiString(const TBytes& buffer, std::size_t index, std::size_t length) {
    CheckRange(buffer.size(), index, length);
    // The bytes are decoded from the system code page, whatever the entry's UTF-8 flag says.
    return AnsiToUtf8(
        std::string_view(reinterpret_cast<const char*>(buffer.data()) + index, length));
}

std::string WideStringReplace(std::string_view S, std::string_view OldPattern,
                              std::string_view NewPattern) {
    // Without this, find would match the empty pattern at from each time and from would never
    // advance.
    if (OldPattern.empty()) return std::string(S);
    std::string result;
    std::size_t from = 0;
    for (std::size_t at; (at = S.find(OldPattern, from)) != std::string_view::npos;
         from = at + OldPattern.size()) {
        // Copies the text between the previous match and this one, then the replacement.
        result.append(S, from, at - from).append(NewPattern);
    }
    // The text after the last match, or all of S when nothing matched.
    return result.append(S, from);
}

std::string NormalizeZipPath(std::string_view name) {
    // Pairs are replaced first so that each becomes one "/" rather than two. Example:
    // "C:\\dir\\a.txt" becomes "C:/dir/a.txt".
    std::string path = WideStringReplace(WideStringReplace(name, "\\\\", "/"), "\\", "/");
    const std::size_t drive = path.find(":/");
    // Continuing the example, ":/" is found at 1, so "dir/a.txt" remains. A ":/" at position 0 is
    // kept, because drive > 0 fails.
    if (drive != std::string::npos && drive > 0) path.erase(0, drive + 2);
    // Only one slash goes: "//x" becomes "/x".
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    return path;
}

int LastPos(std::string_view S, std::string_view SubStr) {
    // An empty SubStr gives the code-point length of S, as the header states.
    if (SubStr.empty()) return CodePoints(S);
    const std::size_t at = S.rfind(SubStr);
    // The byte index from rfind is turned into a 1-based code-point position. Example: S "aé/b"
    // and SubStr "/" give byte 3, CodePoints("aé") = 2, so the result is 3.
    return at == std::string_view::npos ? -1 : CodePoints(S.substr(0, at)) + 1;
}

// The name's byte length becomes the length field. The CRC-32 and sizes stay 0 until Update
// rewrites them after the data is written.
TLocalFile::TLocalFile(const std::string& AFileName, bool isFile, double date)
    : FVersionNeededToExtract(kVersion),
      FGeneralPurposeBitFlags(NameFlags(AFileName)),
      FCompressionMethod(isFile ? 8 : 0),
      FLastModFileTimeDate(DosDateTime(date)),
      FFilenameLength(static_cast<std::uint16_t>(AFileName.size())),
      FFileName(AFileName) {}

int TLocalFile::Parse(TStream& inputstream, std::int64_t offset) {
    TBytes buffer(FMinSize);
    inputstream.SetPosition(offset);
    // A short read means fewer than 30 bytes remain after offset, so there is no whole fixed part.
    if (inputstream.Read(buffer.data(), buffer.size()) != buffer.size()) return -1;
    if (!HasSignature(buffer, 0, kLocalSignature)) return -1;
    FVersionNeededToExtract = GetWord(buffer, 4);
    FGeneralPurposeBitFlags = GetWord(buffer, 6);
    FCompressionMethod = GetWord(buffer, 8);
    FLastModFileTimeDate = GetLongWord(buffer, 10);
    FCrc32 = GetLongWord(buffer, 14);
    FCompressedSize = GetLongWord(buffer, 18);
    FUncompressedSize = GetLongWord(buffer, 22);
    FFilenameLength = GetWord(buffer, 26);
    FExtrafieldLength = GetWord(buffer, 28);
    // The data starts after the local header's own name and extra field, which may differ in
    // length from the central record's.
    const std::int64_t dataOffset = offset + Size();
    if (dataOffset > inputstream.Size()) return -1;
    // FOffset changes only on success, so a failed parse leaves the old value.
    FOffset = dataOffset;
    return 1;
}

void TLocalFile::Store(TStream& outputstream) {
    // Size() counts the fixed 30 bytes, the name and the extra field. A new header has no extra
    // field, so the name ends the buffer.
    TBytes buffer(Size());
    std::size_t i = PutSignature(buffer, 0, kLocalSignature);
    i += PutWord(buffer, i, FVersionNeededToExtract);
    i += PutWord(buffer, i, FGeneralPurposeBitFlags);
    i += PutWord(buffer, i, FCompressionMethod);
    i += PutLongWord(buffer, i, FLastModFileTimeDate);
    i += PutLongWord(buffer, i, FCrc32);
    i += PutLongWord(buffer, i, FCompressedSize);
    i += PutLongWord(buffer, i, FUncompressedSize);
    i += PutWord(buffer, i, FFilenameLength);
    i += PutWord(buffer, i, FExtrafieldLength);
    PutAnsiString(buffer, i, FFileName);
    outputstream.WriteBuffer(buffer.data(), buffer.size());
    // After the header the position is where the data starts. Update finds the header again from
    // this value.
    FOffset = outputstream.Position();
}

void TLocalFile::Update(TStream& outputstream, std::uint32_t crc32, std::uint32_t compressedsize,
                        std::uint32_t auncompressedsize) {
    FCrc32 = crc32;
    FCompressedSize = compressedsize;
    FUncompressedSize = auncompressedsize;
    TBytes buffer(12);
    PutLongWord(buffer, 0, crc32);
    PutLongWord(buffer, 4, compressedsize);
    PutLongWord(buffer, 8, auncompressedsize);
    // FOffset - Size() is the header's start, and byte 14 is its CRC-32 field. Parse reads the
    // compressed size at 18 and the uncompressed size at 22, so one 12-byte write covers all three
    // fields.
    outputstream.SetPosition(FOffset - Size() + 14);
    outputstream.WriteBuffer(buffer.data(), buffer.size());
}

std::unique_ptr<TCentralDirectoryFile> TCentralDirectoryFile::CreateFile(
    const std::string& filename, double date, std::uint32_t offset) {
    return CreateEntry(filename, true, date, offset);
}

std::unique_ptr<TCentralDirectoryFile> TCentralDirectoryFile::CreateFolder(
    const std::string& foldername, double date, std::uint32_t offset) {
    return CreateEntry(foldername, false, date, offset);
}

std::unique_ptr<TCentralDirectoryFile> TCentralDirectoryFile::CreateEntry(const std::string& name,
                                                                          bool isFile, double date,
                                                                          std::uint32_t offset) {
    auto record = std::make_unique<TCentralDirectoryFile>();
    record->FVersionMadeBy = kVersion;
    record->FVersionNeededToExtract = kVersion;
    record->FGeneralPurposeBitFlags = NameFlags(name);
    record->FCompressionMethod = isFile ? 8 : 0;
    record->FLastmodFileTimeDate = DosDateTime(date);
    record->FFileNameLength = static_cast<std::uint16_t>(name.size());
    // IsFolder tests FfaDirectory, so this attribute alone decides whether the entry reads back as
    // a folder.
    record->FExternalFileAttributes = isFile ? FfaArchive : FfaDirectory;
    // The local header's start, which the reader later passes to TLocalFile::Parse.
    record->FRelativeOffsetOfLocalHeader = offset;
    record->FFileName = name;
    return record;
}

int TCentralDirectoryFile::Parse(TStream& inputstream) {
    TBytes buffer(FMinSize);
    // Like the local header, a short read or a wrong signature gives -1 before any field is kept.
    if (inputstream.Read(buffer.data(), buffer.size()) != buffer.size()) return -1;
    if (!HasSignature(buffer, 0, kCentralSignature)) return -1;
    FVersionMadeBy = GetWord(buffer, 4);
    FVersionNeededToExtract = GetWord(buffer, 6);
    FGeneralPurposeBitFlags = GetWord(buffer, 8);
    FCompressionMethod = GetWord(buffer, 10);
    FLastmodFileTimeDate = GetLongWord(buffer, 12);
    FCrc32 = GetLongWord(buffer, 16);
    FCompressedSize = GetLongWord(buffer, 20);
    FUnCompressedSize = GetLongWord(buffer, 24);
    FFileNameLength = GetWord(buffer, 28);
    FExtraFieldLength = GetWord(buffer, 30);
    FFileCommentLength = GetWord(buffer, 32);
    FDiscNumberStart = GetWord(buffer, 34);
    FInternalFileAttributes = GetWord(buffer, 36);
    FExternalFileAttributes = GetLongWord(buffer, 38);
    FRelativeOffsetOfLocalHeader = GetLongWord(buffer, 42);
    // A zero name length gives an empty buffer, a read of 0 bytes and an empty name.
    TBytes name(FFileNameLength);
    if (inputstream.Read(name.data(), name.size()) != name.size()) return -1;
    FFileName = GetAnsiString(name, 0, name.size());
    const int skipped = FExtraFieldLength + FFileCommentLength;
    // The extra field and the comment are skipped, not read, so the next Parse starts on the next
    // record.
    if (skipped != 0) inputstream.Seek(skipped, TSeekOrigin::soCurrent);
    return 1;
}

void TCentralDirectoryFile::Update(std::uint32_t aCrc32, std::uint32_t acompressedsize,
                                   std::uint32_t auncompressedsize) {
    FCrc32 = aCrc32;
    FCompressedSize = acompressedsize;
    FUnCompressedSize = auncompressedsize;
}

void TCentralDirectoryFile::Store(TStream& outputstream) {
    TBytes buffer(Size());
    std::size_t i = PutSignature(buffer, 0, kCentralSignature);
    i += PutWord(buffer, i, FVersionMadeBy);
    i += PutWord(buffer, i, FVersionNeededToExtract);
    i += PutWord(buffer, i, FGeneralPurposeBitFlags);
    i += PutWord(buffer, i, FCompressionMethod);
    i += PutLongWord(buffer, i, FLastmodFileTimeDate);
    i += PutLongWord(buffer, i, FCrc32);
    i += PutLongWord(buffer, i, FCompressedSize);
    i += PutLongWord(buffer, i, FUnCompressedSize);
    i += PutWord(buffer, i, FFileNameLength);
    i += PutWord(buffer, i, FExtraFieldLength);
    i += PutWord(buffer, i, FFileCommentLength);
    i += PutWord(buffer, i, FDiscNumberStart);
    i += PutWord(buffer, i, FInternalFileAttributes);
    i += PutLongWord(buffer, i, FExternalFileAttributes);
    i += PutLongWord(buffer, i, FRelativeOffsetOfLocalHeader);
    PutAnsiString(buffer, i, FFileName);
    outputstream.WriteBuffer(buffer.data(), buffer.size());
}

std::int64_t TEndOfCentralDirectoryRecord::Locate(TStream& inputstream) {
    FOffsetEOCD = -1;
    const std::int64_t size = inputstream.Size();
    // An archive this small cannot hold more than one record. It is rejected without reading, so
    // FOffsetEOCD stays -1.
    if (size <= FMinSize) return -1;
    // The record's comment is at most 65535 bytes, so no record starts earlier than FMaxSize bytes
    // from the end.
    const std::int64_t searched = std::min<std::int64_t>(size, FMaxSize);
    TBytes window(std::min(kSearchBlock, searched));
    // Windows are taken from the end backwards and overlap by three bytes, so that a signature
    // across two of them is found, and each is scanned from its end: the signature nearest the
    // end of the archive wins.
    for (std::int64_t done = 0; done < searched;) {
        // Example: size 1000 takes the first window at 744 with n = 256. done then becomes 253, so
        // the next window starts at 491 and shares three bytes with the first.
        const std::int64_t n = std::min<std::int64_t>(searched - done, window.size());
        const std::int64_t start = size - done - n;
        inputstream.SetPosition(start);
        if (inputstream.Read(window.data(), n) != static_cast<std::size_t>(n)) return -1;
        // i is the index of the signature's last byte, so i - 3 is never negative.
        for (std::int64_t i = n - 1; i >= 3; --i) {
            if (!HasSignature(window, i - 3, kEndSignature)) continue;
            // The offset is absolute, from the window's start in the archive.
            const std::int64_t offset = start + i - 3;
            // A signature too near the end for the record's fixed part is no record.
            if (offset + FMinSize > size) continue;
            TBytes record(FMinSize);
            inputstream.SetPosition(offset);
            inputstream.ReadBuffer(record.data(), record.size());
            ParseBuffer(record, 0);
            FOffsetEOCD = offset;
            return offset;
        }
        // A window of three bytes or fewer cannot hold a signature. It would also make done stop
        // growing, so the loop ends here.
        if (n <= 3) break;
        done += n - 3;
    }
    return -1;
}

// No signature check here; Locate has matched it already. Reading FCommentLen lets Size() include
// the comment.
void TEndOfCentralDirectoryRecord::ParseBuffer(const TBytes& buffer, std::size_t index) {
    FDiskNumber = GetWord(buffer, index + 4);
    FStartDisk = GetWord(buffer, index + 6);
    FThisDiskEntries = GetWord(buffer, index + 8);
    FTotalEntries = GetWord(buffer, index + 10);
    FSizeOfCD = GetLongWord(buffer, index + 12);
    FOffsetOfStartCD = GetLongWord(buffer, index + 16);
    FCommentLen = GetWord(buffer, index + 20);
}

void TEndOfCentralDirectoryRecord::IncEntries() {
    // The check comes before the increment so the 16-bit count raises instead of wrapping to 0.
    // Both counts move together, for a single disk.
    if (FTotalEntries == 0xFFFF) throw Exception("Too many entries");
    ++FTotalEntries;
    ++FThisDiskEntries;
}

void TEndOfCentralDirectoryRecord::Store(TStream& outputstream) {
    const std::int64_t position = outputstream.Position();
    // The record follows the last central record, so the CD size is the distance from the offset
    // set earlier with SetOffsetOfStartCD. Example: start 1000 and position 1460 give a size of
    // 460.
    const std::int64_t sizeOfCD = position - FOffsetOfStartCD;
    // Both values go into 32-bit fields, so anything larger cannot be stored.
    if (position > 0xFFFFFFFF || sizeOfCD > 0xFFFFFFFF) throw Exception("Archive too large");
    FOffsetEOCD = position;
    FSizeOfCD = static_cast<std::uint32_t>(sizeOfCD);
    TBytes buffer(FMinSize);
    std::size_t i = PutSignature(buffer, 0, kEndSignature);
    i += PutWord(buffer, i, FDiskNumber);
    i += PutWord(buffer, i, FStartDisk);
    i += PutWord(buffer, i, FThisDiskEntries);
    i += PutWord(buffer, i, FTotalEntries);
    i += PutLongWord(buffer, i, FSizeOfCD);
    i += PutLongWord(buffer, i, FOffsetOfStartCD);
    PutWord(buffer, i, FCommentLen);
    outputstream.WriteBuffer(buffer.data(), buffer.size());
}
