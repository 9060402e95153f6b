/*
 * Builds a byte buffer through chained calls that append at the end and return the writer.
 * Integers go out least significant byte first whatever the host's own order, and floats take the
 * same path as bit patterns. A field whose value is known only later can be written as a
 * placeholder and patched by offset before the buffer is moved out.
 */
#pragma once
// Little-endian byte assembly for synthetic game files.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace yeln_fixture {

class ByteWriter {
public:
    ByteWriter& u8(std::uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    ByteWriter& u16(std::uint16_t v) { return le(v); }
    ByteWriter& u32(std::uint32_t v) { return le(v); }
    ByteWriter& i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v)); }
    ByteWriter& u64(std::uint64_t v) { return le(v); }
    // Copies the bit pattern, where a cast would convert the value: 1.0f becomes 0x3F800000,
    // written 00 00 80 3F.
    ByteWriter& f32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return le(bits);
    }
    ByteWriter& bytes(std::span<const std::uint8_t> data) {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    // Raw characters, one byte each, no terminator.
    ByteWriter& text(std::string_view s) {
        for (char c : s) bytes_.push_back(static_cast<std::uint8_t>(c));
        return *this;
    }
    ByteWriter& zeros(std::size_t n) {
        bytes_.insert(bytes_.end(), n, 0);
        return *this;
    }
    // Overwrites a u32 already written (grows the buffer when needed).
    ByteWriter& put_u32_at(std::size_t offset, std::uint32_t v) {
        // Patching offset 6 of an 8-byte buffer grows it to 10; added bytes start as zero.
        if (bytes_.size() < offset + 4) bytes_.resize(offset + 4);
        for (int i = 0; i < 4; ++i) bytes_[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        return *this;
    }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& view() const { return bytes_; }
    // Moves the buffer out, so call it last.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    template <class U>
    ByteWriter& le(U v) {
        // A u16 of 0x1234 is written as 34, then 12.
        for (std::size_t i = 0; i < sizeof(U); ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

inline std::vector<std::uint8_t> to_bytes(std::string_view s) {
    return std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()),
                                     reinterpret_cast<const std::uint8_t*>(s.data()) + s.size());
}

}  // namespace yeln_fixture
