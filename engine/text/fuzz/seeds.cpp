/*
 * Builds starting inputs for the text fuzz target, each a size byte, a flags byte and then the
 * text.
 */
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

std::vector<std::uint8_t> seed(std::uint8_t size, std::uint8_t flags, std::string_view text) {
    std::vector<std::uint8_t> out{size, flags};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

}  // namespace

// In the last seed 0xF2 reads as size -14 and 0x80 as a width limit of -4.
std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    return {
        seed(14, 0x80 | 20, "hello world\r\nsecond line"),
        seed(16, 0x80 | 4, "A\xe4\xb8\xad\xe6\x96\x87 \xe3\x81\x82"),
        seed(12, 1, "long_word_without_breaks\t\n"),
        seed(0xF2, 0x80 | 0, " \xff\xfe x"),
    };
}
