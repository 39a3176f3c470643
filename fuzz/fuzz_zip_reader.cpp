// Opens fuzzed bytes as a zip archive and reads every entry to its end: nothing but Exception may
// come out, and no read may leave the archive's bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "update/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream input(std::vector<std::uint8_t>(data, data + size));
    TZipArchive archive;
    try {
        archive.OpenArchive(input);
    } catch (const Exception&) {
        return 0;
    }
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (int i = 0; i < archive.ZipEntries().Count(); ++i) {
        try {
            const std::unique_ptr<TStream> stream =
                archive.OpenFile(archive.ZipEntries()[i]->FileName());
            // An entry inflates to at most about a thousand times its size; stop well before a
            // bomb makes a run slow.
            std::size_t total = 0;
            for (std::size_t n; stream && total < (64u << 20) &&
                                (n = stream->Read(buffer.data(), buffer.size())) > 0;) {
                total += n;
            }
        } catch (const Exception&) {
        }
    }
    return 0;
}
