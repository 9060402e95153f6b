// LZO1X decoding of arbitrary bodies. The first four bytes are the claimed
// original size (little-endian), so exact, short, long and absurd claims
// (up to 4 GiB for a few bytes) are all exercised.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_archive/lzo.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint32_t original = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                                   static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    (void)yeln_archive::lzo::decompress_lzo(std::span<const std::uint8_t>(data + 4, size - 4), original);
    return 0;
}
