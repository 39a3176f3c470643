#include "update/myunzip.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "update/ZipArchive.h"
#include "update/wstream.h"

namespace {

constexpr std::size_t kCopyBlock = 64 * 1024;

// Copies exactly the entry's uncompressed size into target; true when those bytes match the
// entry's CRC-32, so that a damaged or tampered executable is never handed on.
bool CopyEntry(TZipArchive& archive, const std::string& entryName, TStream& target) {
    const std::unique_ptr<TStream> entry = archive.OpenFile(entryName);
    if (!entry) return false;
    std::int64_t left = archive.ZipEntries().GetUncompressedSize(entryName);
    uLong crc = crc32(0, nullptr, 0);
    std::vector<unsigned char> buffer(kCopyBlock);
    while (left > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, kCopyBlock));
        entry->ReadBuffer(buffer.data(), n);
        crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
        target.WriteBuffer(buffer.data(), n);
        left -= static_cast<std::int64_t>(n);
    }
    return crc == archive.ZipEntries().EntriesByName(entryName)->CentralDirectoryFile().Crc32();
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
