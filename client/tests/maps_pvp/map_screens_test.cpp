// The map screens in a headless app on forms built in code: the radar and
// the area map with their content, zoom, dots, icons, clock and emblem; the
// world map's detail panel; a travel press and automatic travel through two
// portals of synthetic scenes.

#include <gtest/gtest.h>

#include <string>

#include <yeln_fixture/canvas.hpp>

#include "../control/movement_fixture.hpp"
#include "../forms/form_test_kit.hpp"
#include "control/map_travel.hpp"
#include "core/client_state.hpp"
#include "maps_pvp/map_plugin.hpp"
#include "maps_pvp/radar_clock.hpp"
#include "maps_pvp/world_map.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_gameplay_map_ui;
using form_test_kit::DfmObject;
using yeln_dfm_client::widget::DfmCaption;

namespace {

// Packs a one-colour canvas into DDS bytes, as a string because the kit's `add_file` is handed
// file contents that way. The pixels don't matter to these tests, which compare handles, rects and
// nodes, so one colour does for each texture.
std::string dds(std::uint32_t w, std::uint32_t h) {
    const auto bytes = yeln_fixture::RgbaCanvas(w, h, {90, 140, 60, 255}).dds();
    return std::string(bytes.begin(), bytes.end());
}

DfmObject control(std::string name, std::string klass, int l, int t, int w, int h) {
    DfmObject o(std::move(name), std::move(klass));
    o.num("Left", l).num("Top", t).num("Width", w).num("Height", h);
    return o;
}

// The tag stays unset when none is given. That differs from tag 0: the confirm button has an id
// only, and the travel test sends its press with an empty tag to match.
DfmObject with_ids(DfmObject o, int id, std::optional<int> tag = std::nullopt) {
    o.num("ComponentId", id);
    if (tag) o.num("Tag", *tag);
    return o;
}

// The tests and the map code find these controls by name, so a renamed control breaks lookups
// rather than the layout.
DfmObject radar() {
    return DfmObject("FormRadar", "TFORM")
        .num("Width", 200)
        .num("Height", 230)
        .child(control("PanelRadar", "GUIPANEL", 0, 0, 200, 200)
                   .child(control("PanelClock", "GUIPANEL", 4, 4, 48, 18))
                   .child(control("BtnRegion", "GUIBUTTON", 160, 4, 36, 36)))
        .child(control("PanelMapName", "GUIPANEL", 20, 200, 160, 24)
                   .child(control("LabelMapName", "GUILABEL", 0, 0, 160, 24)));
}

// `PanelMap` is 416 pixels wide for a map 256 units across, so one unit is 1.625 pixels. The
// expected marker and icon positions below depend on this size.
DfmObject area_map() {
    return DfmObject("FormMap", "TFORM")
        .num("Width", 440)
        .num("Height", 460)
        .child(control("LabelMapName", "GUILABEL", 12, 8, 416, 20))
        .child(control("PanelMap", "GUIPANEL", 12, 32, 416, 416));
}

// The tag of `BtnScene` is the scene it selects, 10100. The other controls sit in the detail
// panel, which the travel test reads after that button is pressed.
DfmObject world_map() {
    return DfmObject("FormWorldMap", "TFORM")
        .num("Width", 1280)
        .num("Height", 1024)
        .child(with_ids(control("BtnScene", "GUIBUTTON", 300, 380, 120, 24), 100, 10100))
        .child(with_ids(control("PanelMap", "GUIPANEL", 900, 120, 300, 420), 1)
                   .child(control("LabelMapName", "GUILABEL", 16, 12, 268, 20))
                   .child(control("PanelMapImage", "GUIPANEL", 22, 40, 256, 256))
                   .child(control("InfoMessage", "GUILABEL", 16, 304, 268, 40))
                   .child(with_ids(control("ButtonConfirm", "GUIBUTTON", 30, 360, 110, 26), 12)));
}

scene_portals::ScenePortal portal_to(std::uint32_t scene, glm::vec3 at) {
    scene_portals::ScenePortal p;
    p.target_scene_id = scene;
    p.source_position = at;
    return p;
}

// A constant time keeps the clock's caption steady from frame to frame. It reads 06:05 in UTC, and
// the clock test expects 08:05, so the radar shows a time two hours ahead of its source.
std::chrono::sys_seconds fixed_now() {
    using namespace std::chrono;
    return sys_days{year{2026} / July / 4} + hours{6} + minutes{5};
}

// What the map screens marked changed in the frames since the last reset.
struct Changes {
    // `map_state` grows by at most one a frame, while the other two count each changed label and
    // each material event.
    int map_state = 0, clock_captions = 0, materials_modified = 0;
};
// Runs in the `Last` schedule, after the map systems in `Update`, and so sees what they changed in
// the same frame. Freshly spawned content counts as changed too, which is why a test has to reset
// the counters once the screens have settled.
void count_changes(engine::Res<DfmMapState> state,
                   engine::Query<engine::Entity, engine::With<GameplayClockLabel>,
                                 engine::Changed<yeln_dfm_client::widget::DfmCaption>>
                       clocks,
                   engine::MessageReader<engine::AssetEvent<RadarMapMaterial>> materials,
                   engine::ResMut<Changes> changes) {
    // Counting must not mark `Changes` itself as changed, so the counters are written past the
    // change detection.
    auto& c = changes.bypass_change_detection();
    c.map_state += state.is_changed();
    for (auto e : clocks) (void)e, ++c.clock_captions;
    for (const auto& event : materials.read()) c.materials_modified += event.kind == engine::AssetEventKind::Modified;
}

// The radar is a HUD form, spawned shown at start-up; the maps are windows the test opens.
struct MapApp : form_test_kit::FormApp {
    // Kept so that a test can move the player after start-up.
    engine::Entity player;
    // `client_state`: the app runs the client's states, starting in the world.
    explicit MapApp(bool client_state = false) {
        add_form(radar(), "FORMRADAR.DFM");
        add_form(area_map(), "FORMMAP.DFM");
        add_form(world_map(), "FORMWORLDMAP.DFM");
        // Only the starting scene gets a map picture; the tests don't look for one of the other
        // two scenes.
        add_file("MAP\\10300.DDS", dds(8, 8));
        add_file("INTERFACE\\GCGENERAL\\GCRADAR.DDS", dds(256, 512));
        add_file("INTERFACE\\GCGENERAL\\GCMAPICON.DDS", dds(120, 48));
        add_file("INTERFACE\\GCGENERAL\\GCMAPNAMEBASE1.DDS", dds(224, 64));
        // These rows link 10300 to 10500 and 10500 to 10100. The travel test needs both, since its
        // first scene has no portal straight to 10100.
        add_file("CONFIG\\MAPLOADING.TXT", "10300,0,0,10500\n10500,0,0,10100\n");
        // The app draws nothing, but the radar still needs a store for its material, and
        // `count_changes` reads that store's events.
        app().init_asset<RadarMapMaterial>();
        app().insert_resource(scene_portals::ScenePortals{});
        app().insert_resource(player_movement::ClickToMoveState{});
        // The number in the terrain's file name decides the current scene: this one gives 10300,
        // and the travel test changes scene by inserting another terrain.
        app().insert_resource(movement_fixture::terrain(0, 0, "MAP\\10300.SCE"));
        if (client_state) {
            app().insert_state(client_state::ClientState::InGame);
        }
        app().add_plugins(plugin);
        // Inserted after the plugin, so that it replaces a clock source the plugin may have set up
        // itself.
        app().insert_resource(RadarClockSource{fixed_now});
        app().init_resource<Changes>();
        app().add_systems(engine::Last, count_changes);
        // The order lets one frame carry a press all the way: the controls set the travel target,
        // automatic travel turns it into a destination, and the dots come last. The travel test
        // relies on this when it checks target and destination after a single frame.
        app().add_systems(engine::Update,
                          engine::chain(tick_world_map_travel_controls, tick_world_map_auto_travel,
                                        tick_gameplay_map_path_dots)
                              .after(tick_gameplay_map_ui));
        // The fractions are chosen to show rounding: x 128.5 and z 0.4 must read "129,0" on the
        // coordinate labels.
        player = world().spawn(engine::Transform::from_xyz(128.5f, 0.0f, 0.4f), PlayerCharacter{});
        start();
    }
    // There is no check for a missing resource, so ask only for types that the app has inserted.
    template <class T>
    T& res() { return *world().get_resource_mut<T>(); }
    // Returns a copy, so a caller may run frames or change the tree while holding the list. An
    // entity without children gives an empty list.
    std::vector<engine::Entity> kids(engine::Entity e) {
        const auto* c = world().get<engine::Children>(e);
        return c ? std::vector<engine::Entity>(c->begin(), c->end()) : std::vector<engine::Entity>{};
    }
    // Markers of both maps share their types and differ in the `area_map` flag, true for the area
    // map and false for the radar. The children's order is kept, and tests that index the result
    // rely on it.
    template <class Marker>
    std::vector<engine::Entity> kids_with(engine::Entity e, bool area_map) {
        std::vector<engine::Entity> out;
        for (auto k : kids(e))
            if (const auto* m = world().get<Marker>(k); m && m->area_map == area_map) out.push_back(k);
        return out;
    }
    // A missing viewport is recorded as a failure but doesn't stop the test, which goes on with a
    // default entity.
    engine::Entity viewport() {
        for (auto k : kids(*control("FORMRADAR.DFM", "PanelRadar")))
            if (world().get<GameplayRadarMapViewport>(k)) return k;
        ADD_FAILURE() << "no viewport";
        return {};
    }
    // Takes the first child that has a caption and falls back to the control's own, so it works
    // wherever the form code put the text. An empty string can also mean that no caption was
    // found.
    std::string caption_of(engine::Entity c) {
        for (auto k : kids(c))
            if (const auto* cap = world().get<DfmCaption>(k)) return cap->text;
        const auto* own = world().get<DfmCaption>(c);
        return own ? own->text : std::string();
    }
    // Writes the message a pressed button would send, without a pointer or layout. The form must
    // already have an instance, because its root stands in for both entities in the message.
    void activate(std::string form, std::string name, std::optional<std::uint32_t> id, std::optional<std::uint32_t> tag) {
        const auto root = *instance(form == "FORMWORLDMAP" ? "FORMWORLDMAP.DFM" : form + ".DFM");
        res<engine::Messages<yeln_dfm_client::form::lifecycle::DfmControlActivated>>().write(
            {form, "GUIBUTTON", std::move(name), id, tag, root, root});
    }
};

}  // namespace

TEST(MapScreens, TheRadarAndTheAreaMapShowTheSceneThePlayerAndTheZoom) {
    MapApp t;
    // The area map is a window and has to be opened; the radar is already there. The frames that
    // follow give both time to fill in their content.
    t.toggle("FORMMAP.DFM");
    for (int i = 0; i < 3; ++i) t.frame();
    const auto& state = t.res<DfmMapState>();
    EXPECT_EQ(state.scene_id, 10300u);
    EXPECT_DOUBLE_EQ(state.player_map_position[0], 128.5);
    EXPECT_NEAR(state.player_map_position[1], 0.4, 1e-6);
    // `at` throws if the scene's picture was never cached, so this line also checks that it was
    // loaded.
    const auto scene_map = t.res<DfmGameplayMapTextureCache>().scene_maps.at(10300);

    const auto panel = *t.control("FORMMAP.DFM", "PanelMap");
    const auto maps = t.kids_with<GameplayMapImage>(panel, true);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(t.world().get<engine::ImageNode>(maps[0])->image, scene_map);
    const auto markers = t.kids_with<GameplayMapPlayerMarker>(panel, true);
    ASSERT_EQ(markers.size(), 1u);
    // 128.5 * 416 / 256 is 208.8125, and the marker starts 4 pixels before that point, at
    // 204.8125.
    EXPECT_EQ(t.world().get<engine::Node>(markers[0])->left, engine::px(128.5f * 416.0f / 256.0f - 4.0f));
    for (auto [container, area] : {std::pair{panel, true}, std::pair{t.viewport(), false}}) {
        const auto labels = t.kids_with<GameplayMapCoordinateLabel>(container, area);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(t.world().get<engine::Text>(labels[0])->text, "129,0");
    }
    EXPECT_EQ(t.caption_of(*t.control("FORMRADAR.DFM", "LabelMapName")), state.scene_name);

    // One viewport and one frame however many frames pass; the material follows the zoom.
    const auto radar_panel = *t.control("FORMRADAR.DFM", "PanelRadar");
    // Counted rather than looked up, because a system that spawned them anew each frame would
    // still pass a simple search.
    int viewports = 0, frames = 0;
    for (auto k : t.kids(radar_panel)) {
        viewports += t.world().get<GameplayRadarMapViewport>(k) != nullptr;
        frames += t.world().get<GameplayRadarFrame>(k) != nullptr;
    }
    EXPECT_EQ(viewports, 1);
    EXPECT_EQ(frames, 1);
    const auto radar_map = t.kids_with<GameplayMapImage>(t.viewport(), false);
    ASSERT_EQ(radar_map.size(), 1u);
    const auto material = t.world().get<engine::MaterialNode<RadarMapMaterial>>(radar_map[0])->handle;
    const auto* m = t.res<engine::Assets<RadarMapMaterial>>().get(material.id());
    // x and y are the player's map position and w is the map's width of 256. z is the part that
    // follows the zoom: 153 here and 102 after the press below.
    EXPECT_EQ(m->params, glm::vec4(128.5f, 0.4f, 153.0f, 256.0f));
    EXPECT_EQ(m->map_texture, scene_map);
    // The radar form has no such control; the message alone, with a lower-case name and neither id
    // nor tag, must be enough to change the zoom.
    t.activate("FORMRADAR", "btnzoomout", std::nullopt, std::nullopt);
    t.frame();
    EXPECT_EQ(t.res<DfmRadarZoomState>().level, 3u);
    // Looked up again through the same handle, which shows that the zoom edits the existing
    // material instead of replacing it.
    EXPECT_FLOAT_EQ(t.res<engine::Assets<RadarMapMaterial>>().get(material.id())->params.z, 102.0f);
    EXPECT_EQ(*t.world().get<engine::ZIndex>(radar_panel), engine::ZIndex{1});
}

TEST(MapScreens, DotsFollowTheWalkAndIconsShowNpcsAndPortals) {
    MapApp t;
    t.toggle("FORMMAP.DFM");
    t.frame();
    // The first portal lies beyond the 256-unit map on both axes, the second close to the player.
    // Together they tell clamping on the area map from leaving out on the radar.
    t.res<scene_portals::ScenePortals>().portals = {portal_to(10500, {300.0f, 0.0f, -20.0f}),
                                                    portal_to(10500, {140.0f, 0.0f, 10.0f})};
    auto& walk = t.res<player_movement::ClickToMoveState>();
    // The path is 7 units long and yields two dots on each map; the 14 units further down yield
    // four.
    walk.display_path = {{128.5f, 0, 0.4f}, {135.5f, 0, 0.4f}};
    walk.waypoints = {{135.5f, 0, 0.4f}};
    for (int i = 0; i < 3; ++i) t.frame();
    const auto panel = *t.control("FORMMAP.DFM", "PanelMap");
    EXPECT_EQ(t.kids_with<GameplayMapPathDot>(panel, true).size(), 2u);
    EXPECT_EQ(t.kids_with<GameplayMapPathDot>(t.viewport(), false).size(), 2u);
    const auto icons = t.kids_with<GameplayMapIconMarker>(panel, true);
    ASSERT_EQ(icons.size(), 2u);
    // x 300 would fall at 487.5 pixels and is held at the panel's edge, 416; less the icon's 6
    // pixels that is 410. In the same way z -20 is held at 0 and gives a top of -6.
    EXPECT_EQ(t.world().get<engine::Node>(icons[0])->left, engine::px(410.0f));
    EXPECT_EQ(t.world().get<engine::Node>(icons[0])->top, engine::px(-6.0f));
    EXPECT_EQ(t.kids_with<GameplayMapIconMarker>(t.viewport(), false).size(), 1u) << "the far portal is outside";
    // The same walk next frame keeps the same nodes; a longer one adds to them.
    const auto dots = t.kids_with<GameplayMapPathDot>(panel, true);
    t.frame();
    // Comparing entities, not counts, catches dots that are despawned and spawned again every
    // frame.
    EXPECT_EQ(t.kids_with<GameplayMapPathDot>(panel, true), dots);
    t.res<player_movement::ClickToMoveState>().display_path.push_back({142.5f, 0, 0.4f});
    t.frame();
    t.frame();
    const auto more = t.kids_with<GameplayMapPathDot>(panel, true);
    ASSERT_EQ(more.size(), 4u);
    EXPECT_EQ(std::vector<engine::Entity>(more.begin(), more.begin() + 2), dots);
    // The walk ends: the next frame shows no dots.
    t.res<player_movement::ClickToMoveState>().next_waypoint = 1;
    t.frame();
    t.frame();
    EXPECT_TRUE(t.kids_with<GameplayMapPathDot>(panel, true).empty());
}

TEST(MapScreens, TheClockAndTheEmblemLiveOnTheRadarEvenWhenHidden) {
    MapApp t;
    t.frame();
    // Region and realm are numbered differently: region 9 must show the emblem of realm 6.
    t.res<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>().region_index = 9;
    // Hidden before the frames that should fill in the new region, so an update that skipped
    // hidden forms would fail here.
    t.world().get_mut<engine::Node>(*t.instance("FORMRADAR.DFM")).write().display = engine::Display::None;
    t.frame();
    t.frame();
    const auto clock = *t.control("FORMRADAR.DFM", "PanelClock");
    std::vector<std::uint8_t> slots;
    for (auto k : t.kids(clock))
        if (const auto* label = t.world().get<GameplayClockLabel>(k)) {
            slots.push_back(label->slot);
            EXPECT_EQ(*t.world().get<DfmCaption>(k), radar_clock_caption("08:05"));
        }
    // The caption is drawn by two labels, slots 0 and 1 in child order, and both must carry the
    // same text.
    EXPECT_EQ(slots, (std::vector<std::uint8_t>{0, 1}));
    int emblems = 0;
    for (auto k : t.kids(*t.control("FORMRADAR.DFM", "BtnRegion")))
        if (const auto* icon = t.world().get<GameplayRealmIcon>(k)) {
            ++emblems;
            EXPECT_EQ(icon->realm, 6);
            EXPECT_EQ(t.world().get<engine::ImageNode>(k)->rect, realm_emblem_rect(6));
        }
    EXPECT_EQ(emblems, 1);
}

TEST(MapScreens, TravelFromTheWorldMapWalksThroughTwoPortalsToTheSelectedScene) {
    MapApp t;
    t.toggle("FORMWORLDMAP.DFM");
    t.frame();
    // The only portal leads to 10500, not to the selected 10100, so the walk can start only if the
    // route is worked out scene by scene.
    t.res<scene_portals::ScenePortals>().portals = {portal_to(10500, {128.0f, 0.0f, 100.0f})};
    t.activate("FORMWORLDMAP", "BtnScene", 100, 10100);
    t.frame();
    t.frame();
    const auto info = *t.control("FORMWORLDMAP.DFM", "InfoMessage");
    EXPECT_EQ(t.res<DfmWorldMapUiState>().selected_scene, 10100u);
    EXPECT_EQ(t.caption_of(info), "Travel to Crystal Village.");
    EXPECT_EQ(t.caption_of(*t.control("FORMWORLDMAP.DFM", "LabelMapName")), "Crystal Village");
    // The panel may have other children, so it is enough that one of them is the preview of the
    // selected scene.
    bool preview = false;
    for (auto k : t.kids(*t.control("FORMWORLDMAP.DFM", "PanelMapImage")))
        preview = preview || (t.world().get<WorldMapPreviewImage>(k) && t.world().get<WorldMapPreviewImage>(k)->scene == 10100);
    EXPECT_TRUE(preview);

    t.activate("FORMWORLDMAP", "ButtonConfirm", 12, std::nullopt);
    t.frame();
    EXPECT_EQ(t.res<DfmWorldMapUiState>().auto_travel_target, 10100u);
    EXPECT_EQ(t.res<player_movement::ClickToMoveState>().destination->z, 100.0f) << "walking to the hills' gate";
    EXPECT_EQ(t.node(*t.instance("FORMWORLDMAP.DFM")).display, engine::Display::None);

    // In the hills, first without portals (waiting), then with them.
    t.res<player_movement::ClickToMoveState>() = {};
    t.app().insert_resource(movement_fixture::terrain(0, 0, "MAP\\10500.SCE"));
    t.res<scene_portals::ScenePortals>().portals.clear();
    t.frame();
    // Without portals there is nowhere to walk yet, but the travel must survive the wait: the next
    // frame picks it up again.
    EXPECT_FALSE(t.res<player_movement::ClickToMoveState>().destination);
    // The portal back to 10300 comes first on purpose. Taking the first one listed would give x
    // 128 instead of 100.
    t.res<scene_portals::ScenePortals>().portals = {portal_to(10300, {128.0f, 0.0f, 140.0f}),
                                                    portal_to(10100, {100.0f, 0.0f, 150.0f})};
    t.frame();
    ASSERT_TRUE(t.res<player_movement::ClickToMoveState>().destination);
    EXPECT_EQ(t.res<player_movement::ClickToMoveState>().destination->x, 100.0f);
    // Arrival ends the travel.
    t.app().insert_resource(movement_fixture::terrain(0, 0, "MAP\\10100.SCE"));
    t.frame();
    t.frame();
    EXPECT_FALSE(t.res<DfmWorldMapUiState>().auto_travel_target);
}

TEST(MapScreens, LeavingTheWorldEndsATravel) {
    MapApp t(true);
    ASSERT_EQ(t.world().get_resource<engine::State<client_state::ClientState>>()->get(),
              client_state::ClientState::InGame);
    // Set directly, because only the clean-up is tested; how a travel begins is covered above.
    t.res<DfmWorldMapUiState>() = {10100, 10100, 10500};
    // This only requests the change of state; it takes effect during the next frame.
    t.res<engine::NextState<client_state::ClientState>>().set(client_state::ClientState::CharacterSelect);
    t.frame();
    EXPECT_EQ(t.res<DfmWorldMapUiState>(), DfmWorldMapUiState{}) << "no walk toward a gate in the next session";
}

TEST(MapScreens, AQuietFrameMarksNothingChanged) {
    MapApp t;
    t.toggle("FORMMAP.DFM");
    for (int i = 0; i < 4; ++i) t.frame();
    // Drops what was counted while the window opened and its content was spawned.
    t.res<Changes>() = {};
    for (int i = 0; i < 3; ++i) t.frame();
    EXPECT_EQ(t.res<Changes>().map_state, 0);
    EXPECT_EQ(t.res<Changes>().clock_captions, 0);
    EXPECT_EQ(t.res<Changes>().materials_modified, 0);
    // The player moves: the state and the radar's material follow in that frame.
    t.world().get_mut<engine::Transform>(t.player).write().translation.x = 140.0f;
    t.frame();
    // Exactly one: a second material event in this frame would mean that the radar writes its
    // material twice for one move.
    EXPECT_EQ(t.res<Changes>().map_state, 1);
    EXPECT_EQ(t.res<Changes>().materials_modified, 1);
}
