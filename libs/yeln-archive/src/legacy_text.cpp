/*
 * Turns a NUL-padded single-byte name into UTF-8, reading each byte as the code point of that
 * value.
 */
#include "yeln_archive/legacy_text.hpp"

namespace yeln_archive::legacy_text {

std::string decode_legacy_name(std::span<const std::uint8_t> raw) {
    std::size_t n = raw.size();
    while (n > 0 && raw[n - 1] == 0) --n;
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = raw[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // 0xE9 becomes 0xC3 0xA9: top two bits first, then the low six.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace yeln_archive::legacy_text
