/*
 * Builds DDS images in memory: a header description is filled in first, then dds_file lays it out
 * as bytes and appends the pixel data. The block functions encode single compressed blocks, which
 * concat and repeat can join into that data. Sizes in the header are not checked against the data,
 * so the caller must keep them in step.
 */
#include "yeln_fixture/dds.hpp"

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {

std::uint32_t fourcc(std::string_view code) {
    std::uint32_t v = 0;
    // The first character lands in the lowest byte, so "DXT1" becomes 0x31545844. The cast to an
    // unsigned byte stops characters above 127 from sign-extending over their neighbours, and a
    // short code leaves the high bytes zero.
    for (std::size_t i = 0; i < 4 && i < code.size(); ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[i])) << (8 * i);
    return v;
}

DdsHeader dxt_header(std::string_view code, std::uint32_t width, std::uint32_t height, std::uint32_t mip_count) {
    DdsHeader h;
    h.width = width;
    h.height = height;
    h.mip_count = mip_count;
    h.pixel_flags = DDS_FOURCC_FLAG;
    h.fourcc = fourcc(code);
    return h;
}

DdsHeader rgb_header(std::uint32_t width, std::uint32_t height, std::uint32_t bit_count, std::uint32_t r,
                     std::uint32_t g, std::uint32_t b, std::uint32_t a, bool alpha_flag) {
    DdsHeader h;
    h.width = width;
    h.height = height;
    h.pixel_flags = DDS_RGB_FLAG | (alpha_flag ? DDS_ALPHA_FLAG : 0u);
    h.bit_count = bit_count;
    h.red_mask = r;
    h.green_mask = g;
    h.blue_mask = b;
    h.alpha_mask = a;
    return h;
}

std::vector<std::uint8_t> dds_file(const DdsHeader& h, std::span<const std::uint8_t> data, bool short_form) {
    ByteWriter w;
    for (char c : h.magic) w.u8(static_cast<std::uint8_t>(c));
    // The offsets below count from the start of the file, magic included. Header fields that are
    // not set here stay zero.
    w.zeros(124);
    w.put_u32_at(4, h.header_size);
    w.put_u32_at(12, h.height);
    w.put_u32_at(16, h.width);
    w.put_u32_at(28, h.mip_count);
    w.put_u32_at(80, h.pixel_flags);
    w.put_u32_at(84, h.fourcc);
    w.put_u32_at(88, h.bit_count);
    w.put_u32_at(92, h.red_mask);
    w.put_u32_at(96, h.green_mask);
    w.put_u32_at(100, h.blue_mask);
    w.put_u32_at(104, h.alpha_mask);
    std::vector<std::uint8_t> out = w.take();
    // The short form ends just before the mip count at offset 28, so the pixel data starts there
    // and the pixel format is lost.
    if (short_form) out.resize(28);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::uint8_t> dxt1_block(std::uint16_t c0, std::uint16_t c1, std::uint32_t indexes) {
    return ByteWriter().u16(c0).u16(c1).u32(indexes).take();
}

std::vector<std::uint8_t> dxt3_block(std::uint64_t alpha_nibbles, std::uint16_t c0, std::uint16_t c1,
                                     std::uint32_t indexes) {
    // The eight alpha bytes come before the colour half, which has the same layout as a DXT1
    // block.
    return ByteWriter().u64(alpha_nibbles).u16(c0).u16(c1).u32(indexes).take();
}

std::vector<std::uint8_t> dxt5_block(std::uint8_t a0, std::uint8_t a1, const std::array<std::uint8_t, 16>& alpha_indexes,
                                     std::uint16_t c0, std::uint16_t c1, std::uint32_t indexes) {
    std::uint64_t bits = 0;
    // Sixteen 3-bit indexes fill 48 bits, with index 0 lowest, so entry 2 occupies bits 6 to 8.
    // The mask keeps an oversized index from spilling into the next one.
    for (std::size_t k = 0; k < 16; ++k) bits |= std::uint64_t{alpha_indexes[k] & 7u} << (3 * k);
    ByteWriter w;
    w.u8(a0).u8(a1);
    // The 48 bits go out as six bytes, lowest first, which brings the alpha half to eight bytes
    // with a0 and a1.
    for (int i = 0; i < 6; ++i) w.u8(static_cast<std::uint8_t>(bits >> (8 * i)));
    return w.u16(c0).u16(c1).u32(indexes).take();
}

std::vector<std::uint8_t> concat(std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (auto part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<std::uint8_t> repeat(std::span<const std::uint8_t> part, std::size_t times) {
    std::vector<std::uint8_t> out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace yeln_fixture
