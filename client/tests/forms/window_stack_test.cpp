// Raising form windows: the shared counter, the two bands and compaction;
// a dialog kept above the window it was opened from.

#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "engine/app/schedule.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/window/dialog_opener.hpp"

namespace {

namespace lifecycle = yeln_dfm_client::form::lifecycle;

// The raises one frame performs: (entity, stay on top).
struct Raises {
    std::vector<std::pair<engine::Entity, bool>> pending;
    std::vector<std::int32_t> bases;
};

void raise_windows(engine::ResMut<Raises> raises, engine::ResMut<lifecycle::DfmWindowZCounter> counter,
                   lifecycle::FormZIndices roots) {
    if (raises->pending.empty()) return;
    for (const auto& [entity, on_top] : raises->pending) {
        raises.write().bases.push_back(lifecycle::bring_to_front(entity, counter, on_top, roots));
    }
    raises.write().pending.clear();
}

struct Stack : ::testing::Test {
    engine::App app;
    void SetUp() override {
        app.init_resource<Raises>();
        app.init_resource<lifecycle::DfmWindowZCounter>();
        app.add_systems(engine::Update, raise_windows);
    }
    engine::Entity window(std::int32_t z = 0) {
        return app.world().spawn(lifecycle::DfmFormRoot{}, engine::ZIndex{z});
    }
    void raise(engine::Entity e, bool on_top = false) {
        app.world().get_resource_mut<Raises>()->pending.push_back({e, on_top});
        ASSERT_TRUE(app.update());
    }
    std::int32_t z(engine::Entity e) { return app.world().get<engine::ZIndex>(e)->value; }
    std::int32_t counter() { return app.world().get_resource<lifecycle::DfmWindowZCounter>()->value; }
};

}  // namespace

TEST_F(Stack, PlainAndStayOnTopShareOneCounter) {
    const auto top = window();
    const auto a = window();
    const auto b = window();
    raise(top, true);
    EXPECT_EQ(z(top), 10001);
    raise(a);
    raise(b);
    EXPECT_EQ(z(a), 502);
    EXPECT_EQ(z(b), 503);
    raise(a);
    EXPECT_EQ(z(a), 504);
    EXPECT_EQ(app.world().get_resource<Raises>()->bases, (std::vector<std::int32_t>{10000, 500, 500, 500}));

    // A root that is gone still takes a value.
    const auto gone = window();
    app.world().despawn(gone);
    raise(gone);
    EXPECT_EQ(counter(), 5);
}

TEST_F(Stack, CompactsBeforeThePlainBandEnds) {
    const auto hud = window(105);
    const auto loading = window(lifecycle::LOADING_FORM_Z);
    const auto top = window();
    const auto low = window();
    const auto high = window();
    raise(top, true);
    raise(low);
    raise(high);
    for (int i = 0; i < 500; ++i) {
        raise(i % 2 ? low : high);
        ASSERT_LT(z(low), lifecycle::LOADING_FORM_Z);
        ASSERT_LT(z(high), lifecycle::LOADING_FORM_Z);
    }
    EXPECT_GT(z(low), z(high));  // the last raise stays on top
    EXPECT_GT(z(top), lifecycle::STAY_ON_TOP_Z_BASE);
    EXPECT_EQ(z(hud), 105);
    EXPECT_EQ(z(loading), lifecycle::LOADING_FORM_Z);
}

TEST(WindowStack, CompactionKeepsTheOrder) {
    const std::vector<lifecycle::WindowStackEntry> in = {
        {engine::Entity{}, lifecycle::WINDOW_Z_BASE, 390},
        {engine::Entity{}, lifecycle::STAY_ON_TOP_Z_BASE, 12},
        {engine::Entity{}, lifecycle::WINDOW_Z_BASE, 200},
    };
    const auto out = lifecycle::compact_window_stack(in);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].offset, 1);
    EXPECT_EQ(out[0].base, lifecycle::STAY_ON_TOP_Z_BASE);
    EXPECT_EQ(out[1].offset, 2);
    EXPECT_EQ(out[2].offset, 3);
    EXPECT_EQ(out[2].base, lifecycle::WINDOW_Z_BASE);
}

// A dialog opened from a window stands above it and every other shown
// window: raised again when one is raised over it, and closed (with its closing message) when the
// window closes or goes.
TEST_F(Stack, ADialogStaysAboveItsWindowAndClosesWithIt) {
    app.add_messages<lifecycle::DfmFormClosed>();
    app.add_systems(engine::Update, engine::system(yeln_dfm_client::window::tick_dialog_openers).after(raise_windows));
    const auto shown = [&](engine::Entity e) { return app.world().get<engine::Node>(e)->display != engine::Display::None; };
    const auto messenger = window();
    app.world().insert(messenger, engine::Node{});
    const auto box = app.world().spawn(lifecycle::DfmFormRoot{"FORMINPUT.DFM"}, engine::ZIndex{0}, engine::Node{},
                                       yeln_dfm_client::window::DfmDialogOpener{messenger});
    raise(box);
    raise(messenger);  // a press on the messenger
    EXPECT_GT(z(box), z(messenger));
    raise(box);
    const std::int32_t kept = z(box);
    ASSERT_TRUE(app.update());
    EXPECT_EQ(z(box), kept) << "above its window already: left where it is";
    EXPECT_TRUE(shown(box));

    // Another window raised by a press: the question comes back in front of it;
    // a hidden window stands over nothing, and a second question shown at
    // once does not climb over the first frame after frame.
    const auto other = app.world().spawn(lifecycle::DfmFormRoot{"FORMEQUIP.DFM", "FORMEQUIP", true},
                                         engine::ZIndex{0}, engine::Node{});
    raise(other);
    EXPECT_GT(z(box), z(other));
    app.world().get_mut<engine::Node>(other).write().display = engine::Display::None;
    raise(other);
    const std::int32_t in_front = z(box);
    ASSERT_TRUE(app.update());
    EXPECT_EQ(z(box), in_front);
    app.world().get_mut<engine::Node>(other).write().display = engine::Display::Flex;
    const auto second = app.world().spawn(lifecycle::DfmFormRoot{"FORMMESSAGEBOX.DFM", "FORMMESSAGEBOX", true},
                                          engine::ZIndex{0}, engine::Node{},
                                          yeln_dfm_client::window::DfmDialogOpener{messenger});
    ASSERT_TRUE(app.update());
    const std::int32_t counted = counter();
    ASSERT_TRUE(app.update());
    ASSERT_TRUE(app.update());
    EXPECT_EQ(counter(), counted);
    EXPECT_GT(z(box), z(other));
    EXPECT_GT(z(second), z(other));
    app.world().despawn(second);
    app.world().despawn(other);

    app.world().get_mut<engine::Node>(messenger).write().display = engine::Display::None;
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(shown(box));
    std::vector<std::string> closed;
    const auto* messages = app.world().get_resource<engine::Messages<lifecycle::DfmFormClosed>>();
    for (auto id = messages->oldest_id(); id < messages->next_id(); ++id) closed.push_back(messages->at(id)->form_name);
    EXPECT_EQ(closed, std::vector<std::string>{"FORMINPUT.DFM"});

    // Its window gone: the box, shown again, closes too.
    app.world().get_mut<engine::Node>(box).write().display = engine::Display::Flex;
    app.world().despawn(messenger);
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(shown(box));
}
