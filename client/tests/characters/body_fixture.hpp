#pragma once
// What the body spawner tests share: a world with the body stores, a box part
// model and a still clip with one action window.

#include <string>
#include <vector>

#include <engine/assets/assets.hpp>
#include <engine/ecs/world.hpp>
#include <engine/render/image.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_fixture/act.hpp>
#include <yeln_fixture/thing.hpp>

#include "characters/npc_spawner/mounts.hpp"

namespace body_fixture {

struct BodyWorld {
    engine::World world;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial> materials;
    engine::Assets<yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset> clips;
    engine::Assets<engine::Image> images;

    yeln_client::npc_spawner::MountStores stores() { return {meshes, materials, clips, images}; }
};

// A box from (-1, 0, -1) to (1, height, 1).
inline std::vector<std::uint8_t> box_part(std::string name, float height = 2.0f) {
    using namespace yeln_fixture;
    return atm_file(AtmSection{.name = std::move(name), .geometry = box_geometry({-1, 0, -1}, {1, height, 1})}, {});
}

// Bip01 held at the origin for `seconds`, its first window ending at `window_end_ticks` (4800 a second).
inline std::vector<std::uint8_t> still_clip(std::uint32_t window_end_ticks = 2400, std::uint32_t seconds = 1) {
    using namespace yeln_fixture;
    ActFile act;
    act.nodes.push_back(act_node("Bip01").position_key(0, 0, 0, 0).position_key(4800 * seconds, 0, 0, 0));
    act.windows = std::vector<ActWindow>{{"w", 0, window_end_ticks, 0, 0}};
    return act_file(act);
}

}  // namespace body_fixture
