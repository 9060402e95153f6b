// The HUD's per-frame cost on an optimised build. Nameplates: 200 other
// players walking in front of the camera, their plates placed and shown
// every frame (bound 0.5 ms a frame). A steady HUD frame: the faceplates'
// bar, caption, tooltip, status and resurrection systems when nothing has
// changed (bound 0.05 ms a frame).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "hud/dfm_buff_status_ui.hpp"
#include "hud/dfm_hud_captions.hpp"
#include "hud/dfm_hud_composite.hpp"
#include "hud/dfm_nameplate_ui.hpp"
#include "hud/resurrection_ui.hpp"

namespace {

using namespace yeln_client;
namespace hud = yeln_dfm_client::controller::hud;
// Measures two HUD set-ups, each in an engine app of its own. Crowd moves 200 players before each
// update, so the nameplates have new positions to follow. SteadyHud builds a hero faceplate and
// some labels, lets them settle, and then updates with no further input. Both start with
// add_common, which supplies the clock, the image store and the primary window before any plugin
// is added.
constexpr int PLAYERS = 200;

void add_common(engine::App& app) {
    auto& w = app.world();
    w.init_resource<engine::Time<>>();
    w.init_resource<engine::Assets<engine::Image>>();
    w.spawn(engine::Window{}, engine::PrimaryWindow{});
}

struct Crowd {
    engine::App app;
    int frame = 0;
    std::vector<engine::Entity> players;

    Crowd() {
        add_common(app);
        app.add_plugins(dfm_nameplate_ui::plugin);
        auto& w = app.world();
        w.spawn(engine::Projection{}, engine::Transform::from_xyz(0, 5, 30), MainCamera{});
        for (int i = 0; i < PLAYERS; ++i) {
            net::server_event_apply::RemotePlayer player{.character_id = "player-" + std::to_string(i),
                                                         .name = "Walker " + std::to_string(i)};
            // 50 of the 200 players carry a guild name, so the crowd mixes players with and
            // without one.
            if (i % 4 == 0) player.organization.guild_name = "Oaks";
            // The entities are kept in index order because step() finds player i through this
            // list.
            players.push_back(w.spawn(std::move(player), engine::GlobalTransform{}));
        }
        // Players spawn with a default transform. Stepping first gives them their places before
        // any system sees them.
        step();
        app.update();
    }
    void step() {
        ++frame;
        auto& w = app.world();
        for (int i = 0; i < PLAYERS; ++i) {
            // The phase grows by 0.01 radian a frame and differs by one radian between neighbours,
            // so the players don't move in unison.
            const float a = 0.01f * float(frame) + float(i);
            // x stays within 20 of the centre and z between -42 and 3, in front of the camera at z
            // = 30, which looks along -z. In frame 1 player 0 is at about x = 0.2, z = -3.
            const glm::vec3 at{std::sin(a) * 20.0f, 0.0f, -float(i % 40) - std::cos(a) * 3.0f};
            // Written directly to the world transform, since the players are spawned without a
            // local one to derive it from.
            w.get_mut<engine::GlobalTransform>(players[i]).write() =
                engine::GlobalTransform::from(engine::Transform::from_translation(at));
        }
    }
};

void BM_TwoHundredNameplates(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        // Moving the players is inside the timed loop, so the result includes those 200 writes as
        // well as the update.
        crowd.step();
        crowd.app.update();
    }
}
BENCHMARK(BM_TwoHundredNameplates)->Unit(benchmark::kMicrosecond);

struct SteadyHud {
    engine::App app;
    SteadyHud() {
        add_common(app);
        auto& w = app.world();
        // The state, the resources and the message type are in place before the plugins are added
        // and the first update runs.
        app.insert_state(client_state::ClientState::InGame);
        w.insert_resource(hud::DfmHeroHudState{.name = "Wanderer", .hp = 80, .max_hp = 100});
        w.init_resource<hud::DfmTargetHudState>();
        w.init_resource<hud::DfmExpState>();
        w.init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
        w.init_resource<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>();
        w.init_resource<yeln_dfm_client::form::lifecycle::DfmFormRegistry>();
        app.add_message<yeln_net_client::SendWorldMessage>();
        app.add_plugins(dfm_hud_composite::plugin, dfm_hud_composite::caption_plugin, dfm_buff_status_ui::plugin,
                        dfm_resurrection_ui::plugin);
        // A hero faceplate whose bar is already built, and a few controls beside it.
        namespace lifecycle = yeln_dfm_client::form::lifecycle;
        namespace widget = yeln_dfm_client::widget;
        // Spawned first, because the panel and the labels name it as both owner and parent.
        const auto root = w.spawn(lifecycle::DfmFormRoot{"FORMHERO.DFM", "FORMHERO"}, engine::Node{});
        // The same handle goes to the panel's image node and to its composite, so both refer to
        // one image.
        const auto image = w.get_resource_mut<engine::Assets<engine::Image>>()->add(engine::Image{});
        w.spawn(widget::DfmControl{.class_name = "GUIPANEL", .name = "panelhpmp"}, widget::DfmControlOwner{root},
                engine::Node{.width = engine::px(64), .height = engine::px(64)}, engine::ImageNode(image),
                dfm_hud_composite::DfmHudHpMpComposite{image, 64, 64}, engine::ChildOf{root});
        for (int i = 0; i < 20; ++i)
            w.spawn(widget::DfmControl{.class_name = "GUILABEL", .name = "Label" + std::to_string(i)},
                    widget::DfmControlOwner{root}, engine::Node{}, engine::ChildOf{root});
        // Three updates take care of work caused by the set-up itself, such as newly added
        // entities, so that it doesn't count as part of a steady frame.
        for (int i = 0; i < 3; ++i) app.update();
    }
};

void BM_SteadyHudFrame(benchmark::State& state) {
    SteadyHud hud;
    for (auto _ : state) hud.app.update();
}
BENCHMARK(BM_SteadyHudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
