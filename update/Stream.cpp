/*
 * Holds the shared TStream helpers built on the virtual Read, Write and Seek, and the
 * vector-backed TMemoryStream.
 */
#include "update/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

// The position is saved and restored, so the call leaves the stream where it was.
std::int64_t TStream::Size() {
    const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    // A count of 0 never calls Read. Any shorter read, for example at the end of the data, throws.
    if (count != 0 && Read(buffer, count) != count) throw Exception("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw Exception("Stream write error");
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    // A position past the end, which Seek allows, reads as the end.
    if (count == 0 || FPosition >= FData.size()) return 0;
    const std::size_t n = std::min(count, FData.size() - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) return 0;
    // resize zero-fills any gap between the old end and a position set past it by Seek.
    if (FData.size() < FPosition + count) FData.resize(FPosition + count);
    std::memcpy(FData.data() + FPosition, buffer, count);
    FPosition += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = static_cast<std::int64_t>(FPosition);
    if (origin == TSeekOrigin::soEnd) base = static_cast<std::int64_t>(FData.size());
    // Rejects a result below 0 and a sum that would overflow int64. For example, at position 5
    // Seek(-6, soCurrent) throws.
    if (offset < -base || offset > std::numeric_limits<std::int64_t>::max() - base) {
        throw Exception("Invalid stream position");
    }
    FPosition = static_cast<std::size_t>(base + offset);
    return base + offset;
}
