#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "yeln_archive/error.hpp"

namespace yeln_archive::lzo {

// Decodes one LZO1X stream into exactly `original_size` bytes.
std::expected<std::vector<std::uint8_t>, ArchiveError> decompress_lzo(std::span<const std::uint8_t> body,
                                                                      std::uint32_t original_size);

}  // namespace yeln_archive::lzo
