/*
 * Renders a uuid as hyphenated hex, high word first.
 */
#include "engine/assets/assets.hpp"

namespace engine {

std::string AssetUuid::to_string() const {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int nibble = 0; nibble < 32; ++nibble) {
        if (nibble == 8 || nibble == 12 || nibble == 16 || nibble == 20) out.push_back('-');
        const std::uint64_t word = nibble < 16 ? high : low;
        // The top nibble comes first: nibble 0 shifts by 60, nibble 15 by 0, and nibble 16 starts
        // again at 60.
        const int shift = 60 - 4 * (nibble % 16);
        out.push_back(HEX[(word >> shift) & 0xF]);
    }
    return out;
}

}  // namespace engine
