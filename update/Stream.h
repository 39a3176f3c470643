// The byte-stream interface that the archive code reads and writes through, a stream held in
// memory, and the exceptions of the archive and file layers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The general failure of the archive, hash and stream modules. Messages are fixed English texts
// that never reach the user.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An existing file that cannot be opened.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be created or emptied.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Reads up to count bytes; the number read, fewer only at the end of the data.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes up to count bytes; the number written, fewer only when the stream is full.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Moves to offset counted from origin and returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // Found by seeking to the end and back, so a stream that cannot seek cannot tell it.
    virtual std::int64_t Size();

    // Exactly count bytes, or "Stream read error" / "Stream write error".
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count);
};

// A stream on a byte vector that grows as it is written; seeking past the end is allowed and a
// write there fills the gap with zeros.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : FData(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }

    const std::vector<std::uint8_t>& Bytes() const { return FData; }

private:
    std::vector<std::uint8_t> FData;
    std::size_t FPosition = 0;
};
