// Mount-born effect tables and body segments over arbitrary bytes: the table
// text decoded and parsed both ways, and the bytes decoded as a part model and
// spawned as a monster body and as mount parts on a small skeleton.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <engine/log/log.hpp>
#include <yeln_thing/decoder.hpp>

#include "characters/npc_spawner/body_segments.hpp"
#include "characters/mount_effects.hpp"
#include "empty_catalog.hpp"

using yeln_client_fuzz::empty_catalog;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_client;
    // Runs once per process, so the log filter is set on the first input and stays in force.
    static const bool quiet = (engine::log::set_filter(engine::log::Filter(engine::log::Level::Off)), true);
    (void)quiet;
    const std::span<const std::uint8_t> bytes(data, size);

    // The table half comes first because it needs no valid model; plain text inputs are fully used
    // before the mesh check returns.
    const std::string text = mount_effects::decode_table_text(bytes);
    // Both parsers read the same text, so the lookup below works on two tables drawn from one
    // input, with that text also serving as both parts of its source.
    mount_effects::MountBornEffectCatalog tables;
    tables.mounts = mount_effects::parse_mount_born_effect_table(text);
    tables.born_effects = mount_effects::parse_born_effect_table(text);
    (void)mount_effects::born_effect_entries(tables, mount_effects::MountBornEffectSource::make(text, text));

    auto mesh = yeln_thing::decoder::decode_thing_mesh(bytes);
    // Without a model there is nothing to spawn, so the skeleton and world aren't built.
    if (!mesh) return 0;
    std::vector<yeln_thing::node_tree::DecodedThingNode> skeleton(3);
    player_spawner::NodeIndexMap joints;
    // Names the nodes Bip01, Bip01_N1 and Bip01_N2 and maps each name to its own position. The
    // names, map and count passed to the spawner must agree, so change them together.
    for (std::size_t i = 0; i < skeleton.size(); ++i) {
        skeleton[i].name = i == 0 ? "Bip01" : "Bip01_N" + std::to_string(i);
        joints[skeleton[i].name] = i;
    }
    engine::World world;
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial> materials;
    engine::Assets<engine::Image> images;
    // The decoded mesh stands in for every part: once as the monster's body, then twice for the
    // mount, where only the body entry has its flag set.
    const std::vector<npc_spawner::BodyPartMesh> monster{{"mob_body", "MOB_0100100100", false, *mesh}};
    const std::vector<npc_spawner::BodyPartMesh> mount{{"mount_body", "MOUNT_BODY13100", true, *mesh},
                                                       {"mount_armor", "MOUNT_ARMOR13100", false, *mesh}};
    // Both spawns share these stores, the skeleton and the empty catalog. They differ in the
    // parts, in the leading name, which the mount leaves empty, and in the last flag.
    const npc_spawner::SegmentStores stores{meshes, materials, images};
    (void)npc_spawner::spawn_segments_for_decoded_meshes(
        commands, stores, empty_catalog(),
        {"MOB_01001001", monster, skeleton, joints, skeleton.size(), {}, false, true, false});
    (void)npc_spawner::spawn_segments_for_decoded_meshes(
        commands, stores, empty_catalog(),
        {std::nullopt, mount, skeleton, joints, skeleton.size(), {}, false, true, true});
    // Applies the commands queued by both spawns together, so monster and mount end up in the same
    // world.
    queue.apply(world);
    return 0;
}
