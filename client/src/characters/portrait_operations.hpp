#pragma once
// What every portrait and preview model goes through: its hierarchy put on a
// layer, despawned whole, its pose frozen and its materials switched to the
// studio lighting that ignores the scene's sun, fog and point lights. Each
// operation writes nothing when the state is already right, so the systems
// may call them every frame.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <glm/glm.hpp>

#include <engine/ecs/commands.hpp>
#include <engine/ecs/world.hpp>
#include <engine/render/camera.hpp>
#include <engine/render/image.hpp>

#include "characters/character_appearance.hpp"
#include "characters/character_preview.hpp"
#include "characters/npc_spawner/archetype_bodies.hpp"
#include "characters/equipment_tooltip_preview.hpp"
#include "characters/npc_spawner/player_bodies.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_mesh_material.hpp"

namespace yeln_client::portrait_capture {

inline constexpr const char* LOG_TARGET = "yeln::portrait";

// Commands of an exclusive system, applied when it returns, as deferred
// commands would be after a system.
struct DeferredCommands {
    engine::CommandQueue queue;
    engine::Commands commands;
    engine::World& world;
    explicit DeferredCommands(engine::World& w) : commands(w, queue), world(w) {}
    ~DeferredCommands() { queue.apply(world); }
};

// Children first, then the entity; entities already gone are ignored.
void despawn_recursive(engine::Commands& commands, const engine::World& world, engine::Entity entity);

// Queues `layers` on the entity when they differ (with one log line), and
// visits every child whether or not the entity changed.
void set_layers_recursive(engine::Commands& commands, const engine::World& world, engine::Entity entity,
                          engine::RenderLayers layers);

// Adds every descendant to `counter`.
void count_children(const engine::World& world, engine::Entity entity, std::size_t& counter);

// Playback stopped at 0.08 s into the clip, the pose solved there at once
// when the clip is loaded.
inline constexpr float FROZEN_POSE_TIME = 0.08f;
void freeze_portrait_model_pose(engine::World& world, engine::Entity entity);

// Whether a material's lighting already is the studio state.
bool in_studio_state(const gpu_animated_thing_material::GpuAnimatedThingMaterial& material);
bool in_studio_state(const scene_mesh_material::SceneMeshMaterial& material);
void write_studio_state(gpu_animated_thing_material::GpuAnimatedThingMaterial& material);
void write_studio_state(scene_mesh_material::SceneMeshMaterial& material);

// Every body and weapon material of the hierarchy in the studio state; a
// material already there is not fetched for writing.
void apply_preview_studio_lighting_recursive(engine::World& world, engine::Entity entity);

// A square render target of n x n transparent black sRGB pixels.
engine::Image create_portrait_image(std::uint32_t n);

// Retries of something that keeps failing come ever further apart (1, 2, 4
// ... up to 128 frames) so a missing file is not re-read every frame.
struct RetryBackoff {
    std::uint32_t wait = 0;
    std::uint32_t failures = 0;
    // Counts the frame down; true when an attempt is due.
    bool due();
    // Returns true on the first failure (the one to log).
    bool failed();
    void succeeded() { *this = {}; }
};

// The model builders the portrait systems call. The systems take them as
// values so tests can record the calls; `from_world` gives the real ones.
struct PortraitSpawners {
    std::function<std::optional<engine::Entity>(engine::Commands&, const character_appearance::CharacterAppearanceRecipe&,
                                                const character_preview::PreviewPlacement&)>
        character;
    std::function<std::optional<engine::Entity>(engine::Commands&, const npc_spawner::PlayerBodyRequest&)>
        player_body;
    std::function<std::optional<engine::Entity>(engine::Commands&, const npc_spawner::ArchetypeRequest&)> archetype;
    std::function<std::optional<engine::Entity>(engine::Commands&, std::string_view body_stem,
                                                std::optional<std::string_view> texture, glm::vec3 position)>
        mob;
    std::function<std::optional<engine::Entity>(engine::Commands&, std::string_view model_stem,
                                                std::string_view texture_stem, glm::vec3 position)>
        tooltip;
    // What the world shows of a character whose model the game data lacks;
    // grey unless `colour` is given.
    std::function<std::optional<engine::Entity>(engine::Commands&, glm::vec3 position,
                                                std::optional<glm::vec4> colour)>
        stand_in;

    // Builders over the world's asset stores and archive catalog; each
    // returns none while the game data is not open.
    static PortraitSpawners from_world(engine::World& world);
};

}  // namespace yeln_client::portrait_capture
