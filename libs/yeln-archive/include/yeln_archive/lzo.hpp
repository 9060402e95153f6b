#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "yeln_archive/bytes.hpp"
#include "yeln_archive/error.hpp"

namespace yeln_archive::lzo {

// An LZO1X stream yields at most 255 bytes per byte read (a run-length
// extension byte); 256 leaves room for each instruction's own bytes.
inline constexpr std::uint64_t MAX_EXPANSION = 256;
// No entry of a game archive comes near this.
inline constexpr std::uint64_t MAX_ENTRY_BYTES = 256ull * 1024 * 1024;

// Decodes one LZO1X stream into exactly `original_size` bytes. A claim beyond
// what the body can expand to, or beyond MAX_ENTRY_BYTES, fails before any
// output is allocated. The stream decodes straight into the returned buffer.
std::expected<Bytes, ArchiveError> decompress_lzo(std::span<const std::uint8_t> body, std::uint32_t original_size);

}  // namespace yeln_archive::lzo
