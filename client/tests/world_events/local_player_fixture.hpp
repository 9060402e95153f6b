#pragma once
// A headless world for the local body's builds: the asset stores, an empty
// game catalog, and spawners that record every body asked for and build a
// stand-in root (with one child part), or fail when told to. A rider is
// built as the player-body spawner builds one: a wrapper carrying the rider
// (the part) and the mount, the nameplate anchor on the rider.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>

#include "../catalog_fixture.hpp"
#include "characters/character_preview.hpp"
#include "characters/npc_spawner/mounts.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "core/nameplate_anchor.hpp"
#include "scene/scene_state.hpp"
#include "world_events/body_assembly.hpp"

namespace local_player_fixture {

using namespace yeln_client::net::server_event_apply;

struct SpawnLog {
    std::vector<CharacterBodyPlan> plans;
    bool fail = false;
};

// On every stand-in root, numbered in build order from 1.
struct BuiltBody {
    std::size_t serial = 0;
};
// On the stand-in's one child.
struct BuiltPart {};
// On the mount a rider's wrapper carries beside him.
struct BuiltMount {};

inline CharacterBodySpawners recording_spawners(std::shared_ptr<SpawnLog> log) {
    auto build = [log](engine::Commands& commands, CharacterBodyPlan plan) -> std::optional<engine::Entity> {
        const auto* parts = std::get_if<yeln_client::npc_spawner::PlayerBodyRequest>(&plan);
        const bool rider = parts && parts->mount_body_stem;
        log->plans.push_back(std::move(plan));
        if (log->fail) return std::nullopt;
        // The markers every real spawner leaves, which the callers take off.
        const engine::Entity root = commands
                                        .spawn(BuiltBody{log->plans.size()}, engine::Transform{},
                                               yeln_client::character_preview::CharacterPreview{},
                                               yeln_client::npc_spawner::NpcVisualRoot{})
                                        .id();
        const engine::Entity body = commands.spawn(BuiltPart{}, engine::ChildOf{root}).id();
        // The spawners leave the head anchor off; the plate then hangs over the root.
        commands.entity(body).insert(
            yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor{.anchor = root, .enabled = false});
        if (rider) {
            const engine::Entity mount = commands.spawn(BuiltMount{}, engine::ChildOf{root}).id();
            commands.entity(root).insert(yeln_client::npc_spawner::MountedPlayer{mount, body});
        }
        return root;
    };
    return {
        [build](engine::Commands& commands, const CharacterBodyStores&,
                const yeln_archive::catalog::LpqCatalog&,
                const RecipeOnlyBody& body) { return build(commands, body); },
        [build](
            engine::Commands& commands, const CharacterBodyStores&, const yeln_archive::catalog::LpqCatalog&,
            const yeln_client::npc_spawner::PlayerBodyRequest& request) { return build(commands, request); }};
}

// An app with everything a body build fetches.
struct BodyApp {
    engine::App app;
    std::shared_ptr<SpawnLog> log = std::make_shared<SpawnLog>();
    std::shared_ptr<yeln_client_test::TestCatalog> catalog;

    // With `recording` false the character spawners build real bodies from `files`.
    explicit BodyApp(
        bool recording = true,
        const std::map<std::string, std::vector<std::uint8_t>>& files = {{"DATA\\PLACEHOLDER.TXT", {1}}})
        : catalog(std::make_shared<yeln_client_test::TestCatalog>(yeln_client_test::catalog_of(files))) {
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<
            engine::Assets<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial>>();
        app.init_resource<engine::Assets<yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset>>();
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<engine::Assets<yeln_client::scene_mesh_material::SceneMeshMaterial>>();
        if (recording) app.insert_resource(recording_spawners(log));
        yeln_client::scene_state::DurizIrirCatalog game;
        // The catalog lives in the fixture; the resource only borrows it.
        game.archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(catalog, &catalog->catalog);
        app.insert_resource(std::move(game));
    }

    engine::World& world() { return app.world(); }
    std::size_t builds() const { return log->plans.size(); }
    const CharacterBodyPlan& last_plan() const { return log->plans.back(); }

    template <class... C>
    std::vector<engine::Entity> entities_with() {
        std::vector<engine::Entity> out;
        for (engine::Entity e : engine::query<engine::Entity, engine::With<C>...>(world())) out.push_back(e);
        return out;
    }
};

}  // namespace local_player_fixture
