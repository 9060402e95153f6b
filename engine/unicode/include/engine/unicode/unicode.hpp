#pragma once
// Full Unicode case mapping and legacy text encodings (through ICU).

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace engine::unicode {

// Full case mapping (German sharp s upper-cases to "SS"); invalid UTF-8 is
// replaced by U+FFFD first.
std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);

enum class Encoding { Utf8, Utf16Le, Utf16Be, Big5 };

// Decodes to UTF-8. Malformed sequences become U+FFFD; the error is only for a
// converter that cannot be opened, or an odd byte count in UTF-16.
std::expected<std::string, std::string> decode(std::span<const std::uint8_t> bytes, Encoding encoding);

// Never fails: decodes as the web's text decoders do. A trailing odd byte of
// UTF-16 becomes U+FFFD; Big5 includes the Hong Kong extensions, and bytes
// that map to nothing become U+FFFD. The byte-order mark is not looked at.
std::string decode_lossy(std::span<const std::uint8_t> bytes, Encoding encoding);

// Chooses by byte-order mark (UTF-8, UTF-16LE, UTF-16BE; the mark is dropped),
// else `fallback`.
Encoding detect_bom(std::span<const std::uint8_t> bytes, Encoding fallback, std::size_t* bom_length = nullptr);

}  // namespace engine::unicode
