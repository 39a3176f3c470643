#include "update/myunzip.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <string_view>
#include <vector>

#include "update/ZipArchive.h"
#include "update/wstream.h"

namespace {

constexpr std::size_t kCopyBlock = 64 * 1024;
// No executable of ours comes near this; a package that claims more is refused before anything
// is written, so that a small download cannot fill the disk.
constexpr std::int64_t kMaxExecutableSize = std::int64_t{256} << 20;

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// Copies the entry stored under exactly entryName into target; true when it unpacked to exactly
// its declared size and those bytes match its CRC-32, so that a damaged or tampered executable is
// never handed on. A name that only normalises to entryName ("x:/Brovane", "/Brovane",
// "d/../Brovane") is another file and does not count.
bool CopyEntry(TZipArchive& archive, const std::string& entryName, TStream& target) {
    const TZipEntry* entry = archive.ZipEntries().EntriesByName(entryName);
    if (!entry || !EqualsIgnoringAsciiCase(entry->FileName(), entryName)) return false;
    const TCentralDirectoryFile& record = entry->CentralDirectoryFile();
    const std::int64_t declared = record.UnCompressedSize();
    if (declared > kMaxExecutableSize) return false;
    const std::unique_ptr<TStream> stream = archive.OpenFile(entryName);
    uLong crc = crc32(0, nullptr, 0);
    std::int64_t unpacked = 0;
    std::vector<unsigned char> buffer(kCopyBlock);
    for (std::size_t n; (n = stream->Read(buffer.data(), buffer.size())) > 0;) {
        unpacked += static_cast<std::int64_t>(n);
        // More than declared is refused before the surplus reaches the disk.
        if (unpacked > declared) return false;
        crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
        target.WriteBuffer(buffer.data(), n);
    }
    return unpacked == declared && crc == record.Crc32();
}

}  // namespace

std::string UnzipExecutable(const std::string& ZipFileName) {
    const std::size_t nameStart = ZipFileName.rfind('/') + 1;
    const std::size_t dot = ZipFileName.rfind('.');
    // Without an extension the target would be the package itself.
    if (dot == std::string::npos || dot < nameStart) return {};
    const std::string target = ZipFileName.substr(0, dot);
    const std::string entryName = target.substr(nameStart);
    if (entryName.empty()) return {};

    auto output = std::make_unique<TWFileStream>(target, fmCreate);
    bool unpacked = false;
    {
        TZipArchive archive;
        try {
            archive.OpenArchive(ZipFileName);
            unpacked =
                CopyEntry(archive, entryName, *output) && ::fchmod(output->Handle(), 0700) == 0;
        } catch (const std::exception&) {
            unpacked = false;
        }
    }
    output.reset();
    if (!unpacked) {
        ::unlink(target.c_str());
        return {};
    }
    return ::access(target.c_str(), F_OK) == 0 ? target : std::string();
}
