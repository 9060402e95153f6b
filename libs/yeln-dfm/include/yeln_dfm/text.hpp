#pragma once
// Legacy text decoding shared by the form, skin and language readers.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/unicode/unicode.hpp"

namespace yeln_dfm::text {

// Unicode white space trimmed from both ends, as engine::text::trim, but
// looking only at the ends (form lines are trimmed many times each).
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// engine::text::is_valid_utf8 with a fast path over runs of ASCII.
bool is_valid_utf8(std::span<const std::uint8_t> bytes);

// Drops every U+FEFF at the start of the text (any number of them).
std::string_view strip_leading_feff(std::string_view text);

// Decodes by byte-order mark (UTF-8, UTF-16LE, UTF-16BE; the mark is dropped),
// otherwise as `fallback`. Malformed input becomes U+FFFD; never fails.
std::string decode_by_bom(std::span<const std::uint8_t> bytes, engine::unicode::Encoding fallback);

}  // namespace yeln_dfm::text
