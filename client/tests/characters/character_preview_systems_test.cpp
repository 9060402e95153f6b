// The pre-game preview systems in a headless app: rebuilds only on a change
// of what is shown, the clear that spares other characters, the create
// view's hand-over and its orbit and wheel clamps.

#include <gtest/gtest.h>

#include <engine/log/log.hpp>

#include "characters/equipment.hpp"
#include "preview_fixture.hpp"
#include "scene/scene_loader.hpp"

using namespace yeln_client::character_preview;
using namespace preview_fixture;
using yeln_client::auth_scene::AuthCameraFrame;
using yeln_client::auth_scene::AuthCameraPlayback;
using yeln_client::auth_scene::AuthCreateViewState;
using yeln_client::client_state::ClientState;
using yeln_client::net::character_flow::CharacterCreateState;
using yeln_client::net::character_flow::CharacterSelectUiState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;

namespace {

// What carries each marker after the preview system ran this frame.
struct Shown {
    // Whole entity ids are kept, so a list equal to an earlier frame's proves that nothing was
    // rebuilt: a rebuild removes the old entity and spawns another.
    std::vector<engine::Entity> previews;
    // Counts carriers of CharacterPreview with or without the screen's own marker, so it exceeds
    // previews.size() when another caller's character is in the world.
    std::size_t characters = 0;
};
void collect_shown(engine::Query<engine::Entity, engine::With<PreGameCharacterPreview>> previews,
                   engine::Query<engine::Entity, engine::With<CharacterPreview>> characters,
                   engine::ResMut<Shown> shown) {
    auto& s = shown.write();
    // The resource lives on between frames; without the clear, entities of past frames would pile
    // up and removed ones would still be listed.
    s.previews.clear();
    for (engine::Entity e : previews) s.previews.push_back(e);
    s.characters = 0;
    for ([[maybe_unused]] engine::Entity e : characters) ++s.characters;
}

// An app with the asset stores and resources the tick runs on, one main camera and a catalogue
// over in-memory files. It starts on the create screen, so the first frame() can already build a
// preview.
struct PreviewApp {
    engine::App app;
    yeln_client_test::TestCatalog fixture;
    engine::Entity camera;

    explicit PreviewApp(std::map<std::string, std::vector<std::uint8_t>> files) : fixture(catalog_for(std::move(files))) {
        app.init_asset<engine::Mesh>();
        app.init_asset<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial>();
        app.init_asset<yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset>();
        app.init_asset<engine::Image>();
        app.init_asset<yeln_client::scene_mesh_material::SceneMeshMaterial>();
        app.init_resource<CharacterCreateState>();
        app.init_resource<CharacterSelectUiState>();
        app.init_resource<AuthCameraPlayback>();
        app.init_resource<AuthCreateViewState>();
        app.init_resource<CharacterPreviewState>();
        app.init_resource<yeln_net_client::SelectedCharacterSession>();
        app.init_resource<yeln_client::dfm_equip_ui::EquippedItemsState>();
        app.insert_resource(DfmCurrentScreen{DfmScreenState::CharacterCreate});
        app.insert_resource(engine::State<ClientState>(ClientState::CharacterCreate));
        yeln_client::scene_state::DurizIrirCatalog catalog;
        // An aliasing shared_ptr with an empty owner counts no references and deletes nothing: the
        // catalogue stays a member of fixture and the resource merely points at it.
        catalog.archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(
            std::shared_ptr<void>(), &fixture.catalog);  // the fixture outlives the app
        app.insert_resource(std::move(catalog));
        app.init_resource<Shown>();
        // The order matters: collect_shown has to run after the tick, or frame() would report what
        // the previous frame left.
        app.add_systems(engine::Update, engine::chain(tick_character_preview, collect_shown));
        // Both camera components are needed: the tick builds nothing while this entity lacks
        // FlyCamera, which a test below relies on.
        camera = w().spawn(engine::Transform::from_xyz(0, 3, 0), yeln_client::MainCamera{},
                           yeln_client::fly_camera::FlyCamera{});
    }
    // Runs in the initialiser list while the object is still being built, so it is static and
    // touches no member.
    static yeln_client_test::TestCatalog catalog_for(std::map<std::string, std::vector<std::uint8_t>> files) {
        return yeln_client_test::catalog_of(files);
    }
    engine::World& w() { return app.world(); }
    // Replaces client state and screen together, so the two cannot disagree. The values are
    // written directly, and the next frame() acts on them.
    void set_state(ClientState s, DfmScreenState screen) {
        w().insert_resource(engine::State<ClientState>(s));
        w().insert_resource(DfmCurrentScreen{screen});
    }
    // Runs one update and returns the live resource, not a snapshot. A later frame() changes what
    // the reference shows, so tests that compare frames copy previews out first.
    const Shown& frame() {
        app.update();
        return *w().get_resource<Shown>();
    }
    const CharacterPreviewState& state() { return *w().get_resource<CharacterPreviewState>(); }
};

// The recipe of the all-zero looks, with a skeleton, idle clip and body.
std::map<std::string, std::vector<std::uint8_t>> default_look_files() {
    // The paths come from the resolver itself, so the files lie where the default choices of the
    // create screen will be looked up.
    const auto recipe = yeln_client::character_appearance::resolve_create_appearance({});
    return {{recipe.frame_path, skeleton()},
            {"MESH\\BEING\\PLAYER\\FRAME\\" + recipe.frame_prefix + "IDLE.ACT", clip()},
            {body_path(recipe.body_stem), box_model()}};
}

}  // namespace

TEST(CharacterPreviewSystem, RebuildsOnlyWhenWhatItShowsChanges) {
    PreviewApp p(default_look_files());
    const auto first = p.frame().previews;
    ASSERT_EQ(first.size(), 1u);  // armed on entering: built on the first frame
    EXPECT_TRUE(p.state().initialized);
    EXPECT_FALSE(p.state().force_respawn);
    // The same entity id after a second update shows that the first build was kept.
    EXPECT_EQ(p.frame().previews, first);

    // Moving the camera without an anchor changes nothing shown.
    p.w().get_mut<engine::Transform>(p.camera).write().translation.x = 5.0f;
    EXPECT_EQ(p.frame().previews, first);

    // A new hair colour does.
    p.w().get_resource_mut<CharacterCreateState>()->hair_color_index = 2;
    const auto second = p.frame().previews;
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second, first);
    // A rebuild replaces the character: the old root must be gone, not just unmarked.
    EXPECT_FALSE(p.w().is_alive(first[0]));

    // So does an anchor, which places the character at its x and z.
    p.w().get_resource_mut<AuthCameraPlayback>()->preview_anchor = glm::vec3(7.0f, 1.0f, -4.0f);
    const auto third = p.frame().previews;
    ASSERT_EQ(third.size(), 1u);
    EXPECT_NE(third, second);
    const auto* t = p.w().get<engine::Transform>(third[0]);
    EXPECT_EQ(t->translation.x, 7.0f);
    EXPECT_EQ(t->translation.z, -4.0f);
    // Read from y because the builder mirrors the character with a negative x scale.
    EXPECT_NEAR(t->scale.y, PREVIEW_SCALE, 1e-6f);
    // The anchor is still set here, yet nothing is rebuilt: a changed anchor triggers the build,
    // not the presence of one.
    EXPECT_EQ(p.frame().previews, third);
}

TEST(CharacterPreviewSystem, TheClearSparesCharactersOfOtherCallers) {
    PreviewApp p(default_look_files());
    // A portrait model is a character from the same builder, without the screen's marker.
    const auto portrait = p.w().spawn(CharacterPreview{});
    ASSERT_EQ(p.frame().previews.size(), 1u);
    // The portrait and the screen's own preview both carry CharacterPreview; just one of them is
    // in previews.
    EXPECT_EQ(p.frame().characters, 2u);

    p.set_state(ClientState::InGame, DfmScreenState::Gameplay);
    // Holding the reference is fine here, as its last read comes before the next frame().
    const auto& shown = p.frame();
    EXPECT_TRUE(shown.previews.empty());
    EXPECT_EQ(shown.characters, 1u);
    EXPECT_TRUE(p.w().is_alive(portrait));
    // Leaving the screen puts the whole state back to its defaults, so no old signature can hold
    // back the build on return.
    EXPECT_EQ(p.state(), CharacterPreviewState{});

    // Back on the create screen the portrait does not count as the preview.
    p.set_state(ClientState::CharacterCreate, DfmScreenState::CharacterCreate);
    EXPECT_EQ(p.frame().previews.size(), 1u);
    EXPECT_TRUE(p.w().is_alive(portrait));
}

TEST(CharacterPreviewSystem, WaitsForOneMainCameraAndRetriesAFailedBuild) {
    auto files = default_look_files();
    const auto recipe = yeln_client::character_appearance::resolve_create_appearance({});
    // Without the skeleton the build stops at its first load, while the camera and the looks stay
    // valid.
    files.erase(recipe.frame_path);
    PreviewApp broken(files);
    // The capture has to exist before the first frame, since the message is printed just once.
    engine::log::Capture capture;
    broken.frame();
    broken.frame();
    EXPECT_TRUE(broken.frame().previews.empty());
    EXPECT_EQ(capture.count_containing("[PREVIEW] Failed to load ATF"), 0u);  // diagnostics are lines, not records
    std::size_t lines = 0;
    // The comparison yields a bool, which adds 0 or 1 to the count.
    for (const auto& l : capture.stderr_lines()) lines += l.starts_with("[PREVIEW] Failed to load ATF: ");
    EXPECT_EQ(lines, 1u);  // tried every frame, said once
    // A failed build stores no signature, so the next frame still sees something to build and
    // tries again.
    EXPECT_FALSE(broken.state().signature);

    PreviewApp p(default_look_files());
    // The entity stays alive and keeps MainCamera; losing FlyCamera alone is enough to make the
    // tick wait.
    p.w().remove<yeln_client::fly_camera::FlyCamera>(p.camera);
    EXPECT_TRUE(p.frame().previews.empty());
    // Waiting does not use up the request: the flag stays armed until a frame in which the build
    // can go ahead.
    EXPECT_TRUE(p.state().force_respawn);
    p.w().insert(p.camera, yeln_client::fly_camera::FlyCamera{});
    EXPECT_EQ(p.frame().previews.size(), 1u);
}

TEST(CharacterPreviewSystem, TheSelectScreenShowsTheSelectedRecordRaised) {
    PreviewApp p(default_look_files());
    yeln_protocol::character::CharacterDto c;
    c.id = "00000000-0000-0000-0000-000000000001";
    c.class_index = -1;  // counts as 0: the same default look
    auto& select = *p.w().get_resource_mut<CharacterSelectUiState>();
    select.characters = {c};
    select.selected = 0;
    p.set_state(ClientState::CharacterSelect, DfmScreenState::CharacterSelect);
    const auto shown = p.frame().previews;
    ASSERT_EQ(shown.size(), 1u);
    // The select screen lifts the character by 0.25 over the create screen's height.
    PreviewApp create(default_look_files());
    // A second app supplies the reference height. Camera height and foot lift are the same in
    // both, so they cancel in the difference and the raise alone remains.
    const auto made = create.frame().previews;
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(p.w().get<engine::Transform>(shown[0])->translation.y -
                    create.w().get<engine::Transform>(made[0])->translation.y,
                0.25f, 1e-5f);

    // The list holds one record, so index 1 is out of range; the tick must treat that as nothing
    // selected.
    p.w().get_resource_mut<CharacterSelectUiState>()->selected = 1;  // past the list: cleared
    EXPECT_TRUE(p.frame().previews.empty());
}

TEST(CreateView, TakesTheLastCameraFrameOnTheCreateScreenAndResetsElsewhere) {
    engine::App app;
    app.init_resource<AuthCameraPlayback>();
    app.init_resource<AuthCreateViewState>();
    app.insert_resource(engine::State<ClientState>(ClientState::CharacterCreate));
    app.add_systems(engine::Update, sync_create_view_from_camera_playback);
    auto& w = app.world();
    app.update();
    // Being on the create screen is not enough: with an empty frame list there is no view to take
    // over.
    EXPECT_FALSE(w.get_resource<AuthCreateViewState>()->active);  // no frames yet

    w.get_resource_mut<AuthCameraPlayback>()->frames = {{0.0f, 30.0f, {1, 1, 1}, {0, 0, 0}},
                                                        {1.0f, 40.0f, {2, 3, 4}, {0, 1, 0}}};
    // A zoom set before the hand-over must be lost: taking over the last frame puts the factor
    // back to 1.
    w.get_resource_mut<AuthCreateViewState>()->distance_factor = 1.5f;
    app.update();
    const auto view = *w.get_resource<AuthCreateViewState>();
    EXPECT_TRUE(view.active);
    EXPECT_EQ(view.position, glm::vec3(2, 3, 4));
    EXPECT_EQ(view.target, glm::vec3(0, 1, 0));
    EXPECT_EQ(view.fov_degrees, 40.0f);
    EXPECT_EQ(view.distance_factor, 1.0f);

    // Once it matches, the player's zoom stays.
    w.get_resource_mut<AuthCreateViewState>()->distance_factor = 1.5f;
    app.update();
    // The sync runs again with the same last frame. Were it to write the view on each update, the
    // zoom would be reset at once.
    EXPECT_EQ(w.get_resource<AuthCreateViewState>()->distance_factor, 1.5f);

    w.insert_resource(engine::State<ClientState>(ClientState::CharacterSelect));
    app.update();
    const auto left = *w.get_resource<AuthCreateViewState>();
    EXPECT_FALSE(left.active);
    EXPECT_EQ(left.distance_factor, 1.0f);
    EXPECT_EQ(left.yaw_offset, 0.0f);
}

TEST(CreateView, RightDragTurnsAndWheelZoomsWithinTheClamps) {
    engine::App app;
    app.init_resource<AuthCreateViewState>();
    app.init_resource<engine::ButtonInput<engine::MouseButton>>();
    app.add_message<engine::MouseMotion>();
    app.add_message<engine::MouseWheel>();
    app.insert_resource(engine::State<ClientState>(ClientState::CharacterCreate));
    app.add_systems(engine::Update, tick_create_view_mouse_orbit);
    auto& w = app.world();
    // The sync system is not part of this app, so the view is made active by hand.
    w.get_resource_mut<AuthCreateViewState>()->active = true;
    const auto motion = [&](glm::vec2 d) { w.get_resource_mut<engine::Messages<engine::MouseMotion>>()->write({d}); };
    const auto wheel = [&](engine::MouseScrollUnit unit, float y) {
        w.get_resource_mut<engine::Messages<engine::MouseWheel>>()->write({unit, 0.0f, y, {}});
    };
    const auto view = [&] { return *w.get_resource<AuthCreateViewState>(); };

    motion({100, 0});  // without the button: ignored, also later
    app.update();
    EXPECT_EQ(view().yaw_offset, 0.0f);
    // Pressed after the first motion was consumed, so the 100 units moved earlier must not turn
    // the view now.
    w.get_resource_mut<engine::ButtonInput<engine::MouseButton>>()->press(engine::MouseButton::Right);
    app.update();
    EXPECT_EQ(view().yaw_offset, 0.0f);

    motion({60, 0});
    motion({40, 0});
    app.update();
    // Motions of one frame add up: 60 + 40 = 100 units at -0.004 each give -0.4.
    EXPECT_NEAR(view().yaw_offset, -0.4f, 1e-6f);
    motion({0, -1000});  // zooms out, held at 1.7
    app.update();
    EXPECT_FLOAT_EQ(view().distance_factor, 1.7f);
    motion({0, 1000});  // f below 0: no zoom
    app.update();
    EXPECT_FLOAT_EQ(view().distance_factor, 1.7f);

    // Three notches in one frame are one step; pixel amounts count in 40ths.
    wheel(engine::MouseScrollUnit::Line, 1);
    wheel(engine::MouseScrollUnit::Line, 1);
    wheel(engine::MouseScrollUnit::Line, 1);
    app.update();
    // One step divides by 1.1, giving about 1.545; three separate steps would have given about
    // 1.277.
    EXPECT_FLOAT_EQ(view().distance_factor, 1.7f / 1.1f);
    // -20 pixels are half a unit, yet they make a full step back: 1.545 × 1.1 is 1.7 again.
    wheel(engine::MouseScrollUnit::Pixel, -20);
    app.update();
    EXPECT_FLOAT_EQ(view().distance_factor, std::min(1.7f / 1.1f * 1.1f, 1.7f));
    // From 1.7 the twelfth step passes 0.55, so the remaining eight check that the lower clamp
    // holds.
    for (int i = 0; i < 20; ++i) {
        wheel(engine::MouseScrollUnit::Line, 1);
        app.update();
    }
    EXPECT_FLOAT_EQ(view().distance_factor, 0.55f);

    // Off the create screen nothing moves.
    w.insert_resource(engine::State<ClientState>(ClientState::CharacterSelect));
    motion({100, 0});
    app.update();
    // The button is still down and the view still active, so the client state alone stops the
    // turn.
    EXPECT_NEAR(view().yaw_offset, -0.4f, 1e-6f);
}
