// Seeds for the water readers: full-size level and presence maps, name blocks.
#include <cstdint>
#include <vector>

#include <yeln_fixture/sce.hpp>

// Builds two inputs: full 257 × 257 node maps with a name, and names holding a tab or outer
// spaces.
std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace yeln_fixture;
    constexpr std::size_t n = 257 * 257;
    std::vector<std::uint8_t> presence(n, 0);
    // One set cell among zeros; counted in rows of 257, it is row 19, column 117.
    presence[5000] = 1;
    auto full = SceWriter()
                    .node_map(0x106, std::vector<std::uint8_t>(n, 3))
                    .node_map(0x207, presence)
                    .text_block(0x500, "Lava")
                    .take();
    auto names = SceWriter().text_block(0x500, "a\tb").text_block(0x500, " mwater ").text("ROCK0211_WATER").take();
    return {full, names};
}
