// Portraits drawn headless: the hero camera sees the hero model on its own
// layer and nothing on the target's, and the faceplate material's alpha is
// the mask's.

#include <gtest/gtest.h>

#include <cmath>

#include <engine/render/kept_image.hpp>
#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/ui.hpp>
#include <engine/window/window.hpp>

#include "../support/image_render_fixture.hpp"
#include "../support/render_backends.hpp"
#include "characters/faceplate_portrait.hpp"
#include "characters/portrait_models.hpp"
#include "core/equipment_tooltip_request.hpp"
#include "characters/portrait_redraw.hpp"
#include "core/remote_player.hpp"
#include "core/render_layers.hpp"
#include "core/selected_target.hpp"
#include "preview_fixture.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"

using namespace yeln_client;
using namespace yeln_client::portrait_capture;
using yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial;

namespace {

// Side in pixels of every square test image. At 128 the sixteenths used by centre_of are whole
// numbers, and a full image is 128 * 128 * 4 = 65536 bytes.
constexpr std::uint32_t SIZE = 128;

// A body as tall as a player's, so the head-and-shoulders framing sees it.
std::map<std::string, std::vector<std::uint8_t>> tall_body_files() {
    using namespace preview_fixture;
    auto files = base_files();
    // Replaces the base file's body under the same path, so every recipe that names M_BODY1 gets
    // this box: 3 wide, 7.5 tall, 1 deep, standing on y = 0.
    files[body_path("M_BODY1")] =
        atm_file(box_section("m_body", {-1.5f, 0.0f, -0.5f}, {1.5f, 7.5f, 0.5f}), {});
    return files;
}

// Each test gets a fresh app with the hero camera in place but switched off, and no portrait
// system running. A test adds the systems it needs itself, so it decides from which frame models
// are spawned and cameras are turned on.
struct PortraitRender : ::testing::TestWithParam<engine::gpu::Backend> {
    // Declared before app, so it is constructed first and destroyed last and spans the renderer's
    // whole life.
    render_backends::Validation validation;
    engine::App app;
    std::shared_ptr<yeln_client_test::TestCatalog> data =
        std::make_shared<yeln_client_test::TestCatalog>(yeln_client_test::catalog_of(tall_body_files()));
    engine::Handle<engine::Image> hero_image;
    engine::Entity hero_camera;

    // The plugins go in first, because the image store is fetched further down and used without a
    // null check.
    void SetUp() override {
        app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{},
                        engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}},
                        engine::MaterialPlugin<GpuAnimatedThingMaterial>{});
        auto& w = app.world();
        w.insert_resource(engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>{});
        // The pointer aims at the catalog member but shares ownership of the whole TestCatalog, so
        // the catalog stays valid for as long as the resource holds it.
        w.insert_resource(scene_state::DurizIrirCatalog{
            .archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(data, &data->catalog)});
        w.insert_resource(PortraitSpawners::from_world(w));
        hero_image = w.get_resource_mut<engine::Assets<engine::Image>>()->add(create_portrait_image(SIZE));
        engine::Camera camera = image_render_fixture::image_camera(hero_image);
        // Off by default, because the tests that count views expect 0 until a system turns a
        // camera on.
        camera.is_active = false;
        engine::Projection projection;
        // The field of view is 24 degrees in radians, and the aspect ratio of 1 matches the square
        // image.
        projection.kind = engine::PerspectiveProjection{.fov = 0.41887903f, .aspect_ratio = 1.0f, .near = 0.001f};
        hero_camera = w.spawn(engine::Camera3d{}, camera, projection, engine::Transform{},
                              engine::RenderLayers::layer(render_layers::HERO_PORTRAIT), HeroPortraitCamera{});
    }
    // Draws before it asks about the backend: empty pixels already mean there is no device. Since
    // this runs frames, it belongs at the top of a test, before any models or systems are added.
    std::optional<std::string> unavailable() {
        if (image_render_fixture::settled_frame(app, hero_image).empty()) return std::string("no GPU device on this host");
        return render_backends::unavailable(app.world(), GetParam());
    }
    // Mean brightness of the image's middle eighth.
    float centre_brightness() { return centre_of(image_render_fixture::settled_frame(app, hero_image)); }
    // The same of what the image holds now, without drawing a frame.
    float held_brightness(const engine::Handle<engine::Image>& image) {
        return centre_of(engine::read_back_image(app.world(), image.id()));
    }
    // Expects tightly packed pixels of four bytes. EXPECT_EQ only records a failure and goes on,
    // so the second check is what keeps a short or empty read-back from being indexed; the 0 it
    // returns would pass a darkness check, but the test has failed by then.
    static float centre_of(const std::vector<std::uint8_t>& px) {
        EXPECT_EQ(px.size(), SIZE * SIZE * 4u);
        if (px.size() != SIZE * SIZE * 4u) return 0.0f;
        float sum = 0.0f;
        int n = 0;
        // With SIZE 128 both axes run from 56 up to but not including 72, which makes 16 * 16 =
        // 256 samples, so n is not zero at the division.
        for (std::uint32_t y = SIZE * 7 / 16; y < SIZE * 9 / 16; ++y)
            for (std::uint32_t x = SIZE * 7 / 16; x < SIZE * 9 / 16; ++x, ++n) {
                // The row is widened before multiplying. The first sample, x = 56 and y = 56,
                // starts at (56 * 128 + 56) * 4 = 28896.
                const std::size_t at = (std::size_t{y} * SIZE + x) * 4;
                // The bytes are promoted to int before they are added, so a white pixel gives 765
                // / 3 = 255 without wrapping. Alpha is left out.
                sum += (px[at] + px[at + 1] + px[at + 2]) / 3.0f;
            }
        return sum / n;
    }
};

// A macro rather than a function because GTEST_SKIP returns from the function it stands in, which
// has to be the test body. The do-while makes it one statement, so it takes a semicolon like a
// call.
#define REQUIRE_GPU()                                       \
    do {                                                    \
        if (auto why = unavailable()) GTEST_SKIP() << *why; \
    } while (0)

}  // namespace

INSTANTIATE_TEST_SUITE_P(Backends, PortraitRender, render_backends::all(), render_backends::name);

// The two halves depend on each other. The first finds the centre dark with a model on the other
// layer, and the second finds it bright through the same camera, so the darkness was not just an
// empty or broken image.
TEST_P(PortraitRender, TheHeroImageShowsTheHeroAndNotTheTargetLayer) {
    REQUIRE_GPU();
    auto& w = app.world();
    // A model on the target's layer, where the hero camera looks.
    {
        engine::CommandQueue queue;
        engine::Commands commands(w, queue);
        const auto placement = character_preview::PreviewPlacement{{0, PORTRAIT_STAGE_HEIGHT, 0}, PI, PORTRAIT_MODEL_SCALE};
        const auto other = w.get_resource<PortraitSpawners>()->character(commands, preview_fixture::body_only_recipe(),
                                                                         placement);
        ASSERT_TRUE(other);
        // Applied before the layers are set, because the recursive calls below walk the model's
        // entities in the world and those must exist by then. The layer changes go through a
        // second queue for the same reason.
        queue.apply(w);
        engine::CommandQueue layers;
        engine::Commands layer_commands(w, layers);
        set_layers_recursive(layer_commands, w, *other, engine::RenderLayers::layer(render_layers::TARGET_PORTRAIT));
        // With studio lighting on it this model would show bright if the camera drew it, so a dark
        // centre speaks for the layer and not for an unlit model.
        apply_preview_studio_lighting_recursive(w, *other);
        layers.apply(w);
        engine::Transform t;
        engine::Projection p = *w.get<engine::Projection>(hero_camera);
        apply_portrait_camera_from_profile(t, p, PLAYER_DEFAULT_PROFILE);
        w.insert(hero_camera, t);
        // Switched on by hand, since no portrait system is running yet.
        w.get_mut<engine::Camera>(hero_camera).write().is_active = true;
    }
    EXPECT_LT(centre_brightness(), 5.0f);

    // The hero: spawned, readied the next frame, white under studio lighting.
    w.get_mut<engine::Camera>(hero_camera).write().is_active = false;
    w.spawn(PlayerCharacter{}, PlayerAppearanceRecipe{preview_fixture::body_only_recipe()});
    // Added only now, so that no hero model could appear during the dark half above.
    app.add_systems(engine::Update, tick_hero_portrait_model);
    EXPECT_GT(centre_brightness(), 200.0f);
    // The test switched the camera off before the hero was spawned, so it was the system that
    // turned it on.
    EXPECT_TRUE(w.get<engine::Camera>(hero_camera)->is_active);
}

// A preview nobody shows costs no view: the tooltip's camera draws nothing
// in a frame without a tooltip asking for it, and draws again in the very
// frame a tooltip asks once more.
TEST_P(PortraitRender, AHiddenTooltipPreviewDrawsNothingAndAShownOneDrawsInTheSameFrame) {
    REQUIRE_GPU();
    auto& w = app.world();
    const auto image = w.get_resource_mut<engine::Assets<engine::Image>>()->add(create_portrait_image(SIZE));
    engine::Camera camera = image_render_fixture::image_camera(image);
    camera.is_active = false;
    const engine::Entity tooltip_camera =
        w.spawn(engine::Camera3d{}, camera, engine::Projection{}, engine::Transform::from_xyz(30.0f, -50.0f, 4.2f),
                engine::RenderLayers::layer(render_layers::SELECTION_PREVIEW), EquipmentTooltipCamera{});
    w.insert_resource(dfm_equip_ui::EquipmentTooltipPreviewState{});
    app.add_systems(engine::Update, tick_equipment_tooltip_preview);
    // The old request is cleared first in both cases, so ask(false) leaves none and ask(true) puts
    // a new one in place.
    const auto ask = [&](bool shown) {
        auto& state = *w.get_resource_mut<dfm_equip_ui::EquipmentTooltipPreviewState>();
        state.request.reset();
        if (shown) state.request = dfm_equip_ui::EquipmentTooltipPreviewRequest{"item-1", "M_BODY1", ""};
    };
    // The count is that of the latest frame, not a running total: it is expected to fall back to 0
    // after a frame that drew.
    const auto views = [&] { return w.get_resource<engine::RenderStats>()->views; };
    const auto on = [&] { return w.get<engine::Camera>(tooltip_camera)->is_active; };

    ASSERT_TRUE(app.update());
    EXPECT_EQ(views(), 0u) << "no tooltip, and the hero camera is off";
    // The second round covers showing the tooltip again after it was hidden, which a single round
    // would miss.
    for (int round = 0; round < 2; ++round) {
        ask(true);
        ASSERT_TRUE(app.update());
        EXPECT_TRUE(on()) << round;
        // The hero camera stays off throughout, so the one view is the tooltip's.
        EXPECT_EQ(views(), 1u) << "drawn in the frame the tooltip asks, round " << round;
        ask(false);
        ASSERT_TRUE(app.update());
        EXPECT_FALSE(on()) << round;
        EXPECT_EQ(views(), 0u) << "hidden, round " << round;
    }
}

// The faceplate portraits hold a frozen pose: each is drawn in the frame
// where what it shows changes (its model readied, a material changed, another
// target) and keeps its picture in every steady frame, drawing no view.
TEST_P(PortraitRender, AnUnchangedPortraitDrawsNoViewAndKeepsItsPicture) {
    REQUIRE_GPU();
    auto& w = app.world();
    w.insert(hero_camera, engine::KeepLastImage{});
    // The target gets an image of its own, so either picture can be read back while the other
    // changes.
    const auto target_image = w.get_resource_mut<engine::Assets<engine::Image>>()->add(create_portrait_image(SIZE));
    engine::Camera camera = image_render_fixture::image_camera(target_image);
    camera.is_active = false;
    const engine::Entity target_camera =
        w.spawn(engine::Camera3d{}, camera, *w.get<engine::Projection>(hero_camera), engine::Transform{},
                engine::RenderLayers::layer(render_layers::TARGET_PORTRAIT), TargetPortraitCamera{},
                engine::KeepLastImage{});
    w.insert_resource(net::combat_sync::SelectedTarget{});
    const engine::Entity hero =
        w.spawn(PlayerCharacter{}, PlayerAppearanceRecipe{preview_fixture::body_only_recipe()});
    // Chained so that the hero's system finishes before the target's starts in every frame.
    app.add_systems(engine::Update, engine::chain(tick_hero_portrait_model, tick_target_portrait_camera));
    redraw_plugin(app);
    const auto views = [&] { return w.get_resource<engine::RenderStats>()->views; };
    // Three frames, so that a redraw arriving late is caught too. A failed ASSERT in here returns
    // from the lambda only, not from the test.
    const auto steady = [&](const char* after) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(app.update());
            EXPECT_EQ(views(), 0u) << "steady frame " << i << " after " << after;
        }
    };

    EXPECT_GT(centre_brightness(), 200.0f);
    steady("the hero's model was readied");
    // Read without running a frame, so this is the picture from before the steady frames and not a
    // fresh drawing.
    EXPECT_GT(held_brightness(hero_image), 200.0f) << "the picture is kept";
    EXPECT_TRUE(w.get<engine::Camera>(hero_camera)->is_active) << "shown, only not drawn again";

    // The body's material turned black: drawn in that frame, then kept.
    std::vector<engine::AssetId<GpuAnimatedThingMaterial>> bodies;
    // Expects exactly one hero model. Descendants without this material are passed over, and the
    // ids are copied out so the assets can be changed afterwards.
    for (engine::Entity e : w.descendants(*engine::query<engine::Entity, engine::With<HeroPortraitModel>>(w).single()))
        if (const auto* m = w.get<engine::MeshMaterial3d<GpuAnimatedThingMaterial>>(e)) bodies.push_back(m->handle.id());
    // Without a material the loop below would change nothing, and the test would go on with a
    // white body.
    ASSERT_FALSE(bodies.empty());
    // The change is made to the asset, not to an entity of the model, so the redraw has to come
    // from noticing the material itself.
    for (const auto& id : bodies)
        w.get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>()->get_mut(id)->uniform.base_color =
            glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(app.update());
    EXPECT_EQ(views(), 1u) << "drawn in the frame the material changed";
    EXPECT_LT(held_brightness(hero_image), 5.0f);
    steady("the material changed");
    EXPECT_LT(held_brightness(hero_image), 5.0f);

    // Another target: its model is readied the frame after it is chosen and
    // drawn in that frame; the hero's picture stands meanwhile.
    w.spawn(net::server_event_apply::RemotePlayer{.character_id = "p2"},
            PlayerAppearanceRecipe{preview_fixture::body_only_recipe()});
    // The id matches the remote player's character_id spawned just above, which ties the selection
    // to that player's recipe.
    w.get_resource_mut<net::combat_sync::SelectedTarget>()->player_id = "p2";
    ASSERT_TRUE(app.update());
    EXPECT_EQ(views(), 0u) << "spawned, not readied yet";
    ASSERT_TRUE(app.update());
    EXPECT_TRUE(w.get<engine::Camera>(target_camera)->is_active);
    EXPECT_EQ(views(), 1u) << "the target drawn in the frame its model is ready";
    steady("the target's model was readied");
    // Bright although the hero was blackened and both use the same recipe: the target's model does
    // not share the hero's changed material.
    EXPECT_GT(held_brightness(target_image), 200.0f);
    EXPECT_LT(held_brightness(hero_image), 5.0f);

    // The hero's recipe changes: the old model goes in that frame, and the
    // stage, empty now, is drawn at once.
    w.get_mut<PlayerAppearanceRecipe>(hero).write().recipe.hair_stem = "M_HAIR1";
    ASSERT_TRUE(app.update());
    EXPECT_EQ(views(), 1u) << "the hero's old model gone";
    // Bright again also means the new model came with its own white material and did not inherit
    // the black one.
    EXPECT_GT(centre_brightness(), 200.0f) << "the new model, readied and drawn";
}

// No shared set-up: this test needs a window and the UI plugins, so it builds its own app.
class FaceplateRender : public ::testing::TestWithParam<engine::gpu::Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, FaceplateRender, render_backends::all(), render_backends::name);

TEST_P(FaceplateRender, AlphaFollowsTheMask) {
    if (auto why = engine::gpu::probe_backend(GetParam())) GTEST_SKIP() << "no Vulkan device here: " << *why;
    render_backends::Validation validation;
    // Four mask texels stretched over 64 pixels give bands 16 pixels wide.
    constexpr std::uint32_t W = 64, H = 16;
    engine::App app;
    engine::Window window;
    window.resolution = engine::WindowResolution(float(W), float(H));
    app.add_plugins(engine::InputPlugin{},
                    engine::WindowPlugin{.primary_window = window, .backend = engine::WindowBackend::Offscreen},
                    engine::TransformPlugin{}, engine::VisibilityPlugin{},
                    engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}}, engine::UiPlugin{},
                    engine::UiMaterialPlugin<faceplate_portrait::FaceplatePortraitMaterial>{});
    // Over opaque black the blend is 1 * a + 0 * (1 - a), so the linear value of a pixel is the
    // alpha it was drawn with.
    app.insert_resource(engine::ClearColor{{0, 0, 0, 1}});
    if (!app.world().contains_resource<engine::PrimaryGlContext>()) GTEST_SKIP() << "no offscreen GL window here";

    auto& w = app.world();
    auto& images = *w.get_resource_mut<engine::Assets<engine::Image>>();
    // The portrait is white with alpha 0, so only the mask can make it show.
    const auto portrait = images.add(engine::Image::from_rgba8(1, 1, {255, 255, 255, 0}));
    // Even thirds: 0, 0.333, 0.667 and 1.
    const std::array<std::uint8_t, 4> alphas = {0, 85, 170, 255};
    std::vector<std::uint8_t> mask_pixels;
    // The mask's colour is deliberately uneven. If it leaked into the result, the three channels
    // would differ from each other and from the alpha.
    for (std::uint8_t a : alphas) mask_pixels.insert(mask_pixels.end(), {10, 200, 30, a});
    const auto mask = images.add(engine::Image::from_rgba8(4, 1, mask_pixels));
    const auto material = w.get_resource_mut<engine::Assets<faceplate_portrait::FaceplatePortraitMaterial>>()->add(
        {portrait, mask});
    engine::Node node;
    // Placed absolutely at the window's full size, so that pixel x maps to x / 64 across the mask.
    node.position_type = engine::PositionType::Absolute;
    node.width = engine::px(float(W));
    node.height = engine::px(float(H));
    w.spawn(node, engine::MaterialNode<faceplate_portrait::FaceplatePortraitMaterial>{material});

    ASSERT_TRUE(app.update());
    // Lives outside the loop because the callback writes to it by reference, possibly in a later
    // frame than the one that asked. The loop asks again until a picture has arrived, three times
    // at most.
    std::optional<engine::Image> shot;
    for (int i = 0; i < 3 && !shot; ++i) {
        engine::request_screenshot(w, [&](engine::Image img) { shot = std::move(img); });
        ASSERT_TRUE(app.update());
    }
    ASSERT_TRUE(shot);
    for (std::size_t band = 0; band < alphas.size(); ++band) {
        // The columns are 7, 23, 39 and 55. Band 0 strays furthest: its pixel centre lies at 7.5 /
        // 16 of the texel, so 1/32 of the wrapped last texel is mixed in, giving 0.031 where 0 is
        // expected, just inside the tolerance of 0.04.
        const std::uint32_t x = static_cast<std::uint32_t>(band * 16 + 7);
        // Row 8 lies in the middle of the 16 rows. For band 0 the offset is (8 * 64 + 7) * 4 =
        // 2076.
        const std::uint8_t* p = &shot->data[(std::size_t{8} * W + x) * 4];
        // White over black at the mask's alpha, blended in linear light; the
        // pixel sits 1/32 of a texel off the texel's centre, so filtering
        // mixes in a little of the neighbour (the last texel wraps round).
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(image_render_fixture::to_linear(p[c] / 255.0f), alphas[band] / 255.0f, 0.04f)
                << "band " << band << " channel " << c;
    }
}
