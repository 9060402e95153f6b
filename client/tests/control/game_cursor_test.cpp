/*
 * Checks which pixels the colour keys make transparent and how often a window's cursor is written.
 * The first test passes single pixels through apply_color_keys. The second runs tick_game_cursor
 * in a small app, where a counter later in the same frame records changed cursor icons. The image
 * resource decides what the system does with a window's icon, and the applied flag in
 * GameCursorState records that the custom cursor is in place.
 */
#include <gtest/gtest.h>

#include "control/game_cursor.hpp"

using namespace yeln_client::game_cursor;

// Two exact colours are keys, whatever their alpha: (0, 64, 0) and (0, 128, 128). One step off in
// blue keeps the pixel. An alpha of 16 or less also clears a pixel of another colour, while 17
// leaves it as it is. A cleared pixel loses its colour along with its alpha.
TEST(GameCursor, ColourKeysClearTheBackground) {
    struct Case {
        std::array<std::uint8_t, 4> in, out;
    };
    const Case cases[] = {
        {{0, 64, 0, 255}, {0, 0, 0, 0}},     {{0, 128, 128, 200}, {0, 0, 0, 0}},
        {{200, 10, 10, 16}, {0, 0, 0, 0}},   {{200, 10, 10, 17}, {200, 10, 10, 17}},
        {{0, 64, 1, 255}, {0, 64, 1, 255}},  {{0, 128, 127, 255}, {0, 128, 127, 255}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> px(c.in.begin(), c.in.end());
        px.push_back(9);  // a trailing partial pixel is left alone
        apply_color_keys(px);
        EXPECT_EQ(std::vector<std::uint8_t>(px.begin(), px.begin() + 4),
                  std::vector<std::uint8_t>(c.out.begin(), c.out.end()));
        EXPECT_EQ(px[4], 9);
    }
}

namespace {

struct IconWrites {
    int n = 0;
};
// The Changed filter matches icons inserted or written since this system last ran, so an insert of
// an equal icon counts too.
void count_icon_writes(engine::Query<engine::Entity, engine::Changed<engine::CursorIcon>> icons,
                       engine::ResMut<IconWrites> writes) {
    if (!icons.is_empty()) writes.write().n += static_cast<int>(icons.count());
}

struct CursorApp {
    engine::App app;
    CursorApp() {
        app.init_resource<GameCursorImage>();
        app.init_resource<GameCursorState>();
        app.init_resource<IconWrites>();
        app.add_systems(engine::Update, tick_game_cursor);
        // Last runs after Update, so a write by the cursor system is counted in the frame that
        // made it.
        app.add_systems(engine::Last, count_icon_writes);
    }
    // How many times a window's cursor was written over `frames` frames.
    int writes(int frames) {
        // Starts each measurement from zero, so counts from earlier frames do not leak in.
        app.world().get_resource_mut<IconWrites>()->n = 0;
        for (int i = 0; i < frames; ++i) EXPECT_TRUE(app.update().has_value());
        return app.world().get_resource<IconWrites>()->n;
    }
};

}  // namespace

TEST(GameCursor, TheSystemCursorIsAskedForEveryFrameUntilTheImageIsSetOnce) {
    CursorApp t;
    const engine::Entity window = t.app.world().spawn(engine::Window{});
    // Whatever icon the window holds while the image is unavailable goes in
    // that frame: the system cursor is asked for in every frame, not once.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        t.app.world().insert(window, engine::CursorIcon{engine::SystemCursorIcon::Pointer});
        ASSERT_TRUE(t.app.update().has_value());
        EXPECT_FALSE(t.app.world().get<engine::CursorIcon>(window));
        EXPECT_FALSE(t.app.world().get_resource<GameCursorState>()->applied);
    }
    *t.app.world().get_resource_mut<GameCursorImage>() =
        GameCursorImage{engine::CustomCursor{{1, 2, 3, 255}, 1, 1, 1, 1}, true};
    // Five frames with the image ready give one write, not five.
    EXPECT_EQ(t.writes(5), 1) << "the custom cursor is inserted once";
    const auto& custom = std::get<engine::CustomCursor>(t.app.world().get<engine::CursorIcon>(window)->icon);
    EXPECT_EQ(custom.hotspot_x, 1u);
    EXPECT_EQ(custom.hotspot_y, 1u);
    EXPECT_TRUE(t.app.world().get_resource<GameCursorState>()->applied);

    CursorApp two;
    two.app.world().spawn(engine::Window{});
    two.app.world().spawn(engine::Window{});
    EXPECT_EQ(two.writes(3), 0) << "with two windows nothing changes";
}
