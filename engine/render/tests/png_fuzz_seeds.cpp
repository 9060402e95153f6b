#include "png_writer.hpp"

#include <cstdint>
#include <vector>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    return {
        png_fixture::rgba8(3, 2, std::vector<std::uint8_t>(24, 200)),
        png_fixture::encode(2, 2, 16, 4, std::vector<std::uint8_t>(18, 0x40)),
        png_fixture::encode(4, 1, 2, 3, {0, 0b00011011},
                            {png_fixture::Chunk{"PLTE", {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}},
                             png_fixture::Chunk{"tRNS", {0, 128}}}),
        // Rows with every filter type (none, sub, up, average, Paeth).
        png_fixture::encode(2, 5, 8, 2, {0, 1, 2, 3, 4, 5, 6, 1, 1, 2, 3, 4, 5, 6, 2, 1, 2, 3, 4, 5, 6,
                                         3, 1, 2, 3, 4, 5, 6, 4, 1, 2, 3, 4, 5, 6}),
        // An empty IDAT chunk cut short in its checksum, with no image data
        // before it: the decoder once copied its nothing from a null pointer.
        {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
         0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x08, 0x02, 0x00, 0x00, 0x00, 0x67,
         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49, 0x44, 0x41, 0x54, 0x78, 0x89},
    };
}
