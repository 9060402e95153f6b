/*
 * Supplies map route tables for the fuzzer, both regular and damaged.
 */
#include <cstdint>
#include <string_view>
#include <vector>

namespace {
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // The first seed links two maps to each other and the second forms a ring, 100 to 200 to 300
    // and back, so searches meet cycles.
    return {
        bytes("10300, 128, 100, 10500, 128, 120, 0, TELEPORT, 126, 124, 98, 132, 102\n"
              "10500, 128, 140, 10300, 128, 110, 0, TELEPORT, 126, 124, 138, 132, 142\n"),
        bytes("# comment\r\n\r\n100,1,2,200\r\n200,3,4,300\r\n300,5,6,100"),
        bytes("100,1,2\n100,1,2,-200\n0,1,2,200\n 100 , a , b , +200 , extra \n4294967296,1,2,5\n"),
        bytes("\xff\xfe,\x00,,\n,,,,\n100,\xe2\x80\x83,2,100\n"),
    };
}
