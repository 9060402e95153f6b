// The assembled application, driven headless: the start-up stage, the
// primary window and defaults, and the declared system order.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <yeln_fixture/game_dir.hpp>

#include "characters/portrait_capture.hpp"
#include "diagnostics/fly_camera.hpp"
#include "engine/render/render.hpp"
#include "engine/transform/transform.hpp"
#include "engine/window/window.hpp"
#include "../characters/preview_fixture.hpp"
#include "characters/equipment.hpp"
#include "forms/dfm_loader.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "hud/dfm_character_select_ui.hpp"
#include "hud/forbidden_names.hpp"
#include "maps_pvp/mount_preview.hpp"
#include "scene/embedded_assets.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "shell/app_assembly.hpp"
#include "core/client_state.hpp"
#include "core/render_layers.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"

using namespace yeln_client;
using engine::Camera;
using engine::Projection;
using engine::RenderLayers;

namespace {

// The assembled app starts the network client: it must reach nothing outside.
[[maybe_unused]] const bool network_kept_local = [] {
    // The lambda runs during static initialisation, before any test starts, so the client reads
    // these values when a fixture assembles it. The last argument of setenv is 1, so a value
    // already in the developer's environment is replaced too. The bool exists only to give the
    // lambda something to initialise, hence maybe_unused.
    for (const char* name : {"YELN_GAME_SERVER_URL", "YELN_AUTH_URL", "YELN_VERSION_MANIFEST_URL"})
        ::setenv(name, "http://127.0.0.1:9", 1);
    return true;
}();

// Each test gets its own game directory and its own app, and its body starts after one update has
// run, so start-up and the first frame are already behind it. The directory is declared before the
// app, which means it is destroyed after it and its files outlast the app that uses them. A fatal
// failure in SetUp keeps the test body from running.
struct AssembledApp : ::testing::Test {
    yeln_fixture::TempGameDir game = [] {
        yeln_fixture::GameDirBuilder builder;
        // An empty archive is written for every index name the catalogue lists; one map archive
        // then gets a real entry, the scene that the login tests expect to be queued.
        for (const auto& name : scene_state::game_archive_index_names()) builder.empty_archive(name);
        return builder.file("map.bhl", "MAP\\100.SCE", "login").build();
    }();
    engine::App app;

    void SetUp() override {
        auto catalog = scene_state::load_game_catalog(game.path());
        ASSERT_TRUE(catalog) << catalog.error();
        // The initial scene, 10300, is deliberately not the one available scene, 100. The window
        // title test sees the first and the login scene test sees the second, so mixing up the two
        // settings would fail one of them.
        app_assembly::Assembly assembly{
            .engine = {.windowed = true,
                       .initial_scene = "MAP\\10300.SCE",
                       .asset_root = "/opt/yeln",
                       .window_backend = engine::WindowBackend::None},
            .catalog = std::move(*catalog),
            .scenes = {{"MAP\\100.SCE"}},
        };
        app_assembly::assemble(app, std::move(assembly));
        // This single update runs the start-up stage and then the first frame. Expectations about
        // values that change in the first frame, such as the window becoming visible or the camera
        // turning, depend on it.
        ASSERT_TRUE(app.update());
    }
    engine::World& world() { return app.world(); }
};

// std::get throws when the projection holds another kind, so a camera that is not perspective
// fails the test here and is not read as garbage.
const engine::PerspectiveProjection& perspective(const Projection& p) {
    return std::get<engine::PerspectiveProjection>(p.kind);
}

// Look direction of a transform, normalised.
glm::vec3 forward_of(const engine::Transform& t) { return glm::normalize(t.forward()); }

// The marker is only a filter; the entity is queried just to have something to iterate over.
template <class Marker>
std::size_t count_with(engine::World& w) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto e : engine::query<engine::Entity, engine::With<Marker>>(w)) ++n;
    return n;
}

// The tolerance is absolute and applies to each component. At a coordinate of 220 neighbouring
// floats are about 0.000015 apart, so 0.0001 leaves room for a few rounding steps and no more.
void expect_near(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

}  // namespace

// A loop over an empty query would pass without checking anything, so each of the three loops
// counts its matches and the count is compared afterwards.
TEST_F(AssembledApp, StartupSpawnsTheWorldCameras) {
    auto& w = world();
    // The query matches only entities that carry all of these components. A main camera that lost
    // one, say its fly camera, would not be visited, and it is the count below that would report
    // it.
    auto mains = engine::query<const Camera&, const Projection&, const RenderLayers&, const engine::Transform&,
                               const fly_camera::FlyCamera&, engine::With<MainCamera>>(w);
    std::size_t count = 0;
    for (auto [camera, projection, layers, transform, fly] : mains) {
        ++count;
        EXPECT_EQ(camera.order, 0);
        // It clears and draws the sky as the backdrop of its scene.
        EXPECT_EQ(camera.clear_color.kind, engine::ClearColorConfig::Kind::Default);
        // Layer 1 is the sky camera's own layer. The main camera has it in its mask as well, which
        // is why the sky still appears while the sky camera further down is inactive.
        EXPECT_EQ(layers, RenderLayers::of({0, 14, 1}));
        // 0.7853982 radians is a quarter of pi, or 45 degrees.
        EXPECT_FLOAT_EQ(perspective(projection).fov, 0.7853982f);
        EXPECT_FLOAT_EQ(perspective(projection).near, 0.1f);
        EXPECT_FLOAT_EQ(perspective(projection).far, 5000.0f);
        expect_near(transform.translation, {128, 70, 220});
        // Spawned looking along (0, -58, -92); in the splash state the fly
        // camera turns it to its own yaw and pitch in the first frame.
        expect_near(forward_of(transform), fly_camera::view_direction(0.7f, -0.55f));
        // Comparing the whole struct also covers the fields not named here, which must still hold
        // their defaults.
        EXPECT_EQ(fly, (fly_camera::FlyCamera{.yaw = 0.7f, .pitch = -0.55f, .speed = 30.0f}));
    }
    EXPECT_EQ(count, 1u);

    count = 0;
    for (auto [camera, projection, layers, transform] :
         engine::query<const Camera&, const Projection&, const RenderLayers&, const engine::Transform&,
                       engine::With<SceneEnvironmentCamera>>(w)) {
        ++count;
        EXPECT_EQ(camera.order, -1);
        EXPECT_FALSE(camera.is_active) << "the main camera draws the sky";
        EXPECT_EQ(layers, RenderLayers::layer(1));
        EXPECT_FLOAT_EQ(perspective(projection).far, 5000.0f);
        expect_near(transform.translation, {128, 70, 220});
    }
    EXPECT_EQ(count, 1u);

    count = 0;
    // Projection is left out of this query on purpose: asking for it would filter out the very
    // camera whose lack of one is checked inside the loop.
    for (auto [e, camera] : engine::query<engine::Entity, const Camera&, engine::With<UiCamera>>(w)) {
        ++count;
        EXPECT_EQ(camera.order, 1);
        EXPECT_FALSE(w.has<Projection>(e));  // drawn by the interface, not by the 3D passes
    }
    EXPECT_EQ(count, 1u);
}

// Every camera that draws into an image is visited and looked up by its layer in a table of
// expected values. The pet window's camera is set apart first, and the tallies at the end prove
// that each table row was met exactly once.
TEST_F(AssembledApp, StartupMakesTwelvePortraitTargetsWithTheirCameras) {
    auto& w = world();
    // Width and height are used twice, once against the image itself and once as the aspect ratio:
    // layer 15 is 228 by 372, so its camera must have an aspect of about 0.613.
    struct Expected {
        std::uint32_t width, height;
        int order;
        // The field of view is in radians: 0.41887903 is 24 degrees and 0.31415927 is 18 degrees.
        float fov, near;
    };
    // By layer. The selection preview sits on 15: layer 13 is the water reflection's.
    const std::map<std::uint32_t, Expected> expected = {
        {2, {128, 128, -2, 0.41887903f, 0.001f}},  {3, {128, 128, -3, 0.41887903f, 0.01f}},
        {4, {256, 600, -1, 0.31415927f, 0.01f}},   {12, {256, 600, -12, 0.31415927f, 0.01f}},
        {15, {228, 372, -13, 0.41887903f, 0.01f}}, {5, {128, 128, -4, 0.41887903f, 0.01f}},
        {6, {128, 128, -5, 0.41887903f, 0.01f}},   {7, {128, 128, -6, 0.41887903f, 0.01f}},
        {8, {128, 128, -7, 0.41887903f, 0.01f}},   {9, {128, 128, -8, 0.41887903f, 0.01f}},
        {10, {128, 128, -9, 0.41887903f, 0.01f}},  {11, {128, 128, -10, 0.41887903f, 0.01f}},
    };
    const auto& images = *w.get_resource<engine::Assets<engine::Image>>();
    std::map<std::uint32_t, std::uint32_t> seen;
    std::size_t party = 0;
    std::size_t mount_previews = 0;
    for (auto [e, camera, projection, layers, transform] :
         engine::query<engine::Entity, const Camera&, const Projection&, const RenderLayers&, const engine::Transform&>(
             w)) {
        // Cameras without an image target, such as the main camera, are not portraits and have no
        // row in the table.
        if (!camera.target.image) continue;
        // The pet window's mount preview shares the equipment studio's layer
        // with a wide target of its own.
        if (w.has<dfm_pet_ui::MountPreviewCamera>(e)) {
            // This branch has to come before the layer lookup. The camera shares its layer with a
            // portrait camera, so without the continue that layer would be counted twice and its
            // size compared with the wrong row.
            ++mount_previews;
            EXPECT_EQ(layers, RenderLayers::layer(render_layers::EQUIPMENT_PREVIEW));
            const auto* image = images.get(camera.target.image->id());
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->width, 256u);
            EXPECT_EQ(image->height, 128u);
            EXPECT_FALSE(camera.is_active) << "the pet window is closed";
            continue;
        }
        // Finds the lowest layer in the mask. An empty mask runs up to MAX, which has no row in
        // the table, so the next assertion stops the test. The equality after it then rules out
        // any further layers: a mask of 5 and 6 would be looked up as 5 and fail there.
        std::uint32_t layer = 0;
        while (layer < RenderLayers::MAX && !layers.contains(layer)) ++layer;
        // This must be fatal, because expected.at below throws for a layer that is not in the
        // table.
        ASSERT_TRUE(expected.contains(layer)) << "portrait camera on layer " << layer;
        EXPECT_EQ(layers, RenderLayers::layer(layer));
        const auto& want = expected.at(layer);
        ++seen[layer];
        EXPECT_EQ(camera.order, want.order) << layer;
        const auto& p = perspective(projection);
        EXPECT_FLOAT_EQ(p.fov, want.fov) << layer;
        EXPECT_FLOAT_EQ(p.near, want.near) << layer;
        EXPECT_FLOAT_EQ(p.far, 100.0f) << layer;
        // Tall previews keep their shape: the aspect is the target's.
        EXPECT_FLOAT_EQ(p.aspect_ratio, static_cast<float>(want.width) / static_cast<float>(want.height)) << layer;
        const auto* image = images.get(camera.target.image->id());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, want.width) << layer;
        EXPECT_EQ(image->height, want.height) << layer;
        EXPECT_TRUE(image->render_target);
        EXPECT_EQ(image->format, engine::gpu::TextureFormat::Rgba8UnormSrgb);
        // Only the party cameras carry this component. Slot 0 draws on layer 5 and slot 6 on layer
        // 11, so the seven slots fill layers 5 to 11 without a gap.
        if (const auto* slot = w.get<portrait_capture::PartyPortraitCamera>(e)) {
            ++party;
            EXPECT_EQ(layer, 5 + slot->slot);
        }
        if (layer == render_layers::SELECTION_PREVIEW) expect_near(transform.translation, {30, -50, 4.2f});
        // Black behind every portrait, never the sky: opaque on the faceplates and the
        // party frame, see-through on the equipment, observe and tooltip pictures.
        const bool see_through = layer == render_layers::EQUIPMENT_PREVIEW || layer == render_layers::SECOND_PREVIEW ||
                                 layer == render_layers::SELECTION_PREVIEW;
        EXPECT_EQ(camera.clear_color.kind, engine::ClearColorConfig::Kind::Custom) << layer;
        // Only the alpha differs between portraits: 0 lets whatever lies behind the picture show
        // through, 1 covers it.
        EXPECT_TRUE(camera.clear_color.color == (engine::gpu::Color{0, 0, 0, see_through ? 0.0 : 1.0})) << layer;
        // Nothing shows a portrait at the login screen: every portrait camera is off.
        EXPECT_FALSE(camera.is_active) << layer;
    }
    // Unknown layers have already failed above, so twelve distinct layers here means every row of
    // the table was found. The loop below adds that none was found twice.
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(mount_previews, 1u);
    for (const auto& [layer, n] : seen) EXPECT_EQ(n, 1u) << layer;
    EXPECT_EQ(party, 7u);

    const auto* target = w.get_resource<portrait_capture::PortraitRenderTarget>();
    ASSERT_NE(target, nullptr);
    // The handles kept in the resource must lead to the same images the cameras draw into: 228 is
    // the width in the row for layer 15, and 600 is the height of a tall preview.
    EXPECT_EQ(images.get(target->selection_preview.id())->width, 228u);
    EXPECT_EQ(images.get(target->equipment_preview.id())->height, 600u);
    // The hero faceplate picks up the hero portrait in the first frame.
    const auto& hero = *w.get_resource<yeln_dfm_client::controller::hud::DfmHeroHudState>();
    ASSERT_TRUE(hero.portrait);
    // The ids are compared, not the pixels: the faceplate must refer to the very image the hero
    // camera renders to, or it would not follow later changes.
    EXPECT_EQ(hero.portrait->id(), target->hero_portrait.id());
}

// The headless app has no window, so the views it draws are the image
// cameras': none at the login screen, and none for the equipment window
// while there is no character to show in it (its camera comes on only once
// a preview model is ready).
TEST_F(AssembledApp, APreviewCameraDrawsOnlyWhileItHasSomethingToShow) {
    auto& w = world();
    // The lambda looks the resource up again on each call, so it reports the latest frame. It
    // dereferences without a check, which is why the assertion on RenderStats comes before its
    // first use.
    const auto views = [&] { return w.get_resource<engine::RenderStats>()->views; };
    // The loop returns the state of the first camera found. The final return is reached only when
    // there is none, and by then the count expectation has already failed.
    const auto equipment_camera = [&] {
        auto cameras = engine::query<const Camera&, engine::With<portrait_capture::EquipPreviewCamera>>(w);
        EXPECT_EQ(cameras.count(), 1u);
        for (const auto& camera : cameras) return camera.is_active;
        return false;
    };
    ASSERT_TRUE(app.update());
    ASSERT_NE(w.get_resource<engine::RenderStats>(), nullptr);
    EXPECT_EQ(views(), 0u);
    EXPECT_FALSE(equipment_camera());

    // Spawning the form root directly puts the equipment form into the world without any input. No
    // character exists, so the camera must stay off even with the form present.
    const engine::Entity form =
        w.spawn(yeln_dfm_client::form::lifecycle::DfmFormRoot{"FORMEQUIP.DFM", "FORMEQUIP", true});
    // Several frames are run so that a camera switched on a frame or two after the form appears
    // would also be caught.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.update());
    EXPECT_FALSE(equipment_camera());
    EXPECT_EQ(views(), 0u);
    // Removing the form must not disturb anything either: the camera stays off and no view is
    // drawn in the following frame.
    w.despawn(form);
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(equipment_camera());
    EXPECT_EQ(views(), 0u);
}

TEST_F(AssembledApp, StartupLightsTheSceneAndThePortraits) {
    auto& w = world();
    std::size_t ambient_roots = 0;
    for (const auto& light : engine::query<const engine::AmbientLight&, engine::With<SceneAmbientLightRoot>>(w)) {
        ++ambient_roots;
        // The brightness is exact but the colour below is bounded, because it passes through the
        // conversion from sRGB. An unconverted 130/255 would be about 0.51 and fall outside the
        // upper bound.
        EXPECT_FLOAT_EQ(light.brightness, 1.4f);
        EXPECT_LT(light.color.b, 0.26);  // 130/255 in sRGB is about 0.223 linear
        EXPECT_GT(light.color.b, 0.19);
    }
    EXPECT_EQ(ambient_roots, 1u);

    // The values are copied out of the query so that they can be sorted and indexed after the
    // loop.
    struct Seen {
        float lux;
        RenderLayers layers;
        glm::vec3 forward;
    };
    std::vector<Seen> lights;
    std::size_t mount_studio_lights = 0;
    for (auto [light, transform, layers] :
         engine::query<const engine::DirectionalLight&, const engine::Transform&, const RenderLayers&>(w)) {
        // The mount preview lights its own studio alone.
        if (layers == RenderLayers::layer(render_layers::EQUIPMENT_PREVIEW)) {
            // The comparison is on the whole mask, so only a light that shines on that layer alone
            // is set aside. The portrait lights also cover the layer, but among eleven others, and
            // are still collected.
            ++mount_studio_lights;
            continue;
        }
        lights.push_back({light.illuminance, layers, forward_of(transform)});
    }
    EXPECT_EQ(mount_studio_lights, 1u);
    // This is fatal because the checks below index the vector directly.
    ASSERT_EQ(lights.size(), 4u);
    // Sorting by illuminance gives each light a fixed index whatever order the query returns them
    // in: 220, 650, 6000 and 15000 lux become 0 to 3. Changing one of these strengths so that the
    // order changes also moves the checks that go with it.
    std::sort(lights.begin(), lights.end(), [](const Seen& a, const Seen& b) { return a.lux < b.lux; });
    EXPECT_FLOAT_EQ(lights[0].lux, 220.0f);
    EXPECT_FLOAT_EQ(lights[1].lux, 650.0f);
    // The expected vector is normalised as well, since the stored direction has length one.
    expect_near(lights[1].forward, glm::normalize(glm::vec3(48, -120, 68)));
    EXPECT_EQ(lights[0].layers, RenderLayers::layer(0));
    // These are the same twelve layers that the portrait cameras use. A portrait added on a new
    // layer has to be entered here too, or it would be left unlit without this test noticing.
    RenderLayers portraits = RenderLayers::of({2, 3, 4, 12, 15, 5, 6, 7, 8, 9, 10, 11});
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(lights[i].layers, portraits);
        // Layer 13 lies between portrait layers 12 and 15, so a mask built as a plain range would
        // light the water reflection by mistake.
        EXPECT_FALSE(lights[i].layers.contains(render_layers::WATER_REFLECTION));
    }
    EXPECT_FLOAT_EQ(lights[2].lux, 6000.0f);
    EXPECT_FLOAT_EQ(lights[3].lux, 15000.0f);
    EXPECT_EQ(count_with<SceneKeyLightRoot>(w), 1u);
    EXPECT_EQ(count_with<SceneFillLightRoot>(w), 1u);
}

TEST_F(AssembledApp, StartupQueuesTheLoginScreenAndScene) {
    auto& w = world();
    // The scene loader takes the queued login scene in the same frame.
    EXPECT_FALSE(w.get_resource<scene_state::PendingSceneLoad>()->path);
    // The path is the login scene, not the initial scene handed to the assembly.
    EXPECT_EQ(w.get_resource<scene_loader::SceneLoadProgress>()->scene_path, "MAP\\100.SCE");
    EXPECT_EQ(w.get_resource<yeln_dfm_client::controller::screen_state::DfmCurrentScreen>()->screen,
              yeln_dfm_client::controller::screen_state::DfmScreenState::Login);
    // The message buffer is read directly by id, from the oldest one kept up to but not including
    // the next one to be written. Exactly one toggle is expected, so a second form opened at
    // start-up would fail the comparison.
    const auto& toggles = *w.get_resource<engine::Messages<dfm_loader::DfmFormToggled>>();
    std::vector<std::string> forms;
    for (auto id = toggles.oldest_id(); id < toggles.next_id(); ++id) forms.push_back(toggles.at(id)->form_name);
    EXPECT_EQ(forms, std::vector<std::string>{"FORMLOGIN.DFM"});
}

TEST_F(AssembledApp, PrimaryWindowAndEngineDefaults) {
    auto& w = world();
    std::size_t windows = 0;
    for (const auto& window : engine::query<const engine::Window&, engine::With<engine::PrimaryWindow>>(w)) {
        ++windows;
        // The title is made from the initial scene given in SetUp, although the scene actually
        // loaded at start-up is the login scene.
        EXPECT_EQ(window.title, "YELN \u2014 MAP\\10300.SCE");
        EXPECT_FLOAT_EQ(window.width(), 1280.0f);
        EXPECT_FLOAT_EQ(window.height(), 720.0f);
        EXPECT_EQ(window.mode, engine::WindowMode::Windowed);
        EXPECT_TRUE(window.visible);  // created hidden, shown by the first frame
        EXPECT_TRUE(window.cursor_options.visible);  // created hidden, shown by the game cursor
        EXPECT_EQ(window.present_mode, engine::PresentMode::AutoVsync);
    }
    EXPECT_EQ(windows, 1u);
    // The window description is also built directly, without an app. Its first argument selects
    // windowed mode, and its result is still hidden: the visible window checked above was made so
    // by the first frame.
    EXPECT_EQ(app_assembly::primary_window(false, "X").mode, engine::WindowMode::BorderlessFullscreen);
    EXPECT_FALSE(app_assembly::primary_window(true, "X").visible);

    const auto& sampler = w.get_resource<engine::DefaultImageSampler>()->descriptor;
    EXPECT_EQ(sampler.mag_filter, engine::gpu::FilterMode::Nearest);
    EXPECT_EQ(sampler.min_filter, engine::gpu::FilterMode::Nearest);
    EXPECT_EQ(sampler.mipmap_filter, engine::gpu::FilterMode::Nearest);
    EXPECT_EQ(sampler.address_mode_u, engine::gpu::AddressMode::ClampToEdge);
    EXPECT_EQ(sampler.address_mode_w, engine::gpu::AddressMode::ClampToEdge);
    EXPECT_EQ(w.get_resource<app_assembly::AssetRoot>()->path, "/opt/yeln");

    const auto& images = *w.get_resource<engine::Assets<engine::Image>>();
    // Checking the dimensions shows that each built-in handle leads to a loaded image of the right
    // kind, not merely that the handle exists.
    const struct {
        engine::Handle<engine::Image> handle;
        std::uint32_t width, height;
    } embedded[] = {{embedded_assets::engine_logo(), 1000, 466},
                    {embedded_assets::hero_row_normal(), 540, 60},
                    {embedded_assets::hero_row_selected(), 540, 60}};
    for (const auto& e : embedded) {
        const auto* image = images.get(e.handle.id());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, e.width);
        EXPECT_EQ(image->height, e.height);
    }

    // The client state is still Splash at this point even though the interface already shows the
    // login screen; the two are kept in separate resources.
    EXPECT_EQ(w.get_resource<engine::State<client_state::ClientState>>()->get(), client_state::ClientState::Splash);
    EXPECT_EQ(w.get_resource<scene_state::AvailableScenes>()->scenes, std::vector<std::string>{"MAP\\100.SCE"});
    EXPECT_EQ(w.get_resource<scene_state::DurizIrirCatalog>()->game_dir, game.path());
    EXPECT_NE(w.get_resource<CameraMode>(), nullptr);
    EXPECT_NE(w.get_resource<scene_state::ScenePickerState>(), nullptr);
    EXPECT_NE(w.get_resource<scene_state::PendingGameplaySpawnOverride>(), nullptr);
}

TEST_F(AssembledApp, StateScopedEntitiesGoWithTheirState) {
    auto& w = world();
    // The app is in the Splash state after SetUp, so this entity is tied to the state that is
    // about to be left.
    const auto scoped = w.spawn(engine::DespawnOnExit<client_state::ClientState>{client_state::ClientState::Splash});
    // Setting the next state only requests the change. The transition, and the clean-up that goes
    // with it, happens during the update that follows.
    w.get_resource_mut<engine::NextState<client_state::ClientState>>()->set(client_state::ClientState::LoginScreen);
    ASSERT_TRUE(app.update());
    EXPECT_FALSE(w.is_alive(scoped));
}

TEST_F(AssembledApp, StartupChainRunsInItsDeclaredOrder) {
    // The schedule is inspected, not run, so the order is checked without depending on what the
    // systems do.
    const auto startup = app.schedule_info(engine::Startup);
    ASSERT_TRUE(startup) << startup.error();
    const int cameras = startup->index_of("yeln_client::setup_scene_cameras");
    const int login = startup->index_of("yeln_client::queue_login_screen_on_startup");
    // A negative index means the name is not in the schedule. With this one known to be present,
    // the comparison below also fails if the login system is missing, since -1 is not greater than
    // zero or more.
    ASSERT_GE(cameras, 0);
    EXPECT_LT(cameras, login);

    const auto update = app.schedule_info(engine::Update);
    ASSERT_TRUE(update) << update.error();
    for (const char* name : {"yeln_client::sync_audio_settings_from_options", "yeln_client::assign_hero_portrait_image",
                             "yeln_client::handle_net_events_system", "yeln_client::log_renderer_info"})
        EXPECT_GE(update->index_of(name), 0) << name;
}

TEST_F(AssembledApp, CharacterScreensRunAndOrderAroundThePreviewAndScrollbars) {
    const auto update = app.schedule_info(engine::Update);
    ASSERT_TRUE(update) << update.error();
    const auto at = [&](const char* name) { return update->index_of(name); };
    for (const char* name : {"yeln_client::net::character_flow::character_list_drain",
                             "yeln_client::net::character_flow::character_delete_confirmation",
                             "yeln_client::dfm_character_select_ui::tick_character_select_ui",
                             "yeln_client::dfm_create_name::tick_create_name_field"})
        EXPECT_GE(at(name), 0) << name;
    // Together with the next check this makes a chain: the dialog controller runs first, then the
    // activation listener, then the preview. A choice made in a dialog can therefore reach the
    // preview within the same frame.
    EXPECT_LT(at("yeln_client::net::character_flow::character_activation_listener"),
              at("yeln_client::character_preview::tick_character_preview"));
    EXPECT_LT(at("yeln_dfm_client::controller::dialog::tick_dialog_controller"),
              at("yeln_client::net::character_flow::character_activation_listener"));
    // Labels are filled in before the scrollbars run, so the scrollbars work with this frame's
    // contents.
    EXPECT_LT(at("yeln_client::dfm_create_ui::tick_create_ui_labels"),
              at("yeln_client::dfm_scrollbar::tick_vertical_scrollbars"));
    EXPECT_TRUE(world().get_resource<dfm_character_select_ui::HeroSlotTextures>());
    EXPECT_TRUE(world().get_resource<forbidden_names::ForbiddenNameTerms>());
}

TEST_F(AssembledApp, LoginCameraRunsBetweenTheLoaderAndTheFlyCameraAndPreviewsFaceItAfter) {
    const auto update = app.schedule_info(engine::Update);
    ASSERT_TRUE(update) << update.error();
    const std::vector<std::string> order = {
        "yeln_client::scene_loader::load_scene",
        "yeln_client::auth_scene::sync_auth_screen_flow",
        "yeln_client::auth_scene::sync_auth_scene_presentation",
        "yeln_client::auth_scene::load_auth_camera_frames",
        "yeln_client::character_preview::sync_create_view_from_camera_playback",
        "yeln_client::auth_scene::tick_auth_camera_playback",
        "yeln_client::fly_camera::fly_mouse_look",
        "yeln_client::fly_camera::apply_fly_orientation",
        "yeln_client::character_preview::tick_character_preview",
        "yeln_client::character_create_interaction::tick_character_preview_orientation",
    };
    // Only neighbours are compared. Order carries over from one pair to the next, so nine
    // comparisons fix the order of all ten systems; the first entry has no predecessor and is only
    // checked for presence.
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        ASSERT_GE(update->index_of(order[i]), 0);
        if (i > 0) {
            EXPECT_LT(update->index_of(order[i - 1]), update->index_of(order[i]));
        }
    }
    // The loader reaches the login scene code through these hooks. The test checks that assembly
    // has filled them in, but does not call them.
    const auto& seams = *world().get_resource<scene_loader::SceneLoaderSeams>();
    EXPECT_TRUE(seams.read_auth_environment);
    EXPECT_TRUE(seams.load_auth_bgm_override);
}

TEST_F(AssembledApp, TheAnimatedWorldMovesBuiltCharactersAndTheirEquipment) {
    const auto update = app.schedule_info(engine::Update);
    ASSERT_TRUE(update) << update.error();
    const auto at = [&](const char* name) { return update->index_of(name); };
    for (const char* name : {"yeln_client::thing_animation_system::tick_thing_animations_system",
                             "yeln_client::anim_validation::validate_gpu_animations_system",
                             "yeln_client::character_preview::tick_character_preview",
                             "yeln_client::character_preview::sync_create_view_from_camera_playback",
                             "yeln_client::character_preview::tick_create_view_mouse_orbit"})
        EXPECT_GE(at(name), 0) << name;
    // The animation has to write this frame's bone matrices before the trackers read them, or the
    // equipment would trail the body by a frame.
    EXPECT_LT(at("yeln_client::thing_gpu_animation_system::tick_thing_gpu_animations_system"),
              at("yeln_client::equipment::tick_equipment_bone_trackers"));

    // A character whose idle holds its root bone 3 up, wearing a helmet.
    using namespace preview_fixture;
    auto files = base_files();
    ActFile idle;
    // Both keys hold the same position, so the pose is the same at whatever time the clip is
    // sampled and the result does not depend on how long a frame takes.
    idle.nodes.push_back(act_node("Bip01").position_key(0, 0, 3, 0).position_key(4800, 0, 3, 0));
    // The clip and the helmet mesh must be in the map before the catalogue is built from it
    // further down.
    files[clip_path("IDLE")] = act_file(idle);
    files["MESH\\EQUIPMENT\\H10001.OBJ"] = box_model("h_top");
    auto recipe = body_only_recipe();
    // The stem has to match the file name of the mesh added above, without folder or extension.
    recipe.helmet_stem = "H10001";
    const auto fixture = yeln_client_test::catalog_of(files);
    auto& w = world();
    engine::CommandQueue queue;
    engine::Commands commands(w, queue);
    // The stores belong to the running app while the files come from the fixture's own catalogue.
    // That way the app's systems can find the meshes, materials and animation data of a character
    // they did not load themselves.
    const character_preview::AssetStores stores{
        *w.get_resource_mut<engine::Assets<engine::Mesh>>(),
        *w.get_resource_mut<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>>(),
        *w.get_resource_mut<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>>(),
        *w.get_resource_mut<engine::Assets<engine::Image>>()};
    const auto root = character_preview::spawn_character_from_recipe_with_equipment(
        commands, stores, fixture.catalog, recipe, {.scale = 1.0f},
        &*w.get_resource_mut<engine::Assets<scene_mesh_material::SceneMeshMaterial>>());
    // Until the queue is applied the spawn is only recorded. It has to happen before the updates,
    // or the systems would run without a character.
    queue.apply(w);
    ASSERT_TRUE(root);
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(app.update());

    const auto& pose = w.get<runtime_thing_asset::AnimatedThingPose>(*root)->node_world_matrices;
    ASSERT_FALSE(pose.empty());
    EXPECT_NE(pose[0], glm::mat4(1.0f));  // the clip moved the root bone
    engine::Entity piece;
    // The helmet is the child that carries a bone tracker; body parts without one are passed over.
    for (engine::Entity e : w.children(*root))
        if (w.get<equipment::EquipmentBoneTracker>(e)) piece = e;
    const auto* tracker = w.get<equipment::EquipmentBoneTracker>(piece);
    ASSERT_TRUE(tracker);
    // The fourth column of a glm matrix is its translation. The expected position is recomputed
    // from the bone's matrix and the tracker's offset: with a bone 3 up and an offset that moves
    // nothing it would be (0, 3, 0).
    const glm::vec3 expected = glm::vec3((pose[tracker->bone_index] * tracker->offset)[3]);
    expect_near(w.get<engine::Transform>(piece)->translation, expected);
    // This guards against both sides agreeing on an unmoved pose. The bound is below 3 to leave
    // room for the helmet's own offset.
    EXPECT_GT(expected.y, 2.0f);
}

// Runs the client from a generated game directory with the offscreen backend, so unlike the
// fixture it has a render adapter and counts frames. It goes from start-up through character
// select to an orderly exit when the window is closed.
TEST(OffscreenClient, SampleGameDirectoryOpensATitledWindowThatRunsUntilClosed) {
    // The process id keeps test processes running at the same time from writing into each other's
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("yeln-sample-" + std::to_string(::getpid()));
    const std::string make_sample = std::string(YELN_SAMPLE_GAME_DIR_EXE) + " " + dir.string() + " > /dev/null";
    ASSERT_EQ(std::system(make_sample.c_str()), 0);
    auto catalog = scene_state::load_game_catalog(dir);
    ASSERT_TRUE(catalog) << catalog.error();
    // The scene list is taken now because the catalogue is moved into the app below and must not
    // be used afterwards.
    scene_state::AvailableScenes scenes{catalog->archives->discover_map_scene_paths()};
    EXPECT_EQ(scenes.scenes, (std::vector<std::string>{"MAP\\100.SCE", "MAP\\10100.SCE", "MAP\\10300.SCE", "MAP\\10500.SCE"}));
    {
        // The app lives in its own block so that it is destroyed before the directory it reads
        // from is removed.
        engine::App app;
        app_assembly::assemble(app, {.engine = {.windowed = true,
                                                .initial_scene = "MAP\\10100.SCE",
                                                .window_backend = engine::WindowBackend::Offscreen},
                                     .catalog = std::move(*catalog),
                                     .scenes = std::move(scenes)});
        for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(app.update());
        auto& w = app.world();
        // The entity is kept beyond the loop because the close request at the end has to name the
        // window it is for.
        std::optional<engine::Entity> primary;
        for (auto [e, window] : engine::query<engine::Entity, const engine::Window&, engine::With<engine::PrimaryWindow>>(w)) {
            primary = e;
            EXPECT_EQ(window.title, "YELN \u2014 MAP\\10100.SCE");
            EXPECT_TRUE(window.visible);
        }
        ASSERT_TRUE(primary);
        EXPECT_GE(w.get_resource<engine::RenderStats>()->frames, 3u);
        EXPECT_NE(w.get_resource<engine::RenderAdapter>(), nullptr);

        // Character select on the sample's forms: the hero slots say there is nobody yet.
        w.get_resource_mut<yeln_dfm_client::controller::screen_state::DfmCurrentScreen>()->screen =
            yeln_dfm_client::controller::screen_state::DfmScreenState::CharacterSelect;
        // The client state and the current screen are separate resources, so both are set to reach
        // character select. The state change takes effect in one of the updates that follow, which
        // also leave time for the form to be built.
        w.get_resource_mut<engine::NextState<client_state::ClientState>>()->set(client_state::ClientState::CharacterSelect);
        for (int frame = 0; frame < 4; ++frame) ASSERT_TRUE(app.update());
        EXPECT_TRUE(w.get_resource<dfm_loader::DfmFormRegistry>()->get_instance("FORMHEROSELECT.DFM"));
        int empty_slots = 0;
        // The marker narrows the query to the captions of hero slots; its value is not needed.
        for (auto [caption, marker] :
             engine::query<const yeln_dfm_client::widget::DfmCaption&, const dfm_character_select_ui::HeroSlotName&>(w)) {
            (void)marker;
            // The comparison yields a bool, which adds 1 for each slot showing the empty text and
            // 0 otherwise.
            empty_slots += caption.text == dfm_character_select_ui::EMPTY_LIST_TEXT;
        }
        EXPECT_EQ(empty_slots, 3);

        // The request has to be written before run is called, because run keeps producing frames
        // until the window closes and nothing else here would end it.
        w.get_resource_mut<engine::Messages<engine::WindowCloseRequested>>()->write({*primary});
        EXPECT_EQ(app.run(), 0);  // the frame loop ends with the window
    }
    std::filesystem::remove_all(dir);
}

// Systems of subsystems still to come are ordered by the names they will have.
TEST(AssemblyOrder, SystemsStillToComeAreOrderedByName) {
    yeln_fixture::GameDirBuilder builder;
    for (const auto& name : scene_state::game_archive_index_names()) builder.empty_archive(name);
    auto game = builder.build();
    auto catalog = scene_state::load_game_catalog(game.path());
    ASSERT_TRUE(catalog) << catalog.error();
    engine::App app;
    app_assembly::assemble(app, {.engine = {.window_backend = engine::WindowBackend::None},
                                 .catalog = std::move(*catalog)});
    // Each system does nothing; only its name matters, since that is what the ordering rules refer
    // to.
    auto stand_in = [](const char* name) { return engine::named(name, [] {}); };
    app.add_systems(engine::Update, stand_in("yeln_client::faceplate_portrait::tick_faceplate_portrait_layers"),
                    stand_in("yeln_client::scene_audio::play_sfx_system"),
                    stand_in("yeln_client::portrait_capture::tick_observe_preview_model"));

    const auto update = app.schedule_info(engine::Update);
    ASSERT_TRUE(update) << update.error();
    const auto at = [&](const char* name) { return update->index_of(name); };
    EXPECT_LT(at("yeln_client::scene_audio::play_sfx_system"), at("yeln_client::sync_audio_settings_from_options"));
    // With the next check this places the portrait assignment between the preview model and the
    // faceplate layers, so the faceplate gets the image chosen in the same frame.
    EXPECT_LT(at("yeln_client::portrait_capture::tick_observe_preview_model"),
              at("yeln_client::assign_hero_portrait_image"));
    EXPECT_LT(at("yeln_client::assign_hero_portrait_image"),
              at("yeln_client::faceplate_portrait::tick_faceplate_portrait_layers"));

    const auto startup = app.schedule_info(engine::Startup);
    ASSERT_TRUE(startup) << startup.error();
    // The forms are loaded between the cameras and the login screen, so the login form can be
    // opened once the forms have been read.
    const int forms = startup->index_of("yeln_client::dfm_loader::load_dfm_forms_on_startup");
    EXPECT_LT(startup->index_of("yeln_client::setup_scene_cameras"), forms);
    EXPECT_LT(forms, startup->index_of("yeln_client::queue_login_screen_on_startup"));
}
