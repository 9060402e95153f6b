// Skeleton files over arbitrary bytes, through everything a body builds from
// them: bind transforms (duplicate names can make parent chains loop), rest
// matrices, skin attributes whose bones name the skeleton's nodes, mesh groups
// and the runtime asset with its one-frame clip.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <engine/log/log.hpp>
#include <yeln_thing/node_tree.hpp>

#include "characters/npc_spawner/npc_spawner.hpp"
#include "world_objects/player_spawner.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_client;
    static const bool quiet = (engine::log::set_filter(engine::log::Filter(engine::log::Level::Off)), true);
    (void)quiet;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto tree = yeln_thing::node_tree::decode_atf_node_tree(bytes);
    if (!tree) return 0;
    const auto& nodes = tree->nodes;

    // One skin record a node, its vertices and weights taken from the bytes.
    yeln_thing::types::DecodedThingMesh part;
    part.submeshes.resize(1);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        yeln_thing::types::DecodedAtmSkinRecord record;
        record.bone_name = nodes[i].name;
        record.vertex_indices = {bytes[i % size], static_cast<std::uint32_t>(i)};
        record.weights = {nodes[i].translation[0], nodes[i].translation[1]};
        record.bone_matrix = {nodes[i].translation[2], 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (i % 2 == 0) part.submeshes[0].skin_records.push_back(record);
        part.submeshes[0].name = nodes[i].name;
    }
    const std::vector<yeln_thing::types::DecodedThingMesh> parts = {part};
    npc_spawner::BodyBindData bind = npc_spawner::build_body_bind_data(nodes, parts);
    (void)player_spawner::build_skin_attributes(64, part.submeshes[0].skin_records, bind.joint_map,
                                                bind.pose_nodes.size() / 2);
    auto groups = npc_spawner::build_body_mesh_groups(parts, bind.joint_map);
    (void)npc_spawner::build_runtime_asset("FUZZ", npc_spawner::build_static_animation(nodes),
                                           std::move(bind.pose_nodes), std::move(bind.parent_indexes),
                                           std::move(groups), std::move(bind.inverse_bind_matrices),
                                           npc_spawner::ClipWindowChoice::ByIndex, size);
    return 0;
}
