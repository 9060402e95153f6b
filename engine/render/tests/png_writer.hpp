#pragma once
// PNG fixtures written in code: the chunks as the format lays them out, the
// pixel rows in one stored (uncompressed) deflate block.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace png_fixture {

struct Chunk {
    std::string type;  // four letters
    std::vector<std::uint8_t> data;
};

// `rows` are the filtered scanlines (each led by its filter byte);
// `extra` chunks (PLTE, tRNS) go between IHDR and IDAT.
std::vector<std::uint8_t> encode(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
                                 std::uint8_t color_type, const std::vector<std::uint8_t>& rows,
                                 const std::vector<Chunk>& extra = {});

// 8-bit RGBA, filter 0 on every row.
std::vector<std::uint8_t> rgba8(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels);

}  // namespace png_fixture
