// The teleport panel's rows and the request a pressed row sends, then the
// panel in a headless app: the flag rules, the press and the wheel.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <yeln_fixture/sce.hpp>

#include "../support/buffered_requests.hpp"
#include "engine/log/log.hpp"
#include "gm/game_master_ui.hpp"

using namespace yeln_client;
using namespace yeln_client::game_master_ui;

namespace {

// A scene with a flat 17 by 17 heightmap. The row test needs it only to load; the heights do not
// matter.
std::vector<std::uint8_t> loadable_scene() {
    return yeln_fixture::SceWriter().zeros(1).heightmap(std::vector<std::uint8_t>(17 * 17, 5)).take();
}

// The reader owns its copy of the files and matches paths exactly, case included. A path it lacks
// gives nullopt, which differs from a file that is present but damaged.
dfm_gameplay_map_ui::GameFileReader reader(std::map<std::string, std::vector<std::uint8_t>> files) {
    return [files = std::move(files)](std::string_view path) -> std::optional<dfm_gameplay_map_ui::FileBytes> {
        const auto it = files.find(std::string(path));
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace

TEST(TeleportRows, ListedScenesNeedANumberAnOpenIdAndALoadableTerrain) {
    yeln_dfm::DfmResourceBundle bundle;
    // The first title has blanks around it, which the label must drop; the second is nothing but
    // blanks, so it counts as no title.
    bundle.sections["FORMPROTECTSTONE"] = {{10300, " Green Field "}, {10100, "  "}};
    // Scenes 100 and 90020 have good terrain here, so it can only be their ids that keep them off
    // the list. 10600 is left out on purpose.
    const auto read = reader({{"MAP\\100.SCE", loadable_scene()},
                              {"MAP\\90020.SCE", loadable_scene()},
                              {"MAP\\10300.SCE", loadable_scene()},
                              {"MAP\\10100.SCE", loadable_scene()},
                              {"MAP\\LOGIN.SCE", loadable_scene()},
                              {"MAP\\10500.SCE", {1, 2, 3}}});
    struct Case {
        const char* path;
        // No label means that no row is built.
        std::optional<std::string> label;
        // Tells the two kinds of refusal apart: a scene ruled out by its name or id is dropped
        // silently, while one whose terrain cannot be read is logged.
        bool warned;
    };
    const Case cases[] = {
        {"MAP\\10300.SCE", "Green Field (10300)", false},
        {"MAP\\10100.SCE", "Crystal Village (10100)", false},  // blanks fall back to the zone name
        {"MAP\\100.SCE", std::nullopt, false},
        {"MAP\\90020.SCE", std::nullopt, false},
        {"MAP\\LOGIN.SCE", std::nullopt, false},
        {"MAP\\10500.SCE", std::nullopt, true},  // a damaged heightmap
        {"MAP\\10600.SCE", std::nullopt, true},  // not in the archives
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so the count covers this path alone.
        engine::log::Capture logs;
        const auto row = build_teleport_scene_row(read, bundle, c.path);
        // Folding a missing row into a missing label lets one comparison check both whether the
        // row exists and what it says.
        EXPECT_EQ(row ? std::optional(row->label) : std::nullopt, c.label) << c.path;
        if (row) EXPECT_EQ(row->scene_path, c.path);
        EXPECT_EQ(logs.count_containing(std::string("[GM TELEPORT] Skipping scene ") + c.path +
                                        " because its terrain format is not loadable yet."),
                  c.warned ? 1u : 0u)
            << c.path;
    }
}

TEST(TeleportRows, APressedRowAsksForItsSceneUnlessBlocked) {
    // The scene id is taken from the file name, so MAP\10100.SCE gives 10100; the transition id is
    // passed through as given.
    const auto request = teleport_request("MAP\\10100.SCE", "id-1");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->scene_id, 10100u);
    EXPECT_EQ(request->scene_path, "MAP\\10100.SCE");
    EXPECT_EQ(request->transition_id, "id-1");
    engine::log::Capture logs;
    // The request applies the id rule again by itself, so a row that should not have been listed
    // still cannot send one. Unlike the silent list, it logs the refusal.
    EXPECT_FALSE(teleport_request("MAP\\90020.SCE", "id-2"));
    EXPECT_EQ(logs.count_containing("[GM TELEPORT] Ignoring blocked scene 90020 (MAP\\90020.SCE)"), 1u);
}

namespace {

// The panel's plugin alone, in the world, with no archives: the list starts
// empty and the test adds the rows it presses.
struct PanelApp {
    engine::App app;
    PanelApp() {
        app.insert_resource(engine::Time<>{});
        app.insert_state(client_state::ClientState::InGame);
        app.insert_resource(scene_portals::ScenePortals{});
        app.insert_resource(scene_state::AvailableScenes{});
        app.add_message<yeln_net_client::SendWorldMessage>();
        app.add_message<engine::MouseWheel>();
        app.add_plugins(plugin);
        // One frame up front, so the panel's entities exist before a test looks them up with only.
        frame();
    }
    engine::World& world() { return app.world(); }
    void frame() {
        app.update();
        world().flush();
    }
    GameMasterState& state() { return *world().get_resource_mut_untracked<GameMasterState>(); }
    // Replaces both flags at once. The panel follows on the next frame, so run one before checking
    // shown.
    void set(bool gm, bool open) {
        *world().get_resource_mut<GameMasterState>() = GameMasterState{gm, open};
    }
    template <class Marker>
    engine::Entity only() {
        // The result is dereferenced unchecked, so exactly one entity may carry the marker.
        auto q = engine::query<engine::Entity, engine::With<Marker>>(world());
        return *q.single();
    }
    // Reads what is displayed, not the open flag: the flag can stay true while the panel is
    // hidden.
    bool shown() { return world().get<engine::Node>(only<GameMasterTeleportRoot>())->display == engine::Display::Flex; }
    // Holds the press for exactly one frame. Putting it back to None afterwards keeps later frames
    // from taking it as another press.
    void press(engine::Entity e) {
        world().get_mut<engine::Interaction>(e).write() = engine::Interaction::Pressed;
        frame();
        world().get_mut<engine::Interaction>(e).write() = engine::Interaction::None;
    }
    std::vector<yeln_protocol::client_to_server::GameMasterTeleport> sent() {
        return test_support::buffered_requests<yeln_protocol::client_to_server::GameMasterTeleport>(world());
    }
};

}  // namespace

TEST(TeleportPanel, ShowsForAGameMasterInTheWorldAndClosesOnAPress) {
    PanelApp t;
    EXPECT_FALSE(t.shown()) << "hidden at start";
    t.set(true, true);
    t.frame();
    EXPECT_TRUE(t.shown());
    // The close button hides it; the same command opens it again.
    t.press(t.only<GameMasterTeleportClose>());
    // The press has already run one frame; this second one lets the display follow the flag
    // whichever of the two systems runs first.
    t.frame();
    EXPECT_FALSE(t.state().teleport_panel_open);
    EXPECT_FALSE(t.shown());
    t.set(true, true);
    t.frame();
    EXPECT_TRUE(t.shown());
    // Out of the world the panel hides and comes back on return.
    *t.world().get_resource_mut<engine::State<client_state::ClientState>>() =
        engine::State(client_state::ClientState::CharacterSelect);
    // The flags are untouched from here to the return, so the client state alone hides the panel
    // and brings it back.
    t.frame();
    EXPECT_FALSE(t.shown());
    *t.world().get_resource_mut<engine::State<client_state::ClientState>>() =
        engine::State(client_state::ClientState::InGame);
    t.frame();
    EXPECT_TRUE(t.shown());
    // A snapshot that takes the right away hides it.
    t.set(false, false);
    t.frame();
    EXPECT_FALSE(t.shown());
}

// Opened by the server as the character enters, the panel waits for the
// world to show: not over the entry's loading view, nor a portal's.
TEST(TeleportPanel, WaitsWhileALoadingViewCoversTheWorld) {
    PanelApp t;
    // The resource starts without a target, which means no entry is loading; the tests that leave
    // it out show that the panel also works without it.
    t.app.insert_resource(loading_screen::GameplayEntryLoading{});
    t.set(true, true);
    t.world().get_resource_mut<loading_screen::GameplayEntryLoading>()->target = "MAP\\10300.SCE";
    t.frame();
    EXPECT_FALSE(t.shown()) << "over the entry's loading view";
    // Only the target is cleared. The open flag was kept all along, so the panel appears without
    // being asked for again.
    t.world().get_resource_mut<loading_screen::GameplayEntryLoading>()->target.reset();
    t.frame();
    EXPECT_TRUE(t.shown()) << "once the world shows";
    // An empty transition is enough, since its presence alone covers the world.
    t.world().get_resource_mut<scene_portals::ScenePortals>()->transition = scene_portals::PortalTransition{};
    t.frame();
    EXPECT_FALSE(t.shown()) << "over a portal's loading view";
    t.world().get_resource_mut<scene_portals::ScenePortals>()->transition.reset();
    t.frame();
    EXPECT_TRUE(t.shown());
}

TEST(TeleportPanel, APressedSceneStartsTheTransitionAndSendsTheSameIdOnlyForAGameMaster) {
    struct Case {
        const char* name;
        bool game_master;
        const char* path;
        bool sends;
        bool stays_open;
    };
    const Case cases[] = {
        {"a game master's scene", true, "MAP\\10100.SCE", true, false},
        {"a blocked scene closes the panel all the same", true, "MAP\\100.SCE", false, false},
        {"no right: nothing, and the panel stays asked open", false, "MAP\\10100.SCE", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new app for each case, so no request or transition carries over from the one before.
        PanelApp t;
        t.set(c.game_master, true);
        const auto row = t.world().spawn(engine::Interaction::None, GameMasterTeleportRow{c.path});
        // Lets the panel open and the row be seen unpressed before the press comes.
        t.frame();
        t.press(row);
        const auto sent = t.sent();
        const auto& transition = t.world().get_resource<scene_portals::ScenePortals>()->transition;
        // Stops the test here on a wrong count, because sent[0] is read below.
        ASSERT_EQ(sent.size(), c.sends ? 1u : 0u);
        EXPECT_EQ(transition.has_value(), c.sends);
        if (c.sends) {
            EXPECT_EQ(sent[0].scene_id, 10100u);
            EXPECT_EQ(sent[0].scene_path, c.path);
            // The request and the local transition must carry the same id, since that is what ties
            // the two together.
            EXPECT_EQ(sent[0].transition_id, transition->transition_id);
            EXPECT_EQ(transition->target_scene_path, c.path);
            // The id is made at the press and not known here, so only its length is checked.
            EXPECT_EQ(transition->transition_id.size(), 36u);
        }
        // Without the right the press is ignored altogether, so even the open flag stays as it
        // was.
        EXPECT_EQ(t.state().teleport_panel_open, c.stays_open);
    }
}

TEST(TeleportPanel, TheWheelScrollsTheListOnlyWhileItShows) {
    PanelApp t;
    const auto list = t.only<GameMasterTeleportScroll>();
    // Sends one wheel message, runs the frame that handles it and returns the list's offset. A
    // negative y scrolls down, which makes the offset grow.
    auto wheel = [&](engine::MouseScrollUnit unit, float y) {
        t.world().get_resource_mut_untracked<engine::Messages<engine::MouseWheel>>()->write(
            engine::MouseWheel{unit, 0.0f, y, engine::Entity{}});
        t.frame();
        return t.world().get<engine::ScrollPosition>(list)->offset.y;
    };
    EXPECT_EQ(wheel(engine::MouseScrollUnit::Line, -3.0f), 0.0f) << "closed";
    t.set(true, true);
    // Three lines give 84, so a line is 28 pixels. The flag was set without a frame in between, so
    // the panel opens and scrolls within this same frame.
    EXPECT_EQ(wheel(engine::MouseScrollUnit::Line, -3.0f), 84.0f);
    // Pixel units count as they are: 84 - 20 = 64.
    EXPECT_EQ(wheel(engine::MouseScrollUnit::Pixel, 20.0f), 64.0f);
    // Ten lines up would be 64 - 280 = -216, which is held at 0.
    EXPECT_EQ(wheel(engine::MouseScrollUnit::Line, 10.0f), 0.0f) << "never above the top";
    t.app.insert_resource(loading_screen::GameplayEntryLoading{});
    t.world().get_resource_mut<loading_screen::GameplayEntryLoading>()->target = "MAP\\10300.SCE";
    // The offset was already 0, so a wheel that got through would show here as 84.
    EXPECT_EQ(wheel(engine::MouseScrollUnit::Line, -3.0f), 0.0f) << "hidden under a loading view, open all the same";
}
