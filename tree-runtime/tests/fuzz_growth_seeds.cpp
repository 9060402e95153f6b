// Seeds: a plain three-level tree, one with fronds and roots, one with
// forking and pruning, and one with leaves and static lighting.

#include <cstdint>
#include <vector>

namespace {
// Bytes of one branch level in the fuzzer's layout, with every curve
// present (a curve byte of 1 keeps it) and values near the middle.
void level(std::vector<std::uint8_t>& out, std::uint8_t lengthSegments, std::uint8_t frequency, bool forking) {
    const std::uint8_t flag = forking ? 1 : 0;
    const std::uint8_t head[] = {lengthSegments, 7, frequency, 70, 128, 96, 96, 85, flag, 128, 2, 70,
                                 64, 1, 70, 0, 64, 64, 1, 0, 80, 64};
    out.insert(out.end(), std::begin(head), std::end(head));
    for (int c = 0; c < 15; ++c) {
        const std::uint8_t curve[] = {1, 64, 100, 64, 128, 128};
        out.insert(out.end(), std::begin(curve), std::end(curve));
    }
}

std::vector<std::uint8_t> tree(std::uint8_t levels, std::uint8_t frequency, bool fronds, bool forking,
                               std::uint8_t textures) {
    std::vector<std::uint8_t> out = {1, 120, 64, 9, 6, 0, 0, 64, 4, 2, 1, 0, textures};
    for (int t = 0; t < textures; ++t) {
        const std::uint8_t tex[] = {0, 0, 64, 70, 70};
        out.insert(out.end(), std::begin(tex), std::end(tex));
    }
    out.push_back(fronds ? 2 : 0);  // root level
    out.push_back(70);
    level(out, 3, 66, false);
    out.push_back(levels);
    for (int l = 0; l < levels + 1; ++l) level(out, 4, frequency, forking);
    const std::uint8_t on = fronds ? 1 : 0;
    const std::uint8_t rest[] = {on, 1, on, 2, 3, 4, 2, 64, 0, 0, 0, 1};
    out.insert(out.end(), std::begin(rest), std::end(rest));
    return out;
}
}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    return {tree(2, 90, false, false, 0), tree(2, 90, true, false, 1), tree(1, 110, false, true, 0),
            tree(2, 100, false, false, 2)};
}
