#pragma once
// Small scenes for the movement tests and benchmarks: a terrain (flat or
// sloped), a navigation grid with a wall, and a headless app with the
// movement system and everything it borrows.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "control/charge.hpp"
#include "control/player_movement.hpp"
#include "engine/app/app.hpp"

namespace movement_fixture {


namespace pm = yeln_client::player_movement;
using yeln_client::client_state::ClientState;

// 2×2 height grid over 0…256: stored heights are fifths of a unit.
inline yeln_client::scene_loader::SceneTerrain terrain(std::uint8_t near_z = 0, std::uint8_t far_z = 0,
                                                       std::string path = "MAP\\10300.SCE") {
    yeln_client::scene_loader::SceneTerrain t;
    t.scene_path = std::move(path);
    t.terrain.heightmap.width = t.terrain.heightmap.height = 2;
    t.terrain.heightmap.heights = {near_z, near_z, far_z, far_z};
    t.terrain.world_config = {5.0f, 0.0f, 256.0f, 256.0f};
    t.extent = {5.0f, 0.0f, 256.0f, 256.0f};
    return t;
}

// A 256-cell grid, all walkable but for a wall along world x = wall_x
// (column 256 − wall_x − 1) from row z0 to z1.
inline yeln_client::scene_navigation::SceneNavigation wall_navigation(int wall_x, int z0, int z1) {
    yeln_client::scene_navigation::SceneNavigation nav;
    nav.grid.size = 256;
    nav.grid.cells.assign(256u * 256u, 0);
    nav.mirror_x = 256.0f;
    const int column = 256 - wall_x - 1;
    for (int row = z0; row <= z1; ++row) nav.grid.cells[static_cast<std::size_t>(column + row * 256)] = 1;
    return nav;
}

// The movement system over one local player and one camera looking along −z.
struct MovementApp {
    engine::App app;
    engine::Entity player;
    engine::Entity camera;
    explicit MovementApp(glm::vec3 start = {100.0f, 0.0f, 100.0f}) {
        app.insert_resource(engine::Time<>{});
        app.init_resource<engine::ButtonInput<engine::KeyCode>>();
        app.insert_state(ClientState::InGame);
        app.insert_resource(yeln_dfm_client::controller::pet::DfmPetState{});
        app.insert_resource(yeln_client::dfm_buff_status_ui::DfmBuffStatusState{});
        app.insert_resource(yeln_client::scene_state::ScenePickerState{});
        app.insert_resource(yeln_client::gm_npc_editor::GmNpcEditorState{});
        app.insert_resource(yeln_dfm_client::focus::DfmKeyboardCaptured{});
        app.insert_resource(yeln_dfm_client::focus::DfmFocusTarget{});
        app.insert_resource(yeln_client::dfm_resurrection_ui::ResurrectionUiState{});
        app.insert_resource(pm::ClickToMoveState{});
        app.insert_resource(terrain());
        app.add_systems(engine::Update, pm::player_movement_system);
        player = world().spawn(yeln_client::PlayerCharacter{}, engine::Transform::from_translation(start));
        camera = world().spawn(yeln_client::MainCamera{}, engine::Transform{});
    }
    engine::World& world() { return app.world(); }
    void frame(float seconds = 0.1f) {
        world().get_resource_mut<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(seconds)));
        // Thrown, so a test fails and a benchmark stops.
        if (auto r = app.update(); !r) throw std::runtime_error(r.error());
    }
    void hold(engine::KeyCode key) { world().get_resource_mut<engine::ButtonInput<engine::KeyCode>>()->press(key); }
    void release(engine::KeyCode key) {
        world().get_resource_mut<engine::ButtonInput<engine::KeyCode>>()->release(key);
    }
    glm::vec3 position() { return world().get<engine::Transform>(player)->translation; }
    pm::ClickToMoveState& path() { return *world().get_resource_mut<pm::ClickToMoveState>(); }
    template <class R>
    R& res() {
        return *world().get_resource_mut<R>();
    }
};

}  // namespace movement_fixture
