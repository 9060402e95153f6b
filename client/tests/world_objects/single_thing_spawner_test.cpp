// One legacy animated thing spawned on demand from synthetic models: what
// makes a call return nothing, the entity tree (duplicate and hidden nodes,
// placement in world and scene coordinates), the segments' texture cache and
// materials, the billboard, zodiac and ribbon carriers, and the particle
// emitters with their fallback textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <engine/ecs/world.hpp>
#include <engine/log/log.hpp>
#include <engine/render/camera.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_fixture/act.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>
#include <yeln_thing/node_tree.hpp>
#include <yeln_thing/thing_node_hierarchy.hpp>

#include "../catalog_fixture.hpp"
#include "../scene/scene_fixture.hpp"
#include "../support/client_process.hpp"
#include "scene/scene_roots.hpp"
#include "scene/scrolling_uv.hpp"
#include "statics/thing_billboard.hpp"
#include "world_objects/animated_thing_components.hpp"
#include "world_objects/single_thing_emitters.hpp"
#include "world_objects/single_thing_segments.hpp"
#include "world_objects/single_thing_spawner.hpp"
#include "world_objects/thing_animation_system.hpp"
#include "world_objects/thing_particle.hpp"
#include "world_objects/thing_ribbons.hpp"
#include "world_objects/thing_zodiac.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::animated_thing_spawner;
using animated_scene_material::AnimatedSceneMaterial;
using legacy_effect_material::LegacyEffectMaterial;
using Files = std::map<std::string, std::vector<std::uint8_t>>;
namespace fx = yeln_fixture;

constexpr std::uint32_t VERSION = 5;  // carries the special renderer type

// A submesh of renderer `type` with one material record per entry of `records`.
fx::ThingSubmesh submesh(std::string name, fx::MeshGeometry geometry, std::vector<fx::MaterialRecordSpec> records,
                         std::uint32_t type = 0, std::array<float, 2> params = {}) {
    // The region is built in two parts, the footer prefix first and the material records after it;
    // the order matters because the records are read from behind the footer.
    fx::ThingSubmesh s;
    s.name = std::move(name);
    s.geometry = std::move(geometry);
    fx::ThingFooterSpec footer;
    // The footer word picks the renderer: in these tests 0 is an ordinary mesh, 1 and 2 are
    // billboards, 3 a ribbon, 4 a ring, and 7 stands for a type that is not supported.
    footer.footer_word = type;
    // The two scalars matter to the ribbon tests: {0.5, 4} is a valid ribbon that may grow 4 long,
    // while {0, 1} is refused for its zero width.
    footer.scalars = params;
    const auto prefix = fx::thing_footer_prefix(VERSION, footer);
    const auto region = fx::material_region({}, records);
    s.region.assign(prefix.begin(), prefix.end());
    s.region.insert(s.region.end(), region.begin(), region.end());
    return s;
}

// A box two wide and two deep, one high, standing on y = 0 with its middle at `x`. The shift keeps
// the submeshes of a model apart and gives the centring test a middle other than zero.
fx::MeshGeometry box(float x = 0.0f) { return fx::lit_box_geometry({x - 1, 0, -1}, {x + 1, 1, 1}); }

// `n` vertices at (k + 1, 2k, 3k), one triangle over the first three (or fewer).
fx::MeshGeometry carrier(std::size_t n) {
    // The first three vertices are (1, 0, 0), (2, 2, 3) and (3, 4, 6). No two share a coordinate
    // in x, y or z, so a swapped vertex or an unmirrored x shows up in the binding tests.
    fx::MeshGeometry g;
    for (std::size_t k = 0; k < n; ++k) {
        const float f = static_cast<float>(k);
        g.vertices.push_back({f + 1, 2 * f, 3 * f, 0, 1, 0, 0, 0});
    }
    // The indices are held to the last vertex, so carrier(2) gives 0, 1, 1 and stays a readable
    // mesh with too few corners. `n` must be at least 1: for 0, `n - 1` wraps round and the
    // indices would point into an empty list.
    g.indices = {0, static_cast<std::uint16_t>(std::min<std::size_t>(1, n - 1)),
                 static_cast<std::uint16_t>(std::min<std::size_t>(2, n - 1))};
    return g;
}

// A UV-scrolling record (white default colour) with the given repeat bits.
fx::MaterialRecordSpec animated(std::string token, std::uint32_t repeat_bits) {
    // Track 1 moves the texture by one whole width in u between 0 and 4800. Track 5 has no keys
    // and is there for its last value, the repeat bits: 1 repeats u, 2 repeats v, 3 both, and 0
    // clamps both.
    auto r = fx::material_record(std::move(token), {fx::MaterialTrackSpec(1, {0.0f, 4800.0f}, {0, 0, 1, 0}),
                                                    fx::MaterialTrackSpec(5, {}, {}, repeat_bits)});
    r.scalars = {1, 1, 1, 1};
    return r;
}

// A record with an explicit blend code. A `blend` of 0 would count as no code at all, so callers
// pass 1 or more.
fx::MaterialRecordSpec blended(std::string token, std::uint32_t blend) {
    auto r = fx::material_record(std::move(token));
    r.material_value = blend;
    return r;
}

// Flag 1 makes the node visible. A node made by fx::tree_node without it is hidden, and the tests
// use that for m_shy.
fx::TreeNode shown(std::string name, std::vector<fx::TreeNode> children = {}) {
    return fx::tree_node(std::move(name), std::move(children)).with_flags(1);
}

std::vector<std::uint8_t> clip(std::vector<fx::ActNode> nodes = {}) {
    fx::ActFile act;
    // Without nodes of its own a clip moves m_root up by 1 between 0 and 4800. A model without a
    // clip spawns nothing, so tests that do not care about motion still need this one.
    if (nodes.empty()) nodes.push_back(fx::act_node("m_root").position_key(0, 0, 0, 0).position_key(4800, 0, 1, 0));
    act.nodes = std::move(nodes);
    return fx::act_file(act);
}

// A small valid texture of one colour; the tests look at whether and how often it is decoded, not
// at its pixels.
std::vector<std::uint8_t> dds() { return fx::solid_rgba_dds(4, 4, {255, 200, 100, 255}); }

// The world and the asset stores last for a whole test, so entities and images of several spawns
// add up in them. Tests that count look below one root, or spawn just once.
struct SingleThing : ::testing::Test {
    Files files;
    // Made from `files` by the first spawn and then kept. Files added after that are seen only
    // once the catalog has been reset.
    std::optional<yeln_client_test::TestCatalog> catalog;
    engine::World world;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<engine::StandardMaterial> standard;
    engine::Assets<AnimatedSceneMaterial> animated_materials;
    engine::Assets<LegacyEffectMaterial> effects;
    engine::Assets<engine::Image> images;
    // When false, the spawner gets a null effect material store, as callers without one would
    // pass. It is read anew at each spawn, so a test may switch it midway.
    bool effect_store = true;

    std::optional<engine::Entity> spawn(SingleThingRequest r) {
        if (!catalog) catalog.emplace(yeln_client_test::catalog_of(files));
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        SingleThingStores stores{meshes, standard, &animated_materials, effect_store ? &effects : nullptr, images};
        const auto root = spawn_single_legacy_animated_thing(commands, stores, catalog->catalog, r);
        // The spawner only queues its commands. The returned root has no components or children to
        // look at until the queue has been applied to the world here.
        queue.apply(world);
        return root;
    }
    // The short form leaves the rest of the request at its defaults, which means world space and
    // no forced looping.
    std::optional<engine::Entity> spawn(std::string_view path, std::string_view key = "test") {
        SingleThingRequest r;
        r.asset_path = path;
        r.mesh_key = key;
        return spawn(r);
    }

    // Walks depth first, each parent before its children and the children in their stored order.
    // The tests index the results by submesh order, so a change of this order would break them.
    void collect(engine::Entity e, std::vector<engine::Entity>& out) {
        for (const engine::Entity c : world.children(e)) {
            out.push_back(c);
            collect(c, out);
        }
    }
    std::vector<engine::Entity> below(engine::Entity e) {
        std::vector<engine::Entity> out;
        collect(e, out);
        return out;
    }
    template <class C>
    std::vector<engine::Entity> below_with(engine::Entity e) {
        auto all = below(e);
        // Erasing keeps the order of the walk, so entry 0 is still the first matching entity in
        // the tree.
        std::erase_if(all, [&](engine::Entity x) { return !world.has<C>(x); });
        return all;
    }
    // Gives the first entity of that name in the walk. A second one would go unnoticed, so the
    // duplicate test counts the names itself.
    std::optional<engine::Entity> node(engine::Entity root, std::string_view name) {
        for (const engine::Entity e : below(root))
            if (const auto* n = world.get<engine::Name>(e); n && n->name == name) return e;
        return std::nullopt;
    }
    // The entity must have a parent, since the ChildOf component is used without a check.
    engine::Entity parent_of(engine::Entity e) { return world.get<engine::ChildOf>(e)->parent; }
    // The root has a single child, the group that holds the nodes. The root carries the placement
    // and the group the mesh offset, so the placement test reads both. A wrong count fails the
    // test but still returns, with a default entity when there is no child.
    engine::Entity full_detail(engine::Entity root) {
        const auto c = world.children(root);
        EXPECT_EQ(c.size(), 1u);
        return c.empty() ? engine::Entity{} : c[0];
    }
};

// ---- calls that make nothing --------------------------------------------------------

TEST_F(SingleThing, MissingPiecesAndUndrawableModelsMakeNothing) {
    // The texture is there for each model below, so none of them can fail for want of it and the
    // cases show the fault they are meant to show.
    files["EFFECT\\EFM\\M_GLOW.DDS"] = dds();
    // Valid geometry but no animation.
    files["EFFECT\\EFM\\NO_ACT.OBJ"] = fx::thing_file(VERSION, {shown("m_root")},
                                                       {submesh("m_root", box(), {fx::material_record("m_glow")})});
    // Particle emitters and an unsupported carrier only.
    fx::ParticleEmitterSpec emitter;
    // Kind 2 is the kind that would spawn particles, and its texture exists. The model still has
    // to come to nothing, because emitters without any drawable segment do not make a thing.
    emitter.kind = 2;
    emitter.name = "m_root";
    emitter.layers[0].texture_name = "m_glow";
    files["EFFECT\\EFM\\SPARKS.OBJ"] =
        fx::thing_file(VERSION, {shown("m_root")},
                       {submesh("m_odd", carrier(3), {fx::material_record("m_glow")}, 7)}, fx::particle_tail({emitter}));
    files["EFFECT\\EFM\\SPARKS.ACT"] = clip();
    // A billboard with two vertices only.
    files["EFFECT\\EFM\\THIN.OBJ"] = fx::thing_file(
        VERSION, {shown("m_root")}, {submesh("m_card", carrier(2), {fx::material_record("m_glow")}, 1)});
    files["EFFECT\\EFM\\THIN.ACT"] = clip();
    // Present in the archives but too short to be a model. The case expects no warning, unlike the
    // one for a file that is missing.
    files["EFFECT\\EFM\\BROKEN.OBJ"] = {'T', 'H', 'I', 'N', 'G', 0, 0};
    files["EFFECT\\EFM\\BROKEN.ACT"] = clip();
    // A climbing name that is an archive entry all the same is refused.
    files["..\\EFFECT\\EFM\\UP.OBJ"] = files["EFFECT\\EFM\\NO_ACT.OBJ"];
    // The clip is there as well, so the refusal can come only from the path and not from a missing
    // file.
    files["..\\EFFECT\\EFM\\UP.ACT"] = clip();

    struct Case {
        const char* path;
        const char* warning;  // empty: nothing logged
    };
    const Case cases[] = {
        // A missing model or clip is named: nothing is drawn for it.
        {"EFFECT\\EFM\\NO_ACT.OBJ", "[EFFECT] EFFECT\\EFM\\NO_ACT.ACT is not in the game archives"},
        {"EFFECT\\EFM\\MISSING.OBJ", "[EFFECT] EFFECT\\EFM\\MISSING.OBJ is not in the game archives"},
        {"EFFECT\\EFM\\BROKEN.OBJ", ""},
        {"EFFECT\\EFM\\SPARKS.OBJ",
         "[EFFECT] Skipping unsupported special renderer type 7 for EFFECT\\EFM\\SPARKS.OBJ:m_odd instead of rendering "
         "its control carrier as ordinary geometry"},
        {"EFFECT\\EFM\\THIN.OBJ",
         "[EFFECT] Skipping type-1 billboard EFFECT\\EFM\\THIN.OBJ:m_card with fewer than three vertices"},
        {"..\\EFFECT\\EFM\\UP.OBJ", "not an archive key"},
        {"", "not an archive key"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, so a warning from the case before is not counted again.
        engine::log::Capture log;
        // The count is taken before the call and compared after the queue has run, so a spawn that
        // gives up halfway must not leave a stray entity behind.
        const std::size_t before = world.entity_count();
        EXPECT_FALSE(spawn(c.path)) << c.path;
        EXPECT_EQ(world.entity_count(), before) << c.path;
        const auto records = log.records();
        // Only warnings are counted here; a message of another level would not fail the case that
        // expects none.
        const auto warnings = std::count_if(records.begin(), records.end(),
                                            [](const auto& r) { return r.level == engine::log::Level::Warn; });
        if (std::string_view(c.warning).empty()) {
            EXPECT_EQ(warnings, 0) << c.path;
        } else {
            EXPECT_EQ(warnings, 1) << c.path;
            EXPECT_EQ(log.count_containing(c.warning), 1u) << c.path;
        }
    }
    // Every strike or cast meets the same missing file: it is named once a run.
    engine::log::Capture again;
    // This has to follow the loop above, which has already used up the one message for each of
    // these two paths.
    EXPECT_FALSE(spawn("EFFECT\\EFM\\MISSING.OBJ"));
    EXPECT_FALSE(spawn("EFFECT\\EFM\\NO_ACT.OBJ"));
    EXPECT_EQ(again.count_containing("is not in the game archives"), 0u);
}

TEST_F(SingleThing, CatalogKeysAreNamesWithoutClimbingOrRoots) {
    // Either slash, either case and a bare file name will do. Two dots inside a name, as in A..B,
    // are no climb; it takes a whole segment of them.
    for (const char* ok : {"EFFECT\\EFM\\MINING.OBJ", "effect/efm/boom.obj", "M_HAL045.OBJ", "A..B\\C.OBJ"})
        EXPECT_TRUE(is_plain_catalog_key(ok)) << ok;
    // Refused are the empty key, a segment of one or two dots, a leading slash, a drive letter, an
    // empty segment between two slashes, a line break, and a path that ends in a slash and so
    // names no file.
    for (const char* bad : {"", "..\\X.OBJ", "EFFECT\\..\\..\\X.OBJ", "\\X.OBJ", "/etc/x", "C:\\X.OBJ",
                            "EFFECT\\\\X.OBJ", "EFFECT\\.\\X.OBJ", "X.OBJ\n", "EFFECT\\EFM\\"})
        EXPECT_FALSE(is_plain_catalog_key(bad)) << bad;
}

// ---- the entity tree ------------------------------------------------------------------

TEST_F(SingleThing, DuplicateNodesGiveOneEntityAndHiddenNodesHideTheirSubtree) {
    // m_root ─ m_a ─ m_dup, m_b ─ m_dup (again), m_shy (hidden) ─ m_kid.
    const std::vector<fx::TreeNode> tree = {
        shown("m_root", {shown("m_a", {shown("m_dup")}), shown("m_b", {shown("m_dup")}),
                         fx::tree_node("m_shy", {shown("m_kid")})})};
    // Of the three submeshes m_a sits on a shown node, m_shy on a hidden one, and m_loose matches
    // no node, so two are left to draw.
    files["MESH\\ARTICLE\\M_TOTEM.OBJ"] = fx::thing_file(
        VERSION, tree,
        {submesh("m_a", box(), {fx::material_record("m_paint")}),
         submesh("m_shy", box(2), {fx::material_record("m_paint")}),
         submesh("m_loose", box(4), {fx::material_record("m_paint")})});
    // The clip holds m_a alone, so m_a is the one node that may get an animation component. Its x
    // of 3 must come out as -3, since x is mirrored.
    files["MESH\\ARTICLE\\M_TOTEM.ACT"] = clip({fx::act_node("m_a").position_key(0, 3, 0, 0)});
    files["MESH\\ARTICLE\\M_PAINT.DDS"] = dds();
    // The lower-case path still finds the upper-case animation.
    const auto root = spawn("mesh\\article\\m_totem.obj", "totem");
    ASSERT_TRUE(root);
    EXPECT_TRUE(world.has<AnimatedThingPlacement>(*root));
    EXPECT_EQ(world.get<MeshNameTag>(*root)->name, "totem");
    ASSERT_TRUE(world.has<thing_animation_system::ThingAnimationInstance>(*root));
    const engine::Entity full = full_detail(*root);
    EXPECT_TRUE(world.has<AnimatedThingFullLod>(full));

    std::size_t dups = 0;
    // The names are counted over the whole tree because node() would stop at the first m_dup and
    // hide a second.
    for (const engine::Entity e : below(*root))
        if (const auto* n = world.get<engine::Name>(e); n && n->name == "m_dup") ++dups;
    EXPECT_EQ(dups, 1u);
    // The later entry of m_dup names its parent.
    const auto bytes = files["MESH\\ARTICLE\\M_TOTEM.OBJ"];
    // The hierarchy is built again from the same bytes, so the test follows the entry order of the
    // real decoder and does not assume which of m_a and m_b comes last.
    const auto h = yeln_thing::thing_node_hierarchy::build_thing_node_hierarchy(
        *yeln_thing::node_tree::decode_thing_node_tree(bytes), true);
    std::string last_parent;
    // Each match overwrites the one before, which leaves the parent named by the last entry.
    for (const auto& e : h.entries)
        if (e.name == "m_dup") last_parent = *e.parent_name;
    ASSERT_FALSE(last_parent.empty());
    EXPECT_EQ(parent_of(*node(*root, "m_dup")), *node(*root, last_parent));
    // The first node hangs from the group, not from the root, so it moves with the mesh offset.
    EXPECT_EQ(parent_of(*node(*root, "m_root")), full);

    // The animated node takes its first frame, mirrored; the others their rest place.
    const engine::Entity a = *node(*root, "m_a");
    EXPECT_TRUE(world.has<thing_animation_system::ThingAnimationNode>(a));
    EXPECT_FLOAT_EQ(world.get<engine::Transform>(a)->translation.x, -3.0f);
    EXPECT_FALSE(world.has<thing_animation_system::ThingAnimationNode>(*node(*root, "m_b")));

    // Hidden node and subtree; its segment is not drawn.
    const engine::Entity shy = *node(*root, "m_shy");
    // The node itself is kept as a hidden entity, so its child m_kid still has a place in the
    // tree.
    EXPECT_EQ(*world.get<engine::Visibility>(shy), engine::Visibility::Hidden);
    // No app runs here, so the visibility has to be passed down by hand before the inherited
    // values can be read.
    engine::propagate_visibility(world);
    // m_kid is marked as shown in the model; it is invisible through its parent alone.
    EXPECT_FALSE(world.get<engine::InheritedVisibility>(*node(*root, "m_kid"))->visible);
    EXPECT_TRUE(world.get<engine::InheritedVisibility>(a)->visible);
    const auto drawn = below_with<engine::Mesh3d>(*root);
    ASSERT_EQ(drawn.size(), 2u);
    // Named like a shown node: under that node; named like none: under the first node.
    EXPECT_EQ(parent_of(drawn[0]), a);
    EXPECT_EQ(parent_of(drawn[1]), *node(*root, "m_root"));
}

TEST_F(SingleThing, RootAndGroupFollowTheCoordinatesAsked) {
    const std::vector<fx::TreeNode> tree = {shown("m_root")};
    // Both paths get the same bytes, so a difference in placement comes from the path, the key or
    // the coordinates asked, not from the mesh.
    const auto model = fx::thing_file(VERSION, tree, {submesh("m_root", box(5), {fx::material_record("m_glow")})});
    files["EFFECT\\EFM\\RING.OBJ"] = model;
    files["EFFECT\\EFM\\RING.ACT"] = clip();
    files["EFFECT\\EFM\\M_GLOW.DDS"] = dds();
    files["MESH\\ARTICLE\\M_STONE.OBJ"] = model;
    files["MESH\\ARTICLE\\M_STONE.ACT"] = clip();
    files["MESH\\ARTICLE\\M_GLOW.DDS"] = dds();

    SingleThingRequest r;
    r.asset_path = "EFFECT\\EFM\\RING.OBJ";
    r.mesh_key = "m_hal059";  // mesh offset (-7, 1, -10), placement offset (0.1, 0.02, 0)
    r.position = {10.0f, 2.0f, 20.0f};
    r.yaw = 1.0f;
    r.scale = 2.0f;
    // The terrain starts at 0 and is 256 wide, which puts its centre at 128. The first spawn is in
    // world space and must take no notice of it.
    r.terrain_bounds = {0.0f, 256.0f};
    // A world-space effect: no anchor and no horizontal centre.
    const auto world_root = spawn(r);
    ASSERT_TRUE(world_root);
    const auto* t = world.get<engine::Transform>(*world_root);
    // The placement offset is added as it is: 10 + 0.1 and 2 + 0.02. The scale of 2 does not touch
    // it.
    EXPECT_NEAR(t->translation.x, 10.1f, 1e-5f);
    EXPECT_NEAR(t->translation.y, 2.02f, 1e-5f);
    EXPECT_NEAR(t->translation.z, 20.0f, 1e-5f);
    // The asked scale is multiplied by a factor, here 0.2: 2 becomes 0.4.
    EXPECT_NEAR(t->scale.x, 0.4f, 1e-6f);
    // The yaw is a turn about the upward axis in radians, with its sign kept.
    EXPECT_NEAR(glm::angle(t->rotation), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::axis(t->rotation).y, 1.0f, 1e-5f);
    // Of the mesh offset (-7, 1, -10) an effect in world space keeps just the height; the sideways
    // parts are dropped.
    EXPECT_EQ(world.get<engine::Transform>(full_detail(*world_root))->translation, glm::vec3(0.0f, 1.0f, 0.0f));

    // Scene coordinates: the terrain's centre is taken off and the mesh offset applies whole.
    r.world_space = false;
    const auto scene_root = spawn(r);
    ASSERT_TRUE(scene_root);
    // The placement offset goes on and the centre comes off: 10 + 0.1 - 128 = -117.9 in x, and 20
    // - 128 = -108 in z.
    EXPECT_NEAR(world.get<engine::Transform>(*scene_root)->translation.x, 10.1f - 128.0f, 1e-4f);
    EXPECT_NEAR(world.get<engine::Transform>(*scene_root)->translation.z, 20.0f - 128.0f, 1e-4f);
    EXPECT_EQ(world.get<engine::Transform>(full_detail(*scene_root))->translation, glm::vec3(-7.0f, 1.0f, -10.0f));

    // Not an effect, in world space: the horizontal centre (x mirrored) is taken off.
    r.asset_path = "MESH\\ARTICLE\\M_STONE.OBJ";
    r.mesh_key = "stone";
    // Back to world space, because the same request was switched to scene coordinates above.
    r.world_space = true;
    const auto stone = spawn(r);
    ASSERT_TRUE(stone);
    const auto group = world.get<engine::Transform>(full_detail(*stone))->translation;
    // The box spans x from 4 to 6, so its middle is 5, or -5 once mirrored. Taking that off moves
    // the group by +5. In z the box runs from -1 to 1 and needs no shift.
    EXPECT_NEAR(group.x, 5.0f, 1e-5f);
    EXPECT_NEAR(group.z, 0.0f, 1e-5f);
}

// ---- segments ---------------------------------------------------------------------------

TEST_F(SingleThing, TexturesAreDecodedOncePerPathAndAddressPair) {
    // Five segments over one texture: two wrap-wrap (no animation), one U-repeat
    // and two clamp-clamp (texture-animated), and one whose texture is missing, twice.
    files["EFFECT\\EFM\\CACHE.OBJ"] = fx::thing_file(
        VERSION, {shown("m_root")},
        {submesh("m_s1", box(0), {fx::material_record("m_glow")}),
         submesh("m_s2", box(1), {fx::material_record("m_glow")}),
         submesh("m_s3", box(2), {animated("m_glow", 1)}),
         submesh("m_s4", box(3), {animated("m_glow", 0)}),
         submesh("m_s5", box(4), {animated("m_glow", 0)}),
         submesh("m_bad1", box(5), {fx::material_record("m_bad")}),
         submesh("m_bad2", box(6), {fx::material_record("m_bad")})});
    files["EFFECT\\EFM\\CACHE.ACT"] = clip();
    files["EFFECT\\EFM\\M_GLOW.DDS"] = dds();
    // The file exists but holds nothing usable after its first four bytes. The texture is
    // therefore found by name and fails in decoding, which is another case than a name that is not
    // found.
    files["EFFECT\\EFM\\M_BAD.DDS"] = {'D', 'D', 'S', ' ', 1, 2, 3};
    engine::log::Capture log;
    const auto root = spawn("EFFECT\\EFM\\CACHE.OBJ");
    ASSERT_TRUE(root);
    // (1,1), (1,3), (3,3) and one failed decode of the bad texture.
    EXPECT_EQ(images.len(), 3u);
    const auto drawn = below_with<engine::Mesh3d>(*root);
    // Seven submeshes went in; the two with the bad texture are left out and the rest still spawn.
    ASSERT_EQ(drawn.size(), 5u);
    // Works for entities with a legacy effect material, which this model gets because it lies in
    // EFFECT\EFM and the effect store is given.
    const auto image_of = [&](engine::Entity e) {
        return effects.get(world.get<engine::MeshMaterial3d<LegacyEffectMaterial>>(e)->handle)->color_texture.id();
    };
    // The two still cards share the wrap-wrap image, the two clamped ones share theirs below, and
    // the U-repeat card between them has one of its own. Equal paths alone must not be enough to
    // share, as the sampler belongs to the image.
    EXPECT_EQ(image_of(drawn[0]), image_of(drawn[1]));
    EXPECT_NE(image_of(drawn[1]), image_of(drawn[2]));
    EXPECT_NE(image_of(drawn[2]), image_of(drawn[3]));
    EXPECT_EQ(image_of(drawn[3]), image_of(drawn[4]));
    // The cached failure is warned about for each segment that meets it.
    EXPECT_EQ(log.count_containing("[EFFECT] Skipping rectangular carrier for CACHE.OBJ:m_bad"), 2u);
    // "Some" with a path means that the file was found; a texture without any file is reported as
    // None, as the carrier tests expect.
    EXPECT_EQ(log.count_containing("because texture Some(\"EFFECT\\EFM\\M_BAD.DDS\") could not be decoded"), 2u);
}

TEST_F(SingleThing, SegmentsPickTheirMaterialAndAnimation) {
    // A plain card, an explicitly multiplied one, a texture-animated one, a
    // quest tint and a placeholder texture that is never drawn.
    const auto model = fx::thing_file(
        VERSION, {shown("m_root")},
        {submesh("m_plain", box(0), {fx::material_record("m_glow")}),
         submesh("m_mult", box(1), {blended("m_glow", 3)}),
         submesh("m_scroll", box(2), {animated("m_glow", 3)}),
         submesh("m_02", box(3), {fx::material_record("m_glow")}),
         submesh("m_01", box(4), {fx::material_record("m_01")})});
    // The same model goes into both folders, so the differences below come from the path and the
    // key.
    files["EFFECT\\EFM\\MIX.OBJ"] = model;
    files["EFFECT\\EFM\\MIX.ACT"] = clip();
    files["EFFECT\\EFM\\M_GLOW.DDS"] = dds();
    files["EFFECT\\EFM\\M_01.DDS"] = dds();
    files["MESH\\ARTICLE\\QUEST_FINISH.OBJ"] = model;
    files["MESH\\ARTICLE\\QUEST_FINISH.ACT"] = clip();
    files["MESH\\ARTICLE\\M_GLOW.DDS"] = dds();

    // An effect with the effect store: legacy effect materials, culling off.
    const auto fx_root = spawn("EFFECT\\EFM\\MIX.OBJ");
    ASSERT_TRUE(fx_root);
    const auto fx_drawn = below_with<engine::Mesh3d>(*fx_root);
    ASSERT_EQ(fx_drawn.size(), 4u);  // the placeholder is left out
    const auto effect = [&](engine::Entity e) {
        return *effects.get(world.get<engine::MeshMaterial3d<LegacyEffectMaterial>>(e)->handle);
    };
    // The three cards show the three ways to a mode: no code and no motion gives Mask, code 3
    // gives Blend, and motion without a code gives Add.
    EXPECT_EQ(effect(fx_drawn[0]).alpha_mode, engine::AlphaMode::Mask);
    EXPECT_EQ(effect(fx_drawn[1]).alpha_mode, engine::AlphaMode::Blend);
    // The material keeps the raw blend code next to the mode, since several codes can lead to the
    // same mode.
    EXPECT_EQ(effect(fx_drawn[1]).blend_key, 3);
    EXPECT_EQ(effect(fx_drawn[2]).alpha_mode, engine::AlphaMode::Add);
    EXPECT_TRUE(world.has<scrolling_uv::MaterialTextureAnimation>(fx_drawn[2]));
    for (const engine::Entity e : fx_drawn) EXPECT_TRUE(world.has<engine::NoFrustumCulling>(e));
    // An effect does not loop by itself; it has to be asked for with loop_effects or follow from
    // the kind of model.
    EXPECT_FALSE(world.has<scrolling_uv::LoopingMaterialAnimation>(fx_drawn[0]));

    // A quest marker: standard materials (animated scene for the scroller), the
    // tint on m_02, looping; the article folder has no placeholder textures.
    files["MESH\\ARTICLE\\M_01.DDS"] = dds();
    // The placeholder texture was added after the first spawn had built the catalog, so the
    // catalog is dropped here and the next spawn builds one that holds it.
    catalog.reset();
    const auto quest = spawn("MESH\\ARTICLE\\QUEST_FINISH.OBJ", "quest_marker");
    ASSERT_TRUE(quest);
    const auto q_drawn = below_with<engine::Mesh3d>(*quest);
    // One more than in the effect folder: m_01 is drawn here, as the first segment test above
    // would have left it out.
    ASSERT_EQ(q_drawn.size(), 5u);
    // Returns null for an entity without a standard material, so a segment that went to another
    // material fails the check and does not crash the test.
    const auto standard_of = [&](engine::Entity e) -> const engine::StandardMaterial* {
        const auto* m = world.get<engine::MeshMaterial3d<engine::StandardMaterial>>(e);
        return m ? standard.get(m->handle) : nullptr;
    };
    ASSERT_NE(standard_of(q_drawn[0]), nullptr);
    EXPECT_EQ(standard_of(q_drawn[0])->alpha_mode, engine::AlphaMode::Mask);
    EXPECT_FLOAT_EQ(standard_of(q_drawn[0])->alpha_cutoff, 0.02f);
    EXPECT_TRUE(standard_of(q_drawn[0])->fog_enabled);
    EXPECT_TRUE(world.has<engine::MeshMaterial3d<AnimatedSceneMaterial>>(q_drawn[2]));
    // Index 3 is m_02. Its record has neither a blend code nor a track, so by the usual rule it
    // would be Mask; the tint is what makes it Add.
    const auto* tinted = standard_of(q_drawn[3]);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->alpha_mode, engine::AlphaMode::Add);
    EXPECT_NEAR(tinted->base_color.g, 0.8689f, 1e-3f);  // sRGB 0.94
    for (const engine::Entity e : q_drawn) {
        EXPECT_TRUE(world.has<scrolling_uv::LoopingMaterialAnimation>(e));
        EXPECT_TRUE(world.has<engine::NoFrustumCulling>(e));
    }
    // m_01 of a quest marker turns to the camera about z.
    ASSERT_NE(world.get<AnimatedCardBillboard>(q_drawn[4]), nullptr);
    EXPECT_EQ(world.get<AnimatedCardBillboard>(q_drawn[4])->facing_axis, glm::vec3(0, 0, 1));

    // An effect without the effect store: standard materials, colours kept linear.
    effect_store = false;
    // The model still lies in EFFECT\EFM, so the missing store is the one reason for the standard
    // material.
    const auto plain = spawn("EFFECT\\EFM\\MIX.OBJ");
    ASSERT_TRUE(plain);
    const auto p_drawn = below_with<engine::Mesh3d>(*plain);
    ASSERT_EQ(p_drawn.size(), 4u);
    ASSERT_NE(standard_of(p_drawn[0]), nullptr);
    EXPECT_EQ(standard_of(p_drawn[0])->base_color, glm::vec4(1.0f));
}

TEST_F(SingleThing, TurningCardsOfTeleportsAndFlyingEffectsGetTheirOwnAnimation) {
    // One flat card (no depth) whose texture turns, in three kinds of model.
    auto turning = fx::material_record("m_glow", {fx::MaterialTrackSpec(3, {0.0f, 4800.0f}, {0.0f, 3.0f})});
    // White as the default colour, so the record brings no tint of its own into the comparison.
    turning.scalars = {1, 1, 1, 1};
    // Both corners have z = 0, which makes the box a flat card. The special card animations below
    // are meant for such flat geometry.
    const auto model = fx::thing_file(VERSION, {shown("m_root")},
                                      {submesh("m_card", fx::lit_box_geometry({-1, 0, 0}, {1, 1, 0}), {turning})});
    // Each name is put into both folders, so a case can pick any pair without missing a model,
    // clip or texture.
    for (const char* dir : {"EFFECT\\EFM\\", "MESH\\ARTICLE\\"}) {
        files[std::string(dir) + "M_GLOW.DDS"] = dds();
        for (const char* name : {"TELEPORT", "FLY_FIRE", "HIT"}) {
            files[std::string(dir) + name + ".OBJ"] = model;
            files[std::string(dir) + name + ".ACT"] = clip();
        }
    }
    struct Case {
        const char* path;
        // Which animation component the card must carry, then whether it loops. In each case one
        // of the first three is true, since a card with two of them would be driven twice.
        bool card, authored, texture, loops;
    };
    const Case cases[] = {
        {"MESH\\ARTICLE\\TELEPORT.OBJ", true, false, false, true},
        {"EFFECT\\EFM\\FLY_FIRE.OBJ", false, true, false, true},
        {"EFFECT\\EFM\\HIT.OBJ", false, false, true, false},
    };
    for (const Case& c : cases) {
        // The key is the same for all three cases, so the path alone decides between them.
        const auto root = spawn(c.path);
        ASSERT_TRUE(root) << c.path;
        const auto drawn = below_with<engine::Mesh3d>(*root);
        ASSERT_EQ(drawn.size(), 1u) << c.path;
        EXPECT_EQ(world.has<scrolling_uv::CardMaterialAnimation>(drawn[0]), c.card) << c.path;
        EXPECT_EQ(world.has<scrolling_uv::AuthoredEffectCardAnimation>(drawn[0]), c.authored) << c.path;
        EXPECT_EQ(world.has<scrolling_uv::MaterialTextureAnimation>(drawn[0]), c.texture) << c.path;
        EXPECT_EQ(world.has<scrolling_uv::LoopingMaterialAnimation>(drawn[0]), c.loops) << c.path;
    }
}

TEST(SingleThingRules, AddressCodesAndAlphaModes) {
    yeln_thing::types::DecodedThingMaterialAnimation colour_only;
    colour_only.color = yeln_thing::types::MaterialTrack4D{{0.0f}, {1, 1, 1, 1}};
    // The address codes lie in the record as raw bits of float fields. The bit cast keeps 2 and 5
    // as they are, where a plain conversion would store other bits.
    colour_only.record_scalars[4] = std::bit_cast<float>(2u);
    colour_only.record_scalars[5] = std::bit_cast<float>(5u);
    // A copy that still has 2 and 5 in its scalars. With a UV track present they must be passed
    // over in favour of the repeat bits.
    auto scrolling = colour_only;
    scrolling.uv_offset = yeln_thing::types::MaterialTrack2D{{0.0f}, {0, 0}};
    using Codes = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(segment_address_codes(std::nullopt), (Codes{1, 1}));
    // A colour track alone does not move the texture, so the codes come straight from the record.
    EXPECT_EQ(segment_address_codes(colour_only), (Codes{2, 5}));
    // Bit 0 stands for u and bit 1 for v. A set bit gives code 1, repeat, and a clear one code 3,
    // clamp: the value 2 has v set, hence (3, 1).
    for (const auto& [bits, codes] : {std::pair{0u, Codes{3, 3}}, {1u, Codes{1, 3}}, {2u, Codes{3, 1}}, {3u, Codes{1, 1}}}) {
        scrolling.parameter_value = bits;
        EXPECT_EQ(segment_address_codes(scrolling), codes) << bits;
    }

    using engine::AlphaMode;
    struct Case {
        std::optional<std::uint32_t> blend;
        bool animated;
        AlphaMode mode;
    };
    // An explicit code wins over motion: 0 stays Mask and 4 stays Blend though animated. The codes
    // 5 and 9 end where no code would, at Mask when still and Add when animated.
    const Case cases[] = {{std::nullopt, false, AlphaMode::Mask}, {std::nullopt, true, AlphaMode::Add},
                          {0u, true, AlphaMode::Mask},            {1u, false, AlphaMode::Add},
                          {2u, false, AlphaMode::Blend},          {4u, true, AlphaMode::Blend},
                          {5u, false, AlphaMode::Mask},           {9u, true, AlphaMode::Add}};
    for (const Case& c : cases)
        EXPECT_EQ(single_thing_alpha_mode(c.blend, c.animated), c.mode) << c.blend.value_or(99) << c.animated;
    // A material value of 0 is no explicit blend at all.
    EXPECT_EQ(explicit_blend_index(0u), std::nullopt);
    // This step matters for animated records. Passed on as a code, 0 would give Mask; turned into
    // no code, it lets the motion choose Add.
    EXPECT_EQ(explicit_blend_index(3u), 3u);
}

// ---- carriers ----------------------------------------------------------------------------

TEST_F(SingleThing, CarriersGetTheirBindingsUnderTheAttachNode) {
    // The texture grows from 1 to 2 in both directions. The record has no offset track, so the
    // test shows that a scale track is enough to count as texture animation.
    auto scaling = fx::material_record("m_glow", {fx::MaterialTrackSpec(2, {0.0f, 4800.0f}, {1, 1, 2, 2})});
    scaling.scalars = {1, 1, 1, 1};
    auto adding = fx::material_record("m_glow");
    adding.material_value = 1;
    // Seven carriers go in and four come out. m_shy belongs to a hidden node, m_lost has no
    // texture and m_flat has no width; m_card, m_tip, m_ring and m_halo remain.
    files["EFFECT\\EFM\\GATE.OBJ"] = fx::thing_file(
        VERSION, {shown("m_root", {shown("m_tip"), fx::tree_node("m_shy")})},
        {submesh("m_card", carrier(5), {scaling}, 2),
         submesh("m_tip", carrier(3), {fx::material_record("m_glow")}, 3, {0.5f, 4.0f}),
         submesh("m_ring", carrier(3), {fx::material_record("m_glow")}, 4),
         submesh("m_halo", carrier(3), {adding}, 4),
         submesh("m_shy", carrier(3), {fx::material_record("m_glow")}, 1),
         submesh("m_lost", carrier(3), {fx::material_record("m_none")}, 1),
         submesh("m_flat", carrier(3), {fx::material_record("m_glow")}, 3, {0.0f, 1.0f})});
    files["EFFECT\\EFM\\GATE.ACT"] = clip();
    files["EFFECT\\EFM\\M_GLOW.DDS"] = dds();
    engine::log::Capture log;
    SingleThingRequest r;
    r.asset_path = "EFFECT\\EFM\\GATE.OBJ";
    r.mesh_key = "gate";
    // Asked for here because an effect in this folder would not loop otherwise; the loop at the
    // end checks for it on each kind of carrier.
    r.loop_effects = true;
    const auto root = spawn(r);
    ASSERT_TRUE(root);
    const engine::Entity attach = *node(*root, "m_root");
    const engine::Entity tip = *node(*root, "m_tip");
    // The width of 0 is what makes the ribbon invalid, and the warning prints both parameters.
    EXPECT_EQ(log.count_containing("[EFFECT] Skipping invalid type-3 ribbon EFFECT\\EFM\\GATE.OBJ:m_flat params=(0, 1)"),
              1u);
    // No file answers to m_none, so the message says None where an undecodable file would be
    // named.
    EXPECT_EQ(log.count_containing("[EFFECT] Skipping particle billboard GATE.OBJ:m_lost because texture None could "
                                   "not be decoded"),
              1u);

    const auto cards = below_with<thing_billboard::ThingBillboardBinding>(*root);
    ASSERT_EQ(cards.size(), 1u);  // the hidden one and the lost one are not spawned
    const auto& card = *world.get<thing_billboard::ThingBillboardBinding>(cards[0]);
    // No node is called m_card, so the card falls back to the first node.
    EXPECT_EQ(card.anchor, attach);
    EXPECT_EQ(card.facing, 1);  // type 2
    // Empty after the spawn, as no frame has run yet that could place the card.
    EXPECT_FALSE(card.last_corners);
    // The first three of five vertices, x mirrored.
    EXPECT_EQ(card.reference_a, glm::vec3(-1, 0, 0));
    // The carrier's second vertex is (2, 2, 3); mirroring turns its x to -2 and leaves y and z.
    EXPECT_EQ(card.reference_b, glm::vec3(-2, 2, 3));
    EXPECT_EQ(card.reference_c, glm::vec3(-3, 4, 6));
    // A UV-scale track alone makes it texture-animated and additive.
    const auto* card_material = effects.get(world.get<engine::MeshMaterial3d<LegacyEffectMaterial>>(cards[0])->handle);
    EXPECT_EQ(card_material->alpha_mode, engine::AlphaMode::Add);
    EXPECT_TRUE(world.has<scrolling_uv::MaterialTextureAnimation>(cards[0]));
    const auto* quad = meshes.get(world.get<engine::Mesh3d>(cards[0])->handle);
    // The drawn mesh is a new quad of four corners. The five carrier vertices serve as reference
    // points and are not drawn themselves.
    EXPECT_EQ(quad->vertex_count(), 4u);
    // Two triangles, 0-2-1 and 2-3-1, that share the edge between corners 1 and 2.
    EXPECT_EQ(*quad->indices(), (std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1}));

    const auto rings = below_with<thing_zodiac::ThingZodiacBinding>(*root);
    // The rings come in submesh order, so entry 0 is m_ring, which is masked, and entry 1 is
    // m_halo, which adds.
    ASSERT_EQ(rings.size(), 2u);
    const auto& ring = *world.get<thing_zodiac::ThingZodiacBinding>(rings[0]);
    EXPECT_EQ(ring.owner, attach);
    // Neither transform is known until the ring has been updated for the first time, and the flags
    // say so.
    EXPECT_FALSE(ring.has_owner_transform || ring.has_ring_transform);
    EXPECT_EQ(ring.point_c, glm::vec3(-3, 4, 6));
    // The ring's texture lies once over its square; the terrain cells under the
    // square reach past it, where a repeating texture would lay more rings.
    const auto* ring_material = effects.get(world.get<engine::MeshMaterial3d<LegacyEffectMaterial>>(rings[0])->handle);
    const auto* ring_image = images.get(ring_material->color_texture);
    // Checked first, as an image without a sampler of its own would have no address modes to read.
    ASSERT_TRUE(ring_image && ring_image->sampler);
    EXPECT_EQ(ring_image->sampler->address_mode_u, engine::gpu::AddressMode::ClampToEdge);
    EXPECT_EQ(ring_image->sampler->address_mode_v, engine::gpu::AddressMode::ClampToEdge);
    // A ring that gives light lightens what it lies on, so the rings of quick
    // strikes on one spot never add up past the brightest; a masked one stays as it is.
    EXPECT_EQ(ring_material->alpha_mode, engine::AlphaMode::Mask);
    const auto* halo = effects.get(world.get<engine::MeshMaterial3d<LegacyEffectMaterial>>(rings[1])->handle);
    EXPECT_EQ(halo->alpha_mode, engine::AlphaMode::Lighten);
    // The key keeps the record's code 1 although the mode is Lighten, so the two must not be
    // derived from each other.
    EXPECT_EQ(halo->blend_key, 1);

    const auto ribbons = below_with<thing_ribbon::ThingRibbonBinding>(*root);
    ASSERT_EQ(ribbons.size(), 1u);
    const auto& ribbon = *world.get<thing_ribbon::ThingRibbonBinding>(ribbons[0]);
    EXPECT_EQ(ribbon.anchor, tip);  // named like a shown node: follows it
    // The spacing and the half width both come out as 0.5 for the parameters {0.5, 4}, and the
    // second parameter is the greatest length.
    EXPECT_FLOAT_EQ(ribbon.segment_spacing, 0.5f);
    EXPECT_FLOAT_EQ(ribbon.half_width, 0.5f);
    EXPECT_FLOAT_EQ(ribbon.max_length, 4.0f);
    // A new ribbon is switched on but has no history: there are no samples and no remembered
    // position of its anchor.
    EXPECT_TRUE(ribbon.emitting && ribbon.samples.empty() && !ribbon.parent_matrix && !ribbon.last_anchor_position);
    const auto* strip = meshes.get(world.get<engine::Mesh3d>(ribbons[0])->handle);
    // A strip needs no index list, and with no samples yet it starts without vertices. Code that
    // reads this mesh has to cope with zero of them.
    EXPECT_EQ(strip->topology(), engine::MeshTopology::TriangleStrip);
    EXPECT_EQ(strip->vertex_count(), 0u);
    EXPECT_FALSE(strip->indices());

    for (const engine::Entity e : {cards[0], rings[0], ribbons[0]}) {
        // This includes the ribbon: it is a child of the attach node even though its anchor is
        // m_tip. The parent and the followed node are separate things.
        EXPECT_EQ(parent_of(e), attach);
        EXPECT_TRUE(world.has<engine::NoFrustumCulling>(e));
        EXPECT_TRUE(world.has<engine::NotShadowCaster>(e) && world.has<engine::NotShadowReceiver>(e));
        EXPECT_TRUE(world.has<scrolling_uv::LoopingMaterialAnimation>(e));
    }
}

// Rings that give light lighten in whichever material draws them: the
// effect material of EFFECT\EFM models, or the standard one of effects
// spawned without the effect store (combat effects, the level-up) or kept
// elsewhere; a glow card that adds keeps adding.
TEST_F(SingleThing, RingsThatGiveLightLightenInEitherMaterial) {
    // Code 1 on a still record, used for both a ring and a card, so the test can show that the
    // same record lightens in one and adds in the other.
    auto adding = fx::material_record("m_glow");
    adding.material_value = 1;
    // Has no blend code, so its light comes from the motion rule alone.
    auto scrolling = animated("m_glow", 3);
    const auto model = fx::thing_file(VERSION, {shown("m_root")},
                                      {submesh("m_halo", carrier(3), {adding}, 4),
                                       submesh("m_swirl", carrier(3), {scrolling}, 4),
                                       submesh("m_ring", carrier(3), {fx::material_record("m_glow")}, 4),
                                       submesh("m_card", carrier(3), {adding}, 2)});
    for (const std::string path : {"EFFECT\\EFM\\STRIKE.OBJ", "EFFECT\\SKILL\\STRIKE.OBJ"}) {
        // Cuts the path after its last backslash, so "EFFECT\EFM\STRIKE.OBJ" gives "EFFECT\EFM\".
        // The clip and the texture must lie beside the model.
        const std::string dir = path.substr(0, path.rfind('\\') + 1);
        files[path] = model;
        files[dir + "STRIKE.ACT"] = clip();
        files[dir + "M_GLOW.DDS"] = dds();
    }
    struct Case {
        std::string path;
        bool effect_store;
    };
    // The second case takes the effect store away and the third keeps it but leaves the EFFECT\EFM
    // folder, so each of the two conditions for the effect material fails once on its own.
    for (const auto& c : {Case{"EFFECT\\EFM\\STRIKE.OBJ", true}, Case{"EFFECT\\EFM\\STRIKE.OBJ", false},
                          Case{"EFFECT\\SKILL\\STRIKE.OBJ", true}}) {
        SCOPED_TRACE(c.path + (c.effect_store ? " with" : " without") + " the effect store");
        // Sets the member of the fixture, which spawn() reads on each call.
        effect_store = c.effect_store;
        const auto root = spawn(c.path);
        ASSERT_TRUE(root);
        // Looks in both material types and gives nothing when neither is present, so an entity
        // with some third material fails the comparison.
        const auto mode = [&](engine::Entity e) -> std::optional<engine::AlphaMode> {
            if (const auto* m = world.get<engine::MeshMaterial3d<LegacyEffectMaterial>>(e))
                return effects.get(m->handle)->alpha_mode;
            if (const auto* m = world.get<engine::MeshMaterial3d<engine::StandardMaterial>>(e))
                return standard.get(m->handle)->alpha_mode;
            return std::nullopt;
        };
        const auto rings = below_with<thing_zodiac::ThingZodiacBinding>(*root);
        ASSERT_EQ(rings.size(), 3u);
        EXPECT_EQ(mode(rings[0]), engine::AlphaMode::Lighten);  // blend code 1
        EXPECT_EQ(mode(rings[1]), engine::AlphaMode::Lighten);  // additive by its scrolling
        EXPECT_EQ(mode(rings[2]), engine::AlphaMode::Mask);
        const auto cards = below_with<thing_billboard::ThingBillboardBinding>(*root);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(mode(cards[0]), engine::AlphaMode::Add);
        // Checks that the cases really went through different materials; otherwise the modes above
        // could agree because one material drew them all.
        const bool effect_material = c.effect_store && c.path.starts_with("EFFECT\\EFM");
        EXPECT_EQ(world.has<engine::MeshMaterial3d<LegacyEffectMaterial>>(rings[0]), effect_material);
    }
}

// ---- particle emitters -----------------------------------------------------------------

TEST(SingleThingRules, FallbackParticleTexturesFollowTheName) {
    using V = std::vector<std::string>;
    // The trailing underscore is dropped and the name put in capitals, then tried with 00 before
    // the plain form. After that come the model's own name with 00, with 0000 and bare, all in the
    // model's folder.
    EXPECT_EQ(fallback_particle_texture_candidates("EFFECT\\EFM\\HIT.OBJ", "fire01_"),
              (V{"EFFECT\\EFM\\FIRE0100.DDS", "EFFECT\\EFM\\FIRE01.DDS", "EFFECT\\EFM\\HIT00.DDS",
                 "EFFECT\\EFM\\HIT0000.DDS", "EFFECT\\EFM\\HIT.DDS"}));
    // A name without the trailing underscore is tried plain first and with 00 second. The model's
    // lower-case name is put in capitals too.
    EXPECT_EQ(fallback_particle_texture_candidates("EFFECT\\EFM\\hit.obj", "effect_ring"),
              (V{"EFFECT\\EFM\\EFFECT_RING.DDS", "EFFECT\\EFM\\EFFECT_RING00.DDS", "EFFECT\\EFM\\HIT00.DDS",
                 "EFFECT\\EFM\\HIT0000.DDS", "EFFECT\\EFM\\HIT.DDS"}));
    // Both numbers are part of the key, so the same texture used under other numbers does not
    // share a key.
    EXPECT_EQ(single_particle_key("quest_marker", 1, 0, "SPARK01"), "quest_marker:1:0:SPARK01_legacy_single");
}

TEST_F(SingleThing, EmittersOfKindTwoSpawnOneEntityPerDrawableLayer) {
    fx::ParticleEmitterSpec skipped;  // kind 1, still counted
    fx::ParticleEmitterSpec sparks;
    sparks.kind = 2;
    // No node has this name, so the emitter has to fall back to the first node.
    sparks.name = "m_nowhere";
    sparks.layers = {fx::ParticleLayerSpec{}, fx::ParticleLayerSpec{}};
    sparks.layers[0].texture_name = "fx_spark";
    // This parameter is the layer's blend code: the test finds it again below as Add with blend
    // key 1.
    sparks.layers[0].parameters[4] = 1;  // additive
    // Neither this name nor any of the fallback names made from it or from BURST is among the
    // files, so the layer cannot be drawn.
    sparks.layers[1].texture_name = "fx_gone";
    // The box gives the model something to draw. With emitters alone nothing would spawn, as the
    // first test shows.
    const auto model =
        fx::thing_file(VERSION, {shown("m_root")}, {submesh("m_root", box(), {fx::material_record("m_glow")})},
                       fx::particle_tail({skipped, sparks}));
    files["EFFECT\\EFM\\BURST.OBJ"] = model;
    files["EFFECT\\EFM\\BURST.ACT"] = clip();
    files["EFFECT\\EFM\\FX_SPARK.DDS"] = dds();
    files["MESH\\ARTICLE\\M_HAL048.OBJ"] = model;
    files["MESH\\ARTICLE\\M_HAL048.ACT"] = clip();
    files["MESH\\ARTICLE\\FX_SPARK.DDS"] = dds();

    engine::log::Capture log;
    const auto root = spawn("EFFECT\\EFM\\BURST.OBJ", "burst");
    ASSERT_TRUE(root);
    const auto particles = below_with<thing_particle::ThingParticleEmitterBinding>(*root);
    // One of three possible: the emitter of kind 1 spawns nothing and the fx_gone layer is skipped
    // with a warning.
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(log.count_containing("[EFFECT] Skipping particle carrier for BURST.OBJ:fx_gone because texture None"), 1u);
    const engine::Entity attach = *node(*root, "m_root");
    EXPECT_EQ(parent_of(particles[0]), attach);
    // The node is stored in a component of its own as well as being the parent; here the two are
    // the same.
    EXPECT_EQ(world.get<thing_particle::ThingParticleEmitterNode>(particles[0])->node, attach);
    // Emitters stay subject to culling, unlike the billboards, rings and ribbons.
    EXPECT_FALSE(world.has<engine::NoFrustumCulling>(particles[0]));
    const auto* material = effects.get(world.get<engine::MeshMaterial3d<LegacyEffectMaterial>>(particles[0])->handle);
    EXPECT_EQ(material->alpha_mode, engine::AlphaMode::Add);
    EXPECT_EQ(material->blend_key, 1);

    // The login fireflies draw their standard particle materials at bias 800.
    const auto firefly = spawn("MESH\\ARTICLE\\M_HAL048.OBJ", "fireflies");
    ASSERT_TRUE(firefly);
    const auto lights = below_with<thing_particle::ThingParticleEmitterBinding>(*firefly);
    ASSERT_EQ(lights.size(), 1u);
    const auto* bias = standard.get(world.get<engine::MeshMaterial3d<engine::StandardMaterial>>(lights[0])->handle);
    // The bias of 800 is held with its sign turned round.
    EXPECT_EQ(bias->depth_bias.constant, -800);

    // The switch turns particles off for any single thing, the rest still spawns.
    struct Case {
        const char* value;
        std::size_t expected;
    };
    // The value is trimmed before it is compared, and "yes" and "1" both count. "Yes" does not, so
    // the particles stay.
    for (const Case c : {Case{"  yes ", 0}, Case{"Yes", 1}, Case{"1", 0}}) {
        // Must live until the spawn is done, since the variable holds for this scope alone.
        scene_fixture::ScopedEnv skip("YELN_SKIP_THING_PARTICLES", c.value);
        const auto again = spawn("EFFECT\\EFM\\BURST.OBJ", "burst");
        // The box is still drawn, so the thing itself does not fail when its particles are left
        // out.
        ASSERT_TRUE(again);
        EXPECT_EQ(below_with<thing_particle::ThingParticleEmitterBinding>(*again).size(), c.expected) << c.value;
    }
}

}  // namespace

// The portal gate of the sample game directory, spawned as the portal visuals
// ask for it: its ribbon trail and its glowing card are there to be seen.
TEST_F(SingleThing, TheSampleDirectorysGateShowsItsRibbonAndGlow) {
    // The sample files are written to disk and loaded from there, so this test passes through the
    // real directory loader and not through the fixture's catalog in memory.
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    auto sample = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(game.path, "sample");
    // Checked before use: without a catalog there is nothing to spawn from, and the message gives
    // the loader's reason.
    ASSERT_TRUE(sample) << sample.error().message();
    engine::log::Capture log;
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);
    SingleThingRequest r;
    r.asset_path = "EFFECT\\EFM\\M_SAMPLE_GATE.OBJ";
    r.mesh_key = "gate";
    r.world_space = false;
    r.terrain_bounds = {0.0f, 256.0f};
    const auto root = spawn_single_legacy_animated_thing(commands, {meshes, standard, &animated_materials, nullptr, images},
                                                         *sample, r);
    // The entities exist from here on; the checks below would find an empty tree before it.
    queue.apply(world);
    ASSERT_TRUE(root) << "the sample's gate model spawned nothing";
    // A model that spawns can still have lost single pieces, so the root alone proves little and
    // the ribbon and the card are each looked for.
    EXPECT_FALSE(below_with<thing_ribbon::ThingRibbonBinding>(*root).empty()) << "the gate has no ribbon";
    EXPECT_FALSE(below_with<thing_billboard::ThingBillboardBinding>(*root).empty()) << "the gate has no glowing card";
    // Catches any other piece that was dropped with a warning, which the two checks above would
    // not notice.
    EXPECT_EQ(log.count_containing("[EFFECT] Skipping"), 0u) << "a piece of the gate was skipped";
}
