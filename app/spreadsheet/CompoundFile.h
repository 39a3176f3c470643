// Writes a compound file (structured storage, version 3, 512-byte sectors) that holds a single
// stream, the container of an XLS workbook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace cfb {

// Receives the file's bytes in order; it raises when it cannot write them.
using ByteSink = std::function<void(std::span<const uint8_t>)>;

// Streams shorter than this live in a mini stream in a full compound file; this writer keeps
// every stream in regular sectors, so a shorter stream is padded with zeros up to this size.
inline constexpr std::size_t MiniStreamCutoff = 4096;

// Writes a compound file whose root storage holds one stream named `streamName` (at most 31
// UTF-16 units). Raises std::length_error when the name or the stream is too long.
void WriteSingleStreamFile(std::u16string_view streamName, std::span<const uint8_t> stream,
                           const ByteSink& sink);

}  // namespace cfb
