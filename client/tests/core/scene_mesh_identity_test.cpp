/*
 * Checks how placed meshes are named, boxed for picking and placed in the world. Pick bounds are a
 * centre and half extents, first built from points or mesh segments and then carried through a
 * global transform to a world box or a selection centre. Expected values are worked out by hand;
 * the untransformed bounds are compared exactly, the transformed ones within a small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/scene_mesh_identity.hpp"
#include "statics/static_mesh_data.hpp"

using namespace yeln_client::gm_mesh_editor;
using yeln_client::static_mesh_data::SegmentMeshEntry;

namespace {

void expect_near(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

SegmentMeshEntry segment(const char* name, std::vector<glm::vec3> positions) {
    SegmentMeshEntry e;
    e.submesh_name = name;
    e.data.positions = std::move(positions);
    return e;
}

}  // namespace

TEST(GmMeshEditor, IdentifierAndSceneNumber) {
    const struct {
        const char* kind;
        std::uint64_t index;
        std::uint32_t model;
        std::string name;
        std::string want;
    } ids[] = {
        {"static", 12, 305, "m_hal039", "static:12:305:M_HAL039"},
        {"animated", 12, 305, "m_hal039", "animated:12:305:M_HAL039"},
        {"static", 13, 305, "m_hal039", "static:13:305:M_HAL039"},
        {"static", 0, 0, "", "static:0:0:"},
        {"static", 18446744073709551615ull, 4294967295u, "M_x9_\xC3\xA9",
         "static:18446744073709551615:4294967295:M_X9_\xC3\xA9"},
    };
    for (const auto& c : ids) EXPECT_EQ(scene_mesh_id(c.kind, c.index, c.model, c.name), c.want);

    const struct {
        const char* text;
        std::uint32_t want;
    } scenes[] = {{"10300", 10300}, {"+100", 100}, {"", 0},   {"+", 0},
                  {"-5", 0},        {"12a", 0},    {" 1", 0}, {"4294967295", 4294967295u},
                  {"4294967296", 0}};
    // Anything that is not wholly a number gives 0, and so does 4294967296, one past the 32-bit
    // maximum, which must not wrap.
    for (const auto& c : scenes) EXPECT_EQ(scene_mesh_scene_number(c.text), c.want) << c.text;
}

TEST(GmMeshEditor, PickBoundsArePaddedAndFiltered) {
    const std::vector<glm::vec3> one = {{1, 2, 3}};
    // A single point has no size, so the 0.75 on each axis is pure padding; the offset moves the
    // centre from 1 to 11.
    EXPECT_EQ(scene_mesh_pick_bounds_from_points(one, {10, 0, 0}),
              (SceneMeshPickBounds{{11, 2, 3}, {0.75f, 0.75f, 0.75f}}));
    EXPECT_FALSE(scene_mesh_pick_bounds_from_points({}, {}));

    const std::vector<SegmentMeshEntry> segments = {segment("m_body", {{0, 0, 0}, {4, 2, 0}}),
                                                    segment("m_repeat01", {{0, 10, 0}}),
                                                    segment("m_repeat02", {{-20, 0, 0}})};
    // The name matches without regard to case. m_body and m_repeat01 span x 0 to 4 and y 0 to 10,
    // hence centre (2, 5); m_repeat02 is left out.
    EXPECT_EQ(yeln_client::static_mesh_data::segment_pick_bounds(segments, "M_REPEAT01", {}),
              (SceneMeshPickBounds{{2, 5, 0}, {2.75f, 5.75f, 0.75f}}));
    // With no name given all three segments count: x runs from -20 to 4, so the centre is -8 and
    // the half extent 12 plus 0.75.
    EXPECT_EQ(yeln_client::static_mesh_data::segment_pick_bounds(segments, std::nullopt, {0, 1, 0}),
              (SceneMeshPickBounds{{-8, 6, 0}, {12.75f, 5.75f, 0.75f}}));
    const std::vector<SegmentMeshEntry> only_other = {segment("m_repeat02", {{1, 1, 1}})};
    EXPECT_FALSE(yeln_client::static_mesh_data::segment_pick_bounds(only_other, "m_repeat01", {}));
}

TEST(GmMeshEditor, WorldBoxAndSelectionCentre) {
    const SceneMeshPickBounds bounds{{1, 0, 0}, {1, 2, 3}};
    const auto [lo, hi] =
        world_aabb_for_bounds(engine::GlobalTransform::from(engine::Transform::from_xyz(10, 0, 0)), bounds);
    expect_near(lo, {10, -2, -3});
    expect_near(hi, {12, 2, 3});

    // Turned 45° about the vertical axis, the box grows to hold the turned corners.
    engine::Transform turned =
        engine::Transform::from_rotation(glm::angleAxis(std::numbers::pi_v<float> / 4, glm::vec3(0, 1, 0)));
    const SceneMeshPickBounds square{{0, 0, 0}, {1, 1, 1}};
    const auto [tlo, thi] = world_aabb_for_bounds(engine::GlobalTransform::from(turned), square);
    // Each turned corner reaches cos 45° + sin 45° = √2 along x and z, while y keeps its 1.
    expect_near(thi, {std::sqrt(2.0f), 1, std::sqrt(2.0f)});
    expect_near(tlo, -thi);

    engine::Transform placed = engine::Transform::from_xyz(5, 6, 7);
    placed.scale = {2, 2, 2};
    const auto global = engine::GlobalTransform::from(placed);
    expect_near(mesh_selection_center(global, nullptr), {5, 6, 7});
    // The bounds' centre is scaled before it is moved: 1 * 2 + 5 = 7. Without bounds the mesh's
    // own position is the centre.
    expect_near(mesh_selection_center(global, &bounds), {7, 6, 7});
}
