/*
 * Supplies two whole models to the mesh fuzzer: an ATM file with a skinned primary section and a
 * cape, and a thing file with two submeshes and a particle tail.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/thing.hpp>

using namespace yeln_fixture;

namespace {
// The material records are appended straight after the footer prefix, which together make up a
// submesh region. The second track has empty key lists, so the seed also covers a track without
// keys.
std::vector<std::uint8_t> thing_region(std::uint32_t version, const char* token) {
    auto region = thing_footer_prefix(version, ThingFooterSpec{});
    const auto records = material_region({18}, {material_record(token, {{1, {0, 10}, {0, 0, 1, 1}}, {5, {}, {}, 3}})});
    region.insert(region.end(), records.begin(), records.end());
    return region;
}
}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    AtmSection primary;
    primary.name = "body";
    primary.geometry = box_geometry({0, 0, 0}, {1, 1, 1});
    primary.skin_count_word = 1;
    primary.skins = {{"Bip01", {0, 1, 2}, {1, 1, 1}}};
    primary.region = material_region({18, 36}, {material_record("m_a"), material_record("m_b")});
    AtmSection cape;
    cape.name = "m_cape";
    cape.geometry = box_geometry({0, 0, 0}, {2, 2, 2});
    cape.skins = {{"Bone01", {0}, {1}}};

    ThingSubmesh body;
    body.name = "m_body";
    body.geometry = box_geometry({0, 0, 0}, {4, 0.1f, 4});
    body.region = thing_region(5, "m_wood");
    ThingSubmesh roof;
    roof.name = "_m_roof";
    roof.geometry = box_geometry({0, 1, 0}, {1, 2, 1});
    roof.region = thing_region(5, "M_TILE01");
    ParticleEmitterSpec emitter;
    // Two keys with four values each, so the value list holds eight.
    emitter.layers[0].tracks = {{4, {0, 1}, {1, 1, 1, 1, 0, 0, 0, 0}}};
    return {
        atm_file(primary, {cape}, 3),
        thing_file(5, {tree_node("Root", {tree_node("m_body").with_flags(1)})}, {body, roof}, particle_tail({emitter})),
    };
}
