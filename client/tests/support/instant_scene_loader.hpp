#pragma once
// Stands in for the scene loader, which needs game data: a request becomes
// the loaded scene at once.

#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_state.hpp"

namespace test_support {

inline void instant_scene_loader(engine::Commands commands,
                                 engine::ResMut<yeln_client::scene_state::PendingSceneLoad> pending) {
    if (!pending->path) return;
    yeln_client::scene_loader::SceneTerrain terrain;
    terrain.scene_path = *pending->path;
    pending.write().path.reset();
    commands.insert_resource(std::move(terrain));
}

}  // namespace test_support
