#pragma once
// Absolute-offset reads for the offset scans of the model readers. Offsets are
// 64-bit so that sums of counts read from a file cannot wrap.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <engine/core/byte_cursor.hpp>
#include <yeln_archive/legacy_text.hpp>

namespace yeln_thing::detail {

template <class T>
std::optional<T> le_at(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    engine::ByteCursor cursor(bytes);
    if (!cursor.seek(offset)) return std::nullopt;
    return cursor.read_le<T>();
}

inline std::optional<std::uint32_t> u32_at(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    return le_at<std::uint32_t>(bytes, offset);
}
inline std::optional<float> f32_at(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    return le_at<float>(bytes, offset);
}

// Bytes [offset, offset + length) or nothing when they do not fit.
inline std::optional<std::span<const std::uint8_t>> slice_at(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                                             std::uint64_t length) {
    engine::ByteCursor cursor(bytes);
    if (!cursor.seek(offset)) return std::nullopt;
    return cursor.bytes(length);
}

inline bool is_name_char(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline std::string legacy_text(std::span<const std::uint8_t> raw) {
    return yeln_archive::legacy_text::decode_legacy_name(raw);
}

// Optional leading "_", then "m_", then only ASCII letters, digits and "_".
inline bool is_submesh_name(std::span<const std::uint8_t> raw) {
    std::size_t i = 0;
    if (i < raw.size() && raw[i] == '_') ++i;
    if (raw.size() < i + 2 || raw[i] != 'm' || raw[i + 1] != '_') return false;
    for (i += 2; i < raw.size(); ++i) {
        if (!is_name_char(raw[i])) return false;
    }
    return true;
}

}  // namespace yeln_thing::detail
