#pragma once
// Text fields of the legacy files: one character per byte (ISO 8859-1),
// trailing NULs dropped, returned as UTF-8.

#include <cstdint>
#include <span>
#include <string>

namespace yeln_archive::legacy_text {

std::string decode_legacy_name(std::span<const std::uint8_t> raw);

}  // namespace yeln_archive::legacy_text
