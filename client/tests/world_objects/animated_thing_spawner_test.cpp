/*
 * Checks the small rules that decide how an animated thing is spawned: which environment switches
 * and asset names select special handling, which textures are placeholders, and how segments,
 * water scroll, card axes and node matrices are derived from decoded data. Most tests are tables
 * of inputs and wanted results run through one loop, with near misses beside the matches to fix
 * where each rule ends. The data tests build tiny submeshes by hand, so the expected numbers can
 * be worked out on paper. Tests that touch the environment must clear their variable, since it
 * belongs to the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "core/env_switch.hpp"
#include "world_objects/animated_thing_spawner.hpp"

using namespace yeln_client::animated_thing_spawner;
using yeln_thing::thing_animation_sampler::ThingAnimationBinding;
using yeln_thing::thing_node_hierarchy::ThingNodeHierarchy;

namespace {

// Sets a variable for one scope.
struct ScopedEnv {
    // Only the pointer is kept, so the string must outlive this object.
    const char* name;
    ScopedEnv(const char* n, const char* value) : name(n) { ::setenv(n, value, 1); }
    // The variable is removed, not put back to an earlier value.
    ~ScopedEnv() { ::unsetenv(name); }
};

// A strip of vertices at the given (height, u, v).
DecodedThingSubmesh water(std::initializer_list<glm::vec3> samples) {
    DecodedThingSubmesh s;
    for (const glm::vec3& v : samples) {
        // The sample's x is the height and goes to the y coordinate, while its y and z are u and
        // v. Indices stay empty, so a test that needs triangles adds them itself.
        s.positions.insert(s.positions.end(), {0.0f, v.x, 0.0f});
        s.normals.insert(s.normals.end(), {0.0f, 1.0f, 0.0f});
        s.uvs.insert(s.uvs.end(), {v.y, v.z});
    }
    s.vertex_count = static_cast<std::uint32_t>(samples.size());
    return s;
}

}  // namespace

TEST(AnimatedThingSpawner, Switches) {
    const char* var = "YELN_TEST_ANIM_SWITCH";
    // The two readers differ in their default: probe is off unless the value says yes, flag is on
    // unless the value says no. So unset and "maybe" give false and true. Both trim spaces, but
    // match case exactly: "YES" does not turn the probe on and "False" does not turn the flag off.
    const struct {
        const char* value;  // nullptr: unset
        bool probe, flag;
    } cases[] = {
        {nullptr, false, true}, {" yes ", true, true},   {"YES", false, true},   {"TRUE", false, true},
        {"off", false, false},  {" off ", false, false}, {"maybe", false, true}, {"False", false, true},
        {"", false, true},      {"1", true, true},       {"0", false, false},
    };
    for (const auto& c : cases) {
        // The variable keeps its value between cases, so a null value has to unset it explicitly.
        if (c.value)
            ::setenv(var, c.value, 1);
        else
            ::unsetenv(var);
        EXPECT_EQ(yeln_client::env_switch::switch_on(var), c.probe) << (c.value ? c.value : "<unset>");
        EXPECT_EQ(env_flag(var), c.flag) << (c.value ? c.value : "<unset>");
    }
    ::unsetenv(var);

    // Entries are trimmed, compared without case, and may leave out the .obj extension.
    EXPECT_TRUE(asset_list_matches("m_hal045, quest_finish.obj", "M_HAL045.OBJ"));
    EXPECT_TRUE(asset_list_matches("m_hal045, quest_finish.obj", "QUEST_FINISH.OBJ"));
    EXPECT_TRUE(asset_list_matches("hit , fly_fire.obj", "HIT.OBJ"));
    EXPECT_TRUE(asset_list_matches("hit , fly_fire.obj", "FLY_FIRE.OBJ"));
    EXPECT_FALSE(asset_list_matches(",,", "M_HAL045.OBJ"));
    // An entry must match the whole name, so m_hal04 does not select M_HAL045.
    EXPECT_FALSE(asset_list_matches("m_hal04", "M_HAL045.OBJ"));
    // The variable is unset at this point, and an unset list matches nothing.
    EXPECT_FALSE(env_asset_matches(var, "HIT.OBJ"));
    const ScopedEnv set(var, "hit");
    EXPECT_TRUE(env_asset_matches(var, "HIT.OBJ"));
}

TEST(AnimatedThingSpawner, AssetNameRules) {
    EXPECT_EQ(mesh_asset_name("MESH\\EFFECT\\m_Light.obj"), "M_LIGHT.OBJ");
    // Only the backslash separates folders here; a forward slash stays in the upper-cased name.
    EXPECT_EQ(mesh_asset_name("quest/finish.obj"), "QUEST/FINISH.OBJ");

    EXPECT_TRUE(is_quest_marker_asset("quest_announce.obj"));
    EXPECT_FALSE(is_quest_marker_asset("QUEST_FINISH"));
    EXPECT_TRUE(is_quest_marker_camera_card("QUEST_PROCEED.OBJ", "M_01"));
    // The submesh name must match whole: m_010 merely begins with an accepted one.
    EXPECT_FALSE(is_quest_marker_camera_card("QUEST_PROCEED.OBJ", "m_010"));
    EXPECT_TRUE(is_login_firefly_asset("M_HAL048.OBJ.OBJ"));
    EXPECT_FALSE(is_login_firefly_asset("M_HAL048.obj"));
    EXPECT_TRUE(is_excluded_static_ribbon("M_HAL045", "M_69"));
    EXPECT_FALSE(is_excluded_static_ribbon("M_HAL045", "m_71"));
    EXPECT_FALSE(is_excluded_static_ribbon("M_HAL0450", "m_70"));
    // Text after the name is accepted here, unlike in the ribbon rule above, where M_HAL0450 is
    // refused.
    EXPECT_TRUE(is_color_preserving_overlay("m_hal033_b"));
    EXPECT_FALSE(is_color_preserving_overlay("M_HAL03"));

    // The near misses show the limits of the folder rules. EFFECT\EFMX is not the effect folder
    // EFFECT\EFM, and a bare TELEPORT.OBJ without a folder is no teleport asset. Being an effect
    // does not imply card detection: boom.obj has the first without the second.
    const struct {
        const char* path;
        bool effect, teleport, card_detection, flying;
    } assets[] = {
        {"effect/efm/boom.obj", true, false, false, false},
        {"EFFECT\\EFM\\FLY_FIRE.OBJ", true, false, true, true},
        {"mesh\\article\\zone_teleport.obj", false, true, false, false},
        {"EFFECT\\EFM\\EX_0055.OBJ", true, false, true, false},
        {"EFFECT\\EFMX\\TELEPORT.OBJ", false, true, false, false},
        {"TELEPORT.OBJ", false, false, false, false},
    };
    for (const auto& a : assets) {
        EXPECT_EQ(is_effect_asset(a.path), a.effect) << a.path;
        EXPECT_EQ(is_teleport_asset(a.path), a.teleport) << a.path;
        EXPECT_EQ(is_card_detection_asset(a.path), a.card_detection) << a.path;
        EXPECT_EQ(is_flying_asset(a.path), a.flying) << a.path;
    }
    EXPECT_TRUE(is_card_billboard_asset("demon_strike.obj"));

    EXPECT_TRUE(is_mesh_attached_light_plane_submesh_name("M_LIGHT01"));
    // The name is tested by its beginning, so m_lightning counts as well, while m_ligh is too
    // short.
    EXPECT_TRUE(is_mesh_attached_light_plane_submesh_name("m_lightning"));
    EXPECT_FALSE(is_mesh_attached_light_plane_submesh_name("m_ligh"));
    EXPECT_TRUE(is_mesh_attached_light_excluded_mesh("mesh/m_hbd019.obj"));
    EXPECT_TRUE(is_mesh_attached_light_excluded_mesh("M_HBD019"));
    // The exclusion compares the whole name after dropping folder and extension, so one more digit
    // makes it a different mesh.
    EXPECT_FALSE(is_mesh_attached_light_excluded_mesh("M_HBD0190"));
}

TEST(AnimatedThingSpawner, WaterSegmentNames) {
    // Digits and a letter must both follow m_shore, whereas m_s and m_fog stand alone or with
    // digits only. Each shore name here is transparent too, but not the reverse: m_w and m_p3 are
    // transparent without being shore. A bare m_p is nothing; the digit makes it a particle name.
    const struct {
        const char* name;
        bool shore, transparent, particle;
    } cases[] = {
        {"m_shore", false, false, false}, {"M_SHORE12A", true, true, false},
        {"m_shore2b", true, true, false}, {"m_shore1_", false, false, false},
        {"m_s", true, true, false},       {"m_s12", true, true, false},
        {"m_s1a", false, false, false},   {"m_select1", false, false, false},
        {"m_fog", true, true, false},     {"m_fog3", true, true, false},
        {"m_w", false, true, false},      {"M_W01", false, true, false},
        {"m_p", false, false, false},     {"m_p3", false, true, true},
        {"m_", false, false, false},      {"x_w01", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_water_shore_submesh_name(c.name), c.shore) << c.name;
        EXPECT_EQ(is_transparent_water_submesh(c.name), c.transparent) << c.name;
        EXPECT_EQ(is_water_particle_submesh_name(c.name), c.particle) << c.name;
    }
}

TEST(AnimatedThingSpawner, PlaceholderTexturesOfSingleThings) {
    // A placeholder starts with m_ and a digit, in either case, and may carry a letter at the end;
    // a dot or a letter before the digits rules it out. The explicit length 6 keeps the NUL inside
    // the string, which checks that trailing spaces and NULs are ignored. The rule applies to
    // effect assets only, and not to a texture named after its own asset.
    const struct {
        std::optional<std::string> texture;
        const char* asset;
        bool skip;
    } cases[] = {
        {"M_01", "EFFECT\\EFM\\HIT.OBJ", true},
        {"m_01a", "EFFECT\\EFM\\HIT.OBJ", true},
        {"M_7X", "EFFECT\\EFM\\HIT.OBJ", true},
        {std::string("M_05 \0", 6), "EFFECT\\EFM\\HIT.OBJ", true},
        {"m_01.dds", "EFFECT\\EFM\\HIT.OBJ", false},
        {"m_a01", "EFFECT\\EFM\\HIT.OBJ", false},
        {"m_", "EFFECT\\EFM\\HIT.OBJ", false},
        {"HIT_GLOW", "EFFECT\\EFM\\HIT.OBJ", false},
        {"effect_m_01", "EFFECT\\EFM\\HIT.OBJ", false},
        {"M_01", "mesh/article/box.obj", false},
        {std::nullopt, "EFFECT\\EFM\\HIT.OBJ", false},
        {"M_01", "EFFECT\\EFM\\M_0.OBJ", false},  // begins with the stem M_0
    };
    for (const auto& c : cases) {
        // The view points into the table's string, which outlives the call.
        const auto texture = c.texture ? std::optional<std::string_view>(*c.texture) : std::nullopt;
        EXPECT_EQ(should_skip_single_legacy_segment_texture(texture, c.asset), c.skip)
            << c.texture.value_or("<none>") << " in " << c.asset;
    }
}

TEST(AnimatedThingSpawner, SegmentDataFromIndexRanges) {
    DecodedThingSubmesh s = water({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    s.indices = {0, 1, 2, 2, 1, 0};
    const std::vector<IndexRange> whole = {{0, 6}};
    auto data = thing_segments_to_data(s, whole);
    ASSERT_TRUE(data);
    // The last two indices of each triangle are swapped, which reverses the winding: 0, 1, 2
    // becomes 0, 2, 1 and 2, 1, 0 becomes 2, 0, 1.
    EXPECT_EQ(data->indices, (std::vector<std::uint32_t>{0, 2, 1, 2, 0, 1}));
    // Start 4 and count 3 end at 7, past the six indices. The result is then empty rather than a
    // shortened mesh.
    const std::vector<IndexRange> past = {{4, 3}};
    EXPECT_FALSE(thing_segments_to_data(s, past));

    // The conversion consumes the data, so it must not be read after this.
    const engine::Mesh mesh = std::move(*data).into_mesh();
    EXPECT_EQ(mesh.vertex_count(), 3u);
    EXPECT_EQ(mesh.validate(), "");
}

TEST(AnimatedThingSpawner, WaterScrollDirection) {
    // The lowest and highest samples are compared, and the texture axis that changes more gets the
    // speed 0.18 with the sign of its change. In the first row u changes by 0.2 and v by 1, so v
    // wins. With no change at all the result is -0.18 in u. In the NaN row both chosen samples
    // have uv (0, 0), hence the same result; taking height 1 as the top would have given +0.18 in
    // v.
    const struct {
        const char* what;
        DecodedThingSubmesh segment;
        glm::vec2 want;
    } cases[] = {
        {"v grows with height", water({{0, 0, 0}, {1, 0.1f, 0.5f}, {2, 0.2f, 1.0f}}), {0, 0.18f}},
        {"v falls with height", water({{2, 0, 0}, {0, 0, 1}}), {0, -0.18f}},
        {"u grows with height", water({{0, 0, 0}, {1, 0.5f, 0.1f}}), {0.18f, 0}},
        {"flat strip", water({{0, 0, 0}, {0, 0, 0}}), {-0.18f, 0}},
        {"no vertices", water({}), {0, -0.18f}},
        // An unreadable height sorts above every other, so it is the high sample.
        {"nan height", water({{NAN, 0, 0}, {1, 0, 1}, {0, 0, 0}}), {-0.18f, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_water_stream_scroll(c.segment), c.want) << c.what;

    // Two vertices need four uv floats and only three are left, so the result is the same default
    // as for no vertices.
    DecodedThingSubmesh short_uvs = water({{0, 0, 0}, {1, 0, 1}});
    short_uvs.uvs.pop_back();
    EXPECT_EQ(resolve_water_stream_scroll(short_uvs), glm::vec2(0, -0.18f));
}

TEST(AnimatedThingSpawner, EffectCardGeometry) {
    EXPECT_FALSE(is_planar_effect_card({}));
    // A card is thin along one axis but has size along the others: 0.001 passes as flat, 0.01 does
    // not, and a single point has no plane.
    const std::vector<glm::vec3> card = {{0, 0, 0}, {2, 1, 0.001f}};
    const std::vector<glm::vec3> box = {{0, 0, 0}, {2, 1, 0.01f}};
    const std::vector<glm::vec3> dot = {{1, 1, 1}, {1, 1, 1}};
    EXPECT_TRUE(is_planar_effect_card(card));
    EXPECT_FALSE(is_planar_effect_card(box));
    EXPECT_FALSE(is_planar_effect_card(dot));

    AnimatedSegmentMeshData d;
    d.positions = {{0, 0, 0}, {0, 2, 3}};
    d.normals = {{0, 0, 1}, {0, 0, -1}};  // cancel out
    // With the normals cancelling, the thinnest side of the bounds decides. The extents (0, 2, 3)
    // are flat in x, and (2, 0, 3) below are flat in y.
    EXPECT_EQ(effect_card_rotation_axis(d), glm::vec3(1, 0, 0));
    d.positions = {{0, 0, 0}, {2, 0, 3}};
    EXPECT_EQ(effect_card_rotation_axis(d), glm::vec3(0, 1, 0));
    d.normals = {{0, 3, 0}, {0, 1, 0}};
    EXPECT_EQ(effect_card_rotation_axis(d), glm::vec3(0, 1, 0));

    std::vector<DecodedThingSubmesh> model(3);
    model[0].positions = {4, 0, 1, -2, 5, NAN};
    model[1].positions = {1, 1};  // no whole triple
    model[2].positions = {NAN, 0, 7};
    // A NaN drops only its own component. x has 4 and -2, halfway 1, mirrored to -1; z has 1 and
    // 7, halfway 4. The height is left at 0.
    EXPECT_EQ(decoded_mesh_horizontal_center(model), glm::vec3(-1, 0, 4));
    EXPECT_EQ(decoded_mesh_horizontal_center({}), glm::vec3(0));
}

TEST(AnimatedThingSpawner, NodeScaleAndInitialMatrices) {
    // First-frame scale (4, 0, -0.5): inverted where it is usable, 1 where it is not.
    ThingAnimationBinding card;
    card.node_name = "M_05";
    // Two key times with three values each; only the first triple counts here.
    card.scale = yeln_act::DecodedActTrack{{0.0f, 1.0f}, {4, 0, -0.5f, 1, 1, 1}, 3};
    ThingAnimationBinding longer = card;
    longer.node_name = "m_055";
    const std::vector<ThingAnimationBinding> bindings = {longer, card};
    // 1/4 gives 0.25 and 1/-0.5 gives -2, while the zero cannot be inverted and becomes 1. The
    // name matches without case, and names with no binding get 1 on each axis.
    EXPECT_EQ(effect_card_inverse_node_scale("m_05", bindings), glm::vec3(0.25f, 1, -2));
    EXPECT_EQ(effect_card_inverse_node_scale("m_06", bindings), glm::vec3(1));
    EXPECT_EQ(effect_card_inverse_node_scale("m_07", bindings), glm::vec3(1));

    ThingNodeHierarchy h;
    h.entries = {{"root", std::nullopt, {1, 0, 0}, false},
                 {"arm", std::string("root"), {0, 2, 0}, false},
                 {"root", std::nullopt, {9, 9, 9}, false},  // a repeated name counts once, first node
                 {"orphan", std::string("missing"), {0, 0, 5}, false}};
    h.index_by_name = {{"root", 0}, {"arm", 1}, {"orphan", 3}};
    ThingAnimationBinding arm;
    arm.node_name = "arm";
    arm.rest_translation = {3, 0, 0};
    const std::vector<ThingAnimationBinding> arm_binding = {arm};
    const auto world = initial_node_matrices(h, arm_binding, {1, 2, 3});
    // Four entries give three matrices, because the second root is skipped.
    ASSERT_EQ(world.size(), 3u);
    // The last argument moves the whole hierarchy: (1, 0, 0) plus (1, 2, 3).
    EXPECT_EQ(glm::vec3(world.at("root")[3]), glm::vec3(2, 2, 3));
    // The bound node takes its rest translation mirrored in x, below its parent.
    EXPECT_EQ(glm::vec3(world.at("arm")[3]), glm::vec3(-1, 2, 3));
    // A parent that does not exist is ignored, so the node is placed like a root: (0, 0, 5) plus
    // (1, 2, 3).
    EXPECT_EQ(glm::vec3(world.at("orphan")[3]), glm::vec3(1, 2, 8));
}
