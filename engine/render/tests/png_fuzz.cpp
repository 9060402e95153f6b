// PNG decoding from arbitrary bytes.

#include "engine/render/image.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto img = engine::Image::from_png(std::span<const std::uint8_t>(data, data ? size : 0));
    // A refusal is a fine outcome; a decoded image whose byte count disagrees with its size must
    // stop the fuzzer.
    if (img && img->data.size() != img->expected_size()) __builtin_trap();
    return 0;
}
