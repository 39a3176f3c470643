/*
 * Reads and writes raw deflate data through zlib, with each stream owning one z_stream and a 64
 * KiB staging buffer. TInflateStream pulls compressed bytes from its owned source into FInput and
 * lets inflate write straight into the caller's buffer until the buffer is full or the deflate
 * stream ends. TDeflateStream hands each caller buffer to deflate, and Pump drains FOutput into
 * the destination after every deflate call. Finish must be called once all data is written,
 * because only Z_FINISH flushes what zlib still holds. Both streams report the count of
 * uncompressed bytes as their position and refuse any seek that would move.
 */
#include "update/ZlibStream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Raw deflate: no zlib header or trailer.
constexpr int kRawWindowBits = -15;
// avail_in and avail_out are uInt, so a size_t count larger than this is fed to zlib in several
// rounds.
constexpr std::size_t kMaxChunk = std::numeric_limits<uInt>::max();

// Forward-only streams answer where they are and refuse to move.
std::int64_t StayWhereYouAre(std::int64_t position, std::int64_t offset, TSeekOrigin origin) {
    // Only a pure query is allowed. At position 100, Seek(100, soBeginning) and Seek(0, soCurrent)
    // both return 100, while Seek(5, soCurrent) or any soEnd request throws.
    const bool stays = origin == TSeekOrigin::soBeginning ? offset == position
                       : origin == TSeekOrigin::soCurrent ? offset == 0
                                                          : false;
    if (!stays) throw Exception("Unsupported feature");
    return position;
}

}  // namespace

TInflateStream::TInflateStream(std::unique_ptr<TStream> Source)
    : FSource(std::move(Source)),
      FZ(std::make_unique<z_stream>()),
      FInput(std::make_unique_for_overwrite<unsigned char[]>(kBufferSize)) {
    // make_unique value-initialises the z_stream, so zalloc, zfree, opaque, next_in and avail_in
    // are all zero, as inflateInit2 expects for zlib's default allocator. Any failure here is
    // reported as an allocation failure.
    if (inflateInit2(FZ.get(), kRawWindowBits) != Z_OK) throw std::bad_alloc();
}

TInflateStream::~TInflateStream() {
    inflateEnd(FZ.get());
}

std::size_t TInflateStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    bool sourceDry = false;
    // Once Z_STREAM_END has been seen, FEnd makes every later Read return 0, which signals end of
    // data.
    while (done < count && !FEnd) {
        // The source is read again only after inflate has used all pending input, and never again
        // within this call after it has returned 0.
        if (FZ->avail_in == 0 && !sourceDry) {
            FZ->next_in = FInput.get();
            FZ->avail_in = static_cast<uInt>(FSource->Read(FInput.get(), kBufferSize));
            sourceDry = FZ->avail_in == 0;
        }
        const uInt room = static_cast<uInt>(std::min(count - done, kMaxChunk));
        FZ->next_out = out + done;
        FZ->avail_out = room;
        const int result = inflate(FZ.get(), Z_NO_FLUSH);
        // The bytes inflate produced equal the room given minus the room left. A Z_BUF_ERROR while
        // the source still has data just loops back for more input.
        done += room - FZ->avail_out;
        if (result == Z_STREAM_END) {
            FEnd = true;
        } else if (result == Z_MEM_ERROR) {
            throw std::bad_alloc();
        } else if (result == Z_BUF_ERROR && sourceDry) {
            // The source ended inside the deflate stream: what came out so far is handed over
            // first, and the next read reports the damage.
            if (done == 0) throw Exception("Invalid deflate data");
            break;
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            // Z_DATA_ERROR, Z_NEED_DICT and Z_STREAM_ERROR all end up here.
            throw Exception("Invalid deflate data");
        }
    }
    FPosition += static_cast<std::int64_t>(done);
    return done;
}

std::size_t TInflateStream::Write(const void*, std::size_t) {
    throw Exception("Unsupported feature");
}

std::int64_t TInflateStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    return StayWhereYouAre(FPosition, offset, origin);
}

TDeflateStream::TDeflateStream(TStream& Dest)
    : FDest(Dest), FZ(std::make_unique<z_stream>()), FOutput(kBufferSize) {
    // Memory level 8 and the default strategy are zlib's usual settings; window bits match the
    // reader, so the output carries no header.
    if (deflateInit2(FZ.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawWindowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
}

TDeflateStream::~TDeflateStream() {
    deflateEnd(FZ.get());
}

std::size_t TDeflateStream::Read(void*, std::size_t) {
    throw Exception("Unsupported feature");
}

std::size_t TDeflateStream::Write(const void* buffer, std::size_t count) {
    // Once Finish has emitted the final block, the stream accepts no more data.
    if (FFinished) throw Exception("Unsupported feature");
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const uInt chunk = static_cast<uInt>(std::min(count - done, kMaxChunk));
        FZ->next_in = const_cast<unsigned char*>(in + done);
        FZ->avail_in = chunk;
        // Pump returns only when deflate left output room unused, which means it consumed all of
        // this chunk's input. That is why the whole chunk counts as done.
        Pump(Z_NO_FLUSH);
        done += chunk;
    }
    FPosition += static_cast<std::int64_t>(count);
    return count;
}

std::int64_t TDeflateStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    return StayWhereYouAre(FPosition, offset, origin);
}

void TDeflateStream::Finish() {
    // A second Finish call does nothing.
    if (FFinished) return;
    FFinished = true;
    FZ->next_in = nullptr;
    FZ->avail_in = 0;
    Pump(Z_FINISH);
}

void TDeflateStream::Pump(int flush) {
    int result;
    do {
        FZ->next_out = FOutput.data();
        FZ->avail_out = static_cast<uInt>(FOutput.size());
        result = deflate(FZ.get(), flush);
        if (result == Z_STREAM_ERROR) throw Exception("Deflate failed");
        FDest.WriteBuffer(FOutput.data(), FOutput.size() - FZ->avail_out);
    } while (FZ->avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
}
