// Seeds shared by the scene readers: the sample scene and its pieces.
#include <cstdint>
#include <vector>

#include "sample_scene.hpp"

// Returns four seeds: the full scene, a lone environment-style record, a scene with hashed sound
// definitions, and a slice of the full scene.
std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace yeln_fixture;
    const auto scene = sce_sample::full_scene();
    SceWriter sc2;
    sc2.u32(0x101).u32(12).text("clouds01").u8(0).u8(0).u8(0).u8(0);
    SceWriter hashed;
    hashed.placements(std::vector<SceObjectDefinitionSpec>{{1, 0, 0, "a"}}, std::vector<SceObjectPlacementSpec>{})
        .hashed_sound_definitions(std::vector<std::array<std::uint32_t, 2>>{{1, 2}, {3, 4}})
        .sound_regions(std::vector<SceSoundRegionSpec>{{0, 1, 0, 0, 0, 0, {}}});
    // The slice holds bytes 1 to 39, so it lacks the first byte and stops early. The scene must be
    // at least 40 bytes long; its 81 heights alone ensure that.
    return {scene, sc2.take(), hashed.take(), std::vector<std::uint8_t>(scene.begin() + 1, scene.begin() + 40)};
}
