// Segment entities of decoded part meshes: range numbering, hiding rules,
// skinned and rigid binding, tints and the damaged-mesh guards.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/render/material.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_fixture/sce.hpp>

#include "../../catalog_fixture.hpp"
#include "characters/npc_spawner/body_segments.hpp"

namespace {

using namespace yeln_client::npc_spawner;
using yeln_client::player_spawner::NodeIndexMap;
using yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial;
using yeln_client::runtime_thing_asset::MeshGroupMarker;
using yeln_thing::node_tree::DecodedThingNode;
using yeln_thing::types::DecodedAtmSkinRecord;
using yeln_thing::types::DecodedThingMesh;
using yeln_thing::types::DecodedThingSubmesh;
using yeln_thing::types::DecodedThingSubmeshMaterialSegment;

// A quad (four vertices, two triangles) with one more triangle: nine indices.
DecodedThingSubmesh quad(std::string name) {
    // One unit wide and two tall in the z = 0 plane, so boxes and index lists can be worked out by
    // hand. vertex_count repeats the number of positions; the damaged-mesh test breaks that
    // agreement on purpose.
    DecodedThingSubmesh s;
    s.name = std::move(name);
    s.positions = {0, 0, 0, 1, 0, 0, 1, 2, 0, 0, 2, 0};
    s.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    s.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    s.indices = {0, 1, 2, 0, 2, 3, 1, 2, 3};
    s.vertex_count = 4;
    return s;
}

// Nothing here checks the range against the length of the index list, so a test can ask for one
// that starts at the end or runs past it. Texture and blend code stay unset unless given, which is
// not the same as an empty name or code 0.
DecodedThingSubmeshMaterialSegment range(std::uint32_t first, std::uint32_t count,
                                         std::optional<std::string> texture = std::nullopt,
                                         std::optional<std::uint32_t> blend = std::nullopt) {
    DecodedThingSubmeshMaterialSegment seg;
    seg.texture_name = std::move(texture);
    seg.material_value = blend;
    seg.index_start = first;
    seg.index_count = count;
    return seg;
}

// Binds all four vertices of quad() to one bone at full weight. The matrix is laid out column by
// column, so tx lands in the last column's x and a test can tell two records of one bone apart by
// it.
DecodedAtmSkinRecord skin(std::string bone, float tx) {
    DecodedAtmSkinRecord r;
    r.bone_name = std::move(bone);
    r.vertex_indices = {0, 1, 2, 3};
    r.weights = {1, 1, 1, 1};
    r.bone_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, 0, 0, 1};
    return r;
}

BodyPartMesh part(std::string name, std::string stem, std::vector<DecodedThingSubmesh> submeshes) {
    DecodedThingMesh mesh;
    mesh.submeshes = std::move(submeshes);
    return BodyPartMesh{std::move(name), std::move(stem), false, std::move(mesh)};
}

// The defaults hide nothing and leave the monster rules off. Tests fill this with designated
// initializers, which C++ accepts only in declaration order, so moving a member can break the
// calls.
struct Options {
    std::optional<std::string> mob_family;
    std::vector<std::string> hidden;
    bool hide_groups = false;
    bool hide_weapons = false;
    bool ghost = false;
};

// The world, asset stores, skeleton and file catalogue that a spawn needs. The stores outlive a
// spawn, so a test can spawn several times on one stage and still read the entities it got
// earlier.
struct Stage {
    engine::World world;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<GpuAnimatedThingMaterial> materials;
    engine::Assets<engine::Image> images;
    std::vector<DecodedThingNode> skeleton;
    NodeIndexMap joints;
    yeln_client_test::TestCatalog catalog;

    explicit Stage(const std::map<std::string, std::vector<std::uint8_t>>& files = {},
                   std::vector<std::string> bones = {"Bip01", "Bip01_Spine", "Bip01_Head"})
        : catalog(yeln_client_test::catalog_of(files)) {
        // Joint i is simply the i-th name, and no bone gets a parent. With the default list Bip01
        // is 0, Bip01_Spine is 1 and Bip01_Head is 2, the numbers that the binding tests expect.
        for (std::size_t i = 0; i < bones.size(); ++i) {
            DecodedThingNode node;
            node.name = bones[i];
            node.translation = {0.0f, static_cast<float>(i), 0.0f};
            skeleton.push_back(node);
            joints[bones[i]] = i;
        }
    }

    std::vector<engine::Entity> spawn(const std::vector<BodyPartMesh>& parts, const Options& o = Options{}) {
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        const SegmentRequest request{o.mob_family, parts,          skeleton,        joints, skeleton.size(),
                                     o.hidden,     o.hide_groups,  o.hide_weapons,  o.ghost};
        auto out = spawn_segments_for_decoded_meshes(commands, {meshes, materials, images}, catalog.catalog, request);
        // The segments are recorded as commands and reach the world here. This has to happen
        // before the entities are returned, or the helpers below would find no components on them.
        queue.apply(world);
        return out;
    }

    std::string name(engine::Entity e) const { return world.get<engine::Name>(e)->name; }
    bool hidden(engine::Entity e) const { return *world.get<engine::Visibility>(e) == engine::Visibility::Hidden; }
    const engine::Mesh& mesh(engine::Entity e) const { return *meshes.get(world.get<engine::Mesh3d>(e)->handle.id()); }
    const GpuAnimatedThingMaterial& material(engine::Entity e) const {
        return *materials.get(world.get<engine::MeshMaterial3d<GpuAnimatedThingMaterial>>(e)->handle.id());
    }
    // The colour the segment draws with: the instance tint (white without one) times the material's.
    glm::vec4 tint(engine::Entity e) const {
        // With the material's colour checked to be white, the instance tint alone equals the
        // product, so callers can compare a single colour.
        EXPECT_EQ(material(e).uniform.base_color, glm::vec4(1.0f)) << "a tint belongs on the instance";
        const auto* data = world.get<engine::MeshInstanceData>(e);
        return data ? data->value : glm::vec4(1.0f);
    }
    std::vector<glm::uvec4> joint_attribute(engine::Entity e) const {
        // Attribute data is raw bytes, so it is copied out as four unsigned numbers per vertex: 64
        // bytes for the quad's four vertices. A mesh without the attribute gives an empty list.
        const auto* a = mesh(e).attribute(yeln_client::gpu_animated_thing_material::JOINT_INDEX_ATTRIBUTE.id);
        std::vector<glm::uvec4> out(a ? a->data.size() / sizeof(glm::uvec4) : 0);
        if (a) std::memcpy(out.data(), a->data.data(), a->data.size());
        return out;
    }
};

TEST(BodySegments, RangesAreNumberedByPositionAndSkippedRangesKeepTheirNumber) {
    DecodedThingSubmesh split = quad("m_split");
    // Of the nine indices, the first range takes positions 0 to 2. The second starts at 9 and has
    // nothing to draw. The third asks for 100 from position 3 on and is cut to the six that
    // remain.
    split.material_segments = {range(0, 3), range(9, 3), range(3, 100)};
    Stage s;
    const auto spawned = s.spawn({part("body", "BODY", {quad("m_plain"), split})});
    ASSERT_EQ(spawned.size(), 3u);
    EXPECT_EQ(s.name(spawned[0]), "NpcSeg_m_plain_0");
    EXPECT_EQ(*s.mesh(spawned[0]).indices(), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 1, 2, 3}));
    EXPECT_EQ(s.name(spawned[1]), "NpcSeg_m_split_0");
    EXPECT_EQ(*s.mesh(spawned[1]).indices(), (std::vector<std::uint32_t>{0, 1, 2}));
    // The range at the end of the list draws nothing; the clamped one keeps number 2.
    EXPECT_EQ(s.name(spawned[2]), "NpcSeg_m_split_2");
    EXPECT_EQ(*s.mesh(spawned[2]).indices(), (std::vector<std::uint32_t>{0, 2, 3, 1, 2, 3}));
    // Every range carries the submesh's whole vertex list and a floored box.
    EXPECT_EQ(s.mesh(spawned[2]).vertex_count(), 4u);
    const auto* box = s.world.get<engine::Aabb>(spawned[0]);
    ASSERT_NE(box, nullptr);
    // The quad spans 0 to 1 in x and 0 to 2 in y, so its own half extents would be 0.5, 1 and 0.
    // They are raised to 6, 10 and 6, while the centre stays that of the vertices.
    EXPECT_EQ(box->center, glm::vec3(0.5f, 1.0f, 0.0f));
    EXPECT_EQ(box->half_extents, glm::vec3(6.0f, 10.0f, 6.0f));
    EXPECT_NE(s.world.get<engine::NoAutoAabb>(spawned[0]), nullptr);

    EXPECT_TRUE(s.spawn({}).empty());
}

TEST(BodySegments, HidingRulesOfMonstersAndBodies) {
    // Group 2 is listed before group 1, so a rule that kept the first group it met instead of the
    // lowest number would fail the monster case.
    const std::vector<DecodedThingSubmesh> groups{quad("m_eq02"), quad("m_eq01"), quad("m_eq03"), quad("m_wea01"),
                                                  quad("m_arm")};
    struct Case {
        const char* what;
        Options options;
        std::vector<bool> hidden;  // m_eq02, m_eq01, m_eq03, m_wea01, m_arm
    };
    // Setting mob_family turns the monster rules on: m_eq01 is the lowest group, so m_eq02 and
    // m_eq03 are hidden, and m_wea01 is hidden even without hide_weapons. With no family set, the
    // three groups stay visible together. m_arm is neither a group nor a weapon and is hidden only
    // when it is named.
    const std::vector<Case> cases{
        {"monster shows its lowest group only, never its weapon", {.mob_family = "MOB_01001001"},
         {true, false, true, true, false}},
        {"equipment groups hidden", {.mob_family = "MOB_01001001", .hide_groups = true}, {true, true, true, true, false}},
        {"named submesh hidden, case ignored", {.hidden = {"M_ARM"}}, {false, false, false, false, true}},
        {"weapons hidden on request", {.hide_weapons = true}, {false, false, false, true, false}},
        {"plain body shows all", {}, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        Stage s;
        const auto spawned = s.spawn({part("mob_body", "MOB_0100100100", groups)}, c.options);
        // Hidden submeshes are still spawned, with their visibility set to Hidden. All five
        // entities therefore come back, and index i matches the i-th submesh.
        ASSERT_EQ(spawned.size(), c.hidden.size()) << c.what;
        for (std::size_t i = 0; i < spawned.size(); ++i) EXPECT_EQ(s.hidden(spawned[i]), c.hidden[i]) << c.what << " #" << i;
    }
}

TEST(BodySegments, SpecialFamilyWeaponsShowAndTheirWeaponRuleIsOff) {
    DecodedThingSubmesh weapon = quad("m_wea01");
    // This token extends the family by an A, and the part's stem MOB_01001001A00 starts with it.
    // The second weapon's token belongs to another family and serves as the control. Since
    // hide_weapons is set too, a visible m_wea01 shows that the match overrides both hiding rules.
    weapon.texture_tokens = {"MOB_01001001A"};
    DecodedThingSubmesh other = quad("m_wea02");
    other.texture_tokens = {"MOB_02002002"};
    Stage s;
    const auto spawned = s.spawn({part("mob_body", "MOB_01001001A00", {weapon, other})},
                                 {.mob_family = "MOB_01001001", .hide_weapons = true});
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_FALSE(s.hidden(spawned[0]));
    EXPECT_TRUE(s.hidden(spawned[1]));
}

TEST(BodySegments, SkinnedSubmeshesCarryTheirBindsAndRigidOnesFollowTheirBone) {
    DecodedThingSubmesh skinned = quad("m_body");
    // Two records for joint 1 with different matrices, then one for a bone that the skeleton
    // lacks. One known joint is enough to make the submesh skinned, and the unknown bone must not
    // add an entry to the matrix list.
    skinned.skin_records = {skin("Bip01_Spine", 1.0f), skin("Bip01_Spine", 2.0f), skin("Bip01_Tail", 0.0f)};
    DecodedThingSubmesh unknown = quad("m_head");
    unknown.skin_records = {skin("Bip01_Tail", 0.0f)};
    Stage s;
    const auto spawned = s.spawn({part("body", "BODY", {skinned, unknown, quad("Bip01_Spine")})});
    ASSERT_EQ(spawned.size(), 3u);

    const auto* marker = s.world.get<MeshGroupMarker>(spawned[0]);
    ASSERT_TRUE(marker && marker->skinned);
    ASSERT_TRUE(marker->inverse_bind_matrices && marker->inverse_bind_matrices->size() == 3u);
    // The later record of a bone replaces the earlier one.
    EXPECT_EQ((*marker->inverse_bind_matrices)[1][3].x, 2.0f);
    // Bip01 has no skin record, so its slot holds the identity and the list still has one entry
    // for each of the three skeleton nodes.
    EXPECT_EQ((*marker->inverse_bind_matrices)[0], glm::mat4(1.0f));
    ASSERT_TRUE(marker->nodes && marker->nodes->size() == 3u);
    EXPECT_EQ(s.joint_attribute(spawned[0]).front().x, 1u);

    // Skin records of no known joint: rigid, on the joint the name's bone gives.
    for (std::size_t i : {1u, 2u}) {
        const auto* rigid = s.world.get<MeshGroupMarker>(spawned[i]);
        ASSERT_NE(rigid, nullptr);
        EXPECT_FALSE(rigid->skinned);
        EXPECT_FALSE(rigid->inverse_bind_matrices);
        EXPECT_FALSE(rigid->nodes);
    }
    // m_head is not a joint name as it stands, yet it binds to joint 2, which is Bip01_Head. The
    // third submesh is named exactly like a bone and gets that bone's joint, 1.
    EXPECT_EQ(s.joint_attribute(spawned[1]), std::vector<glm::uvec4>(4, glm::uvec4(2, 0, 0, 0)));
    EXPECT_EQ(s.joint_attribute(spawned[2]), std::vector<glm::uvec4>(4, glm::uvec4(1, 0, 0, 0)));

    // With an empty skeleton even the skinned submesh finds no joint. It is still drawn, with its
    // four vertices on joint 0, instead of being dropped.
    Stage bare({}, {});
    const auto loose = bare.spawn({part("body", "BODY", {skinned})});
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_EQ(bare.joint_attribute(loose[0]), std::vector<glm::uvec4>(4, glm::uvec4(0, 0, 0, 0)));
}

TEST(BodySegments, HairCarriesItsBoneNamesAndCloaksTheirRuleFlag) {
    DecodedThingSubmesh hair = quad("m_hair");
    // Both bones are known joints, but only the spine is expected in static_node_names. The cloak
    // reuses these records, so its empty list comes from the part it belongs to and not from
    // different skinning.
    hair.skin_records = {skin("Bip01_Spine", 0.0f), skin("Bip01_Head", 0.0f)};
    DecodedThingSubmesh cloak = quad("m_cloak");
    cloak.skin_records = hair.skin_records;
    Stage s;
    const auto spawned =
        s.spawn({part("hair", "HAIR", {hair}), part("cloak", "CLOAK", {cloak, quad("m_hidden")})}, {.hidden = {"m_hidden"}});
    ASSERT_EQ(spawned.size(), 3u);
    EXPECT_EQ(s.world.get<MeshGroupMarker>(spawned[0])->static_node_names, std::vector<std::string>{"Bip01_Spine"});
    EXPECT_TRUE(s.world.get<MeshGroupMarker>(spawned[1])->static_node_names.empty());
    EXPECT_EQ(s.world.get<PlayerCloakMesh>(spawned[0]), nullptr);
    // Segments of the cloak part carry the component whether or not they are shown. shown_by_rules
    // keeps the hiding result: true for m_cloak, false for m_hidden, which the request names.
    ASSERT_NE(s.world.get<PlayerCloakMesh>(spawned[1]), nullptr);
    EXPECT_TRUE(s.world.get<PlayerCloakMesh>(spawned[1])->shown_by_rules);
    EXPECT_FALSE(s.world.get<PlayerCloakMesh>(spawned[2])->shown_by_rules);
}

TEST(BodySegments, TexturesTintsGhostsAndBlendCodes) {
    const auto white = yeln_fixture::solid_rgba_dds(2, 2, {255, 255, 255, 255});
    DecodedThingSubmesh textured = quad("m_body");
    textured.material_segments = {range(0, 3, "BODYTEX", 9u), range(3, 3, "BODYTEX", 1u), range(6, 3, "BODYTEX", 5u)};
    Stage s(std::map<std::string, std::vector<std::uint8_t>>{{"MESH\\BEING\\TEX\\BODYTEX.DDS", white}});

    // There is no file for the stem NOPE, so the texture can only be found through the name on the
    // ranges. Blend code 9 gives Blend, 1 gives Add and 5 gives Mask.
    const auto found = s.spawn({part("body", "NOPE", {textured})});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(s.tint(found[0]), glm::vec4(1.0f));
    EXPECT_EQ(s.material(found[0]).alpha_mode, engine::AlphaMode::Blend);
    EXPECT_EQ(s.material(found[1]).alpha_mode, engine::AlphaMode::Add);
    EXPECT_EQ(s.material(found[2]).alpha_mode, engine::AlphaMode::Mask);
    EXPECT_EQ(s.material(found[2]).uniform.fog_params, glm::vec4(0.0f, 0.0f, 1.0f, 0.3f));
    EXPECT_EQ(s.material(found[2]).pose_palette_binding.slot, 0xFFFFFFFFu);

    // The same three ranges again, so a ghost has to replace Add and Mask with Blend. The fade
    // itself is the alpha of 0.48 in the instance tint.
    const auto ghost = s.spawn({part("body", "NOPE", {textured})}, {.ghost = true});
    for (engine::Entity e : ghost) {
        EXPECT_EQ(s.tint(e), glm::vec4(1.0f, 1.0f, 1.0f, 0.48f));
        EXPECT_EQ(s.material(e).alpha_mode, engine::AlphaMode::Blend);
    }

    // The catalogue holds nothing but BODYTEX, so these parts stay untextured and show a fallback
    // tint. The mount's body and armour differ slightly in theirs, and the ordinary body gets a
    // lighter one.
    const auto tinted = s.spawn({part("mount_body", "MOUNT_BODY131", {quad("m_body")}),
                                 part("mount_armor", "MOUNT_ARMOR131", {quad("m_body")}),
                                 part("body", "NOPE", {quad("m_body")})});
    ASSERT_EQ(tinted.size(), 3u);
    EXPECT_EQ(s.tint(tinted[0]), glm::vec4(0.38f, 0.35f, 0.32f, 1.0f));
    EXPECT_EQ(s.tint(tinted[1]), glm::vec4(0.38f, 0.36f, 0.33f, 1.0f));
    EXPECT_EQ(s.tint(tinted[2]), glm::vec4(0.62f, 0.62f, 0.66f, 1.0f));
    // A ghost of an untextured body fades white, whatever tint it would have had.
    for (engine::Entity e : s.spawn({part("mount_body", "MOUNT_BODY131", {quad("m_body")})}, {.ghost = true}))
        EXPECT_EQ(s.tint(e), glm::vec4(1.0f, 1.0f, 1.0f, 0.48f));
    // Each untextured segment gets a white image of its own.
    EXPECT_TRUE(s.material(tinted[0]).color_texture);
    EXPECT_NE(s.material(tinted[0]).color_texture->id(), s.material(tinted[1]).color_texture->id());
}

TEST(BodySegments, MonsterSegmentsLoadTheirFamilyTextureUnlessTheyNameTheirOwn) {
    const auto white = yeln_fixture::solid_rgba_dds(2, 2, {255, 255, 255, 255});
    DecodedThingSubmesh family = quad("m_body");
    family.material_segments = {range(0, 3, "MOB_ANY"), range(3, 3, "OWNTEX"), range(6, 3)};
    const std::vector<BodyPartMesh> parts{part("mob_body", "nothing", {family})};
    struct Case {
        const char* what;
        std::map<std::string, std::vector<std::uint8_t>> files;
        std::vector<bool> textured;
    };
    // With the family file present all three ranges are textured, OWNTEX included, because it
    // falls back to the family when its own file is absent. With only OWNTEX present, the first
    // and third ranges find nothing and show a fallback tint, which is how the loop tells the two
    // outcomes apart.
    const std::vector<Case> cases{
        {"family + 00 exists", {{"MESH\\BEING\\TEX\\MOB_0100100100.DDS", white}}, {true, true, true}},
        {"own texture only", {{"MESH\\BEING\\TEX\\OWNTEX.DDS", white}}, {false, true, false}},
    };
    for (const Case& c : cases) {
        Stage s(c.files);
        const auto spawned = s.spawn(parts, {.mob_family = "mob_01001001"});
        ASSERT_EQ(spawned.size(), 3u) << c.what;
        for (std::size_t i = 0; i < spawned.size(); ++i)
            EXPECT_EQ(s.tint(spawned[i]) == glm::vec4(1.0f), c.textured[i]) << c.what << " #" << i;
    }
}

TEST(BodySegments, DamagedSubmeshesAreLeftOutAndTheRestStillDraws) {
    DecodedThingSubmesh short_normals = quad("m_short_normals");
    short_normals.normals.resize(6);
    DecodedThingSubmesh wild_index = quad("m_wild_index");
    wild_index.indices.back() = 4;
    DecodedThingSubmesh far_joint = quad("m_far_joint");
    far_joint.skin_records = {skin("Bip01_Far", 0.0f)};
    DecodedThingSubmesh counted_wrong = quad("m_counted_wrong");
    counted_wrong.vertex_count = 9;

    // The far bone gets index 195 of 200. It is a known joint, unlike Bip01_Tail in the binding
    // test, so its submesh does not turn rigid; a joint number this high must leave it out
    // instead.
    std::vector<std::string> bones(200);
    for (std::size_t i = 0; i < bones.size(); ++i) bones[i] = "n" + std::to_string(i);
    bones[195] = "Bip01_Far";
    Stage s({}, bones);
    const auto spawned =
        s.spawn({part("body", "BODY", {short_normals, wild_index, far_joint, counted_wrong, quad("m_good")})});
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(s.name(spawned[0]), "NpcSeg_m_good_0");
    EXPECT_TRUE(s.mesh(spawned[0]).validate().empty()) << s.mesh(spawned[0]).validate();
}

TEST(BodySegments, MeshGroupsOfAPartBindEachSubmeshLikeARigidOne) {
    Stage s;
    DecodedThingMesh mesh;
    mesh.submeshes = {quad("Bip01_Head"), quad("m_other")};
    const auto groups = mesh_groups_for_part(mesh, "MOB_0100100100", s.joints);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Bip01_Head");
    EXPECT_EQ(groups[0].node_index, 2u);
    EXPECT_EQ(groups[0].texture_name, "MOB_0100100100");
    // Without joints to match, a group falls back to node 0.
    EXPECT_EQ(mesh_groups_for_part(mesh, "X", {}).at(0).node_index, 0u);
}

}  // namespace
