// The mount preview drawn headless: the watched player's synthetic mount
// shows in the studio's picture, and once that player gets off only the
// clear colour is left.

#include <gtest/gtest.h>

#include <engine/render/render.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_fixture/node_tree.hpp>

#include "../catalog_fixture.hpp"
#include "../characters/body_fixture.hpp"
#include "../support/image_render_fixture.hpp"
#include "../support/render_backends.hpp"
#include "core/party_ui_state.hpp"
#include "core/remote_player.hpp"
#include "maps_pvp/mount_preview.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_mesh_material.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_pet_ui;
using yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial;

namespace {

// A minimal mount for the loader: a skeleton of one node, an idle clip without movement and a box
// as its body. The number 131 ties the files together, and the rider's body stem `MOUNT_BODY131`
// has to match it.
std::map<std::string, std::vector<std::uint8_t>> mount_files() {
    const std::string frame = "MESH\\BEING\\MOUNT\\FRAME\\";
    return {{frame + "MOUNT131.ATF", yeln_fixture::atf_node_tree_file({yeln_fixture::tree_node("Bip01")})},
            {frame + "MOUNT131IDLE.ACT", body_fixture::still_clip()},
            {"MESH\\BEING\\MOUNT\\BODY\\MOUNT_BODY131.ATM", body_fixture::box_part("m_body", 8.0f)}};
}

// Runs once for each render backend. Every test gets its own app, so no models or pictures carry
// over.
struct MountPreviewRender : ::testing::TestWithParam<engine::gpu::Backend> {
    render_backends::Validation validation;
    engine::App app;
    std::shared_ptr<yeln_client_test::TestCatalog> data =
        std::make_shared<yeln_client_test::TestCatalog>(yeln_client_test::catalog_of(mount_files()));
    engine::Entity rider;

    void SetUp() override {
        app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{},
                        engine::RenderPlugin{.backends = engine::gpu::Backends{GetParam()}},
                        engine::MaterialPlugin<GpuAnimatedThingMaterial>{});
        auto& w = app.world();
        w.insert_resource(engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>{});
        w.insert_resource(engine::Assets<scene_mesh_material::SceneMeshMaterial>{});
        // The aliasing constructor points at the catalogue inside `data` but shares ownership of
        // the whole object, so the files live as long as the resource does.
        w.insert_resource(scene_state::DurizIrirCatalog{
            .archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(data, &data->catalog)});
        // Left at its defaults and with no pet window spawned, so the mount in the picture can
        // come only from the watched player.
        w.insert_resource(yeln_dfm_client::controller::pet::DfmPetState{});
        party_ui::PartyUiState party;
        // The id has to equal the rider's `character_id` below, or the preview finds nobody to
        // show.
        party.observe_target = std::pair<std::string, std::string>{"c-watched", "Ana"};
        w.insert_resource(std::move(party));
        {
            // Spawning through commands is deferred, so the queue is applied at once. The camera
            // and the picture read by `target` then exist before the first frame.
            engine::CommandQueue queue;
            engine::Commands commands(w, queue);
            spawn_mount_preview_camera(commands, *w.get_resource_mut<engine::Assets<engine::Image>>());
            queue.apply(w);
        }
        // The watch-player window with its panel shown.
        const auto watch = w.spawn(yeln_dfm_client::form::lifecycle::DfmFormRoot{std::string(WATCH_FORM), "FORMWATCHPLAYER"},
                                   engine::Node{});
        w.spawn(yeln_dfm_client::widget::DfmControl{.name = "panel", .component_id = 30, .tag = 1}, engine::Node{},
                engine::ChildOf{watch});
        net::server_event_apply::RemotePlayer player;
        player.character_id = "c-watched";
        player.active_mount = yeln_protocol::items::CharacterMountDto{};
        player.active_mount->body_stem = "MOUNT_BODY131";
        // Kept so that the test can take the mount away later.
        rider = w.spawn(player);
        app.add_systems(engine::Update, tick_mount_preview);
    }
    engine::Handle<engine::Image> target() { return app.world().get_resource<MountPreviewRenderTarget>()->image; }
    // Draws a frame first, since the lack of a device shows as an empty picture. Only then is the
    // backend itself asked. An empty result means the test can run.
    std::optional<std::string> unavailable() {
        if (image_render_fixture::settled_frame(app, target()).empty()) return std::string("no GPU device on this host");
        return render_backends::unavailable(app.world(), GetParam());
    }
    // Pixels farther than a few steps from the clear colour.
    std::size_t pixels_off_clear() {
        const auto px = image_render_fixture::settled_frame(app, target());
        EXPECT_EQ(px.size(), std::size_t{MOUNT_PREVIEW_WIDTH} * MOUNT_PREVIEW_HEIGHT * 4);
        // The clear colour as bytes: 0.02, 0.04 and 0.08 times 255 round to 5, 10 and 20.
        const glm::ivec3 clear{static_cast<int>(std::lround(0.02 * 255)), static_cast<int>(std::lround(0.04 * 255)),
                               static_cast<int>(std::lround(0.08 * 255))};
        std::size_t n = 0;
        for (std::size_t at = 0; at + 4 <= px.size(); at += 4) {
            const glm::ivec3 got{px[at], px[at + 1], px[at + 2]};
            // Signed integers, because a pixel darker than the clear colour gives a negative
            // difference that would wrap around in bytes.
            const glm::ivec3 d = glm::abs(got - clear);
            // One channel is enough: a red of 12 counts as drawn, a red of 11 is still taken for
            // background.
            if (d.x > 6 || d.y > 6 || d.z > 6) ++n;
        }
        return n;
    }
};

// A macro and not a function, because `GTEST_SKIP` returns from the function it stands in, and
// that must be the test.
#define REQUIRE_GPU()                                       \
    do {                                                    \
        if (auto why = unavailable()) GTEST_SKIP() << *why; \
    } while (0)

}  // namespace

INSTANTIATE_TEST_SUITE_P(Backends, MountPreviewRender, render_backends::all(), render_backends::name);

TEST_P(MountPreviewRender, TheWatchedRidersMountShowsAndLeavesWithTheRide) {
    REQUIRE_GPU();
    auto& w = app.world();
    std::size_t off = 0;
    // The mount may need more than one picture to load, so this tries up to four times and stops
    // at the first that shows something.
    for (int i = 0; i < 4 && off == 0; ++i) off = pixels_off_clear();
    EXPECT_GT(off, 200u) << "the mount covers part of the picture";
    auto cameras = engine::query<const engine::Camera&, engine::With<MountPreviewCamera>>(w);
    EXPECT_TRUE((*cameras.single())->is_active);

    w.get_mut<net::server_event_apply::RemotePlayer>(rider).write().active_mount.reset();
    // This count is ignored on purpose: it gives the preview one more round to remove the mount
    // before the picture that matters.
    pixels_off_clear();
    EXPECT_EQ(pixels_off_clear(), 0u) << "only the clear colour";
    auto models = engine::query<engine::Entity, engine::With<MountPreviewModel>>(w);
    // An empty picture could also come from a hidden model, so the entities themselves must be
    // gone.
    EXPECT_TRUE(models.is_empty());
}
