#pragma once
// Legacy text decoding shared by the form, skin and language readers.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/text.hpp"
#include "engine/unicode/unicode.hpp"

namespace yeln_dfm::text {

// The shared helpers, under the names the form readers use.
using engine::text::trim;
using engine::text::trim_end;
using engine::text::trim_start;
inline bool is_valid_utf8(std::span<const std::uint8_t> bytes) { return engine::text::is_valid_utf8(bytes); }

// Drops every U+FEFF at the start of the text (any number of them).
std::string_view strip_leading_feff(std::string_view text);

// Decodes by byte-order mark (UTF-8, UTF-16LE, UTF-16BE; the mark is dropped),
// otherwise as `fallback`. Malformed input becomes U+FFFD; never fails.
std::string decode_by_bom(std::span<const std::uint8_t> bytes, engine::unicode::Encoding fallback);

}  // namespace yeln_dfm::text
