/*
 * Gives the mount fuzzer one input for each path: a plain text table, a UTF-16 table and an
 * encoded part model.
 */
#include <cstdint>
#include <string_view>
#include <vector>

#include <yeln_fixture/thing.hpp>

using namespace yeln_fixture;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    const auto bytes = [](std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    // The two tables, one in UTF-16 with its mark, and a two-section part model.
    std::vector<std::uint8_t> utf16{0xFF, 0xFE};
    // Follows each character with a zero byte, so '5' becomes 0x35 0x00, the little-endian form
    // announced by the mark. This works for ASCII text only.
    for (char c : std::string_view("50012 7 // glow\r\n50019 8\n")) utf16.insert(utf16.end(), {std::uint8_t(c), 0});
    const auto model = atm_file(AtmSection{.name = "m_eq01", .geometry = box_geometry({-1, 0, -1}, {1, 1, 1})},
                                {AtmSection{.name = "m_wea01", .geometry = box_geometry({1, 0, 0}, {2, 1, 1})}});
    return {bytes("7 1201,0 1202,-1; ;1203,5\n8 abc 1201,300\n"), utf16, model};
}
