// The item tooltip's 3D picture drawn headless: a preview request for a
// synthetic item model fills the tooltip camera's image, and clearing the
// request removes the model and switches the camera off.

#include <gtest/gtest.h>

#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>
#include <engine/ui/ui.hpp>

#include "../characters/preview_fixture.hpp"
#include "../support/image_render_fixture.hpp"
#include "../support/render_backends.hpp"
#include "characters/portrait_models.hpp"
#include "core/equipment_tooltip_request.hpp"
#include "core/render_layers.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_mesh_material.hpp"
#include "scene/scene_state.hpp"

using namespace yeln_client;
using namespace yeln_client::portrait_capture;

namespace {

// Renders a box-shaped blade through the tooltip preview system and reads the pixels back, once
// per GPU backend. SetUp fills the world with the catalog, the spawners, an empty request and a
// camera that is switched off. From then on the test changes only the request resource, and
// tick_equipment_tooltip_preview, run in Update, has to react to it. The results are read from the
// image, the number of model entities and the camera's active flag.
constexpr std::uint32_t SIZE = 96;

// The validation member is declared before the app, so it is constructed first and destroyed last,
// and it spans the app's whole lifetime. Keep that order.
struct TooltipPreviewRender : ::testing::TestWithParam<engine::gpu::Backend> {
    render_backends::Validation validation;
    engine::App app;
    std::shared_ptr<yeln_client_test::TestCatalog> data =
        std::make_shared<yeln_client_test::TestCatalog>(yeln_client_test::catalog_of({
            {"MESH\\EQUIPMENT\\W7001.OBJ",
             yeln_fixture::atm_file(preview_fixture::box_section("blade", {-0.3f, 0.0f, -0.3f}, {0.3f, 3.0f, 0.3f}), {})},
            {"MESH\\EQUIPMENT\\W7001.DDS", preview_fixture::white_dds()},
        }));
    engine::Handle<engine::Image> image;
    engine::Entity camera;

    void SetUp() override {
        app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{},
                        engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}},
                        engine::MaterialPlugin<gpu_animated_thing_material::GpuAnimatedThingMaterial>{},
                        engine::MaterialPlugin<scene_mesh_material::SceneMeshMaterial>{});
        auto& w = app.world();
        w.insert_resource(engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>{});
        // The pointer aims at the catalog inside the test data but shares ownership of the whole
        // TestCatalog, so the data lives as long as the resource does.
        w.insert_resource(scene_state::DurizIrirCatalog{
            .archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(data, &data->catalog)});
        // Built from the world as it stands here, after the plugins, the model assets and the
        // catalog have been added.
        w.insert_resource(PortraitSpawners::from_world(w));
        w.insert_resource(dfm_equip_ui::EquipmentTooltipPreviewState{});
        image = w.get_resource_mut<engine::Assets<engine::Image>>()->add(create_portrait_image(SIZE));
        engine::Camera c = image_render_fixture::image_camera(image);
        // Starts switched off, so an active camera later on can only be the preview system's
        // doing.
        c.is_active = false;
        engine::Projection projection;
        // From 4.2 units away a field of view of 0.8 shows 2 * 4.2 * tan(0.4), about 3.55 units,
        // in both directions at the stage.
        projection.kind = engine::PerspectiveProjection{.fov = 0.8f, .aspect_ratio = 1.0f, .near = 0.01f};
        // Where the client's tooltip camera stands: in front of the item stage.
        const glm::vec3 eye = TOOLTIP_STAGE + glm::vec3(0, 0, 4.2f);
        camera = w.spawn(engine::Camera3d{}, c, projection,
                         engine::Transform::from_translation(eye).looking_at(TOOLTIP_STAGE),
                         engine::RenderLayers::layer(render_layers::SELECTION_PREVIEW), EquipmentTooltipCamera{});
        app.add_systems(engine::Update, tick_equipment_tooltip_preview);
    }
    // Gives the reason to skip, or nothing when the backend can be tested. An empty frame means
    // nothing could be rendered at all; only after a frame has come back is the backend itself
    // asked about.
    std::optional<std::string> unavailable() {
        if (image_render_fixture::settled_frame(app, image).empty()) return std::string("no GPU device on this host");
        return render_backends::unavailable(app.world(), GetParam());
    }
    // Pixels that are not the clear colour.
    std::size_t drawn_pixels() {
        const auto px = image_render_fixture::settled_frame(app, image);
        std::size_t n = 0;
        // Steps through four bytes per pixel and ignores alpha. The channels are OR-ed, not added:
        // (4, 4, 4) gives 4 and isn't counted, (8, 1, 0) gives 9 and is. An empty image counts as
        // 0.
        for (std::size_t at = 0; at + 3 < px.size(); at += 4) n += (px[at] | px[at + 1] | px[at + 2]) > 8;
        return n;
    }
    std::size_t models() {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& m : engine::query<const EquipmentTooltipModel&>(app.world())) ++n;
        return n;
    }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Backends, TooltipPreviewRender, render_backends::all(), render_backends::name);

TEST_P(TooltipPreviewRender, ARequestDrawsTheItemAndClearingItRemovesIt) {
    // The skip has to stand in the test body, because the macro returns from the function it is
    // written in.
    if (auto why = unavailable()) GTEST_SKIP() << *why;
    auto& w = app.world();
    w.insert_resource(dfm_equip_ui::EquipmentTooltipPreviewState{
        dfm_equip_ui::EquipmentTooltipPreviewRequest{"item-7", "W7001", "W7001"}});
    // The limit is 9216 / 50 = 184 pixels, about two percent of the image. Counting also runs the
    // frames in which the request is handled, so the model and camera checks must come after it.
    EXPECT_GT(drawn_pixels(), SIZE * SIZE / 50) << "the item's picture stayed clear";
    EXPECT_EQ(models(), 1u);
    EXPECT_TRUE(w.get<engine::Camera>(camera)->is_active);

    w.insert_resource(dfm_equip_ui::EquipmentTooltipPreviewState{});
    // A single update must be enough to remove the model and switch the camera off; nothing is
    // rendered for these checks.
    app.update();
    EXPECT_EQ(models(), 0u);
    EXPECT_FALSE(w.get<engine::Camera>(camera)->is_active);
}
