#pragma once
// The scene spawner's hooks as the game uses them: particle emitters for both
// renderers, and for legacy placements the proxy and effect levels of detail.

#include "world_objects/animated_thing_instances.hpp"

namespace yeln_client::animated_thing_spawner {

AnimatedSpawnHooks scene_spawn_hooks();

// The particle buffer and emitter tick, the two distance levels of detail
// (the proxy one before the CPU animation tick), the effect cards (after it)
// and the zodiac rings (after transform propagation).
void detail_plugin(engine::App& app);

}  // namespace yeln_client::animated_thing_spawner
