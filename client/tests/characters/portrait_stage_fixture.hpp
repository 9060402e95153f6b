/*
 * Stands in for the code that builds portrait models, so a test can see which model was asked for
 * and then inspect a small tree of entities. Constructing a Stage puts the material stores and a
 * PortraitSpawners resource into its world. Each spawner callback ends in record(), which logs the
 * request, may refuse it, and otherwise queues three entities on the caller's commands. Those
 * commands have to be applied before with(), tree_on() or tree_studio_lit() can see the model,
 * while its materials enter their stores at once.
 */
#pragma once
// A bare world with the stores and cameras the portrait systems use, and
// spawners that record what they were asked to build and put a small model
// (a root, a body segment, a weapon under it) in the world when the frame's
// commands apply.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <engine/ecs/commands.hpp>
#include <engine/ecs/world.hpp>
#include <engine/render/camera.hpp>
#include <engine/render/material.hpp>
#include <engine/transform/transform.hpp>

#include "characters/character_preview.hpp"
#include "characters/player_animation.hpp"
#include "characters/portrait_models.hpp"
#include "characters/portrait_operations.hpp"

namespace portrait_stage {

using namespace yeln_client;
using namespace yeln_client::portrait_capture;
using yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial;
using yeln_client::scene_mesh_material::SceneMeshMaterial;

struct SpawnCall {
    std::string kind;  // "character", "player_body", "archetype", "mob", "tooltip"
    std::string what;  // the recipe's body stem, the NPC body, the mob stem or the item stem
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
    std::optional<npc_spawner::PlayerBodyRequest> body;
    std::optional<glm::vec4> colour;  // a stand-in's
};

struct Stage {
    engine::World world;
    // In call order, refused requests included, so a failed attempt still counts.
    std::vector<SpawnCall> calls;
    bool fail = false;                 // every model build fails (a stand-in still comes)
    std::set<std::string> missing;     // the models of these stems fail to build

    // The callbacks hold this Stage by its address and live in its world, so a Stage must stay
    // where it was built: after a copy or move they would still write to the old one.
    Stage() {
        world.insert_resource(engine::Assets<GpuAnimatedThingMaterial>{});
        world.insert_resource(engine::Assets<SceneMeshMaterial>{});
        PortraitSpawners s;
        s.character = [this](engine::Commands& c, const CharacterAppearanceRecipe& r,
                             const character_preview::PreviewPlacement& p) {
            return record(c, {"character", r.body_stem, p.position, p.yaw});
        };
        s.player_body = [this](engine::Commands& c, const npc_spawner::PlayerBodyRequest& r) {
            return record(c, {"player_body", r.body_stem, r.position, r.yaw, r});
        };
        s.archetype = [this](engine::Commands& c, const npc_spawner::ArchetypeRequest& r) {
            return record(c, {"archetype", std::string(r.name), r.position, r.yaw});
        };
        s.mob = [this](engine::Commands& c, std::string_view stem, std::optional<std::string_view>, glm::vec3 at) {
            return record(c, {"mob", std::string(stem), at, 0.0f});
        };
        s.tooltip = [this](engine::Commands& c, std::string_view stem, std::string_view, glm::vec3 at) {
            return record(c, {"tooltip", std::string(stem), at, 0.0f});
        };
        s.stand_in = [this](engine::Commands& c, glm::vec3 at, std::optional<glm::vec4> colour) {
            const bool failing = std::exchange(fail, false);
            auto root = record(c, {"stand_in", "", at, 0.0f, std::nullopt, colour});
            fail = failing;
            return root;
        };
        world.insert_resource(std::move(s));
    }

    // Root, body segment (skinned material, lit by the scene) and weapon.
    std::optional<engine::Entity> record(engine::Commands& commands, SpawnCall call) {
        // Worked out before the push, because the move leaves call.what unusable.
        const bool fails = fail || missing.contains(call.what);
        calls.push_back(std::move(call));
        if (fails) return std::nullopt;
        auto& bodies = *world.get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>();
        auto& weapons = *world.get_resource_mut<engine::Assets<SceneMeshMaterial>>();
        GpuAnimatedThingMaterial body;
        body.uniform.lighting = scene_material_lighting::default_lighting();
        body.uniform.fog_params.x = 1.0f;
        SceneMeshMaterial weapon;
        weapon.uniform.lighting = scene_material_lighting::default_lighting();
        // The id is known before the commands apply, which lets the segment and the weapon name
        // their parent in the same batch.
        const engine::Entity root =
            commands
                .spawn(engine::Transform{}, engine::RenderLayers::layer(0), engine::Name{"model"},
                       character_preview::CharacterPreview{}, player_animation::PlayerAnimationSet{})
                .id();
        const engine::Entity segment =
            commands
                .spawn(engine::RenderLayers::of({0, 13}), engine::MeshMaterial3d<GpuAnimatedThingMaterial>{bodies.add(body)},
                       engine::ChildOf{root})
                .id();
        // Hangs two levels below the root, so code that visits only direct children misses it. The
        // weapon and the segment start on layers 0 and 13, the root on 0 alone.
        commands.spawn(engine::RenderLayers::of({0, 13}), engine::MeshMaterial3d<SceneMeshMaterial>{weapons.add(weapon)},
                       engine::ChildOf{segment});
        return root;
    }

    // Spawned straight into the world, with no commands to apply, and inactive, so active() turns
    // true only once something switches it on.
    template <class Marker>
    engine::Entity camera() {
        engine::Projection projection;
        projection.kind = engine::PerspectiveProjection{.fov = 1.0f};
        engine::Camera cam;
        cam.is_active = false;
        return world.spawn(cam, engine::Transform{}, projection, Marker{});
    }

    bool active(engine::Entity camera) const { return world.get<engine::Camera>(camera)->is_active; }

    template <class T>
    std::vector<engine::Entity> with() {
        std::vector<engine::Entity> out;
        for (auto [e, c] : engine::query<engine::Entity, const T&>(world)) out.push_back(e);
        return out;
    }

    // Every entity of the hierarchy is on exactly `layers`.
    bool tree_on(engine::Entity root, engine::RenderLayers layers) const {
        // Layers must match exactly: {0, 13} fails against layer 0 although it contains it. An
        // entity with no RenderLayers fails too.
        if (!world.get<engine::RenderLayers>(root) || !(*world.get<engine::RenderLayers>(root) == layers)) return false;
        for (engine::Entity e : world.descendants(root))
            if (!world.get<engine::RenderLayers>(e) || !(*world.get<engine::RenderLayers>(e) == layers)) return false;
        return true;
    }

    // Entities without either material are passed over, so a tree that carries none also answers
    // true.
    bool tree_studio_lit(engine::Entity root) const {
        const auto& bodies = *world.get_resource<engine::Assets<GpuAnimatedThingMaterial>>();
        const auto& weapons = *world.get_resource<engine::Assets<SceneMeshMaterial>>();
        for (engine::Entity e : world.descendants(root)) {
            if (const auto* m = world.get<engine::MeshMaterial3d<GpuAnimatedThingMaterial>>(e))
                if (!in_studio_state(*bodies.get(m->handle.id()))) return false;
            if (const auto* m = world.get<engine::MeshMaterial3d<SceneMeshMaterial>>(e))
                if (!in_studio_state(*weapons.get(m->handle.id()))) return false;
        }
        return true;
    }
};

}  // namespace portrait_stage
