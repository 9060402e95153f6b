/*
 * Loads the pointer picture from the archives, clears its key colours and puts it on the window as
 * a cursor icon. load_game_cursor_image leaves the result in GameCursorImage, and
 * tick_game_cursor, chained right behind it, can use it in the same frame. GameCursorState
 * remembers that the icon was inserted, so the pixels are handed over once and not every frame.
 */
#include "control/game_cursor.hpp"

#include <yeln_dds/dds.hpp>

namespace yeln_client::game_cursor {

void apply_color_keys(std::span<std::uint8_t> rgba) {
    // Whole pixels only: with 10 bytes, i = 0 and 4 are handled and the last two bytes stay as
    // they are.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const std::uint8_t r = rgba[i], g = rgba[i + 1], b = rgba[i + 2], a = rgba[i + 3];
        const bool green_key = r == 0 && g == 64 && b == 0;
        const bool teal_key = r == 0 && g == 128 && b == 128;
        if (green_key || teal_key || a <= 16) rgba[i] = rgba[i + 1] = rgba[i + 2] = rgba[i + 3] = 0;
    }
}

void load_game_cursor_image(engine::ResMut<GameCursorImage> cursor,
                            engine::ResOpt<scene_state::DurizIrirCatalog> catalog) {
    if (cursor->load_attempted) return;
    // Returning before load_attempted is set lets the next frame try again.
    if (!catalog || !catalog->archives) return;  // the game data is not open yet
    GameCursorImage next;
    next.load_attempted = true;  // never retried, whatever follows
    if (auto bytes = catalog->archives->read_file_by_path(CURSOR_PATH)) {
        // A picture with fewer bytes than its size needs is refused, so the resize below can only
        // cut: 32 x 32 keeps 4096 bytes.
        if (auto decoded = yeln_dds::decode_dds_to_rgba(*bytes);
            decoded && decoded->width > 0 && decoded->height > 0 &&
            decoded->rgba.size() >= std::size_t{decoded->width} * decoded->height * 4) {
            decoded->rgba.resize(std::size_t{decoded->width} * decoded->height * 4);  // the first level only
            apply_color_keys(decoded->rgba);
            next.image = engine::CustomCursor{std::move(decoded->rgba), decoded->width, decoded->height, HOTSPOT,
                                              HOTSPOT};
        }
    }
    cursor.write() = std::move(next);
}

void tick_game_cursor(engine::Commands commands, GameCursorContext context, engine::ResMut<GameCursorState> state) {
    auto window = context.windows.single();
    if (!window) return;
    auto [entity, win] = *window;
    const auto show = [&] {
        if (!win->cursor_options.visible) win.write().cursor_options.visible = true;
    };
    if (context.image->load_attempted && context.image->image) {
        // Once the icon is on, visibility is left alone here; show() runs only up to that point.
        if (state->applied) return;
        show();
        commands.entity(entity).insert(engine::CursorIcon{*context.image->image});
        state.write() = GameCursorState{.applied = true};
        return;
    }
    show();
    state.set_if_neq(GameCursorState{.applied = false});
    // Asked for in every frame the image is unavailable; with no icon on the
    // window the system cursor shows.
    commands.entity(entity).remove<engine::CursorIcon>();
}

void plugin(engine::App& app) {
    app.insert_resource_if_absent(GameCursorImage{});
    app.insert_resource_if_absent(GameCursorState{});
    app.add_systems(engine::Update, engine::chain(load_game_cursor_image, tick_game_cursor));
}

}  // namespace yeln_client::game_cursor
