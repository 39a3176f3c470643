#include "app/spreadsheet/CompoundFile.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace cfb {
namespace {

constexpr std::size_t SectorSize = 512;
constexpr uint32_t EntriesPerSector = SectorSize / 4;
constexpr uint32_t HeaderFatSlots = 109;
// A DIFAT sector lists FAT sectors in all but its last entry, which links the next one.
constexpr uint32_t FatSlotsPerDifatSector = EntriesPerSector - 1;

constexpr uint32_t DifSect = 0xFFFFFFFC;
constexpr uint32_t FatSect = 0xFFFFFFFD;
constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t FreeSect = 0xFFFFFFFF;
constexpr uint32_t NoStream = 0xFFFFFFFF;

// Older readers take the size of a version 3 stream as a signed 32-bit number.
constexpr std::size_t MaxStreamSize = 0x7FFFFFFF;

using Sector = std::array<uint8_t, SectorSize>;

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t DivideUp(std::size_t n, std::size_t d) {
    return static_cast<uint32_t>((n + d - 1) / d);
}

// Where every kind of sector lies. The order is: stream data, the directory, the FAT, the DIFAT.
struct Layout {
    uint32_t dataSectors = 0;
    uint32_t directorySector = 0;
    uint32_t firstFatSector = 0;
    uint32_t fatSectors = 0;
    uint32_t firstDifatSector = 0;
    uint32_t difatSectors = 0;

    explicit Layout(std::size_t paddedStreamSize) {
        dataSectors = DivideUp(paddedStreamSize, SectorSize);
        directorySector = dataSectors;
        firstFatSector = dataSectors + 1;
        // The FAT also maps its own sectors and the DIFAT's, so grow both until they cover
        // everything; the counts only increase, so this ends after a few rounds.
        fatSectors = 1;
        for (;;) {
            const uint32_t total = dataSectors + 1 + fatSectors + difatSectors;
            const uint32_t fat = DivideUp(total, EntriesPerSector);
            const uint32_t difat =
                fat > HeaderFatSlots ? DivideUp(fat - HeaderFatSlots, FatSlotsPerDifatSector) : 0;
            if (fat == fatSectors && difat == difatSectors) break;
            fatSectors = fat;
            difatSectors = difat;
        }
        firstDifatSector = firstFatSector + fatSectors;
    }

    uint32_t FatEntry(uint32_t sector) const {
        if (sector < dataSectors) return sector + 1 == dataSectors ? EndOfChain : sector + 1;
        if (sector == directorySector) return EndOfChain;
        if (sector < firstDifatSector) return FatSect;
        if (sector < firstDifatSector + difatSectors) return DifSect;
        return FreeSect;
    }
};

Sector Header(const Layout& layout) {
    Sector h{};
    static constexpr uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), h.begin());
    Put16(&h[0x18], 0x003E);  // minor version
    Put16(&h[0x1A], 0x0003);  // major version 3: 512-byte sectors
    Put16(&h[0x1C], 0xFFFE);  // little-endian
    Put16(&h[0x1E], 9);       // sector shift
    Put16(&h[0x20], 6);       // mini sector shift
    Put32(&h[0x2C], layout.fatSectors);
    Put32(&h[0x30], layout.directorySector);
    Put32(&h[0x38], static_cast<uint32_t>(MiniStreamCutoff));
    Put32(&h[0x3C], EndOfChain);  // no mini FAT
    Put32(&h[0x44], layout.difatSectors ? layout.firstDifatSector : EndOfChain);
    Put32(&h[0x48], layout.difatSectors);
    for (uint32_t i = 0; i < HeaderFatSlots; ++i)
        Put32(&h[0x4C + 4 * i], i < layout.fatSectors ? layout.firstFatSector + i : FreeSect);
    return h;
}

void PutDirectoryEntry(uint8_t* e, std::u16string_view name, uint8_t type, uint32_t child,
                       uint32_t start, uint32_t size) {
    for (std::size_t i = 0; i < name.size(); ++i) Put16(e + 2 * i, name[i]);
    Put16(e + 64, static_cast<uint16_t>(2 * (name.size() + 1)));  // with the terminating zero
    e[66] = type;
    e[67] = 1;  // black: each node is the only one of its tree
    Put32(e + 68, NoStream);
    Put32(e + 72, NoStream);
    Put32(e + 76, child);
    Put32(e + 116, start);
    Put32(e + 120, size);
}

Sector Directory(std::u16string_view streamName, uint32_t streamSize) {
    Sector d{};
    constexpr uint8_t storageRoot = 5, stream = 2;
    PutDirectoryEntry(&d[0], u"Root Entry", storageRoot, 1, EndOfChain, 0);
    PutDirectoryEntry(&d[128], streamName, stream, NoStream, 0, streamSize);
    // The two unused entries of the sector link nowhere.
    for (std::size_t e = 256; e < SectorSize; e += 128)
        for (std::size_t link = 68; link < 80; link += 4) Put32(&d[e + link], NoStream);
    return d;
}

}  // namespace

void WriteSingleStreamFile(std::u16string_view streamName, std::span<const uint8_t> stream,
                           const ByteSink& sink) {
    if (streamName.empty() || streamName.size() > 31)
        throw std::length_error("compound file: a stream name holds 1 to 31 characters");
    if (stream.size() > MaxStreamSize)
        throw std::length_error("compound file: the stream is too long");

    const std::size_t paddedSize = std::max(stream.size(), MiniStreamCutoff);
    const Layout layout(paddedSize);

    sink(Header(layout));
    sink(stream);
    const std::vector<uint8_t> zeros(std::size_t{layout.dataSectors} * SectorSize - stream.size());
    sink(zeros);
    sink(Directory(streamName, static_cast<uint32_t>(paddedSize)));

    Sector sector{};
    for (uint32_t f = 0; f < layout.fatSectors; ++f) {
        for (uint32_t i = 0; i < EntriesPerSector; ++i)
            Put32(&sector[4 * i], layout.FatEntry(f * EntriesPerSector + i));
        sink(sector);
    }
    for (uint32_t d = 0; d < layout.difatSectors; ++d) {
        for (uint32_t i = 0; i < FatSlotsPerDifatSector; ++i) {
            const uint32_t fat = HeaderFatSlots + d * FatSlotsPerDifatSector + i;
            Put32(&sector[4 * i], fat < layout.fatSectors ? layout.firstFatSector + fat : FreeSect);
        }
        const bool last = d + 1 == layout.difatSectors;
        Put32(&sector[4 * FatSlotsPerDifatSector],
              last ? EndOfChain : layout.firstDifatSector + d + 1);
        sink(sector);
    }
}

}  // namespace cfb
