/*
 * Offers portrait tables to the fuzzer, from commented, usable rows to broken ones.
 */
#include <cstdint>
#include <string_view>
#include <vector>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    const auto text = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // Later seeds vary one thing at a time: a non-number, a zero or negative last value, a missing
    // column, nan and inf, then stray bytes and empty fields.
    return {
        text("# framing\r\nph1, 0, 6.3, 2.6, 0, 6.3, 0, 0.42\r\nPH2 ,0,1,2,3,4,5,0.5,extra\n"),
        text("// none\n/ph1,0,1,2,3,4,5,0.5\n  # x\n\nnpc_01001065,1e3,-2.5e-1,+3,4,5,6,0.1"),
        text("ph1,0,1,2,x,4,5,0.5\nph1,0,1,2,3,4,5,0\nph1,0,1,2,3,4,5,-1\nph1,0,1,2,3,4,5\nmob_1,nan,1,2,3,4,"
             "5,inf"),
        text("\xEF\xBB\xBF\xE3\x80\x80ph1\xFF,\xC2\xA0"
             "0,1,2,3,4,5,1e40\n,,,,,,,\n,,,,,,,,,,,,"),
    };
}
