// Billboard quads: corners from the camera and the anchor, the upright
// facings and their skips, and rewriting the mesh only when a corner moved.
#include <gtest/gtest.h>

#include <cmath>

#include <engine/app/app.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "statics/thing_billboard.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::thing_billboard;

// reference_a to reference_b is the half size 1; the centre is (b + c) / 2 = (0, 2, 0).
ThingBillboardBinding binding(std::uint8_t facing) {
    ThingBillboardBinding b;
    b.reference_a = {0, 1, 0};
    b.reference_b = {0, 2, 0};
    b.reference_c = {0, 2, 0};
    b.facing = facing;
    return b;
}

glm::mat4 camera_pitched_down(float degrees) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(-degrees), glm::vec3(1, 0, 0));
}

TEST(ThingBillboard, CornersFollowTheFacingRules) {
    const glm::mat4 identity(1.0f);
    // Facing the camera, whose forward is -Z: the quad spans X and Y around (0, 2, 0).
    const auto faced = billboard_corners(binding(0), camera_basis(identity), identity, identity);
    ASSERT_TRUE(faced);
    EXPECT_EQ((*faced)[0], glm::vec3(-1, 1, 0));
    EXPECT_EQ((*faced)[3], glm::vec3(1, 3, 0));

    // Upright under a camera pitched 60 degrees down: half as wide as high.
    const auto upright = billboard_corners(binding(1), camera_basis(camera_pitched_down(60)), identity, identity);
    ASSERT_TRUE(upright);
    const glm::vec3 width = (*upright)[2] - (*upright)[0], height = (*upright)[1] - (*upright)[0];
    EXPECT_NEAR(glm::length(width), 0.5f * glm::length(height), 1e-5f);
    EXPECT_NEAR(height.y, 2.0f, 1e-5f);

    // Straight down: facing 1 skips the frame, facing 2 draws a quad without width.
    const CameraBasis down = camera_basis(camera_pitched_down(90));
    EXPECT_FALSE(billboard_corners(binding(1), down, identity, identity));
    const auto flat = billboard_corners(binding(2), down, identity, identity);
    ASSERT_TRUE(flat);
    EXPECT_NEAR(glm::length((*flat)[2] - (*flat)[0]), 0.0f, 1e-5f);

    // No size: untouched. Corners come back in the quad's own space.
    auto none = binding(0);
    none.reference_b = none.reference_a;
    EXPECT_FALSE(billboard_corners(none, camera_basis(identity), identity, identity));
    const auto moved = billboard_corners(binding(0), camera_basis(identity), identity,
                                         glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0)));
    EXPECT_EQ((*moved)[0], glm::vec3(-1, -1, 0));
}

TEST(ThingBillboard, TheMeshIsWrittenOnlyWhenACornerMoves) {
    engine::App app;
    auto& w = app.world();
    auto& meshes = w.init_resource<engine::Assets<engine::Mesh>>();
    engine::Mesh quad;
    quad.insert_positions(std::vector<glm::vec3>(4, glm::vec3(0.0f)));
    const auto handle = meshes.add(std::move(quad));
    w.spawn(MainCamera{}, engine::GlobalTransform{});
    const engine::Entity anchor = w.spawn(engine::GlobalTransform{});
    auto b = binding(0);
    b.anchor = anchor;
    const engine::Entity billboard = w.spawn(b, engine::GlobalTransform{}, engine::Mesh3d{handle});
    app.add_systems(engine::Update, tick_thing_billboards);

    const auto positions = [&] {
        const auto* mesh = w.get_resource<engine::Assets<engine::Mesh>>()->get(handle);
        const auto* p = mesh->attribute(engine::mesh_attribute::POSITION.id);
        return p ? p->data.size() : std::size_t{0};
    };
    app.update();
    ASSERT_TRUE(w.get<ThingBillboardBinding>(billboard)->last_corners);
    EXPECT_EQ((*w.get<ThingBillboardBinding>(billboard)->last_corners)[3], glm::vec3(1, 3, 0));
    EXPECT_GT(positions(), 0u);

    // A still scene leaves the mesh alone: a mesh cleared behind its back stays cleared.
    w.get_resource_mut<engine::Assets<engine::Mesh>>()->get_mut(handle)->remove_attribute(
        engine::mesh_attribute::POSITION.id);
    app.update();
    EXPECT_EQ(positions(), 0u);
    // The anchor moves: the quad is rewritten.
    w.get_mut<engine::GlobalTransform>(anchor).write().matrix = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0));
    app.update();
    EXPECT_GT(positions(), 0u);
    // The anchor is gone: skipped without harm.
    w.despawn(anchor);
    app.update();
}

}  // namespace
