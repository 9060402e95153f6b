/*
 * Turns DDS bytes into tightly packed RGBA. Both public decoders start with read_header, which
 * validates the file, picks the format and finds where pixel data begins; decode_level then sends
 * a level to the block path or the masked path. One decoder stops after level 0, the other walks
 * the whole chain in two passes. The level decoders work on raw pointers without bounds checks, so
 * the size checks must run before them. The flips and the sanitizer change decoded pixels in
 * place.
 */
#include "yeln_dds/dds.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include <engine/core/byte_cursor.hpp>
#include <engine/core/num.hpp>

namespace yeln_dds {
namespace {

// Four magic bytes plus a 124-byte header. It is also the smallest file accepted, even when the
// header says 24 bytes.
constexpr std::size_t HEADER_BYTES = 128;
constexpr std::uint32_t MAGIC = 0x20534444u;
constexpr std::uint32_t FLAG_FOURCC = 0x4, FLAG_RGB = 0x40, FLAG_ALPHA = 0x1;
// Codes are compared as little-endian numbers, so the first character is the lowest byte: 0x44,
// 0x58, 0x54, 0x31 spell DXT1.
constexpr std::uint32_t FOURCC_DXT1 = 0x31545844u, FOURCC_DXT3 = 0x33545844u, FOURCC_DXT5 = 0x35545844u;

struct Masks {
    std::uint32_t r = 0, g = 0, b = 0, a = 0;
};

// Block formats leave bytes_per_pixel and the masks at zero. Once read_header returns a Header,
// level 0 is known to fit between data_start and the end of the file.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mip_count = 1;
    DdsSourceFormat format = DdsSourceFormat::Dxt1;
    std::uint32_t bytes_per_pixel = 0;
    Masks masks;
    std::size_t data_start = 0;
};

// The highest header read ends at byte 108, inside the 128 bytes read_header demands first, so the
// zero fallback does not stand in for a length check.
std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
    engine::ByteCursor c(bytes);
    c.seek(offset);
    return c.u32().value_or(0);
}

// Each level halves and rounds down but never drops below 1: 5 gives 2, 1, 1. The separate case is
// needed because shifting a 32-bit value by 32 or more is undefined, and level counts come
// straight from the file.
std::uint32_t level_dim(std::uint32_t base, std::uint32_t level) {
    return level >= 32 ? 1u : std::max(1u, base >> level);
}

// Stored bytes of one level; at most 16 × (2^30)^2, so no overflow in 64 bits.
std::uint64_t stored_size(const Header& h, std::uint32_t w, std::uint32_t ht) {
    // Partial blocks are stored whole, so both sides round up: 5 × 3 takes 2 × 1 blocks, 16 bytes
    // as DXT1. Widening before adding 3 keeps a side near 2^32 from wrapping.
    const std::uint64_t blocks = (std::uint64_t{w} + 3) / 4 * ((std::uint64_t{ht} + 3) / 4);
    switch (h.format) {
        case DdsSourceFormat::Dxt1: return blocks * 8;
        case DdsSourceFormat::Dxt3:
        case DdsSourceFormat::Dxt5: return blocks * 16;
        case DdsSourceFormat::Uncompressed: break;
    }
    return std::uint64_t{w} * ht * h.bytes_per_pixel;
}

// Checks run from cheap to dependent: length, magic, header size, dimensions, format, then
// payload, which needs all the earlier answers. Both decoders pass its error on unchanged. Only
// level 0 is measured here; further levels are the chain decoder's job.
std::expected<Header, std::string> read_header(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < HEADER_BYTES) return std::unexpected(std::string("DDS too small."));
    if (u32_at(bytes, 0) != MAGIC) return std::unexpected(std::string("Bad DDS magic."));
    const std::uint32_t header_size = u32_at(bytes, 4);
    if (header_size != 124 && header_size != 24) {
        return std::unexpected(fmt::format("Unsupported DDS header size {}.", header_size));
    }
    Header h;
    h.height = u32_at(bytes, 12);
    h.width = u32_at(bytes, 16);
    if (h.width == 0 || h.height == 0) return std::unexpected(std::string("Empty DDS."));
    // The RGBA output (4 bytes a pixel) must stay below 4 GiB; both factors
    // are below 2^32, so their product cannot wrap 64 bits.
    if (std::uint64_t{h.width} * h.height >= (std::uint64_t{1} << 30)) {
        return std::unexpected(std::string("DDS dimensions too large."));
    }
    // Zero means one level. There is no upper limit here, so code looping over the count must stop
    // by itself when data runs out.
    h.mip_count = std::max(1u, u32_at(bytes, 28));
    // With a short header the pixel format fields are not consulted at all; the data is taken as
    // DXT1.
    if (header_size == 24) {
        h.format = DdsSourceFormat::Dxt1;
    } else {
        const std::uint32_t flags = u32_at(bytes, 80);
        // The FourCC flag wins when both flags are set.
        if (flags & FLAG_FOURCC) {
            const std::uint32_t code = u32_at(bytes, 84);
            if (code == FOURCC_DXT1) h.format = DdsSourceFormat::Dxt1;
            else if (code == FOURCC_DXT3) h.format = DdsSourceFormat::Dxt3;
            else if (code == FOURCC_DXT5) h.format = DdsSourceFormat::Dxt5;
            else return std::unexpected(fmt::format("Unsupported FOURCC {:#x}.", code));
        } else if (flags & FLAG_RGB) {
            h.format = DdsSourceFormat::Uncompressed;
            h.bytes_per_pixel = u32_at(bytes, 88) / 8;
            // Four is the ceiling because decode_uncompressed gathers a pixel into 32 bits; a
            // fifth byte would need a shift by 32.
            if (h.bytes_per_pixel < 2 || h.bytes_per_pixel > 4) {
                return std::unexpected(fmt::format("Bad stride {}.", h.bytes_per_pixel));
            }
            // Without the alpha flag the mask is dropped to 0, which later makes every pixel
            // opaque.
            h.masks = {u32_at(bytes, 92), u32_at(bytes, 96), u32_at(bytes, 100),
                       (flags & FLAG_ALPHA) ? u32_at(bytes, 104) : 0u};
        } else {
            return std::unexpected(std::string("Unsupported DDS pixel format."));
        }
    }
    const std::uint64_t level0 = stored_size(h, h.width, h.height);
    // For a 124-byte header both candidate starts are 128, so the second test matters only for the
    // 24-byte one. A 4 × 4 DXT1 file with that header starts at 128 when it has 136 bytes or more,
    // and at 28 when it has fewer.
    if (bytes.size() >= HEADER_BYTES + level0) {
        h.data_start = HEADER_BYTES;
    } else if (bytes.size() >= header_size + 4 + level0) {
        h.data_start = header_size + 4;
    } else {
        return std::unexpected(std::string("DDS mip payload missing."));
    }
    return h;
}

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

std::uint8_t round_channel(float v) {
    return static_cast<std::uint8_t>(std::clamp(engine::saturating_round<int>(v), 0, 255));
}

// The top bits are repeated into the low ones so the full range is reached: red 31 gives 248 + 7 =
// 255, and green 32 gives 128 + 2 = 130.
Rgba expand565(std::uint16_t c) {
    const std::uint32_t r5 = (c >> 11) & 31, g6 = (c >> 5) & 63, b5 = c & 31;
    return {static_cast<std::uint8_t>(r5 * 8 + r5 / 4), static_cast<std::uint8_t>(g6 * 4 + g6 / 16),
            static_cast<std::uint8_t>(b5 * 8 + b5 / 4), 255};
}

std::uint16_t u16_le(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before shifting; a byte promoted to int and shifted by 24 could
// land in the sign bit.
std::uint32_t u32_le(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The mode depends on the raw 565 values, not the expanded colours, so the order in which a file
// stores its two endpoints carries meaning for DXT1.
void colour_palette(const std::uint8_t* block, bool dxt1, std::array<Rgba, 4>& palette) {
    const std::uint16_t c0 = u16_le(block), c1 = u16_le(block + 2);
    const Rgba a = expand565(c0), b = expand565(c1);
    palette[0] = a;
    palette[1] = b;
    const auto mix = [](std::uint8_t x, std::uint8_t y, float wx, float wy, float div) {
        return round_channel((wx * static_cast<float>(x) + wy * static_cast<float>(y)) / div);
    };
    // DXT3 and DXT5 carry alpha separately and always use four colours. Equal endpoints in DXT1 go
    // to the other branch.
    if (!dxt1 || c0 > c1) {
        palette[2] = {mix(a.r, b.r, 2, 1, 3), mix(a.g, b.g, 2, 1, 3), mix(a.b, b.b, 2, 1, 3), 255};
        palette[3] = {mix(a.r, b.r, 1, 2, 3), mix(a.g, b.g, 1, 2, 3), mix(a.b, b.b, 1, 2, 3), 255};
    } else {
        const auto half = [](std::uint8_t x, std::uint8_t y) {
            return round_channel((static_cast<float>(x) + static_cast<float>(y)) * 0.5f);
        };
        palette[2] = {half(a.r, b.r), half(a.g, b.g), half(a.b, b.b), 255};
        // This entry is the only source of transparency in DXT1.
        palette[3] = {0, 0, 0, 0};
    }
}

// The eight bytes are two endpoints followed by sixteen 3-bit indexes, pixel 0 in the lowest bits.
void dxt5_alpha(const std::uint8_t* block, std::array<std::uint8_t, 16>& alpha) {
    const std::uint32_t a0 = block[0], a1 = block[1];
    std::array<std::uint8_t, 8> pal{};
    pal[0] = static_cast<std::uint8_t>(a0);
    pal[1] = static_cast<std::uint8_t>(a1);
    const float f0 = static_cast<float>(a0), f1 = static_cast<float>(a1);
    if (a0 > a1) {
        // Slots 0 and 1 hold the endpoints, hence i + 1. For 200 and 60, i = 1 gives (6 × 200 +
        // 60) / 7 = 180.
        for (int i = 1; i <= 6; ++i) {
            pal[static_cast<std::size_t>(i + 1)] =
                round_channel((static_cast<float>(7 - i) * f0 + static_cast<float>(i) * f1) / 7.0f);
        }
    } else {
        for (int i = 1; i <= 4; ++i) {
            pal[static_cast<std::size_t>(i + 1)] =
                round_channel((static_cast<float>(5 - i) * f0 + static_cast<float>(i) * f1) / 5.0f);
        }
        // The shorter ramp frees two slots for exact 0 and 255, whatever the endpoints are.
        pal[6] = 0;
        pal[7] = 255;
    }
    // Indexes cross byte borders (pixel 2 uses bits 6 to 8), so all 48 bits are joined before any
    // is picked out.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t{block[2 + i]} << (8 * i);
    for (std::size_t k = 0; k < 16; ++k) alpha[k] = pal[(bits >> (3 * k)) & 7];
}

// `src` holds at least the level's stored size; `dst` exactly w × h × 4 bytes.
void decode_blocks(DdsSourceFormat format, const std::uint8_t* src, std::uint32_t w, std::uint32_t h,
                   std::uint8_t* dst) {
    const bool dxt1 = format == DdsSourceFormat::Dxt1;
    const std::size_t block_bytes = dxt1 ? 8 : 16;
    const std::size_t blocks_x = (std::size_t{w} + 3) / 4, blocks_y = (std::size_t{h} + 3) / 4;
    std::array<Rgba, 4> palette{};
    // Reused from block to block, so each format branch has to overwrite all sixteen entries or
    // the previous block's alpha would leak through.
    std::array<std::uint8_t, 16> alpha{};
    for (std::size_t by = 0; by < blocks_y; ++by) {
        for (std::size_t bx = 0; bx < blocks_x; ++bx) {
            const std::uint8_t* block = src + (by * blocks_x + bx) * block_bytes;
            if (format == DdsSourceFormat::Dxt3) {
                for (std::size_t k = 0; k < 16; ++k) {
                    // The even pixel is in the low nibble. Multiplying by 17 spreads 0 to 15
                    // exactly over 0 to 255.
                    const std::uint8_t nibble = (block[k / 2] >> ((k % 2) * 4)) & 0xF;
                    alpha[k] = static_cast<std::uint8_t>(nibble * 17);
                }
            } else if (format == DdsSourceFormat::Dxt5) {
                dxt5_alpha(block, alpha);
            } else {
                alpha.fill(255);
            }
            const std::uint8_t* colour = dxt1 ? block : block + 8;
            colour_palette(colour, dxt1, palette);
            const std::uint32_t indexes = u32_le(colour + 4);
            for (std::size_t k = 0; k < 16; ++k) {
                const std::size_t x = bx * 4 + k % 4, y = by * 4 + k / 4;
                // Padding pixels of edge blocks are dropped. At width 5 the second block keeps
                // only x = 4; writing x = 5 would land in the next row or past the buffer.
                if (x >= w || y >= h) continue;
                const Rgba& c = palette[(indexes >> (2 * k)) & 3];
                std::uint8_t* p = dst + (y * w + x) * 4;
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                // One side is always 255: the block alpha for DXT1, the palette alpha for DXT3 and
                // DXT5. The minimum therefore picks whichever carries the real value.
                p[3] = std::min(c.a, alpha[k]);
            }
        }
    }
}

struct Channel {
    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::uint32_t bits = 0;
    std::uint32_t max = 0;  // 2^bits − 1, computed without a 32-bit shift
};

// Mask 0xF800 gives shift 11, bits 5, max 31. A zero mask returns early, since its trailing-zero
// count of 32 is no valid shift.
Channel channel(std::uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    c.shift = static_cast<std::uint32_t>(std::countr_zero(mask));
    c.bits = static_cast<std::uint32_t>(std::popcount(mask));
    c.max = c.bits >= 32 ? 0xFFFFFFFFu : (1u << c.bits) - 1u;
    return c;
}

// The zero-mask exit also avoids dividing by a max of 0. Scaling truncates: 32 in a 6-bit field
// gives 8160 / 63 = 129, where expand565 gives 130.
std::uint8_t extract(const Channel& c, std::uint32_t pixel, std::uint8_t when_absent) {
    if (c.mask == 0) return when_absent;
    const std::uint32_t v = (pixel & c.mask) >> c.shift;
    if (c.bits == 8) return static_cast<std::uint8_t>(v);
    // Unsigned 32-bit arithmetic as the files expect, wrapping included.
    return static_cast<std::uint8_t>(v * 255u / c.max);
}

// Pixels are read back to back with no row padding, the same layout stored_size assumes. Bytes
// join little-endian before the masks apply.
void decode_uncompressed(const Header& h, const std::uint8_t* src, std::uint32_t w, std::uint32_t ht,
                         std::uint8_t* dst) {
    const Channel r = channel(h.masks.r), g = channel(h.masks.g), b = channel(h.masks.b), a = channel(h.masks.a);
    const std::size_t count = std::size_t{w} * ht;
    const std::size_t bpp = h.bytes_per_pixel;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = src + i * bpp;
        std::uint32_t pixel = 0;
        for (std::size_t k = 0; k < bpp; ++k) pixel |= std::uint32_t{p[k]} << (8 * k);
        std::uint8_t* out = dst + i * 4;
        out[0] = extract(r, pixel, 0);
        out[1] = extract(g, pixel, 0);
        out[2] = extract(b, pixel, 0);
        out[3] = extract(a, pixel, 255);
    }
}

void decode_level(const Header& h, const std::uint8_t* src, std::uint32_t w, std::uint32_t ht, std::uint8_t* dst) {
    if (h.format == DdsSourceFormat::Uncompressed) decode_uncompressed(h, src, w, ht, dst);
    else decode_blocks(h.format, src, w, ht, dst);
}

}  // namespace

std::expected<DecodedDdsImage, std::string> decode_dds_to_rgba(std::span<const std::uint8_t> bytes) {
    auto header = read_header(bytes);
    if (!header) return std::unexpected(header.error());
    const Header& h = *header;
    DecodedDdsImage out;
    out.width = h.width;
    out.height = h.height;
    // This is the count from the header, although rgba holds level 0 alone.
    out.mip_count = h.mip_count;
    out.format = h.format;
    out.rgba.resize(std::size_t{h.width} * h.height * 4);
    decode_level(h, bytes.data() + h.data_start, h.width, h.height, out.rgba.data());
    return out;
}

std::expected<DecodedDdsMipChain, std::string> decode_dds_mipmap_chain_to_rgba(std::span<const std::uint8_t> bytes) {
    auto header = read_header(bytes);
    if (!header) return std::unexpected(header.error());
    const Header& h = *header;
    // First pass checks every level against the file, so the output is sized
    // once and a huge level count cannot run past the data.
    std::uint64_t offset = h.data_start;
    std::uint64_t total = 0;
    for (std::uint32_t k = 0; k < h.mip_count; ++k) {
        const std::uint32_t w = level_dim(h.width, k), ht = level_dim(h.height, k);
        const std::uint64_t size = stored_size(h, w, ht);
        // offset never exceeds the file size, first by read_header's check and then by this one,
        // so the subtraction cannot wrap. Every level takes at least two bytes, which ends the
        // loop.
        if (size > bytes.size() - offset) return std::unexpected(fmt::format("DDS mip level {} truncated.", k));
        offset += size;
        total += std::uint64_t{w} * ht * 4;
    }
    DecodedDdsMipChain out;
    out.width = h.width;
    out.height = h.height;
    out.mip_count = h.mip_count;
    out.format = h.format;
    out.rgba.resize(static_cast<std::size_t>(total));
    offset = h.data_start;
    std::size_t written = 0;
    // Sizes must be computed exactly as in the first pass, since nothing is checked again here.
    for (std::uint32_t k = 0; k < h.mip_count; ++k) {
        const std::uint32_t w = level_dim(h.width, k), ht = level_dim(h.height, k);
        decode_level(h, bytes.data() + offset, w, ht, out.rgba.data() + written);
        offset += stored_size(h, w, ht);
        written += std::size_t{w} * ht * 4;
    }
    return out;
}

// A buffer too small for the stated size is left untouched; bytes beyond that size are ignored.
void flip_rgba_level_y(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height <= 1) return;
    const auto total = engine::checked_mul_u64(std::uint64_t{width} * 4, height);
    if (!total || *total > rgba.size()) return;
    const std::size_t row = std::size_t{width} * 4;
    // Halving the height leaves the middle row of an odd image in place.
    for (std::size_t r = 0; r < height / 2; ++r) {
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(r * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>((r + 1) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - r) * row));
    }
}

void flip_dds_image_y(DecodedDdsImage& image) { flip_rgba_level_y(image.rgba, image.width, image.height); }

// Stops at the first level that does not fit, leaving the earlier ones flipped.
void flip_dds_mip_chain_y(DecodedDdsMipChain& chain) {
    std::size_t offset = 0;
    for (std::uint32_t k = 0; k < chain.mip_count; ++k) {
        const std::uint32_t w = level_dim(chain.width, k), h = level_dim(chain.height, k);
        const std::uint64_t size = std::uint64_t{w} * h * 4;
        if (size > chain.rgba.size() - offset) return;
        flip_rgba_level_y(std::span(chain.rgba).subspan(offset, static_cast<std::size_t>(size)), w, h);
        offset += static_cast<std::size_t>(size);
    }
}

void sanitize_terrain_atlas_pixels(std::span<std::uint8_t> rgba) {
    // A tail shorter than one pixel is skipped.
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        if (rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
    }
}

}  // namespace yeln_dds
