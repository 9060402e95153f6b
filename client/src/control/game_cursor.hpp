#pragma once
// The game's own mouse pointer: "INTERFACE\GCGENERAL\SC.DDS" from the
// archives, its colour-key background made transparent, put on the window
// once with its hot spot at (1, 1). Without the image the system cursor is
// asked for every frame (the window's cursor icon taken off), so nothing
// else's icon stays on the window meanwhile.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/window/window.hpp"
#include "scene/scene_state.hpp"

namespace yeln_client::game_cursor {

inline constexpr std::string_view CURSOR_PATH = "INTERFACE\\GCGENERAL\\SC.DDS";
inline constexpr std::uint32_t HOTSPOT = 1;

struct GameCursorImage {
    // The decoded, keyed pixels; absent until loaded and after a failed load.
    std::optional<engine::CustomCursor> image;
    bool load_attempted = false;
};

struct GameCursorState {
    bool applied = false;
    bool operator==(const GameCursorState&) const = default;
};

// Pixels (0, 64, 0), (0, 128, 128) (any alpha) and alpha ≤ 16 become (0, 0, 0, 0).
void apply_color_keys(std::span<std::uint8_t> rgba);

void load_game_cursor_image(engine::ResMut<GameCursorImage> cursor, engine::ResOpt<scene_state::DurizIrirCatalog> catalog);

struct GameCursorContext {
    engine::Res<GameCursorImage> image;
    engine::Query<engine::Entity, engine::Mut<engine::Window>> windows;
};

void tick_game_cursor(engine::Commands commands, GameCursorContext context, engine::ResMut<GameCursorState> state);

void plugin(engine::App& app);

}  // namespace yeln_client::game_cursor
