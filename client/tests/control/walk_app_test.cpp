// A body walked as a player walks it, in a headless app with the screen test
// kit: the movement keys slide it along a navigation wall and past its end,
// and a click on the ground beyond the wall plans a walk round it.
#include <functional>

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "control/click_to_move.hpp"
#include "control/combat_input.hpp"
#include "control/plugin.hpp"
#include "scene/loading_screen.hpp"
#include "movement_fixture.hpp"

using namespace yeln_client;
using engine::KeyCode;
using screen_test_kit::DfmObject;
using glm::vec3;

namespace {

void fly_camera_stand_in() {}

// The camera's world matrix, as the transform propagation would give it.
void place_camera_matrix(engine::Query<const engine::Transform&, engine::Mut<engine::GlobalTransform>,
                                       engine::With<MainCamera>>
                             cameras) {
    for (auto [t, g] : cameras) g.set_if_neq(engine::GlobalTransform::from(t));
}

// A wall at world x 110 … 111 from z 100 to 140 on flat ground; the player west of it.
struct WalkApp : screen_test_kit::ScreenApp {
    engine::Entity player, camera;
    // `forms`: added before the app starts.
    explicit WalkApp(std::function<void(WalkApp&)> forms = {}) {
        if (forms) forms(*this);
        app().init_state<client_state::ClientState>();
        app().init_resource<CameraMode>();
        app().init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
        app().init_resource<scene_state::ScenePickerState>();
        app().insert_resource(movement_fixture::terrain());
        app().insert_resource(movement_fixture::wall_navigation(110, 100, 140));
        // The fly camera's set, which the movement orders after, without the fly camera.
        app().add_systems(engine::Update, engine::system(fly_camera_stand_in).in_set<fly_camera::FlyCameraSystems>());
        app().add_plugins(player_control::plugin);
        app().add_systems(engine::PostUpdate, place_camera_matrix);
        start();
        player = world().spawn(PlayerCharacter{}, engine::Transform::from_xyz(100, 0, 120));
        camera = world().spawn(MainCamera{}, engine::Transform{}, engine::GlobalTransform{}, engine::Projection{});
        world().get_resource_mut<engine::NextState<client_state::ClientState>>()->set(client_state::ClientState::InGame);
        walk(2);
    }
    // Frames of a tenth of a second; false when the body stood in the wall.
    bool walk(int frames) {
        bool clear = true;
        for (int i = 0; i < frames; ++i) {
            advance_time(0.1);
            frame();
            const vec3 p = position();
            if (p.x > 110.0f && p.x <= 111.0f && p.z >= 100.0f && p.z < 141.0f) clear = false;
        }
        return clear;
    }
    vec3 position() { return world().get<engine::Transform>(player)->translation; }
    // The cursor over a world point, through this frame's camera.
    void aim_at(vec3 point) {
        const auto& w = window_component();
        const auto at = engine::world_to_viewport(*world().get<engine::Projection>(camera),
                                                  *world().get<engine::GlobalTransform>(camera),
                                                  {w.width(), w.height()}, point);
        ASSERT_TRUE(at);
        move_cursor(*at);
    }
};

}  // namespace

TEST(WalkApp, KeysSlideAlongTheWallAndWalkPastItsEnd) {
    WalkApp t;
    t.key_down(KeyCode::KeyD);  // the camera looks along −z: D walks +x, into the wall
    EXPECT_TRUE(t.walk(40));
    EXPECT_NEAR(t.position().x, 109.8f, 0.36f);
    EXPECT_NEAR(t.position().z, 120.0f, 1e-3f);
    t.key_down(KeyCode::KeyW);  // diagonally: slides along the wall towards its end
    EXPECT_TRUE(t.walk(110));
    EXPECT_LT(t.position().z, 100.0f);
    EXPECT_GT(t.position().x, 111.0f) << "past the end it walks on east";
    t.key_up(KeyCode::KeyD);
    t.key_up(KeyCode::KeyW);
    const vec3 stopped = (t.walk(2), t.position());
    EXPECT_TRUE(t.walk(5));
    EXPECT_EQ(t.position(), stopped);
}

TEST(WalkApp, AClickBeyondTheWallWalksRoundIt) {
    WalkApp t;
    t.aim_at({115, 0, 95});
    t.click_here();
    EXPECT_FALSE(t.world().get_resource<player_movement::ClickToMoveState>()->waypoints.empty());
    EXPECT_TRUE(t.walk(150));
    EXPECT_NEAR(t.position().x, 115.0f, 0.2f);
    EXPECT_NEAR(t.position().z, 95.0f, 0.2f);
    EXPECT_TRUE(t.world().get_resource<player_movement::ClickToMoveState>()->waypoints.empty());
}

TEST(WalkApp, AClickOnTheEntryLoadingScreenIsNoWalk) {
    WalkApp t;
    t.world().insert_resource(loading_screen::GameplayEntryLoading{});
    t.world().get_resource_mut<loading_screen::GameplayEntryLoading>()->begin("MAP\\10300.SCE", 0.0f);
    t.aim_at({115, 0, 95});
    t.click_here();
    EXPECT_TRUE(t.world().get_resource<player_movement::ClickToMoveState>()->waypoints.empty());
    t.world().get_resource_mut<loading_screen::GameplayEntryLoading>()->cancel();
    t.click_here();
    EXPECT_FALSE(t.world().get_resource<player_movement::ClickToMoveState>()->waypoints.empty())
        << "once the world shows, the same click walks";
}

namespace {

struct ClosesWhenPressed {};

// An absolutely placed node of `size` centred on a window point.
engine::Node box_around(glm::vec2 centre, glm::vec2 size) {
    engine::Node n;
    n.position_type = engine::PositionType::Absolute;
    n.left = engine::px(centre.x - size.x / 2);
    n.top = engine::px(centre.y - size.y / 2);
    n.width = engine::px(size.x);
    n.height = engine::px(size.y);
    return n;
}
// A panel's close button: pressed, it takes its panel away in the same frame.
void close_pressed(engine::Commands commands,
                   engine::Query<engine::Entity, const engine::Interaction&, engine::With<ClosesWhenPressed>> buttons) {
    for (auto [e, interaction] : buttons)
        if (interaction == engine::Interaction::Pressed) commands.entity(e).despawn();
}

}  // namespace

// A press the interface took is no walk, even when its button is gone by the
// time the walk is planned; a press on a backdrop that lets the pointer
// through still walks.
TEST(WalkApp, APressAButtonTookIsNoWalkEvenWhenTheButtonCloses) {
    WalkApp t;
    t.app().add_systems(engine::Update,
                        engine::system(close_pressed).before(click_to_move::handle_click_to_move));
    t.aim_at({115, 0, 95});
    const glm::vec2 at = *t.window_component().cursor_position();
    auto node_at = [&](bool button) {
        const engine::Entity e =
            t.world().spawn(box_around(at, {40, 20}), engine::BackgroundColor{{0.2f, 0.2f, 0.2f, 1.0f}});
        if (button) t.world().insert(e, engine::Interaction::None, ClosesWhenPressed{});
        return e;
    };
    const engine::Entity close = node_at(true);
    t.frames(2);
    t.quick_click(close);
    EXPECT_FALSE(t.world().is_alive(close)) << "the button took the press and closed";
    EXPECT_TRUE(t.world().get_resource<player_movement::ClickToMoveState>()->waypoints.empty());

    const engine::Entity backdrop = node_at(false);
    t.frames(2);
    t.click_here();
    EXPECT_FALSE(t.world().get_resource<player_movement::ClickToMoveState>()->waypoints.empty())
        << "a backdrop that does not block lets the click through";
    t.world().despawn(backdrop);
}

namespace {

DfmObject control(std::string name, std::string class_name, int left, int top, int width, int height) {
    return DfmObject(std::move(name), std::move(class_name))
        .num("Left", left)
        .num("Top", top)
        .num("Width", width)
        .num("Height", height);
}

// The area map window: the 416-pixel map of the 256-unit scene and the coordinate boxes.
void add_area_map(WalkApp& t) {
    t.add_form(DfmObject("FormMap", "TFORM")
                   .num("Width", 440)
                   .num("Height", 520)
                   .child(control("PanelMap", "GUIPANEL", 12, 32, 416, 416))
                   .child(control("EditInputX", "GUIEDIT", 34, 480, 60, 22))
                   .child(control("EditInputY", "GUIEDIT", 122, 480, 60, 22))
                   .child(control("BtnMove", "GUIBUTTON", 196, 480, 80, 24)),
               "FORMMAP.DFM");
}

const player_movement::ClickToMoveState& walk_state(WalkApp& t) {
    return *t.world().get_resource<player_movement::ClickToMoveState>();
}

// The targeting beside the walk: what a click on the world selects, and the
// NPC it talks to.
void add_targeting(WalkApp& t) {
    auto& app = t.app();
    app.init_resource<net::combat_sync::SelectedTarget>();
    app.init_resource<net::combat_sync::ChatFocusState>();
    app.init_resource<net::combat_sync::LocalSkillCombatState>();
    app.init_resource<net::combat_sync::PendingMiningApproach>();
    app.init_resource<yeln_dfm_client::skill_data::DfmSkillDataBundle>();
    app.init_resource<party_ui::PartyUiState>();
    app.init_resource<realm_invasion_ui::RealmInvasionUiState>();
    app.add_message<yeln_net_client::SendWorldMessage>();
    t.record<yeln_net_client::SendWorldMessage>();
    app.add_systems(engine::Update, engine::system(net::combat_sync::client_combat_input_system)
                                        .before(click_to_move::handle_click_to_move));
}

}  // namespace

// A press on the area map is a walk to that map point (world x and z), as a
// fast click and as a slow one, though the window takes the press.
TEST(WalkApp, APressOnTheAreaMapWalksToThatPoint) {
    WalkApp t(add_area_map);
    t.open("FORMMAP.DFM");
    const engine::Entity panel = *t.control("FORMMAP.DFM", "PanelMap");
    const auto& computed = *t.world().get<engine::ComputedNode>(panel);
    const glm::vec2 size = computed.size * computed.inverse_scale_factor;
    const glm::vec2 top_left = t.centre_of(panel) - size * 0.5f;
    const auto map_point = [&](float x, float z) { return top_left + glm::vec2(x, z) * (size / 256.0f); };
    // World (115, 95): beyond the wall, so the walk goes round it.
    t.click_at(map_point(115.0f, 95.0f));
    ASSERT_FALSE(walk_state(t).waypoints.empty()) << "a slow click on the map";
    EXPECT_NEAR(walk_state(t).destination->x, 115.0f, 0.5f);
    EXPECT_NEAR(walk_state(t).destination->z, 95.0f, 0.5f);
    EXPECT_TRUE(t.walk(150));
    EXPECT_NEAR(t.position().x, 115.0f, 0.5f);
    EXPECT_NEAR(t.position().z, 95.0f, 0.5f);

    // Motion, press and release in one frame, back west of the wall.
    t.move_cursor(map_point(100.0f, 120.0f));
    engine::inject_mouse_button(t.world(), engine::MouseButton::Left, engine::ButtonState::Pressed, t.window());
    engine::inject_mouse_button(t.world(), engine::MouseButton::Left, engine::ButtonState::Released, t.window());
    t.frame();
    ASSERT_FALSE(walk_state(t).waypoints.empty()) << "a fast click on the map";
    EXPECT_NEAR(walk_state(t).destination->x, 100.0f, 0.5f);
    EXPECT_NEAR(walk_state(t).destination->z, 120.0f, 0.5f);
}

// A panel that lies over the map (a game master's editor beside the radar)
// takes its own press: no walk to the map point under it. The map beside
// the panel still walks.
TEST(WalkApp, APressOnAPanelOverTheMapIsNoWalk) {
    WalkApp t(add_area_map);
    t.open("FORMMAP.DFM");
    const engine::Entity map = *t.control("FORMMAP.DFM", "PanelMap");
    const glm::vec2 centre = t.centre_of(map);
    const engine::Entity panel = t.world().spawn(box_around(centre, {120, 60}), engine::FocusPolicy::Block,
                                                 engine::GlobalZIndex{10},
                                                 engine::BackgroundColor{{0.1f, 0.1f, 0.1f, 0.9f}});
    // A row label on the panel, the node on top under the press.
    t.world().spawn(engine::Node{.width = engine::px(60), .height = engine::px(20)}, engine::ChildOf{panel});
    t.frames(2);
    t.click_at(centre);
    EXPECT_TRUE(walk_state(t).waypoints.empty()) << "the press on the panel walked to the map point under it";
    EXPECT_FALSE(walk_state(t).destination);
    t.click_at(centre + glm::vec2(0.0f, 100.0f));
    EXPECT_TRUE(walk_state(t).destination) << "the map beside the panel walks";
}

// Move walks to the typed map coordinates and empties the boxes; a box that
// holds no number leaves both boxes and the player as they were.
TEST(WalkApp, MoveWalksToTheTypedCoordinates) {
    WalkApp t(add_area_map);
    t.open("FORMMAP.DFM");
    const auto type_into = [&](std::string_view box, std::string_view text) {
        t.click(*t.control("FORMMAP.DFM", box));
        t.type(text);
    };
    const auto box_text = [&](std::string_view box) {
        return t.world().get<yeln_dfm_client::widget::DfmEdit>(*t.control("FORMMAP.DFM", box))->text;
    };
    type_into("EditInputX", "x");
    type_into("EditInputY", "95");
    t.click(*t.control("FORMMAP.DFM", "BtnMove"));
    EXPECT_TRUE(walk_state(t).waypoints.empty()) << "x is no coordinate";
    EXPECT_EQ(box_text("EditInputX"), "x");

    t.click(*t.control("FORMMAP.DFM", "EditInputX"));
    t.tap(KeyCode::Backspace);
    t.type(" 115 ");
    t.click(*t.control("FORMMAP.DFM", "BtnMove"));
    ASSERT_FALSE(walk_state(t).waypoints.empty());
    EXPECT_NEAR(walk_state(t).destination->x, 115.0f, 0.5f);
    EXPECT_NEAR(walk_state(t).destination->z, 95.0f, 0.5f);
    EXPECT_EQ(box_text("EditInputX"), "");
    EXPECT_EQ(box_text("EditInputY"), "");
    EXPECT_TRUE(t.walk(150));
    EXPECT_NEAR(t.position().x, 115.0f, 0.5f);
}

// A press on a panel over the world is the panel's, whatever the panel is
// made of: no target is chosen or dropped, no NPC is spoken to, no walk is
// planned. Without the panel the same press reaches the world.
TEST(WalkApp, APressOnAPanelNeverReachesTheWorldBehindIt) {
    WalkApp t;
    add_targeting(t);
    const glm::vec3 keeper_at{115, 0, 95};
    net::server_event_apply::RemoteNpc keeper;
    keeper.id = "keeper";
    keeper.display_name = "Keeper";
    t.world().spawn(keeper, engine::Transform::from_translation(keeper_at),
                    npc_activation::ActiveNpcVisual{t.world().spawn(engine::Transform{})});
    t.frames(2);
    t.aim_at(keeper_at + glm::vec3(0, 1, 0));
    const glm::vec2 at = *t.window_component().cursor_position();
    const auto target = [&] { return *t.world().get_resource<net::combat_sync::SelectedTarget>(); };
    const auto spoken_to = [&] {
        std::size_t n = 0;
        for (const auto& m : t.recorded<yeln_net_client::SendWorldMessage>())
            n += std::holds_alternative<yeln_protocol::client_to_server::QuestInteract>(m.message.payload);
        return n;
    };
    struct Case {
        const char* name;
        bool button;  // an engine button, which is no form's
        engine::MouseButton mouse;
    };
    const Case cases[] = {
        {"a panel that blocks, left", false, engine::MouseButton::Left},
        {"a panel's button, left", true, engine::MouseButton::Left},
        {"a panel that blocks, right", false, engine::MouseButton::Right},
        {"a panel's button, right", true, engine::MouseButton::Right},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* selected = t.world().get_resource_mut<net::combat_sync::SelectedTarget>();
        *selected = {};
        selected->mob_id = "wolf";
        const engine::Entity panel =
            t.world().spawn(box_around(at, {80, 40}), engine::BackgroundColor{{0.1f, 0.1f, 0.1f, 0.9f}});
        if (c.button) t.world().insert(panel, engine::Interaction::None);
        else t.world().insert(panel, engine::FocusPolicy::Block);
        t.frames(2);
        if (c.mouse == engine::MouseButton::Left) {
            t.quick_click(panel);
        } else {
            t.press(engine::MouseButton::Right);
            t.release(engine::MouseButton::Right);
        }
        t.frames(1);
        EXPECT_EQ(target().mob_id, std::optional<std::string>("wolf")) << "the target stays";
        EXPECT_FALSE(target().npc_id);
        EXPECT_EQ(spoken_to(), 0u);
        EXPECT_TRUE(t.world().get_resource<player_movement::ClickToMoveState>()->waypoints.empty());
        t.world().despawn(panel);
        t.frames(2);
    }
    // Without the panel the same click reaches the world: the old target is let go.
    t.world().get_resource_mut<net::combat_sync::SelectedTarget>()->mob_id = "wolf";
    t.move_cursor(at);
    t.click_here();
    EXPECT_NE(target().mob_id, std::optional<std::string>("wolf"));
}
