// The map screens' frame: the radar and the area map open, a walk of 256
// dots and 100 NPC icons, every map system once; and one route search over
// the parsed map-loading table. Bounds on an optimised build: 0.5 ms a
// frame, 0.05 ms a route search.

#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <string>

#include "control/map_travel.hpp"
#include "engine/app/app.hpp"
#include "maps_pvp/radar_clock.hpp"
#include "maps_pvp/world_map.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::dfm_gameplay_map_ui;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
namespace widget = yeln_dfm_client::widget;

// A form root with one control, as the form framework spawns them.
void spawn_form(engine::World& world, const char* form, const char* panel) {
    // The form is keyed by its file name, so "FORMMAP" gives "FORMMAP.DFM" as the first field and
    // the bare name as the second.
    const auto root = world.spawn(lifecycle::DfmFormRoot{std::string(form) + ".DFM", form, false}, engine::Node{});
    const auto control = world.spawn(widget::DfmControl{.class_name = "GUIPANEL", .name = panel},
                                     widget::DfmControlOwner{root}, engine::Node{});
    // The control is tied to its root twice, through DfmControlOwner and through the hierarchy,
    // and both links must name the same root.
    world.set_parent(control, root);
}

// The constructor builds the whole world and runs one update, so the benchmark loop starts with a
// world that has already been through a frame. Resources and messages are registered before that
// update, because the chained systems first run there.
struct MapFrame {
    engine::App app;
    MapFrame() {
        auto& w = app.world();
        app.insert_resource(DfmMapState{"MAP\\10300.SCE", "Field", {128.0, 128.0}, 10300});
        app.insert_resource(DfmRadarZoomState{});
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<engine::Assets<RadarMapMaterial>>();
        app.init_resource<DfmGameplayMapTextureCache>();
        app.init_resource<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>();
        app.init_resource<yeln_dfm_client::form::DfmSharedResources>();
        app.init_resource<RadarClockSource>();
        app.add_message<lifecycle::DfmControlActivated>();
        // Four portals stand in a row at x = 100, 110, 120 and 130, all with z = 120.
        scene_portals::ScenePortals portals;
        for (int i = 0; i < 4; ++i) {
            scene_portals::ScenePortal p;
            p.source_position = {100.0f + 10.0f * static_cast<float>(i), 0.0f, 120.0f};
            portals.portals.push_back(p);
        }
        app.insert_resource(std::move(portals));
        player_movement::ClickToMoveState walk;
        // The start point goes in first, so the path is never empty and the begin() + 1 below
        // stays valid.
        walk.display_path.push_back({0.0f, 0.0f, 128.0f});
        // Each step is 3.5 * 0.25 = 0.875 units along x, so point 300 lies at x = 262.5. With the
        // start point the path holds 301 points, more than the 256 dots being measured.
        for (int i = 1; i <= 300; ++i) walk.display_path.push_back({3.5f * static_cast<float>(i) * 0.25f, 0, 128.0f});
        // The waypoints are the same path without its start, 300 points in all. They are copied
        // out before walk is moved into the world on the next line.
        walk.waypoints.assign(walk.display_path.begin() + 1, walk.display_path.end());
        app.insert_resource(std::move(walk));
        // The NPCs stand 2 units apart along x, from 0 to 198, with z = 100. Each gets its
        // GlobalTransform directly at spawn.
        for (int i = 0; i < 100; ++i)
            w.spawn(engine::GlobalTransform::from(engine::Transform::from_xyz(static_cast<float>(i * 2), 0, 100)),
                    net::server_event_apply::RemoteNpc{});
        spawn_form(w, "FORMMAP", "PanelMap");
        spawn_form(w, "FORMRADAR", "PanelRadar");
        // The chain fixes the order to the one listed: button handling first, then the map
        // windows, the clock, the path dots and the icon markers. A later system can therefore
        // rely on what an earlier one wrote in the same frame.
        app.add_systems(engine::Update,
                        engine::chain(handle_radar_mode_buttons, tick_gameplay_map_ui,
                                      tick_gameplay_radar_clock_and_realm, tick_gameplay_map_path_dots,
                                      tick_gameplay_map_icon_markers));
        app.update();
    }
};

void BM_RadarAndAreaMapFrame(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count.
    // Each call builds a fresh frame, and that setup stays outside the timed loop.
    MapFrame f;
    for (auto _ : state)
        if (!f.app.update()) state.SkipWithError("frame failed");
    // One item is one frame, so the reported item rate is frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RadarAndAreaMapFrame)->Unit(benchmark::kMicrosecond);

// A chain of 100 scenes, each also linked to a dead end, searched end to end.
void BM_RouteSearchAfterParse(benchmark::State& state) {
    std::string table;
    // Each scene gets two rows. For i = 0 they are 10000 to 20000, a dead end with no row of its
    // own, and 10000 to 10001, the next link. The last link, for i = 99, leads to 10100, which is
    // the destination searched for below.
    for (int i = 0; i < 100; ++i) {
        table += fmt::format("{}, 0, 0, {}\n", 10000 + i, 20000 + i);
        table += fmt::format("{}, 0, 0, {}\n", 10000 + i, 10001 + i);
    }
    // Parsing happens once, before the loop, so only the search is timed.
    const RouteGraph graph = parse_route_table(table);
    for (auto _ : state) {
        auto hop = next_route_hop(graph, 10000, 10100);
        // The search returns the first scene to enter, not the destination, so the right answer is
        // 10001 although the goal is 10100.
        if (hop != 10001u) state.SkipWithError("wrong hop");
        // Keeps the optimiser from dropping a search whose result is otherwise hardly used.
        benchmark::DoNotOptimize(hop);
    }
}
BENCHMARK(BM_RouteSearchAfterParse)->Unit(benchmark::kMicrosecond);

}  // namespace

