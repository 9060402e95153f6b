/*
 * Sets up an app for tests of server world events, makes the events and feeds them in. build_app
 * puts the resources, the session and the state in place and adds the plugin last;
 * send_world_events then queues a batch and runs a single update. The two insert helpers stand
 * apart from build_app, so an app that adds its own plugins can take the borrowed resources alone.
 */
#pragma once
// A headless app with the server-event plugin and every resource its
// bundles borrow, and small builders of server world events.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "world_events/intake.hpp"
#include "world_events/plugin.hpp"

namespace server_event_fixture {

namespace ctl = yeln_dfm_client::controller;
using yeln_protocol::server_to_client::ServerToClient;

// The screen states and asset stores that the intake's bundles borrow.
inline void insert_intake_screens(engine::App& app) {
    app.insert_resource(ctl::skill::DfmSkillState{});
    app.insert_resource(ctl::dialog::DfmBackpackState{});
    app.insert_resource(ctl::hud::DfmHeroHudState{});
    app.insert_resource(ctl::hud::DfmExpState{});
    app.insert_resource(yeln_client::dfm_equip_ui::EquippedItemsState{});
    app.insert_resource(yeln_client::dfm_equip_ui::EquippedCosmeticsState{});
    app.insert_resource(yeln_client::dfm_system_message_ui::DfmSystemMessageState{});
    app.insert_resource(yeln_client::game_master::GameMasterState{});
    app.init_resource<engine::Assets<engine::Mesh>>();
    app.init_resource<engine::Assets<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial>>();
    app.init_resource<engine::Assets<yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset>>();
    app.init_resource<engine::Assets<engine::Image>>();
    app.init_resource<engine::Assets<yeln_client::scene_mesh_material::SceneMeshMaterial>>();
    app.insert_resource(ctl::hotkey::DfmHotkeyState{});
    app.insert_resource(ctl::hud::DfmTargetHudState{});
    app.insert_resource(ctl::pet::DfmPetState{});
    app.insert_resource(ctl::option_plus::DfmOptionPlusState{});
    app.insert_resource(ctl::dialog::DfmMsnState{});
    app.insert_resource(ctl::player_profile::DfmPlayerProfile{});
}

// ...and the scene-load and camera resources the plugin's bundles borrow too.
inline void insert_borrowed_resources(engine::App& app) {
    insert_intake_screens(app);
    app.insert_resource(yeln_client::scene_state::PendingSceneLoad{});
    app.insert_resource(yeln_client::CameraMode{});
}

// With no loaded_scene there is no SceneTerrain resource at all, rather than one with a blank
// path. A missing selected_character is different: the session resource is still inserted and just
// holds no id.
inline void build_app(engine::App& app, yeln_client::client_state::ClientState state,
                      std::optional<std::string_view> loaded_scene,
                      std::optional<yeln_types::CharacterId> selected_character) {
    app.insert_resource(engine::Time<>{});
    insert_borrowed_resources(app);
    // No archives: bodies are not built, and the systems that build them return.
    app.insert_resource(yeln_client::scene_state::DurizIrirCatalog{});
    app.insert_resource(yeln_net_client::SelectedCharacterSession{selected_character});
    app.insert_state(state);
    if (loaded_scene) {
        yeln_client::scene_loader::SceneTerrain terrain;
        terrain.scene_path = std::string(*loaded_scene);
        app.insert_resource(std::move(terrain));
    }
    // Added after the resources and the state, so they are already there when the plugin sets
    // itself up.
    app.add_plugins(yeln_client::net::server_event_apply::plugin);
}

// Delivers the events as the network bridge would and runs one frame.
inline bool send_world_events(engine::App& app, std::vector<ServerToClient> events) {
    // The pointer is used unchecked: the message type must be registered in the app before this
    // call.
    auto& messages = *app.world().get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>();
    // The whole batch is queued in the given order before the one update, so the events share a
    // frame. Call the function once per event to spread them over frames.
    for (auto& e : events) messages.write(yeln_net_client::ServerWorldEvent{std::move(e)});
    return app.update().has_value();
}

// Sets the scene and the character's id; the event's other fields keep their defaults, as in the
// builders below.
inline ServerToClient player_joined(std::string_view scene, std::string id = "other") {
    yeln_protocol::presence::PlayerJoinedEvent e;
    e.player.scene_path = std::string(scene);
    e.player.character.id = std::move(id);
    return ServerToClient{e};
}
inline ServerToClient mob_transform(std::string_view scene, std::string id = "mob") {
    yeln_protocol::snapshot::MobTransformEvent e;
    e.mob_id = std::move(id);
    e.scene_path = std::string(scene);
    return ServerToClient{e};
}
inline ServerToClient player_transform(std::string_view scene, std::string id) {
    yeln_protocol::presence::PlayerTransformEvent e;
    e.character_id = std::move(id);
    e.scene_path = std::string(scene);
    return ServerToClient{e};
}
// The index and count are stored as given, with no range check, so a test can send chunks out of
// order or leave one out.
inline ServerToClient chunk(std::string_view scene, std::uint32_t index, std::uint32_t count) {
    yeln_protocol::snapshot::MobSnapshotChunkEvent e;
    e.scene_path = std::string(scene);
    e.chunk_index = index;
    e.chunk_count = count;
    return ServerToClient{e};
}

}  // namespace server_event_fixture
