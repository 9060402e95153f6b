/*
 * Gives the fuzzer two starting indexes: one from a default layout, one from three entries and
 * four hash slots.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/archive.hpp>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    yeln_fixture::BhlLayout layout;
    layout.entries = {{0, 16, 16}, {64, 8, 40}, {100, 3, 0}};
    layout.slots = {{1, 2, 0}, {0, 0, -1}, {3, 4, 1}, {5, 6, 2}};
    auto with_lzo = yeln_fixture::write_bhl(layout);
    return {yeln_fixture::write_bhl({}), with_lzo};
}
