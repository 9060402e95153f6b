/*
 * Walks a borrowed byte buffer front to back, with a single position shared by the raw,
 * little-endian and big-endian reads. Each read compares its length with what is left before
 * touching memory, and seek checks its target the same way, so the position stays between zero and
 * the buffer size. The short named readers all go through the little-endian template; big-endian
 * fields need the other template called directly. The buffer must outlive both the cursor and the
 * spans it hands out.
 */
#pragma once
// The one bounds-checked reader over outside bytes. Every read either returns a
// value and advances, or returns nothing and leaves the position unchanged.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace engine {

class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const std::uint8_t> data) : data_(data) {}
    explicit ByteCursor(std::span<const std::byte> data)
        : data_(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()) {}

    std::size_t position() const { return pos_; }
    std::size_t size() const { return data_.size(); }
    // Cannot wrap below zero, because no method moves the position past the size; the length
    // checks below rely on that.
    std::size_t remaining() const { return data_.size() - pos_; }
    bool at_end() const { return pos_ >= data_.size(); }
    std::span<const std::uint8_t> data() const { return data_; }
    std::span<const std::uint8_t> rest() const { return data_.subspan(pos_); }

    // Moves to an absolute offset; false (and no move) when it lies past the end.
    bool seek(std::uint64_t offset) {
        // An offset equal to the size is accepted and leaves the cursor at the end.
        if (offset > data_.size()) return false;
        pos_ = static_cast<std::size_t>(offset);
        return true;
    }
    bool skip(std::uint64_t count) {
        // Comparing with what is left avoids a sum that could wrap: at position 4 of 10, adding a
        // count of 2^64 - 1 would give 3 and pass.
        if (count > remaining()) return false;
        pos_ += static_cast<std::size_t>(count);
        return true;
    }
    bool has(std::uint64_t count) const { return count <= remaining(); }

    std::optional<std::span<const std::uint8_t>> bytes(std::uint64_t count) {
        if (count > remaining()) return std::nullopt;
        // A view into the original buffer, not a copy.
        auto out = data_.subspan(pos_, static_cast<std::size_t>(count));
        pos_ += static_cast<std::size_t>(count);
        return out;
    }

    // Little-endian scalar of any trivially copyable arithmetic type.
    template <class T>
    std::optional<T> read_le() {
        static_assert(std::is_arithmetic_v<T>);
        if (sizeof(T) > remaining()) return std::nullopt;
        std::array<std::uint8_t, sizeof(T)> raw{};
        // Copied bytewise because the position may not be aligned for T.
        std::memcpy(raw.data(), data_.data() + pos_, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) {
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
        }
        T value;
        std::memcpy(&value, raw.data(), sizeof(T));
        pos_ += sizeof(T);
        return value;
    }
    template <class T>
    std::optional<T> read_be() {
        static_assert(std::is_arithmetic_v<T>);
        if (sizeof(T) > remaining()) return std::nullopt;
        std::array<std::uint8_t, sizeof(T)> raw{};
        std::memcpy(raw.data(), data_.data() + pos_, sizeof(T));
        // Bytes 12 34 (hex) are swapped to 34 12 here, which a little-endian machine loads as
        // 0x1234.
        if constexpr (std::endian::native == std::endian::little) {
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
        }
        T value;
        std::memcpy(&value, raw.data(), sizeof(T));
        pos_ += sizeof(T);
        return value;
    }

    std::optional<std::uint8_t> u8() { return read_le<std::uint8_t>(); }
    std::optional<std::uint16_t> u16() { return read_le<std::uint16_t>(); }
    std::optional<std::uint32_t> u32() { return read_le<std::uint32_t>(); }
    std::optional<std::uint64_t> u64() { return read_le<std::uint64_t>(); }
    std::optional<std::int16_t> i16() { return read_le<std::int16_t>(); }
    std::optional<std::int32_t> i32() { return read_le<std::int32_t>(); }
    std::optional<float> f32() { return read_le<float>(); }
    std::optional<double> f64() { return read_le<double>(); }

    // Peeks without moving.
    template <class T>
    std::optional<T> peek_le() const {
        // The copy duplicates only the span and position, so the read advances the copy alone.
        ByteCursor copy = *this;
        return copy.read_le<T>();
    }

private:
    std::span<const std::uint8_t> data_{};
    std::size_t pos_ = 0;
};

// Bytes viewed as unsigned chars, for APIs that hand out std::string or char data.
inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
    // The result points into the text's storage, so it must not outlive a temporary string.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace engine
