// The mesh editor's rules (picking rays, double clicks, Target order, steps,
// the transform rule, the cache) and the editor with the overrides in a
// headless app: hiding, moving, restoring, and what Save and Delete send.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "../forms/screen_test_kit.hpp"
#include "../support/buffered_requests.hpp"
#include "gm/gm_mesh_editor.hpp"

using namespace yeln_client;
using namespace yeln_client::gm_mesh_editor;
namespace smo = yeln_protocol::scene_mesh_override;
namespace c2s = yeln_protocol::client_to_server;

// The box spans z from -12 to -8, so a ray from the origin along -Z enters at 8. From z -10 the
// camera is already inside and the distance is to the far face, 2, so a mesh around the camera
// still gives a usable distance. From z -20 both faces lie behind, which is no hit. With a zero
// direction component there is no crossing to compute on that axis, so the origin must already lie
// between the two planes: x 3 misses, x 0.5 hits at 8.
TEST(MeshPicking, BoxAndCentreTests) {
    const engine::Ray3d forward{{0, 0, 0}, {0, 0, -1}};
    const glm::vec3 lo{-1, -1, -12}, hi{1, 1, -8};
    struct Case {
        const char* name;
        engine::Ray3d ray;
        std::optional<float> box;
    };
    const Case boxes[] = {
        {"the ray enters the box", forward, 8.0f},
        {"the camera inside: the exit distance", {{0, 0, -10}, {0, 0, -1}}, 2.0f},
        {"behind the camera", {{0, 0, -20}, {0, 0, -1}}, std::nullopt},
        {"parallel to a slab, outside it", {{3, 0, 0}, {0, 0, -1}}, std::nullopt},
        {"parallel to a slab, inside it", {{0.5f, 0, 0}, {0, 0, -1}}, 8.0f},
    };
    for (const auto& c : boxes) {
        const auto t = ray_box_distance(c.ray, lo, hi);
        ASSERT_EQ(t.has_value(), c.box.has_value()) << c.name;
        if (t) {
            EXPECT_NEAR(*t, *c.box, 1e-5f) << c.name;
        }
    }
    // The centre test takes a mesh as a sphere whose radius depends on its kind. The pairs close
    // in on the limit from both sides: it lies between 2.79 and 2.81 for a static mesh and between
    // 3.49 and 3.51 for an animated one.
    struct Near {
        const char* name;
        glm::vec3 center;
        const char* kind;
        bool hit;
    };
    const Near centres[] = {
        {"2.79 off a static mesh", {2.79f, 0, -10}, "static", true},
        {"2.81 off a static mesh", {2.81f, 0, -10}, "static", false},
        {"3.49 off an animated mesh", {0, 3.49f, -10}, "animated", true},
        {"3.51 off an animated mesh", {0, 3.51f, -10}, "animated", false},
        {"behind the camera", {0, 0, 10}, "static", false},
    };
    for (const auto& c : centres) {
        const auto t = ray_center_distance(forward, c.center, pick_radius(c.kind));
        EXPECT_EQ(t.has_value(), c.hit) << c.name;
        if (t) {
            // A hit reports how far along the ray the point nearest the centre lies, not the
            // distance to the centre itself. For the mesh 2.79 to the side that is 10, while the
            // centre is about 10.38 away.
            EXPECT_NEAR(*t, 10.0f, 1e-5f) << c.name;
        }
    }
}

// A gap of exactly 0.35 still pairs. A press that comes too late is kept as the first of a new
// pair: 0.36 fails against 0.0, but 0.5 then pairs with 0.36. A completed pair leaves nothing
// behind to pair with, so of the presses 1.0, 1.1, 1.2 and 1.3 only the second and fourth are
// doubles.
TEST(MeshPicking, DoubleClicksPairPressesWithin035Seconds) {
    struct Case {
        const char* name;
        std::vector<double> presses;
        std::vector<bool> doubles;
    };
    const Case cases[] = {
        {"0.35 s apart", {0.0, 0.35}, {false, true}},
        {"0.36 s apart: the second starts a new pair", {0.0, 0.36, 0.5}, {false, false, true}},
        {"three quick presses: the third starts anew", {1.0, 1.1, 1.2, 1.3}, {false, true, false, true}},
        {"a NaN gap is no double click", {std::numeric_limits<double>::quiet_NaN(), 1.0}, {false, false}},
    };
    for (const auto& c : cases) {
        // The remembered press is carried from call to call and changed by register_right_press,
        // so it starts empty for each case and must not be reset between presses.
        std::optional<double> last;
        for (std::size_t i = 0; i < c.presses.size(); ++i)
            EXPECT_EQ(register_right_press(last, c.presses[i]), c.doubles[i]) << c.name << " press " << i;
    }
}

TEST(MeshEditorRules, TargetOrderTiesByIdAndWraps) {
    const auto candidate = [](const char* id, glm::vec3 at) {
        return MeshCycleCandidate{SceneMeshEditable{id, "M", "static", 7}, {}, at};
    };
    // Query order differs from distance order; the two at distance 2 tie.
    const std::vector<MeshCycleCandidate> list = {
        candidate("static:3:1:C", {5, 0, 0}),
        candidate("static:2:1:B", {2, 0, 0}),
        candidate("animated:9:1:A", {0, 2, 0}),
        candidate("static:1:1:P", {0, 0, 0}),
    };
    // Sorted by distance from the origin the meshes are P at 0, A and B at 2, C at 5; the tie goes
    // to A because "animated" sorts before "static". The expected value is an index into the
    // unsorted list, so the order P, A, B, C reads 3, 2, 1, 0. Stepping +1 from P therefore gives
    // 2, and -1 from P wraps to C at 0.
    struct Case {
        const char* selected;
        int direction;
        std::size_t expected;
    };
    const Case cases[] = {
        {"static:1:1:P", +1, 2},   // nearest first, then the animated one of the tie
        {"animated:9:1:A", +1, 1},
        {"static:3:1:C", +1, 3},   // the last wraps to the first
        {"static:1:1:P", -1, 0},   // and the first to the last
        {"unknown", +1, 2},        // an unknown selection counts as the first
    };
    for (const auto& c : cases)
        EXPECT_EQ(cycle_target(list, {0, 0, 0}, c.selected, c.direction), c.expected) << c.selected << c.direction;
    EXPECT_FALSE(cycle_target({list[0]}, {0, 0, 0}, "static:3:1:C", 1)) << "one mesh: nothing to cycle";
}

TEST(MeshEditorRules, StepsStatusTextAndTheTransformRule) {
    // With both flags set the first one decides: the offset step is 1, not the 0.01 that the
    // second flag gives alone.
    EXPECT_EQ(editor_steps(true, true).offset, 1.0f);
    EXPECT_EQ(editor_steps(true, true).rotation_degrees, 15.0f);
    EXPECT_EQ(editor_steps(false, true).offset, 0.01f);
    EXPECT_EQ(editor_steps(false, false).rotation_degrees, 5.0f);

    // Without a selection the pending numbers are not shown at all. With one, each number carries
    // its sign, zero included, offsets have two decimals and angles none, and arming Delete adds a
    // third line.
    GmMeshEditorState s;
    EXPECT_EQ(mesh_editor_status_text(s), "No mesh selected");
    s.selected = SceneMeshEditable{"static:1:2:HUT", "Hut", "static", 5};
    s.pending.offset = {0.1f, -1.25f, 0.0f};
    s.pending.rotation_degrees = {15.0f, -5.0f, 50.0f};
    s.delete_armed = true;
    EXPECT_EQ(mesh_editor_status_text(s),
              "Hut [static]\nOffset +0.10, -1.25, +0.00 | Rot +15, -5, +50\nPress Delete again to confirm.");

    // The offset is in the parent's axes, the turn after the base's; twice gives the same.
    engine::Transform base;
    // The base is turned and scaled on purpose, so that an offset passing through either would
    // show. The base's quarter turn about Y would swing the offset off the X axis and its scale
    // would double it; the expected x is plainly 10 + 1 = 11.
    base.translation = {10, 0, 0};
    base.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    base.scale = {2, 2, 2};
    const SceneMeshOverrideEntry entry{{1, 0, 0}, {0, 90, 0}, false};
    const auto once = overridden_transform(base, entry);
    EXPECT_EQ(once, overridden_transform(base, entry));
    EXPECT_NEAR(once.translation.x, 11.0f, 1e-5f);
    EXPECT_EQ(once.scale, base.scale);
    // The base's 90 degrees and the entry's 90 degrees add up to 180, which turns +X into -X. An
    // override that replaced the base rotation instead of adding to it would leave x at 0.
    const glm::vec3 facing = once.rotation * glm::vec3(1, 0, 0);
    EXPECT_NEAR(facing.x, -1.0f, 1e-5f) << "two quarter turns about Y";
}

// Entries are keyed by scene and mesh id together. A list event is the whole truth for its scene:
// what it no longer names is removed and remembered as dropped, so that the meshes concerned can
// be put back to their base.
TEST(SceneMeshOverrideCache, ListsReplaceTheirSceneAndRememberDroppedKeys) {
    SceneMeshOverrideCache cache;
    const auto dto = [](std::uint32_t scene, const char* id, float x, bool deleted = false) {
        smo::SceneMeshOverrideDto d;
        d.scene_id = scene;
        d.mesh_id = id;
        d.offset_x = x;
        d.is_deleted = deleted;
        return d;
    };
    cache.apply(smo::SceneMeshOverridesEvent{100, {dto(100, "a", 1), dto(100, "b", 2), dto(200, "foreign", 3)}});
    // The key "c" was not in the cache before. A deletion stores an entry marked as deleted
    // instead of erasing one, which makes four entries: "a", "b", "foreign" and "c".
    cache.apply(smo::SceneMeshOverrideDeletedEvent{100, "c"});
    EXPECT_EQ(cache.size(), 4u);
    EXPECT_TRUE(cache.find(100, "c")->is_deleted);
    // The new list keeps "a" (changed) and a later duplicate wins; "b" and "c" are dropped.
    cache.apply(smo::SceneMeshOverridesEvent{100, {dto(100, "a", 4), dto(100, "a", 5)}});
    EXPECT_EQ(cache.find(100, "a")->offset.x, 5.0f);
    EXPECT_FALSE(cache.find(100, "b"));
    EXPECT_FALSE(cache.find(100, "c"));
    ASSERT_TRUE(cache.find(200, "foreign")) << "stored under its own scene, untouched by scene 100's list";
    // Sorting makes the comparison independent of the order in which the cache hands the keys out.
    // Taking them also empties the record, so each drop is reported once.
    auto dropped = cache.take_dropped();
    std::sort(dropped.begin(), dropped.end());
    EXPECT_EQ(dropped, (std::vector<SceneMeshKey>{{100, "b"}, {100, "c"}}));
    EXPECT_TRUE(cache.take_dropped().empty());
    // A key that comes back is no longer dropped.
    cache.apply(smo::SceneMeshOverridesEvent{200, {}});
    // The empty list has just dropped "foreign" from scene 200, and nobody has taken the dropped
    // keys yet. The change event stores it again and must also strike it from that record, or a
    // mesh with a valid override would be reported for restoring.
    cache.apply(smo::SceneMeshOverrideChangedEvent{dto(200, "foreign", 1)});
    EXPECT_TRUE(cache.take_dropped().empty());
}

namespace {

using client_state::ClientState;

// A headless editor whose input, clock and server events are written by hand. The usual order is
// to spawn meshes with mesh(), run a frame, then drive it with double_right_click(), press() or
// server(), which run the frames they need themselves.
struct EditorApp {
    engine::App app;
    engine::Entity window, camera;
    EditorApp() {
        app.insert_resource(engine::Time<>{});
        app.insert_state(ClientState::InGame);
        app.insert_resource(GameMasterState{true, false});
        app.init_resource<yeln_dfm_client::focus::DfmFocusTarget>();
        app.init_resource<engine::ButtonInput<engine::MouseButton>>();
        app.init_resource<engine::ButtonInput<engine::KeyCode>>();
        app.init_resource<engine::Gizmos>();
        app.add_message<yeln_net_client::SendWorldMessage>();
        app.add_message<yeln_net_client::ServerWorldEvent>();
        app.add_message<yeln_net_client::WorldDisconnected>();
        app.add_message<engine::PointerPress>();  // the interface's presses, none here
        app.add_plugins(plugin);
        engine::Window w;
        // With the camera at the origin this cursor position aims the picking ray straight down
        // -Z, so a mesh at {0, 0, -20} is picked and one 6 units to the side is not.
        w.set_physical_cursor_position(glm::vec2{640, 360});
        window = world().spawn(std::move(w));
        camera = world().spawn(engine::Projection{}, engine::GlobalTransform{}, MainCamera{});
        frame();
    }
    engine::World& world() { return app.world(); }
    // The flush applies commands still queued after the update, so a test can query the result at
    // once. Mouse input is cleared last, which keeps a press to the one frame it was made for.
    void frame() {
        app.update();
        world().flush();
        world().get_resource_mut_untracked<engine::ButtonInput<engine::MouseButton>>()->clear();
    }
    GmMeshEditorState& state() { return *world().get_resource_mut_untracked<GmMeshEditorState>(); }
    // The base and the current transform start out equal, so restoring a mesh brings it back to
    // the given position. The scene number must be the one moved() uses, because overrides are
    // matched by scene and mesh id.
    engine::Entity mesh(const char* id, glm::vec3 at, const char* kind = "static") {
        const auto t = engine::Transform::from_translation(at);
        return world().spawn(SceneMeshEditable{id, id, kind, 10300}, SceneMeshBaseTransform{t}, t,
                             engine::GlobalTransform::from(t), engine::Visibility::Inherited,
                             SceneMeshPickBounds{{0, 0, 0}, {1, 1, 1}});
    }
    // The event is queued first and the frame run afterwards, so its effect on the meshes can be
    // checked as soon as the call returns.
    void server(yeln_protocol::server_to_client::ServerPayload payload) {
        world().get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
            {{std::move(payload)}});
        frame();
    }
    // The presses are 0.1 s apart, well within the 0.35 s limit, and each gets a frame of its own.
    // A second call in the same test counts as a separate double click although it follows 0.1 s
    // later, because a completed pair is forgotten.
    void double_right_click() {
        for (int i = 0; i < 2; ++i) {
            world().get_resource_mut_untracked<engine::Time<>>()->advance_by(
                std::chrono::duration_cast<engine::Duration>(std::chrono::duration<double>(0.1)));
            auto* mouse = world().get_resource_mut_untracked<engine::ButtonInput<engine::MouseButton>>();
            mouse->press(engine::MouseButton::Right);
            frame();
            // Released before the next round, so that the second press is a new one and not a
            // button still held down.
            world().get_resource_mut_untracked<engine::ButtonInput<engine::MouseButton>>()->release(
                engine::MouseButton::Right);
        }
        frame();
    }
    // Without a match the result is an empty entity, which press() cannot work with, so the panel
    // has to exist before a button is looked up.
    engine::Entity button(std::uint8_t id) {
        for (auto [e, b] : engine::query<engine::Entity, const GmMeshButton&>(world()))
            if (b.id == id) return e;
        return {};
    }
    // The interaction goes back to None and a frame runs on that, so pressing the same button
    // again is a fresh press. Two presses of Offset X + thus count as two steps.
    void press(engine::Entity e) {
        world().get_mut<engine::Interaction>(e).write() = engine::Interaction::Pressed;
        frame();
        world().get_mut<engine::Interaction>(e).write() = engine::Interaction::None;
        frame();
    }
    template <class T>
    std::vector<T> sent() {
        return test_support::buffered_requests<T>(world());
    }
    glm::vec3 at(engine::Entity e) { return world().get<engine::Transform>(e)->translation; }
    // Looks at the mesh's own setting only. A mesh left at Inherited counts as shown.
    bool hidden(engine::Entity e) { return *world().get<engine::Visibility>(e) == engine::Visibility::Hidden; }
};

smo::SceneMeshOverrideDto moved(const char* id, float x, bool deleted = false) {
    smo::SceneMeshOverrideDto d;
    d.scene_id = 10300;
    d.mesh_id = id;
    d.offset_x = x;
    d.is_deleted = deleted;
    return d;
}

}  // namespace

// Nothing is selected in the editor here, so every change to the meshes comes from server events
// passing through the override cache.
TEST(SceneMeshOverrides, EventsHideMoveAndDroppedOverridesRestoreTheBase) {
    EditorApp t;
    const auto hut = t.mesh("static:1:1:HUT", {0, 0, -20});
    const auto well = t.mesh("static:2:1:WELL", {5, 0, -20});
    t.frame();
    t.server(smo::SceneMeshOverridesEvent{10300, {moved("static:1:1:HUT", 3), moved("static:2:1:WELL", 0, true)}});
    EXPECT_FLOAT_EQ(t.at(hut).x, 3.0f);
    EXPECT_TRUE(t.hidden(well));
    // A deletion that arrives before its mesh spawns: the mesh is hidden from its first frame.
    t.server(smo::SceneMeshOverrideDeletedEvent{10300, "static:3:1:LATE"});
    const auto late = t.mesh("static:3:1:LATE", {9, 0, -20});
    t.frame();
    EXPECT_TRUE(t.hidden(late));
    // A list that no longer holds them puts both back where the scene placed them.
    t.server(smo::SceneMeshOverridesEvent{10300, {moved("static:3:1:LATE", 0, true)}});
    // The hut is back at x 0 because its key was dropped from the list, not because an override of
    // 0 arrived. LATE stays hidden since the new list still names it as deleted.
    EXPECT_FLOAT_EQ(t.at(hut).x, 0.0f);
    EXPECT_FALSE(t.hidden(well));
    EXPECT_TRUE(t.hidden(late));
    // A frame without triggers writes nothing.
    t.world().get_mut<engine::Transform>(hut).write().translation.x = 42.0f;
    // The 42 written by hand survives the frame. Overrides are applied on a trigger, such as a
    // server event or a newly spawned mesh; a pass over all meshes in every frame would put 0
    // back.
    t.frame();
    EXPECT_FLOAT_EQ(t.at(hut).x, 42.0f);
}

// No server answers in this test, so what the meshes do after Save and Delete is the client's own
// doing.
TEST(MeshEditor, PickNudgeSaveAndDeleteOnce) {
    EditorApp t;
    const auto hut = t.mesh("static:1:1:HUT", {0, 0, -20});
    t.mesh("animated:2:1:CART", {6, 0, -20}, "animated");
    t.frame();
    t.double_right_click();
    ASSERT_TRUE(t.state().selected);
    EXPECT_EQ(t.state().selected->mesh_id, "static:1:1:HUT");
    EXPECT_TRUE(t.state().open);
    for (int i = 0; i < 2; ++i) t.press(t.button(3));  // Offset X +
    EXPECT_NEAR(t.at(hut).x, 0.2f, 1e-5f) << "the mesh follows the pending edit";
    t.press(t.button(BUTTON_SAVE));
    auto saved = t.sent<c2s::SceneMeshOverrideUpdateRequest>();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].mesh_id, "static:1:1:HUT");
    EXPECT_EQ(saved[0].scene_id, 10300u);
    // The request carries the whole offset from the base, two steps of 0.1, and not just the last
    // step.
    EXPECT_NEAR(saved[0].offset_x, 0.2f, 1e-5f);
    // Delete arms, a second Delete deletes once and closes.
    t.press(t.button(BUTTON_DELETE));
    EXPECT_TRUE(t.state().delete_armed);
    t.press(t.button(BUTTON_DELETE));
    EXPECT_EQ(t.sent<c2s::SceneMeshOverrideDeleteRequest>().size(), 1u);
    EXPECT_FALSE(t.state().open);
    // The hut is hidden as soon as the request is sent, without waiting for the server's deletion
    // event.
    EXPECT_TRUE(t.hidden(hut));
}

// Each case steps the hut to 0.1, saves there if asked, and steps on to 0.2. Leaving the mesh
// takes back only what was not saved, so it ends at 0.1 after a save and at 0 without one,
// whichever way it is left.
TEST(MeshEditor, UnsavedEditsAreUndoneWhenTheMeshIsLeft) {
    struct Case {
        const char* how;
        bool save_first;
    };
    for (const auto& c : {Case{"close", false}, Case{"target", false}, Case{"close after a save", true},
                          Case{"session lost", false}, Case{"a new pick", false}}) {
        SCOPED_TRACE(c.how);
        EditorApp t;
        const auto hut = t.mesh("static:1:1:HUT", {0, 0, -20});
        t.mesh("static:2:1:WELL", {6, 0, -20});
        t.frame();
        t.double_right_click();
        t.press(t.button(3));
        if (c.save_first) t.press(t.button(BUTTON_SAVE));
        t.press(t.button(3));
        EXPECT_NEAR(t.at(hut).x, 0.2f, 1e-5f);
        if (std::string_view(c.how) == "target") {
            t.press(t.button(BUTTON_TARGET_NEXT));
            EXPECT_EQ(t.state().selected->mesh_id, "static:2:1:WELL");
        } else if (std::string_view(c.how) == "session lost") {
            t.world().get_resource_mut_untracked<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
            t.frame();
            t.frame();
            EXPECT_FALSE(t.state().selected);
        } else if (std::string_view(c.how) == "a new pick") {
            // The camera moves over to the well and the well is picked.
            t.world().get_mut<engine::GlobalTransform>(t.camera).write() =
                engine::GlobalTransform::from(engine::Transform::from_translation({6, 0, 0}));
            // The camera now looks down -Z from x 6, straight at the well. Picking it replaces the
            // selection without closing the panel first, and the hut's pending edit must be undone
            // on that path too.
            t.double_right_click();
            ASSERT_TRUE(t.state().selected);
            EXPECT_EQ(t.state().selected->mesh_id, "static:2:1:WELL");
        } else {
            // The close button carries a marker component and no button id, so button() cannot
            // find it.
            t.press(*engine::query<engine::Entity, engine::With<GmMeshEditorClose>>(t.world()).single());
        }
        EXPECT_NEAR(t.at(hut).x, c.save_first ? 0.1f : 0.0f, 1e-5f) << "back to the saved override or the base";
    }
}

// Variant 0 takes the game master right away inside the world; variant 1 keeps the right but
// leaves the InGame state. Either one alone must block the pick.
TEST(MeshEditor, NoPickWithoutTheRightOrOutOfTheWorld) {
    for (int variant = 0; variant < 2; ++variant) {
        EditorApp t;
        t.mesh("static:1:1:HUT", {0, 0, -20});
        if (variant == 0) t.world().get_resource_mut_untracked<GameMasterState>()->game_master = false;
        if (variant == 1) {
            *t.world().get_resource_mut<engine::State<ClientState>>() = engine::State(ClientState::Intro);
        }
        t.frame();
        t.double_right_click();
        EXPECT_FALSE(t.state().selected) << variant;
        // If the time were kept, a press made before the right was given or the world entered
        // could pair with the first press afterwards and select a mesh on a single click.
        EXPECT_FALSE(t.state().last_right_click) << "the click time is not even recorded";
    }
}

// The panel laid out and clicked as a player clicks it: Delete arms without
// moving, so the confirming click lands where the first one did and deletes.
TEST(MeshEditorPanel, DeleteStaysPutWhenItArmsAndTheSecondClickThereDeletes) {
    screen_test_kit::ScreenApp s;
    auto& a = s.app();
    a.init_state<ClientState>();
    a.insert_resource(GameMasterState{true, false});
    a.init_resource<engine::Gizmos>();
    a.add_message<yeln_net_client::SendWorldMessage>();
    a.add_message<yeln_net_client::ServerWorldEvent>();
    a.add_message<yeln_net_client::WorldDisconnected>();
    a.add_plugins(plugin);
    // Recording starts before the first frame, so the count at the end covers the whole run.
    s.record<yeln_net_client::SendWorldMessage>();
    s.start();
    // This only asks for the state change; the transition happens in the frames that follow, so
    // the selection below is already in place when they run.
    s.world().get_resource_mut<engine::NextState<ClientState>>()->set(ClientState::InGame);
    // The hut as a double right click on it leaves the editor.
    select_mesh(*s.world().get_resource_mut<GmMeshEditorState>(),
                {SceneMeshEditable{"static:1:1:HUT", "m_hut01", "static", 10300}, engine::Transform{}, {}}, std::nullopt);
    // The panel needs some frames to appear and be laid out before its buttons have a position to
    // click.
    s.frames(3);
    engine::Entity del{};
    for (auto [e, b] : engine::query<engine::Entity, const GmMeshButton&>(s.world()))
        if (b.id == BUTTON_DELETE) del = e;
    const glm::vec2 at = s.centre_of(del);
    ASSERT_NE(at, glm::vec2{}) << "the panel is laid out";
    s.click_at(at);
    s.frames(2);
    ASSERT_TRUE(s.world().get_resource<GmMeshEditorState>()->delete_armed);
    // Arming adds the line "Press Delete again to confirm." to the status text. That extra line
    // must not push the button away, because the second click uses the position measured before
    // the first.
    EXPECT_EQ(s.centre_of(del), at) << "the armed Delete moved";
    s.click_at(at);
    s.frames(1);
    std::size_t deletes = 0;
    for (const auto& m : s.recorded<yeln_net_client::SendWorldMessage>())
        deletes += std::holds_alternative<c2s::SceneMeshOverrideDeleteRequest>(m.message.payload);
    EXPECT_EQ(deletes, 1u);
    EXPECT_FALSE(s.world().get_resource<GmMeshEditorState>()->open);
}

namespace {
// panel_room takes queries that only a system is given, so measure_room runs it in the schedule
// and leaves the result here for the test to read.
struct MeasuredRoom {
    gm_panel_place::PanelRoom room;
};
void measure_room(engine::ResMut<MeasuredRoom> out, gm_panel_place::FormBoxes forms,
                  engine::Query<const engine::Window&> windows) {
    out.write().room = gm_panel_place::panel_room(forms, windows, 10, 320);
}
}  // namespace

// The room of the NPC editor's column in a 1600 x 1000 window: below the
// radar, above the highest bar at the foot that reaches into the column,
// the bar of World, Summon, Watch and Trade over the system buttons among
// them; a bar beside the column does not count.
TEST(GmPanelPlace, TheRoomEndsAboveEveryBarInTheColumn) {
    engine::App app;
    app.init_resource<MeasuredRoom>();
    app.add_systems(engine::Update, measure_room);
    engine::Window window;
    window.resolution.set_physical_resolution(1600, 1000);
    app.world().spawn(std::move(window));
    const auto form = [&](const char* name, glm::vec2 min, glm::vec2 size) {
        engine::ComputedNode computed;
        computed.size = size;
        engine::UiGlobalTransform at;
        // The transform holds the centre of a form, while the calls below give its top left
        // corner. The radar at {1396, 0} with size {200, 230} is centred at {1496, 115}, and its
        // bottom edge comes out again as 115 + 115 = 230.
        at.translation = min + size * 0.5f;
        app.world().spawn(yeln_dfm_client::form::lifecycle::DfmFormRoot{name}, computed, at);
    };
    form("FORMRADAR.DFM", {1396, 0}, {200, 230});
    form("FORMSYSHOTKEY.DFM", {1309, 962}, {288, 26});
    form("FORMMISCHOTKEY.DFM", {1359, 934}, {238, 26});
    form("FORMNEWHOTKEY.DFM", {580, 944}, {440, 50});
    ASSERT_TRUE(app.update());
    const auto& room = app.world().get_resource<MeasuredRoom>()->room;
    EXPECT_EQ(room.radar_bottom, 230.0f);
    // The foot is the top edge of the highest bar that counts: of 962 and 934 the smaller value
    // wins, since y grows downwards.
    EXPECT_EQ(room.foot, 934.0f) << "the World/Summon/Watch/Trade bar";
    EXPECT_EQ(room.window_height, 1000.0f);
}

// The game masters' panels keep off the radar above them and, when tall,
// end above the bars below (or inside the window without them).
TEST(GmPanelPlace, BelowTheRadarAndAboveTheBars) {
    using gm_panel_place::PanelRoom;
    // The top is the larger of the panel's own top and the radar's bottom plus 6: 231 gives 237,
    // while 40 gives 46 and leaves 60. The height ends 8 above the foot, or above the window's
    // bottom without one: 768 - 237 - 8 = 523 and 730 - 237 - 8 = 485. The share of the window
    // caps it, so 0.5 of 400 gives 200 although 632 would fit, and a negative result becomes 0.
    struct Case {
        const char* name;
        PanelRoom room;
        std::optional<float> share;
        float top;
        std::optional<engine::Val> max_height;
    };
    const Case cases[] = {
        {"nothing shown: the panel's own top and share", {}, 0.9f, 60, engine::percent(90)},
        {"the radar reaches lower: just below it", {231, std::nullopt, 768}, 0.9f, 237, engine::px(523)},
        {"the radar ends above the own top", {40, std::nullopt, 768}, std::nullopt, 60, std::nullopt},
        {"a bar below: the foot above it", {231, 730, 768}, 0.9f, 237, engine::px(485)},
        {"a short window: the share of it, not more", {20, 700, 400}, 0.5f, 60, engine::px(200)},
        {"no room left: no height rather than a negative one", {760, 730, 768}, 0.9f, 766, engine::px(0)},
    };
    for (const auto& c : cases) {
        // A new node for each case, so that a field place_panel leaves alone still holds its
        // default. Without a share the maximum height must stay that way.
        engine::Node node;
        gm_panel_place::place_panel(node, 60.0f, c.room, c.share);
        EXPECT_EQ(node.top, engine::px(c.top)) << c.name;
        if (c.max_height) EXPECT_EQ(node.max_height, *c.max_height) << c.name;
        else EXPECT_EQ(node.max_height, engine::Node{}.max_height) << c.name;
    }
}
