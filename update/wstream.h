// Files opened and created by name as streams. Names are UTF-8 paths; the sharing part of a mode
// is checked but not enforced, since Linux has no sharing modes.
#pragma once

#include <cstdint>
#include <string>

#include "update/Stream.h"

constexpr std::uint16_t fmCreate = 0xFF00;
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareCompat = 0x0000;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;

// Opens an existing regular file with the access of Mode AND 3 (read, write, both); -1 when the
// access or sharing code is not one of the defined ones (without touching the file system), or
// when the file cannot be opened.
int WideFileOpen(const std::string& FileName, std::uint32_t Mode);

// Reads, writes and seeks straight on an operating-system file handle that it does not own.
class THandleStream : public TStream {
public:
    explicit THandleStream(int AHandle) : FHandle(AHandle) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

    int Handle() const { return FHandle; }

protected:
    int FHandle;
};

// A file stream that owns its handle. Mode fmCreate creates the file or empties an existing one
// (EFCreateError "Cannot create file %s" on failure); any other mode opens an existing file
// through WideFileOpen (EFOpenError "Cannot open file %s").
class TWFileStream : public THandleStream {
public:
    TWFileStream(const std::string& FileName, std::uint16_t Mode);
    ~TWFileStream() override;
};
