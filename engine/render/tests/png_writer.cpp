/*
 * Assembles PNG files byte by byte, so that tests can hold rare layouts and headers that lie.
 * encode() writes the signature, IHDR, the extra chunks, one IDAT and IEND, and chunk() frames
 * each chunk with its length and checksum. The header is not compared with the rows, which lets a
 * test claim more pixels than it supplies. rgba8() only puts a filter byte before each row and
 * hands the result to encode().
 */
#include "png_writer.hpp"

#include <array>

namespace png_fixture {

namespace {

// Returns the running value without the final inversion, which chunk() applies. Subtracting the
// low bit from 0 gives a mask of all ones or all zeros, so the polynomial is mixed in only when
// that bit is set.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0xffffffffu) {
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void chunk(std::vector<std::uint8_t>& out, const std::string& type, const std::vector<std::uint8_t>& data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so its start is noted after the length
    // is written.
    auto at = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    be32(out, crc32(out.data() + at, out.size() - at) ^ 0xffffffffu);
}

}  // namespace

std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
                                 std::uint8_t color_type, const std::vector<std::uint8_t>& rows,
                                 const std::vector<Chunk>& extra) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    // The three zeros are the compression, filter and interlace methods.
    ihdr.insert(ihdr.end(), {bit_depth, color_type, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    for (const auto& c : extra) chunk(out, c.type, c.data);
    // zlib header, stored blocks of at most 65535 bytes, Adler-32.
    std::vector<std::uint8_t> z{0x78, 0x01};
    std::size_t at = 0;
    // The body runs once even for empty rows, since the stream needs a final block.
    do {
        // A stored block has a 16-bit length: 70000 bytes become blocks of 65535 and 4465, the
        // second marked last.
        std::size_t n = std::min<std::size_t>(rows.size() - at, 65535);
        bool last = at + n == rows.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is repeated with its bits inverted, low byte first: 3 is written 03 00 fc ff.
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), rows.begin() + static_cast<std::ptrdiff_t>(at),
                 rows.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < rows.size());
    std::uint32_t a = 1, b = 0;
    for (auto v : rows) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, (b << 16) | a);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

std::vector<std::uint8_t> rgba8(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);
        // `pixels` must hold width * height * 4 bytes; nothing here checks it.
        auto row = pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * width * 4);
        rows.insert(rows.end(), row, row + static_cast<std::ptrdiff_t>(width * 4));
    }
    return encode(width, height, 8, 6, rows);
}

}  // namespace png_fixture
