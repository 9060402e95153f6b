/*
 * Checks three ways of finding the point a mesh is anchored by: the rest anchor, the static pivot
 * and the animated anchor. Input is built by hand from axis-aligned boxes, so each expected point
 * can be worked out from a box's centre, size and bottom. Boxes are given in file coordinates, and
 * x changes sign in the rest and animated results. The animated anchor also takes nodes and an
 * animation, matched to submeshes by name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <yeln_thing/animated_thing_anchor.hpp>
#include <yeln_thing/static_thing_pivot.hpp>
#include <yeln_thing/thing_rest_anchor.hpp>

using yeln_thing::animated_thing_anchor::compute_animated_thing_anchor;
using yeln_thing::animated_thing_anchor::is_excluded_effect_submesh;
using yeln_thing::static_thing_pivot::compute_static_thing_pivot;
using yeln_thing::thing_rest_anchor::compute_thing_rest_anchor;
using yeln_thing::types::DecodedThingMesh;
using yeln_thing::types::DecodedThingSubmesh;
using Vec3 = std::array<float, 3>;

namespace {

// Box in file coordinates (x not yet mirrored): centre x/z, size x/z, bottom y, height.
DecodedThingSubmesh box(std::string name, float cx, float cz, float sx, float sz, float bottom, float height = 0.2f) {
    DecodedThingSubmesh s;
    s.name = std::move(name);
    // The bits of i choose the corner: bit 0 the x side, bit 1 bottom or top, bit 2 the z side.
    // For i = 5 that is +x, bottom, +z.
    for (int i = 0; i < 8; ++i) {
        s.positions.push_back(cx + ((i & 1) ? sx : -sx) / 2);
        s.positions.push_back(bottom + ((i & 2) ? height : 0));
        s.positions.push_back(cz + ((i & 4) ? sz : -sz) / 2);
    }
    // Has to agree with the 24 floats pushed above; the animated test later raises it to 9 to get
    // a submesh with missing vertices.
    s.vertex_count = 8;
    return s;
}

DecodedThingMesh mesh_of(std::vector<DecodedThingSubmesh> submeshes) {
    DecodedThingMesh m;
    m.submeshes = std::move(submeshes);
    return m;
}

yeln_thing::node_tree::DecodedThingNode node(std::string name, std::optional<std::string> parent, std::uint32_t flags,
                                             Vec3 translation = {}) {
    yeln_thing::node_tree::DecodedThingNode n;
    n.name = std::move(name);
    n.parent_name = std::move(parent);
    n.node_flags = flags;
    n.translation = translation;
    return n;
}

}  // namespace

TEST(RestAnchor, PlatformsAndLowestPoint) {
    // With finite vertices this 4 by 4 box would be a plate, so the zero result comes from the
    // NaNs alone.
    DecodedThingSubmesh nan_box = box("m_nan", 0, 0, 4, 4, 2);
    for (float& p : nan_box.positions) p = std::nanf("");
    // A plate gives its centre with x negated, and its bottom as the height: centre x 3, bottom 2
    // gives (−3, 2, 0). Offsets of 0.4 and 0.5 become 0, as do heights of 0.3 and 0.4, while 0.6
    // and 0.7 are kept. In the joining case the bottoms 1.0 and 1.4 are taken together and 1.6 is
    // not, so the centres 0 and 10 give 5, negated to −5. Without a plate, x and z stay 0.
    const struct {
        const char* what;
        std::vector<DecodedThingSubmesh> submeshes;
        Vec3 want;
    } cases[] = {
        {"plate off centre", {box("m_a", 3, 0, 4, 4, 2)}, {-3, 2, 0}},
        {"small offsets vanish", {box("m_a", 0.4f, -0.5f, 4, 4, 2)}, {0, 2, 0}},
        {"low plate", {box("m_a", 3, 3, 4, 4, 0.3f)}, {-3, 0, 3}},
        {"plates near the lowest join",
         {box("m_a", 0, 0, 4, 4, 1.0f), box("m_b", 10, 0, 4, 4, 1.4f), box("m_c", 100, 0, 4, 4, 1.6f)},
         {-5, 1.0f, 0}},
        {"footprint 3.8 is no plate", {box("m_a", 5, 0, 2, 1.9f, 2, 0.1f)}, {0, 2, 0}},
        {"footprint 4.0 is a plate", {box("m_a", 5, 0, 2, 2, 2, 0.1f)}, {-5, 2, 0}},
        {"no plate: lowest point", {box("m_a", 5, 0, 1, 1, 3, 5), box("m_b", 0, 0, 1, 1, 0.7f, 5)}, {0, 0.7f, 0}},
        {"no plate, low", {box("m_a", 5, 0, 1, 1, 0.4f, 5)}, {0, 0, 0}},
        {"selection outline ignored", {box("m_select1", 3, 0, 4, 4, 2), box("m_a", 0, 0, 1, 1, 0.6f, 3)}, {0, 0.6f, 0}},
        {"nothing", {}, {0, 0, 0}},
        {"NaN vertices are no plate", {nan_box}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Vec3 got = compute_thing_rest_anchor(mesh_of(c.submeshes));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.want[k], 1e-5f) << c.what << " axis " << k;
    }
}

TEST(StaticPivot, LowestVertexNotBelowZero) {
    // A mesh reaching down to −3 still has its pivot at height 0.
    EXPECT_EQ(compute_static_thing_pivot(mesh_of({box("m_a", 0, 0, 1, 1, -3)})), (Vec3{0, 0, 0}));
    // Unlike the rest anchor, the pivot counts selection outlines: 1.25 comes from m_select, not
    // from m_b at 4. Its centre at 9, 9 has no influence, since x and z remain 0.
    EXPECT_EQ(compute_static_thing_pivot(mesh_of({box("m_select", 9, 9, 1, 1, 1.25f), box("m_b", 0, 0, 1, 1, 4)})),
              (Vec3{0, 1.25f, 0}));
    EXPECT_EQ(compute_static_thing_pivot(mesh_of({})), (Vec3{0, 0, 0}));
}

TEST(AnimatedAnchor, FollowsTheFirstFrame) {
    const std::vector<yeln_thing::node_tree::DecodedThingNode> nodes = {
        node("Root", std::nullopt, 0, {3, 0, 0}),
        node("m_plate", "Root", 1),
        node("m_hidden", "Root", 0),
    };
    std::vector<yeln_act::DecodedActNodeAnimation> animation(1);
    animation[0].name = "m_plate";
    // The second key, at 9, 9, 9, is there to be ignored: if anything but the first frame were
    // used, the anchor would move far away.
    animation[0].position = yeln_act::DecodedActTrack{{0, 1}, {2, 1, 0, 9, 9, 9}, 3};

    // m_plate's node: root (−3, 0, 0) mirrored, plus the frame's (−2, 1, 0).
    const auto moved = compute_animated_thing_anchor(mesh_of({box("m_plate", 0, 0, 4, 4, 0)}), nodes, animation);
    // The box spans −2 to 2 in x and moves by −3 − 2 = −5, giving −7 to −3, so the largest x is
    // −3. The frame lifts its bottom from 0 to 1.
    EXPECT_EQ(moved, (Vec3{-3, 1, -2}));  // largest x, lowest y, smallest z
    // With no animation the plate's own translation of 0 applies and only the root's −3 is left: x
    // runs from −5 to −1.
    const auto still = compute_animated_thing_anchor(mesh_of({box("m_plate", 0, 0, 4, 4, 0)}), nodes, {});
    EXPECT_EQ(still, (Vec3{-1, 0, -2}));

    // A name the hierarchy does not know falls back to the first node.
    EXPECT_EQ(compute_animated_thing_anchor(mesh_of({box("m_floor", 0, 0, 4, 4, 2)}), nodes, animation), (Vec3{-1, 2, -2}));
    // Known but unflagged nodes, effect cards and missing vertices take no part.
    EXPECT_EQ(compute_animated_thing_anchor(mesh_of({box("m_hidden", 0, 0, 4, 4, 2)}), nodes, animation), (Vec3{0, 0, 0}));
    EXPECT_EQ(compute_animated_thing_anchor(mesh_of({box("M_W01", 0, 0, 4, 4, 2)}), nodes, animation), (Vec3{0, 0, 0}));
    auto nan_plate = box("m_floor", 0, 0, 4, 4, 2);
    for (float& p : nan_plate.positions) p = std::nanf("");
    EXPECT_EQ(compute_animated_thing_anchor(mesh_of({nan_plate}), nodes, animation), (Vec3{0, 0, 0}));
    auto hollow = box("m_floor", 0, 0, 4, 4, 2);
    // Nine vertices need 27 floats and the box has 24, so the submesh has to be skipped instead of
    // read past its end.
    hollow.vertex_count = 9;
    EXPECT_EQ(compute_animated_thing_anchor(mesh_of({hollow}), nodes, animation), (Vec3{0, 0, 0}));
    // Without nodes there is no transform: nothing to anchor by.
    EXPECT_EQ(compute_animated_thing_anchor(mesh_of({box("m_floor", 0, 0, 4, 4, 2)}), {}, animation), (Vec3{0, 0, 0}));
}

TEST(AnimatedAnchor, EffectSubmeshNames) {
    // Each stem has its own suffix rule. After "m_w", "m_s" and "m_fog" digits are optional; "m_p"
    // needs at least one; "m_shore" needs a digit first and may then go on with letters, but not
    // with an underscore. Case is ignored. A leading underscore is not skipped here, so "_m_w"
    // does not match.
    const struct {
        const char* name;
        bool skipped;
    } cases[] = {
        {"m_w", true},       {"m_w02", true},         {"M_W01", true},       {"m_wall", false},
        {"m_shore1", true},  {"m_shore12ab", true},   {"m_shore", false},    {"m_shorex", false},
        {"m_shore1_a", false}, {"m_s", true},         {"m_s7", true},        {"m_sail", false},
        {"m_selectx", false}, {"m_fog", true},        {"m_fog3", true},      {"m_fogx", false},
        {"m_p1", true},      {"m_p20", true},         {"m_p", false},        {"m_pole", false},
        {"m", false},        {"w_01", false},         {"_m_w", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_excluded_effect_submesh(c.name), c.skipped) << c.name;
}
