// Game code is written against this shape of the engine: a module's systems
// are plain functions over resources, queries and messages, gathered into a
// plugin that orders them against another module's systems. This file keeps
// that shape compiling and checks that a module that only looks marks nothing.

#include "engine/app/core_plugins.hpp"
#include "engine/engine.hpp"
#include "engine/ui/ui.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace shape_test {

enum class ClientState { Login, InGame };

namespace scene {
struct SceneProgress {
    float loaded = 0.0f;
};
// The guard limits the write to the first run: loaded goes from 0 to 1, and later runs only read
// it.
void load_scene(engine::ResMut<SceneProgress> progress) {
    if (progress->loaded < 1.0f) progress.write().loaded = 1.0f;
}
}  // namespace scene

namespace loading {

struct LoadingState {
    float progress = 0.0f;
    int toggles = 0;
};
struct FormRoot {
    std::string name;
};
struct LoadingRoot {};
struct FormToggled {
    std::string form;
};
// The equality operator is what set_if_neq in update_spinner compares with, so a new field takes
// part in that check automatically.
struct Spinner {
    int turns = 0;
    bool operator==(const Spinner&) const = default;
};
struct LoadingSystems {};

// A named bundle of parameters, fetched field by field.
struct SpinnerUi {
    engine::Query<engine::Mut<Spinner>> spinners;
    engine::Res<LoadingState> loading;
};

// Accumulates frame time, counts toggles of the "loading" form and shows each root. Every write()
// sits behind a condition, because taking it marks the value changed even if the same data is
// stored.
void tick_loading_screen(engine::Res<engine::Time<>> time, engine::ResMut<LoadingState> loading,
                         engine::Query<engine::Entity, const FormRoot&, engine::Mut<engine::Node>,
                                       engine::With<LoadingRoot>>
                             roots,
                         engine::MessageReader<FormToggled> toggles, engine::Commands commands) {
    for (const auto& toggle : toggles.read())
        if (toggle.form == "loading") loading.write().toggles += 1;
    for (auto [entity, root, node] : roots) {
        if (node->display != engine::Display::Flex) node.write().display = engine::Display::Flex;  // reads mark nothing
        // The insert goes through the command queue, replacing the empty FormRoot after this loop
        // has read it. Later frames see "loading" and queue nothing.
        if (root.name.empty()) commands.entity(entity).insert(FormRoot{"loading"});
    }
    if (time->delta_secs() > 0.0f) loading.write().progress += time->delta_secs();
}

// Truncates progress to whole turns, so 0.2 to 0.8 all give 0 and equal the spawned value. The
// spinner is first written when progress reaches 1.
void update_spinner(SpinnerUi ui) {
    for (auto spinner : ui.spinners) spinner.set_if_neq(Spinner{static_cast<int>(ui.loading->progress)});
}

// The chain makes update_spinner see the progress added in the same frame. Both systems are
// skipped unless the state is InGame.
void plugin(engine::App& app) {
    app.init_resource<LoadingState>()
        .add_message<FormToggled>()
        .configure_sets(engine::Update, engine::set<LoadingSystems>().after(scene::load_scene))
        .add_systems(engine::Update, engine::chain(tick_loading_screen, update_spinner)
                                         .in_set<LoadingSystems>()
                                         .run_if(engine::in_state(ClientState::InGame))
                                         .after(scene::load_scene));
}

}  // namespace loading
}  // namespace shape_test

namespace {

using namespace shape_test;

// Counts runs of watch_nodes that saw a change, not the number of nodes changed.
struct Watch {
    int node_changes = 0;
};
void watch_nodes(engine::Query<engine::Entity, engine::Changed<engine::Node>> changed, engine::ResMut<Watch> w) {
    if (!changed.is_empty()) w.write().node_changes += 1;
}

TEST(GameModuleShape, RunsOrderedAndMarksOnlyWhatItWrites) {
    engine::App app;
    // A fixed 200 ms step keeps progress independent of how fast the test runs.
    app.insert_resource(
        engine::TimeUpdateStrategy{engine::TimeUpdateManualDuration{std::chrono::milliseconds(200)}});
    app.add_plugins(engine::time_plugin, loading::plugin);
    app.insert_state(ClientState::InGame).init_resource<scene::SceneProgress>().init_resource<Watch>();
    app.add_systems(engine::Update, scene::load_scene);
    // Running in PostUpdate, after Update, lets the spawn and the switch to Flex fall into one
    // observation.
    app.add_systems(engine::PostUpdate, watch_nodes);
    engine::Node hidden;
    // Starting at None forces tick_loading_screen to take its write branch once.
    hidden.display = engine::Display::None;
    app.world().spawn(loading::FormRoot{}, std::move(hidden), loading::LoadingRoot{},
                      engine::DespawnOnExit{ClientState::InGame});
    app.world().spawn(loading::Spinner{});
    // Ten steps of 0.2 s add up to at most about 2, which leaves room above the 1.0 checked below.
    for (int i = 0; i < 10; ++i) app.update();

    auto info = app.schedule_info(engine::Update);
    ASSERT_TRUE(info);
    // Systems are looked up by qualified function name, so renaming or moving either function
    // means updating these strings.
    EXPECT_LT(info->index_of("shape_test::scene::load_scene"), info->index_of("shape_test::loading::tick_loading_screen"));
    auto roots = engine::query<const loading::FormRoot&, const engine::Node&>(app.world());
    auto root = roots.single();
    ASSERT_TRUE(root);
    EXPECT_EQ(std::get<0>(*root).name, "loading");
    EXPECT_EQ(std::get<1>(*root).display, engine::Display::Flex);
    // The node changed in the first frame (spawned, then shown); the frames
    // after only read it.
    EXPECT_EQ(app.world().get_resource<Watch>()->node_changes, 1);
    const float progress = app.world().get_resource<loading::LoadingState>()->progress;
    EXPECT_GT(progress, 1.0f);
    // Equality holds because the spinner was set from this same progress value in the last frame;
    // running update_spinner first could leave it one step behind.
    EXPECT_EQ(engine::query<const loading::Spinner&>(app.world()).single().value()->turns, static_cast<int>(progress));
}

}  // namespace
