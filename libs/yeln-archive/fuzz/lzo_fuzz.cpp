// LZO1X decoding of arbitrary bodies. The first two bytes choose the claimed
// original size so both short and long outputs are exercised.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_archive/lzo.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t original = static_cast<std::uint32_t>(data[0] | data[1] << 8) * 4u;
    (void)yeln_archive::lzo::decompress_lzo(std::span<const std::uint8_t>(data + 2, size - 2), original);
    return 0;
}
