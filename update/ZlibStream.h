// Raw deflate data (no zlib or gzip wrapper) behind streams: the inflating reader of archive
// entries and the deflating writer of new ones.
#pragma once

#include <memory>
#include <vector>

#include "update/Stream.h"

struct z_stream_s;

// Inflates what it reads from its source, which it owns. It reads forwards only: a seek that
// would move raises, and so does asking its size. Corrupt data, or data that ends before the
// deflate stream does, raises "Invalid deflate data".
class TInflateStream : public TStream {
public:
    explicit TInflateStream(std::unique_ptr<TStream> Source);
    ~TInflateStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

private:
    std::unique_ptr<TStream> FSource;
    std::unique_ptr<z_stream_s> FZ;
    // Not cleared when made: most entries are small, and it is always filled before use.
    std::unique_ptr<unsigned char[]> FInput;
    bool FEnd = false;
    std::int64_t FPosition = 0;
};

// Deflates what is written to it at zlib's default level into Dest, which it does not own.
// Finish writes the last block; freeing it without Finish drops what zlib still holds.
class TDeflateStream : public TStream {
public:
    explicit TDeflateStream(TStream& Dest);
    ~TDeflateStream() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void Finish();

private:
    // Runs deflate with flush until it needs more input (or, finishing, until the end).
    void Pump(int flush);

    TStream& FDest;
    std::unique_ptr<z_stream_s> FZ;
    std::vector<unsigned char> FOutput;
    std::int64_t FPosition = 0;
    bool FFinished = false;
};
