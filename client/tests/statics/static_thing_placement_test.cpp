/*
 * Checks how a scene record becomes the pose of a static thing. The first tests take the building
 * blocks one at a time: sampling the terrain, reading rotation and scale from a placement matrix,
 * the rules tied to model names, tilting along a slope, measuring clearance and draping ground
 * cover. The later tests run whole records through the full placement, where those blocks combine.
 * Small height grids with simple numbers let the expected heights be worked out by hand, and
 * nearly all comparisons allow for rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/log/log.hpp>
#include <yeln_sce/compact_placement.hpp>
#include <yeln_sce/placement_transform.hpp>

#include "statics/static_thing_placement.hpp"

using namespace yeln_client::static_thing_placement;
using yeln_sce::heightmap::SceHeightmap;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

SceHeightmap grid(std::size_t width, std::size_t depth, std::vector<std::uint8_t> stored) {
    SceHeightmap g;
    g.width = width;
    // The grid's height is its number of rows along z, not an elevation.
    g.height = depth;
    g.heights = std::move(stored);
    return g;
}

// A 3 × 3 grid whose stored bytes give the world heights 0 … 8 (index x + 3z).
SceHeightmap grid3() {
    // Five stored steps make one world unit, so byte 40 in the last corner stands for height 8.
    return grid(3, 3, {0, 5, 10, 15, 20, 25, 30, 35, 40});
}
// Rows along z at heights 0, 2 and 4: a slope rising towards +z.
SceHeightmap z_slope() {
    return grid(3, 3, {0, 0, 0, 10, 10, 10, 20, 20, 20});
}
SceHeightmap flat() {
    return grid(2, 2, {0, 0, 0, 0});
}

TerrainGround on(const SceHeightmap& g, float offset = 0.0f) {
    // Keeps a pointer to the grid, so the grid must be a named object that outlives the result.
    // The frame runs from 0 to 256 on both axes, with five SCE units to one world unit.
    return {&g, offset, yeln_sce::SceneWorldConfig{5.0f, 0.0f, 256.0f, 256.0f}};
}

void expect_near(glm::vec3 a, glm::vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The same rotation (q and −q are one rotation).
void expect_same_rotation(glm::quat a, glm::quat b) {
    // The dot product of two unit quaternions is 1 or -1 when they describe the same rotation, so
    // the sign is dropped before comparing.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

}  // namespace

TEST(StaticThingPlacement, GroundHeightOverAThreeByThreeGrid) {
    const SceHeightmap g = grid3();
    // The columns run against world x: column = 2 - x / 128 and row = z / 128, both clamped to the
    // grid, and heights between points are interpolated. At (64, 0) that is column 1.5 of row 0,
    // height 1.5, plus the offset 0.5. At (1000, 5000) it is column 0 of row 2, height 6, plus the
    // offset.
    const struct {
        float x, z, want;
    } cases[] = {
        {0, 0, 2.5f},        // world x minimum is the last grid column
        {256, 0, 0.5f},      // and x maximum the first
        {128, 128, 4.5f},    // the middle point
        {64, 0, 2.0f},       // halfway between columns 1 and 2
        {0, 256, 8.5f},      // the last row and column, never beyond
        {128, 64, 3.0f},     // halfway between rows 0 and 1 of column 1
        {-100, 0, 2.5f},     // clamped into the frame
        {1000, 5000, 6.5f},  // clamped on both axes
    };
    for (const auto& c : cases)
        EXPECT_NEAR(terrain_height_at_world_position(on(g, 0.5f), c.x, c.z), c.want, 1e-5f)
            << c.x << "," << c.z;
}

TEST(StaticThingPlacement, GroundHeightWithoutAUsableGridIsTheOffset) {
    SceHeightmap empty;
    SceHeightmap no_depth = grid3();
    // The stored bytes remain, but a grid with no rows has no point to sample.
    no_depth.height = 0;
    const SceHeightmap g = grid3();
    TerrainGround zero_size = on(g, 0.5f);
    // The position is scaled by the size of the frame, so a size of zero or NaN cannot yield a
    // grid coordinate.
    zero_size.frame.world_size = 0.0f;
    TerrainGround nan_size = on(g, 0.5f);
    nan_size.frame.world_size = NAN;
    const TerrainGround cases[] = {
        {nullptr, 0.5f, {}}, on(empty, 0.5f), on(no_depth, 0.5f), zero_size, nan_size};
    for (const auto& ground : cases) EXPECT_EQ(terrain_height_at_world_position(ground, 10, 10), 0.5f);
    EXPECT_EQ(terrain_height_at_world_position(on(g, 0.5f), NAN, 10), 0.5f);

    // A single point stands for the whole frame.
    const SceHeightmap one = grid(1, 1, {25});
    EXPECT_NEAR(terrain_height_at_world_position(on(one), 200, 3), 5.0f, 1e-5f);
}

TEST(StaticThingPlacement, RotationCodesGiveQuarterTurnYaws) {
    // Code k turns by minus k quarter turns, and codes outside 0 to 3 give no turn. The yaw -3π/2
    // is the same rotation as π/2 but may come back as the negated quaternion, which is why the
    // rotations are compared without regard to sign.
    const struct {
        std::int32_t code;
        float yaw;
    } cases[] = {{0, 0}, {1, -PI / 2}, {2, -PI}, {3, -3 * PI / 2}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        yeln_sce::object_placement::SceObjectPlacement record;
        record.orientation = c.code;
        const auto placed = yeln_sce::placement_transform::create_placement_transform(record, {});
        EXPECT_NEAR(placed.rotation_y, c.yaw, 1e-6f) << c.code;
        const glm::quat q = ground_plane_rotation(placed.matrix, placed.rotation_y);
        expect_same_rotation(q, glm::angleAxis(c.yaw, glm::vec3(0, 1, 0)));
    }
}

TEST(StaticThingPlacement, GroundPlaneKeepsOnlyTheMatrixYaw) {
    const float a = 0.7f;
    // Tilted and scaled by 3, but m[0] and m[8] still carry the yaw a.
    const PlacementMatrix tilted = {3 * std::cos(a),  1, 3 * std::sin(a), 0, 0.5f, 2, 0, 0,
                                    -3 * std::sin(a), 0, 3 * std::cos(a), 0, 0,    0, 0, 1};
    // The yaw is the angle of the first column on the ground, here from m[0] = 3 cos a and -m[8] =
    // 3 sin a. The common factor 3 cancels, and the fallback yaw 2.0 is not used.
    expect_same_rotation(ground_plane_rotation(tilted, 2.0f), glm::angleAxis(a, glm::vec3(0, 1, 0)));
    // With all entries zero the first column has no direction, so the yaw passed as second
    // argument is used instead.
    PlacementMatrix degenerate{};
    expect_same_rotation(ground_plane_rotation(degenerate, 2.0f), glm::angleAxis(2.0f, glm::vec3(0, 1, 0)));
}

TEST(StaticThingPlacement, MatrixRotationAndScale) {
    const float a = PI / 2;
    const float c = std::cos(a), s = std::sin(a);
    // Row by row: a yaw of 90° with scale (2, 3, 4) on the columns.
    const PlacementMatrix m = {2 * c, 0, 4 * s, 0, 0, 3, 0, 0, -2 * s, 0, 4 * c, 0, 0, 0, 0, 1};
    // The flags are yaw only, then transposed. Each scale is the length of one column: the first
    // is (2c, 0, -2s), with length 2. Dividing the columns by their lengths leaves the pure
    // rotation.
    const auto [q, scale] = placement_matrix_rotation_and_scale(m, false, false);
    expect_near(scale, {2, 3, 4});
    expect_near(q * glm::vec3(1, 0, 0), {c, 0, -s});

    // Read by rows the same numbers are the opposite turn.
    const auto [qt, scale_t] = placement_matrix_rotation_and_scale(m, false, true);
    expect_near(qt * glm::vec3(1, 0, 0), {0, 0, 1}, 1e-3f);
    // The scale now comes from the rows. The first row is (2c, 0, 4s), which mixes the scales of
    // two columns and has length 4 at this angle.
    EXPECT_NEAR(scale_t.x, std::hypot(2 * c, 4 * s), 1e-5f);

    // Yaw only drops a tilt about x and keeps the scale.
    const glm::mat3 r =
        glm::mat3_cast(glm::angleAxis(0.4f, glm::vec3(0, 1, 0)) * glm::angleAxis(0.3f, glm::vec3(1, 0, 0)));
    // glm indexes a matrix by column first, so r[0][0], r[1][0], r[2][0] is the first row, as the
    // placement matrix stores it.
    const PlacementMatrix tilted = {r[0][0], r[1][0], r[2][0], 0, r[0][1], r[1][1], r[2][1], 0,
                                    r[0][2], r[1][2], r[2][2], 0, 0,       0,       0,       1};
    const auto [qy, scale_y] = placement_matrix_rotation_and_scale(tilted, true, false);
    // The tilt about x is applied first and leaves the x axis where it is, so the first column
    // still carries exactly the yaw 0.4.
    expect_same_rotation(qy, glm::angleAxis(0.4f, glm::vec3(0, 1, 0)));
    expect_near(scale_y, {1, 1, 1});

    // A zero basis vector is divided by 1 and keeps its measured scale.
    const PlacementMatrix squashed = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const auto [qz, scale_z] = placement_matrix_rotation_and_scale(squashed, false, false);
    // The zero in the middle is the measured length of the second column. Dividing by that length
    // would have put NaN into the rotation.
    EXPECT_EQ(scale_z, glm::vec3(1, 0, 1));
    EXPECT_FALSE(std::isnan(qz.w));
}

TEST(StaticThingPlacement, ModelRules) {
    EXPECT_TRUE(is_flat_ground_cover_mesh("MESH\\NATURE\\m_naf001.obj"));
    EXPECT_TRUE(should_anchor_static_thing_to_terrain("M_NAF"));
    // The name must begin with the full "M_NAF": "M_NA" is too short and "M_NAR001" differs in its
    // last letter.
    EXPECT_FALSE(is_flat_ground_cover_mesh("M_NA"));
    EXPECT_FALSE(is_flat_ground_cover_mesh("M_NAR001"));
    EXPECT_TRUE(uses_transposed_placement_matrix("m_hao018.OBJ"));

    // For M_HAW016 and M_HAW017 the answer depends on the scene text and the instance index
    // together. Index 493 snaps in scene "10100" but not in "10101", and a leading blank in the
    // scene is enough to miss.
    const struct {
        const char* path;
        const char* scene;
        std::uint64_t index;
        bool snap;
    } snaps[] = {
        {"M_HAO018", "100", 0, true},      {"M_HAT006", "20000", 77, true},
        {"M_HAW016", "10100", 493, true},  {"M_HAW016", "10100", 492, false},
        {"M_HAW016", "10101", 493, false}, {"M_HAW017", "10100", 151, true},
        {"M_HAW017", "10100", 6, true},    {"M_HAW017", "10100", 15, false},
        {"M_HAW017", " 10100", 6, false},
    };
    for (const auto& c : snaps)
        EXPECT_EQ(should_snap_static_thing_footprint_to_terrain(c.path, c.scene, c.index), c.snap)
            << c.path << " " << c.scene << " " << c.index;

    for (std::uint32_t instance : {1u, 15u})
        EXPECT_TRUE(should_align_static_thing_long_axis_to_terrain("M_HAW017", "10100", instance));
    // Snapping and aligning go by separate lists of instances: 6 of M_HAW017 is snapped but not
    // aligned, while 15 is aligned but not snapped.
    EXPECT_FALSE(should_align_static_thing_long_axis_to_terrain("M_HAW017", "10100", 6));
    EXPECT_FALSE(should_align_static_thing_long_axis_to_terrain("M_HAW017", "10300", 1));

    const StaticModelFacts thing{1, 1, false};
    const StaticModelFacts with_sto{1, 1, true};
    // Hint 2 needs the first two facts to be 1 and no ".STO" sibling, and the same facts with hint
    // 1 or no hint are refused. Flat ground cover such as M_NAF001 passes in spite of its sibling.
    const struct {
        StaticModelFacts facts;
        std::optional<std::uint32_t> hint;
        const char* path;
        bool want;
    } yaw_only[] = {
        {{}, 0, "M_X", true},
        {thing, 2, "M_X", true},
        {with_sto, 2, "M_X", false},
        {with_sto, 2, "M_NAF001", true},
        {{1, 0, false}, 2, "M_X", false},
        {thing, 1, "M_X", false},
        {thing, std::nullopt, "M_X", false},
    };
    for (const auto& c : yaw_only)
        EXPECT_EQ(should_use_yaw_only_placement_matrix(c.facts, c.hint, c.path), c.want);
}

TEST(StaticThingPlacement, LocalZFollowsTheSlope) {
    const SceHeightmap slope = z_slope();
    const glm::quat identity(1, 0, 0, 0);
    // Heights rise by 2 over 128 units of z: 4 units of span climb 1/16.
    const glm::quat tilted = align_static_thing_local_z_to_terrain(identity, 100, 100, 2.0f, on(slope));
    // The ends of the span lie at z = 98 and 102, where the terrain is at 98/64 and 102/64. The
    // local z axis must follow the line between them, which rises by 4/64 over 4 units.
    expect_near(tilted * glm::vec3(0, 0, 1), glm::normalize(glm::vec3(0, 4.0f / 64, 4)));

    // Facing across the slope, or straight up, nothing changes.
    const glm::quat across = glm::angleAxis(PI / 2, glm::vec3(0, 1, 0));
    // Local z now points along world x, where the rows of this grid are level, so both ends have
    // the same height.
    expect_same_rotation(align_static_thing_local_z_to_terrain(across, 100, 100, 2.0f, on(slope)), across);
    // This turn takes local z to world up. It has no direction on the ground to sample along, so
    // the rotation is returned as it came.
    const glm::quat upright = glm::angleAxis(-PI / 2, glm::vec3(1, 0, 0));
    expect_same_rotation(align_static_thing_local_z_to_terrain(upright, 100, 100, 2.0f, on(slope)), upright);
}

TEST(StaticThingPlacement, ClearanceIsTheLowestVertexAboveTheGround) {
    const SceHeightmap g = flat();
    const auto entry = [](const char* name, std::vector<glm::vec3> positions) {
        SegmentMeshEntry e;
        e.submesh_name = name;
        e.data.positions = std::move(positions);
        return e;
    };
    // The second entry lies far lower, so the result shows at once whether the repeat filter let
    // it through.
    const std::vector<SegmentMeshEntry> entries = {entry("m_body", {{0, 3, 0}, {1, 2, 1}}),
                                                   entry("m_repeat02", {{0, -10, 0}})};
    PlacedPose pose;
    pose.translation = {10, 0.5f, 10};
    // Only the body counts: its lowest vertex is at 2, raised by 0.5 and measured from ground at
    // 1, which gives 1.5. Without a chosen repeat name the vertex at -10 counts too and gives
    // -10.5.
    EXPECT_NEAR(*static_thing_terrain_clearance(entries, "m_repeat01", pose, {}, on(g, 1.0f)), 1.5f, 1e-5f);
    EXPECT_NEAR(*static_thing_terrain_clearance(entries, std::nullopt, pose, {}, on(g, 1.0f)), -10.5f, 1e-5f);
    // With no vertices there is no lowest one, so the result is empty and not zero.
    EXPECT_FALSE(static_thing_terrain_clearance({}, std::nullopt, pose, {}, on(g)));

    // The full chain: root + t + q · (s × (o + p)).
    pose.rotation = glm::angleAxis(PI / 2, glm::vec3(0, 1, 0));
    pose.scale = {2, 2, 2};
    pose.pivot_offset = {1, 0, 0};
    // Offset plus point is (1, 1, 0), doubled to (2, 2, 0), turned by 90° to (0, 2, -2), then
    // moved by the translation and the root. Scaling after the turn would matter only for uneven
    // scales, but adding the offset after it would give another point.
    expect_near(pose.world_point({100, 0, 0}, {0, 1, 0}), {110, 2.5f, 8});
}

TEST(StaticThingPlacement, GroundCoverDrapesOverTheTerrain) {
    const SceHeightmap slope = z_slope();
    SegmentMeshData cover;
    cover.positions = {{0, 0.5f, 0}, {0, 0, 64}};
    cover.normals = {{0, 1, 0}, {0, 1, 0}};
    cover.uvs = {{0, 0}, {1, 1}};
    cover.indices = {0, 1, 0};
    const glm::mat4 placement = glm::translate(glm::mat4(1.0f), {10, 0, 10});
    const glm::vec3 root(0, 0, 0);
    // The terrain height at the placement point. Draping adds only the difference from it, so
    // cover already standing at that height is not raised twice.
    const float reference = terrain_height_at_world_position(on(slope), 10, 10);

    const SegmentMeshData draped =
        terrain_conform_ground_plane_mesh(cover, placement, root, reference, on(slope));
    expect_near(draped.positions[0], {0, 0.5f, 0});  // on the placement point: keeps its height
    // This vertex lands at world z = 74, where the terrain is 74/64 against 10/64 at the placement
    // point, so it rises by exactly 1.
    expect_near(draped.positions[1],
                {0, terrain_height_at_world_position(on(slope), 10, 74) - reference, 64});
    EXPECT_EQ(draped.normals, cover.normals);
    EXPECT_EQ(draped.uvs, cover.uvs);
    EXPECT_EQ(draped.indices, cover.indices);

    // A matrix that flattens y cannot be inverted, so a height found in the world has no
    // counterpart in model space and the mesh comes back unchanged.
    const glm::mat4 flattened = glm::scale(glm::mat4(1.0f), {1, 0, 1});
    EXPECT_EQ(terrain_conform_ground_plane_mesh(cover, flattened, root, reference, on(slope)).positions,
              cover.positions);
}

namespace {

using yeln_sce::object_placement::SceObjectPlacement;

// Coordinates are in SCE units, five to one world unit.
SceObjectPlacement record_at(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t code = 0) {
    SceObjectPlacement r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.orientation = code;
    return r;
}

// Scale g, then a 4 × 4 matrix row by row.
void give_matrix(SceObjectPlacement& r, float g, const PlacementMatrix& m) {
    // The record holds 17 values: the placement scale first, then the 16 matrix entries. The
    // orientation is overwritten, so any code given to record_at is lost.
    r.has_transform = true;
    r.orientation = -1;
    r.transform_values = {g};
    r.transform_values.insert(r.transform_values.end(), m.begin(), m.end());
}

std::optional<StaticPlacement> place(const SceObjectPlacement& r, const StaticModelFacts& facts,
                                     const TerrainGround& ground,
                                     const char* path = "MESH\\BUILDING\\M_TEST.OBJ",
                                     std::span<const SegmentMeshEntry> segments = {}) {
    const std::string name = yeln_client::static_mesh_data::model_stem(path);
    const PlacementRequest request{&r, path, name, "10300", 4, 1};
    // The root stands in the middle of the 256-wide frame, so a record at SCE 640, world 128, gets
    // a translation of zero on that axis.
    return place_static_thing(request, facts, segments, {128, 0, 128}, ground);
}

// The rest anchor (1, 2, 3) and the pivot (0.5, 0, 0) differ, so a pivot offset shows which of the
// two rules produced it.
const StaticModelFacts PLAIN{1, 1, false, false, false, {1, 2, 3}, glm::vec3(0.5f, 0.0f, 0.0f)};

}  // namespace

TEST(StaticThingPlacement, PlacingARecord) {
    const SceHeightmap g = flat();
    const TerrainGround ground = on(g, 1.0f);

    // SCE (640, 50, 100) is world (128, 10, 20); the root stands at the centre 128.
    const auto plain = place(record_at(640, 50, 100, 1), PLAIN, ground);
    ASSERT_TRUE(plain);
    // The height 10 comes from the record although the ground lies at 1: a plain thing is not put
    // on the terrain.
    expect_near(plain->pose.translation, {0, 10, 20 - 128});
    expect_same_rotation(plain->pose.rotation, glm::angleAxis(-PI / 2, glm::vec3(0, 1, 0)));
    // SCE units shrink to world units by 1/5, and this record has no scale of its own.
    expect_near(plain->pose.scale, {0.2f, 0.2f, 0.2f});
    expect_near(plain->pose.pivot_offset, -PLAIN.rest_anchor);  // plain things rest on their anchor
    EXPECT_FALSE(plain->repeat_name);

    // Corner-origin models and models with a ".STO" use the pivot rule.
    StaticModelFacts corner = PLAIN;
    corner.corner_origin = true;
    // With the pivot (0.5, 0, 0) this is (2, -2.5, -2.5). For M_HAB005 below, the table adds (-2,
    // -5, 2), which gives (0, -7.5, -0.5).
    expect_near(place(record_at(640, 50, 100), corner, ground)->pose.pivot_offset,
                glm::vec3(2.5f, -2.5f, -2.5f) - *PLAIN.pivot);
    StaticModelFacts with_sto = PLAIN;
    with_sto.has_sto_sibling = true;
    expect_near(place(record_at(640, 50, 100), with_sto, ground)->pose.pivot_offset,
                glm::vec3(2.5f, -2.5f, -2.5f) - *PLAIN.pivot);

    // The offset tables add their corrections by model name.
    const auto offset = place(record_at(640, 50, 100), with_sto, ground, "MESH\\BUILDING\\M_HAB005.OBJ");
    expect_near(offset->pose.pivot_offset,
                glm::vec3(-2, -5, 2) + glm::vec3(2.5f, -2.5f, -2.5f) - *PLAIN.pivot);
}

TEST(StaticThingPlacement, NegativeRotationCodesShiftPlainThings) {
    const SceHeightmap g = flat();
    const struct {
        std::int32_t code;
        bool sto;
        glm::vec3 shift;
    } cases[] = {
        {-1, false, {-1, 0, 0}}, {-2, false, {-1, 0, 1}}, {-3, false, {0, 0, 1}},
        {-4, false, {0, 0, 0}},  {-2, true, {0, 0, 0}},   {0, false, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        StaticModelFacts facts = PLAIN;
        facts.has_sto_sibling = c.sto;
        // The record lies exactly on the root, at height zero, so whatever remains in the
        // translation is the shift caused by the code. A model with a ".STO" sibling gets none.
        const auto placed = place(record_at(640, 0, 640, c.code), facts, on(g));
        ASSERT_TRUE(placed) << c.code;
        expect_near(placed->pose.translation, c.shift);  // 5 SCE units at scale 5
    }
}

TEST(StaticThingPlacement, FlatGroundCoverKeepsOnlyYawAndStandsOnTheTerrain) {
    const SceHeightmap slope = z_slope();
    const TerrainGround ground = on(slope, 0.5f);
    const float a = 0.3f;
    // SCE height 5000 would be 1000 in the world, far from the expected 2.5, so a height taken
    // from the record could not go unnoticed.
    SceObjectPlacement r = record_at(640, 5000, 640);
    // Tilted and scaled by 3; placement scale 2.
    give_matrix(r, 2.0f,
                {3 * std::cos(a), 1, 3 * std::sin(a), 0, 0, 2, 0, 0, -3 * std::sin(a), 1, 3 * std::cos(a), 0,
                 0, 0, 0, 1});
    // A negative repeat index counts as 0 when the repeat submesh is chosen.
    r.repeat_index = -3;
    StaticModelFacts facts = PLAIN;
    facts.has_repeat_submeshes = true;
    const auto cover = place(r, facts, ground, "MESH\\NATURE\\M_NAF001.OBJ");
    ASSERT_TRUE(cover);
    EXPECT_TRUE(cover->flat_ground_cover);
    EXPECT_NEAR(cover->ground_height, 2.5f, 1e-5f);
    EXPECT_NEAR(cover->pose.translation.y, 2.5f, 1e-5f);  // from the terrain, not from the record
    expect_same_rotation(cover->pose.rotation, glm::angleAxis(a, glm::vec3(0, 1, 0)));
    // The placement scale 2 times the unit factor 0.2. The factor 3 inside the matrix is dropped
    // along with the tilt.
    expect_near(cover->pose.scale, {0.4f, 0.4f, 0.4f});
    EXPECT_EQ(cover->repeat_name, yeln_sce::compact_placement::get_compact_thing_repeat_submesh_name(0));

    // The placement's matrix maps model points as the chain does.
    const glm::vec3 p(1, 2, 3);
    // The matrix leaves out the scene root, so the chain is evaluated with a root of zero to
    // compare them.
    expect_near(glm::vec3(cover->pose.matrix() * glm::vec4(p, 1)), cover->pose.world_point({}, p));
}

TEST(StaticThingPlacement, SnappingExclusionAndBrokenRecords) {
    // Not const, because the exclusion mask is added below. The ground built from it holds a
    // pointer and sees that change as well.
    SceHeightmap g = flat();
    const TerrainGround ground = on(g, 1.0f);
    SegmentMeshEntry base;
    base.data.positions = {{0, 0, 0}, {0, 10, 0}};
    const std::vector<SegmentMeshEntry> segments = {base};
    StaticModelFacts with_sto = PLAIN;
    with_sto.has_sto_sibling = true;
    // The pivot rule gives (2.5, -2.5, -2.5) minus the pivot, so this value cancels it and the
    // vertices sit directly at the translation.
    with_sto.pivot = glm::vec3(2.5f, -2.5f, -2.5f);  // a pivot offset of zero

    // M_HAT006 is lowered until its lowest vertex touches the ground (height 1).
    const auto snapped =
        place(record_at(640, 50, 640), with_sto, ground, "MESH\\BUILDING\\M_HAT006.OBJ", segments);
    ASSERT_TRUE(snapped);
    // The lowest vertex starts at 10, the record's 50 SCE units, which is 9 above the ground, so
    // the thing is lowered by 9. M_HAT007 is the same in all but its name and stays at 10.
    EXPECT_NEAR(snapped->pose.translation.y, 1.0f, 1e-5f);
    EXPECT_NEAR(place(record_at(640, 50, 640), with_sto, ground, "MESH\\BUILDING\\M_HAT007.OBJ", segments)
                    ->pose.translation.y,
                10.0f, 1e-5f);

    // Ground kept clear of authored objects drops article and nature records.
    g.placement_exclusion_mask = std::vector<std::uint8_t>{1, 1, 1, 1};
    SceObjectPlacement article = record_at(640, 0, 640);
    article.folder_index = 1;
    EXPECT_FALSE(place(article, PLAIN, on(g)));
    article.definition_id = 0x4C530003u;  // built-in objects stand anyway
    EXPECT_TRUE(place(article, PLAIN, on(g)));
    // Folder 0 is not subject to the mask, so the record is placed without the special definition
    // id.
    article.folder_index = 0;
    article.definition_id = 0;
    EXPECT_TRUE(place(article, PLAIN, on(g)));

    SceObjectPlacement broken = record_at(640, 0, 640);
    // One NaN among the matrix entries must drop the whole record with a single warning, before it
    // can spread into the pose.
    give_matrix(broken, 1.0f, {1, 0, 0, 0, 0, NAN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    engine::log::Capture log;
    EXPECT_FALSE(place(broken, PLAIN, ground));
    EXPECT_EQ(log.count_containing("not finite"), 1u);
}
