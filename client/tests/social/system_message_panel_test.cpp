// The system-message panel in a headless app: built once the scrollbar skin
// is there, shown only in the world, rebuilt once per change of the lines or
// of the interface fonts, and scrolled to the newest line.

#include <gtest/gtest.h>

#include <yeln_fixture/canvas.hpp>

#include "../forms/form_test_kit.hpp"
#include "core/client_state.hpp"
#include "engine/app/state.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/text.hpp"
#include "scene/scene_markers.hpp"
#include "social/dfm_system_message_ui.hpp"

using namespace yeln_client;
using dfm_system_message_ui::DfmSystemMessageState;
using dfm_system_message_ui::SystemMessageLine;

// One line takes 19 px and each further one 16 more. A line holds 23 of these characters, so 24
// need two lines (19 + 16 = 35) and 47 need three (51). A line break in the text starts a new line
// in the same way.
TEST(SystemMessagePanel, BlockHeightsFollowTheWrappedLines) {
    struct Case {
        std::string text;
        float height;
    } cases[] = {
        {"Hello", 19.0f},
        {std::string(23, 'a'), 19.0f},
        {std::string(24, 'a'), 35.0f},
        {std::string(46, 'a'), 35.0f},
        {std::string(47, 'a'), 51.0f},
        {"one\ntwo", 35.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(dfm_system_message_ui::message_block_height(c.text), c.height) << c.text;
}

namespace {

struct PanelApp {
    form_test_kit::FormApp forms;
    explicit PanelApp(bool with_skin = true) {
        // The skin file is added before the app starts. Leaving it out gives the case in which the
        // panel cannot be built yet.
        if (with_skin) {
            const auto bytes = yeln_fixture::RgbaCanvas(96, 36, {120, 84, 44, 255}).dds();
            forms.add_file("INTERFACE\\GCGENERAL\\GCSBV.DDS", std::string(bytes.begin(), bytes.end()));
        }
        forms.app().init_state<client_state::ClientState>();
        forms.app().add_systems(engine::Update, dfm_system_message_ui::tick_system_message_ui);
        forms.app().init_resource<DfmSystemMessageState>();
        forms.start();
    }
    engine::World& world() { return forms.world(); }
    DfmSystemMessageState& sink() { return *world().get_resource_mut<DfmSystemMessageState>(); }
    // The new state is only requested here, and the frame that follows lets the app apply it. The
    // camera is spawned before that frame.
    void enter_world() {
        world().get_resource_mut<engine::NextState<client_state::ClientState>>()->set(client_state::ClientState::InGame);
        world().spawn(MainCamera{});
        forms.frame();
    }
    // Callers index the result by line number, with 0 for the oldest, so they count on the query
    // giving the entities in that order.
    std::vector<engine::Entity> lines() {
        std::vector<engine::Entity> out;
        for (const engine::Entity e : engine::query<engine::Entity, engine::With<SystemMessageLine>>(world()))
            out.push_back(e);
        return out;
    }
    // Needs a built panel, since root is empty until then.
    engine::Visibility visibility() { return *world().get<engine::Visibility>(*sink().root); }
};

}  // namespace

TEST(SystemMessagePanel, ShowsOnlyInTheWorldWithItsLinesNewestInView) {
    PanelApp app;
    ASSERT_TRUE(app.sink().root);
    app.forms.frame();
    EXPECT_EQ(app.visibility(), engine::Visibility::Hidden) << "not on the login screens";
    // With no lines the content is as high as the visible area, 300 px, so there is nothing to
    // scroll.
    EXPECT_EQ(app.world().get<engine::Node>(*app.sink().content)->height, engine::px(300.0f));

    app.enter_world();
    app.forms.frame();
    EXPECT_EQ(app.visibility(), engine::Visibility::Visible);
    for (int i = 0; i < 20; ++i) app.sink().push("You use the Red Potion.");
    app.forms.frame();
    const auto lines = app.lines();
    ASSERT_EQ(lines.size(), 20u);
    // Twenty lines of 19 px make 380. The last one starts at 19 * 19 = 361, and its node is 17 px
    // high, 2 less than the block it stands in.
    EXPECT_EQ(app.world().get<engine::Node>(*app.sink().content)->height, engine::px(380.0f));
    EXPECT_EQ(app.world().get<engine::Node>(lines[19])->top, engine::px(19.0f * 19));
    EXPECT_EQ(app.world().get<engine::Node>(lines[19])->height, engine::px(17.0f));
    EXPECT_EQ(app.world().get<engine::Text>(lines[0])->font_size, 13.0f);
    // After layout the offset is clamped to the end of the 380-pixel content.
    app.forms.frame();
    // The end of the content is 380 - 300 = 80 px down, the offset at which the newest line is in
    // view.
    EXPECT_NEAR(app.world().get<engine::ScrollPosition>(*app.sink().viewport)->offset.y, 80.0f, 0.5f);

    // Quiet frames rebuild nothing; a push rebuilds once.
    app.forms.frame();
    EXPECT_EQ(app.lines(), lines);
    app.sink().push("Level up!");
    app.forms.frame();
    EXPECT_EQ(app.lines().size(), 21u);
    // A push replaces all line entities and does not append to them, so an entity kept from before
    // the push is dead afterwards.
    EXPECT_FALSE(app.world().is_alive(lines[0]));
    EXPECT_EQ(app.sink().rendered_generation, app.sink().generation);
}

TEST(SystemMessagePanel, AFontChangeRedrawsEveryLine) {
    PanelApp app;
    app.sink().push("first");
    app.forms.frame();
    const auto before = app.lines();
    ASSERT_EQ(before.size(), 1u);
    // Inserting the resource is enough to count as a font change, although the lines themselves
    // stay the same. New entities prove the redraw, and the next frame must keep them, or the
    // panel would be rebuilt on each frame.
    app.world().insert_resource(ui_fonts::GameUiFonts{});
    app.forms.frame();
    const auto after = app.lines();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after, before);
    app.forms.frame();
    EXPECT_EQ(app.lines(), after);
}

TEST(SystemMessagePanel, WaitsForItsSkinAndKeepsTheLinesMeanwhile) {
    PanelApp app(false);
    app.sink().push("kept");
    app.forms.frame();
    // Without the skin there is no root and no line entity, but the pushed text stays in the state
    // and is not lost.
    EXPECT_FALSE(app.sink().root);
    EXPECT_TRUE(app.lines().empty());
    EXPECT_EQ(app.sink().lines.size(), 1u);
}
