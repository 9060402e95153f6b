/*
 * Checks the lookups and data builders that an NPC's look is made from: texture names and the
 * search for their files, monster naming rules, and the bind data and clips of a skeleton. Most
 * tests are tables of inputs and expected results, so a new naming rule usually means a new row.
 * The texture search gives each file its own red value where several compete and reads the winner
 * back from the first pixel. The last test joins the steps in the order they depend on each other:
 * decode the skeleton, build its bind data, then pass the joint map, parents and inverse binds on
 * to the runtime asset.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <yeln_fixture/act.hpp>
#include <yeln_fixture/dds.hpp>
#include <yeln_fixture/node_tree.hpp>

#include "../../catalog_fixture.hpp"
#include "characters/mob_appearance.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"

using namespace yeln_client::npc_spawner;
using yeln_thing::node_tree::DecodedThingNode;

namespace {

// A 1×1 texture of one red value, to tell which file was loaded.
std::vector<std::uint8_t> red_dds(std::uint8_t red) {
    // The masks put red in the lowest byte, so the pixel bytes are red, green, blue, alpha, and
    // the decoded image can be identified by data[0] alone.
    const auto header =
        yeln_fixture::rgb_header(1, 1, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, true);
    return yeln_fixture::dds_file(header, std::vector<std::uint8_t>{red, 0, 0, 255});
}

// Parents are given by name, as in decoded skeletons, so a test can list a child before its parent
// or repeat a name.
DecodedThingNode node(std::string name, std::optional<std::string> parent, std::array<float, 3> t = {}) {
    DecodedThingNode n;
    n.name = std::move(name);
    n.parent_name = std::move(parent);
    n.translation = t;
    return n;
}

// glm stores matrices by column, and the fourth column holds the translation.
glm::vec3 position_of(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

}  // namespace

TEST(NpcTextures, CandidatesAddMountArmourAndLetteredVariants) {
    struct Case {
        const char* stem;
        std::vector<std::string> want;
    };
    // A MOUNT_BODY name adds its MOUNT_ARMOR twin and no lettered variants. The letters go in
    // front of the last two digits: 13201 becomes 132A01, 132B01 and 132C01, and M_BODY001 becomes
    // M_BODY0A01. With just two digits there is nothing in front to keep, so M_BODY01 stands
    // alone. An empty stem still gives one empty candidate.
    const Case cases[] = {
        {"mount_body13101", {"MOUNT_BODY13101", "MOUNT_ARMOR13101"}},
        {"MOUNT_BODY", {"MOUNT_BODY", "MOUNT_ARMOR"}},
        {"MOUNT_ARMOR13201",
         {"MOUNT_ARMOR13201", "MOUNT_ARMOR132A01", "MOUNT_ARMOR132B01", "MOUNT_ARMOR132C01"}},
        {"M_BODY00101", {"M_BODY00101", "M_BODY001A01", "M_BODY001B01", "M_BODY001C01"}},
        {"M_BODY001", {"M_BODY001", "M_BODY0A01", "M_BODY0B01", "M_BODY0C01"}},
        {"M_BODY01", {"M_BODY01"}},
        {"npc_a", {"NPC_A"}},
        {"", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(npc_texture_candidates(c.stem), c.want) << c.stem;
}

TEST(NpcTextures, SearchTakesFoldersOutermostThenCandidatesThenSuffixes) {
    struct Case {
        const char* name;
        std::map<std::string, std::vector<std::uint8_t>> files;
        const char* stem;
        std::optional<std::uint8_t> want_red;
    };
    // Starts with the DDS signature but ends two bytes later, so the file is found and then fails
    // to decode. The search has to move on to suffix 00 instead of giving up.
    const std::vector<std::uint8_t> broken = {'D', 'D', 'S', ' ', 1, 2};
    // The cases fix the nesting of the search: folder first, then candidate, then suffix. X02_S in
    // the first folder therefore beats plain X in a later one, and MOUNT_BODY13102_S beats the
    // armour candidate's plain name in the same folder. In the last case one file has the wrong
    // name and the other lies in a folder that is not searched.
    const Case cases[] = {
        {"only in the equipment folder, suffix 01", {{"MESH\\EQUIPMENT\\X01.DDS", red_dds(8)}}, "x", 8},
        {"first folder's last suffix beats the second folder's plain name",
         {{"MESH\\BEING\\TEX\\X02_S.DDS", red_dds(1)}, {"MESH\\BEING\\PLAYER\\BODY\\X.DDS", red_dds(2)}},
         "X",
         1},
        {"within a folder the stem's every suffix comes before the next candidate",
         {{"MESH\\BEING\\TEX\\MOUNT_BODY13102_S.DDS", red_dds(3)},
          {"MESH\\BEING\\TEX\\MOUNT_ARMOR131.DDS", red_dds(4)}},
         "mount_body131",
         3},
        {"a candidate variant in the first folder beats the stem in a later one",
         {{"MESH\\BEING\\MOUNT\\ARMOR\\M_BODY00101.DDS", red_dds(5)},
          {"MESH\\BEING\\TEX\\M_BODY001B01.DDS", red_dds(6)}},
         "M_BODY00101",
         6},
        {"a file that does not decode is passed over",
         {{"MESH\\BEING\\TEX\\X.DDS", broken}, {"MESH\\BEING\\TEX\\X00.DDS", red_dds(7)}},
         "x",
         7},
        {"nothing found",
         {{"MESH\\BEING\\TEX\\Y.DDS", red_dds(9)}, {"MESH\\OTHER\\X.DDS", red_dds(9)}},
         "x",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fixture = yeln_client_test::catalog_of(c.files);
        yeln_client::dds_images::ImageStore images;
        const auto handle = load_npc_texture(fixture.catalog, c.stem, images);
        // Both sides must agree on whether a texture was found before the handle is used; a case
        // that expects nothing ends at the next line.
        ASSERT_EQ(handle.has_value(), c.want_red.has_value());
        if (!handle) continue;
        const engine::Image* image = images.get(handle->id());
        ASSERT_NE(image, nullptr);
        ASSERT_FALSE(image->data.empty());
        EXPECT_EQ(image->data[0], *c.want_red);
    }
}

TEST(NpcTextures, MountSubmeshTexturesBySeriesAndVariant) {
    struct Case {
        const char* part;
        const char* stem;
        const char* submesh;
        const char* want;
    };
    // For the lower series the submesh picks a letter: M_BODY01 on 131 gives MOUNT_BODY131B, and
    // m_body02 on 133 gives MOUNT_BODY132C. For the higher ones it picks two digits: m_body2 on
    // 422 moves to base 420 and gives MOUNT_BODY42002, while the armour of 422 keeps its own base.
    // A submesh name without a number gives 00, and other parts just get their stem in upper case.
    const Case cases[] = {
        {"mount_body", "mount_body13100", "M_BODY01", "MOUNT_BODY131B"},
        {"mount_body", "mount_body13100", "m_body0", "MOUNT_BODY131"},  // no row, named series
        {"mount_body", "MOUNT_BODY13000", "m_body1", "MOUNT_ARMOR130B"},
        {"mount_body", "MOUNT_BODY133", "m_body02", "MOUNT_BODY132C"},  // 133 wears 132
        {"mount_armor", "MOUNT_ARMOR13300", "m_armor", "MOUNT_ARMOR132A"},
        {"mount_armor", "MOUNT_ARMOR130", "m_armor01", "MOUNT_ARMOR130"},  // row names m_armor1
        {"MOUNT_BODY", "MOUNT_BODY42200", "m_body2", "MOUNT_BODY42002"},   // replacement base
        {"mount_body", "MOUNT_BODY46100", "m_body1", "MOUNT_BODY46001"},
        {"mount_body", "MOUNT_BODY15000", "x", "MOUNT_BODY15000"},
        {"mount_body", "MOUNT_BODY150", "", "MOUNT_BODY15000"},
        {"mount_armor", "MOUNT_ARMOR42200", "m_armor2", "MOUNT_ARMOR42202"},  // armour keeps its base
        {"mount_armor", "MOUNT_BODY13100", "m_armor", "MOUNT_BODY13100"},     // prefix of the other part
        {"body", "npc_a", "m_body1", "NPC_A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_mount_submesh_texture_stem(c.part, c.stem, c.submesh), c.want)
            << c.part << " " << c.stem << " " << c.submesh;
}

TEST(NpcTextures, NameRules) {
    // The tail is what the texture name adds to the family, compared without case. An exact match
    // gives an empty tail, which callers must keep apart from the nullopt of a different family.
    EXPECT_EQ(mob_texture_variant_tail("mob_0100", "MOB_0100H1"), std::optional<std::string>("H1"));
    EXPECT_EQ(mob_texture_variant_tail("MOB_0100", "mob_0100"), std::optional<std::string>(""));
    EXPECT_EQ(mob_texture_variant_tail("MOB_0200", "MOB_0100H1"), std::nullopt);

    // The bare MOB and the unrelated name are passed over, and the first longer monster name wins,
    // returned in its original case.
    const std::vector<std::string> textures = {"MOB", "skin", "mob_0100a", "MOB_0200"};
    EXPECT_EQ(mob_embedded_texture_family(textures), std::optional<std::string>("mob_0100a"));
    EXPECT_EQ(mob_embedded_texture_family(std::vector<std::string>{"MOB", "MOB"}), std::nullopt);

    // Surrounding spaces and tabs and the case are ignored, and the name need only start with the
    // wanted prefix. A blank or absent name does not match.
    EXPECT_TRUE(should_force_player_part_texture("  m_body01 \t", "M_BODY"));
    EXPECT_FALSE(should_force_player_part_texture("   ", "M_BODY"));
    EXPECT_FALSE(should_force_player_part_texture(std::nullopt, "M_BODY"));
    EXPECT_FALSE(should_force_player_part_texture("m_head01", "M_BODY"));

    struct Weapon {
        const char* model;
        const char* submesh;
        bool want;
    };
    // The ending of the model name decides which weapon mesh belongs to it. W1+2 takes m_wea22 and
    // refuses plain m_wea2, and W13 takes m_wea23. W17 has no mesh of its own number: it takes
    // m_wea2 and refuses m_wea27. A model without a W part also takes m_wea2.
    const Weapon weapons[] = {
        {"MOB_07005005W1+2", "M_WEA22", true},  {"MOB_07005005W1+2", "m_wea2", false},
        {"MOB_07005005W1", "m_wea2", true},     {"mob_07005005w13", "m_wea23", true},
        {"MOB_07005005W17", "m_wea2", true},    {"MOB_07005005W17", "m_wea27", false},
        {"MOB_07005005W1-1", "m_wea2", true},   {"MOB_07005005W1257", "m_wea2", true},
        {"MOB_07005005W1001", "m_wea21", true}, {"MOB_1", "m_wea2", true},
    };
    for (const Weapon& w : weapons)
        EXPECT_EQ(dark_ghost_weapon_submesh_matches(w.model, w.submesh), w.want)
            << w.model << " " << w.submesh;
}

TEST(MobNames, ActionsGroupsFamiliesAndWeaponSets) {
    // Action names are matched without regard to case. The numbers are relied on elsewhere: the
    // archive test below subtracts 4 from the run index to reach its second clip window.
    EXPECT_EQ(get_mob_action_index("any", "RUN"), 5);
    EXPECT_EQ(get_mob_action_index("MOB_1", "Death"), 10);
    EXPECT_EQ(get_mob_action_index("", "mining_hit_alt"), 8);
    EXPECT_EQ(get_mob_action_index("", "Chase"), 4);
    EXPECT_EQ(get_mob_action_index("", "skill_flip"), 19);
    EXPECT_EQ(get_mob_action_index("", "idle"), 0);

    // The group number needs two digits, so m_eq5 is not a group, and text after the digits is
    // allowed.
    EXPECT_EQ(mob_equipment_group("M_EQ07"), 7);
    EXPECT_EQ(mob_equipment_group("m_eq01_arm"), 1);
    EXPECT_EQ(mob_equipment_group("m_eq99"), 99);
    EXPECT_EQ(mob_equipment_group("m_eq5"), std::nullopt);
    EXPECT_EQ(mob_equipment_group("m_eq"), std::nullopt);

    // The third name must add something to the family and the second must start with it:
    // MOB_01AB_2 fits Mob_01ab. A token equal to the bare family does not count, and neither does
    // a model of another family.
    EXPECT_TRUE(special_mob_family_matches("mob_01", "MOB_01AB_2", "Mob_01ab"));
    EXPECT_FALSE(special_mob_family_matches("MOB_01", "MOB_01", "MOB_01"));
    EXPECT_FALSE(special_mob_family_matches("MOB_01", "MOB_02AB", "MOB_01AB"));

    EXPECT_EQ(costume_weapon_frame_prefix("M_BODY21001", false), "PH201");
    EXPECT_EQ(costume_weapon_frame_prefix("M_BODY1", true), "PM102");
    // A name too short to hold a number still gives a usable prefix, the same PM102 as M_BODY1.
    EXPECT_EQ(costume_weapon_frame_prefix("M_BOD", true), "PM102");

    // Several types share a set, such as 81 and 181 with 200, so the number cannot be turned back
    // into a type. Type 0 gets set 100, as 84 does.
    const std::pair<std::uint16_t, std::uint16_t> sets[] = {{84, 100},  {81, 200},   {181, 200},  {259, 300},
                                                            {209, 500}, {339, 600},  {180, 700},  {289, 800},
                                                            {353, 900}, {273, 1000}, {370, 1100}, {0, 100}};
    for (const auto& [type, set] : sets) EXPECT_EQ(original_weapon_animation_set(type), set) << type;
}

TEST(MobNames, ModelIdsAndTheirCorrection) {
    // Spaces and tabs are trimmed and the prefix is removed in either case. The underscore is part
    // of the prefix: bare MOB is kept whole, while MOB_ leaves an empty id.
    EXPECT_EQ(yeln_client::mob_appearance::normalized_model_id("  mob_123\t"), "123");
    EXPECT_EQ(yeln_client::mob_appearance::normalized_model_id("MOB"), "MOB");
    EXPECT_EQ(yeln_client::mob_appearance::normalized_model_id("MOB_"), "");

    using yeln_client::mob_appearance::correction_for_mob;
    // The first model is corrected whatever its second name. The other accepts the name ending in
    // 02 or none at all and refuses the one ending in 03. The last check shows that the id must
    // match in full, since two more digits are enough to miss it.
    EXPECT_TRUE(correction_for_mob("MOB_02000006", "anything"));
    EXPECT_TRUE(correction_for_mob("mob_03002001", "MOB_0300200102"));
    EXPECT_FALSE(correction_for_mob("mob_03002001", "MOB_0300200103"));
    EXPECT_TRUE(correction_for_mob("mob_03002001", std::nullopt));
    EXPECT_FALSE(correction_for_mob("MOB_0300200100", std::nullopt));
}

TEST(BodyAssets, BindDataComposesRestMatricesInNodeOrder) {
    // "Arm" is listed before its parent "Spine": its rest matrix is its own
    // local matrix, as the parent still holds the identity when it is composed.
    const std::vector<DecodedThingNode> skeleton = {
        node("Root", std::nullopt, {1, 0, 0}),
        node("Arm", "Spine", {0, 0, 3}),
        node("Spine", "Root", {0, 2, 0}),
        node("Hand", "Spine", {0, 1, 0}),
    };
    const BodyBindData bind = build_body_bind_data(skeleton, {});
    ASSERT_EQ(bind.pose_nodes.size(), 4u);
    // Parents are resolved by name over the whole list, so Arm still finds Spine at index 2.
    // Listing order affects only the composed matrices: Spine adds (0, 2, 0) to the root's (1, 0,
    // 0), and Hand adds 1 more in y to reach (1, 3, 0).
    EXPECT_EQ(bind.parent_indexes, (std::vector<std::optional<std::size_t>>{std::nullopt, 2, 0, 2}));
    EXPECT_EQ(position_of(bind.rest_matrices[0]), glm::vec3(1, 0, 0));
    EXPECT_EQ(position_of(bind.rest_matrices[1]), glm::vec3(0, 0, 3));  // parent not yet composed
    EXPECT_EQ(position_of(bind.rest_matrices[2]), glm::vec3(1, 2, 0));
    EXPECT_EQ(position_of(bind.rest_matrices[3]), glm::vec3(1, 3, 0));
    // Without skin records the inverse binds undo the rest matrices.
    for (std::size_t i = 0; i < 4; ++i) {
        // The product is compared with the identity, 1 on the diagonal and 0 elsewhere, within a
        // small tolerance because inverting floats is not exact.
        const glm::mat4 product = bind.rest_matrices[i] * bind.inverse_bind_matrices[i];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(product[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
    }
}

TEST(BodyAssets, BindDataTakesSkinMatricesAndTheLastNodeOfAName) {
    DecodedThingMesh part;
    part.submeshes.resize(1);
    yeln_thing::types::DecodedAtmSkinRecord spine;
    spine.bone_name = "Spine";
    // An inverse bind of -5 in y stands for a bone at y = 5, while the skeleton puts the spine at
    // 2. The different numbers show which source was used: the skin matrix must win, both for the
    // inverse bind and for the node's local translation.
    const glm::mat4 inverse = glm::translate(glm::mat4(1.0f), glm::vec3(0, -5, 0));
    std::copy(&inverse[0][0], &inverse[0][0] + 16, spine.bone_matrix.begin());
    part.submeshes[0].skin_records.push_back(spine);

    std::vector<DecodedThingNode> skeleton = {node("Root", std::nullopt), node("Spine", "Root", {0, 2, 0}),
                                              node("Tail", "Spine", {0, 0, 1}),
                                              node("Tail", "Root", {4, 0, 0})};
    skeleton[1].node_flags = 7;
    const std::vector<DecodedThingMesh> parts = {part};
    const BodyBindData bind = build_body_bind_data(skeleton, parts);
    // Two nodes are named Tail, at 2 and 3, and the map keeps the later one.
    EXPECT_EQ(bind.joint_map.at("Tail"), 3u);
    EXPECT_EQ(bind.inverse_bind_matrices[1], inverse);
    EXPECT_EQ(bind.pose_nodes[1].flag, 7u);
    // The spine's local bind comes from its skin matrix: world (0, 5, 0) under a root at the origin.
    EXPECT_NEAR(bind.pose_nodes[1].translation[1], 5.0f, 1e-5f);
}

TEST(BodyAssets, MeshGroupsFollowTheSubmeshBone) {
    DecodedThingMesh body, head;
    body.submeshes.resize(2);
    body.submeshes[0].name = "m_body";
    body.submeshes[1].name = "Bip01_Tail";
    head.submeshes.resize(1);
    head.submeshes[0].name = "M_HEAD10006";
    // Bip01_Tail is not among these joints, so the submesh named after it falls back to the spine,
    // as m_body does. The head submesh goes to the head joint.
    const yeln_client::player_spawner::NodeIndexMap joints = {{"Bip01_Spine", 3}, {"Bip01_Head", 5}};
    const std::vector<DecodedThingMesh> parts = {body, head};
    const auto groups = build_body_mesh_groups(parts, joints);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].node_index, 3u);  // spine, by default
    EXPECT_EQ(groups[1].node_index, 3u);
    EXPECT_EQ(groups[2].node_index, 5u);
    EXPECT_EQ(groups[2].name, "M_HEAD10006");
    // Positions run on across parts: the body holds 0 and 1, so the head's first submesh is 2.
    EXPECT_EQ(groups[2].position, 2u);
    EXPECT_FALSE(groups[2].texture_name);

    const yeln_client::player_spawner::NodeIndexMap by_name = {{"Bip01_Tail", 4}};
    EXPECT_EQ(build_body_mesh_groups(parts, by_name)[1].node_index, 4u);  // its own name
    EXPECT_EQ(build_body_mesh_groups(parts, by_name)[0].node_index, 0u);  // neither
}

TEST(BodyAssets, RuntimeAssetPlaysTheChosenWindow) {
    DecodedActAnimation clip;
    clip.duration = 4.0f;
    clip.nodes.resize(1);
    clip.nodes[0].name = "Bip01";
    const auto window = [](float start, float end) {
        yeln_act::DecodedActActionWindow w;
        w.start_time = start;
        w.end_time = end;
        return w;
    };
    // The two names differ only in case. Binding compares them exactly, so the clip's single track
    // drives the first node and the second has no binding.
    std::vector<RuntimePoseNode> nodes(2);
    nodes[0].name = "Bip01";
    nodes[1].name = "bip01";

    struct Case {
        std::vector<yeln_act::DecodedActActionWindow> windows;
        ClipWindowChoice choice;
        std::size_t index;
        float start, end;
    };
    // With two windows, index 1 takes the second, and index 2 is out of range and falls back to
    // the first. First ignores the index. Without windows the whole clip plays, from 0 to its
    // duration of 4.
    const Case cases[] = {
        {{window(0.5f, 1.0f), window(2.0f, 3.0f)}, ClipWindowChoice::ByIndex, 1, 2.0f, 3.0f},
        {{window(0.5f, 1.0f), window(2.0f, 3.0f)}, ClipWindowChoice::ByIndex, 2, 0.5f, 1.0f},
        {{window(0.5f, 1.0f), window(2.0f, 3.0f)}, ClipWindowChoice::First, 1, 0.5f, 1.0f},
        {{}, ClipWindowChoice::ByIndex, 0, 0.0f, 4.0f},
    };
    for (const Case& c : cases) {
        clip.action_windows = c.windows;
        const auto asset =
            build_runtime_asset("BODY", clip, nodes, {std::nullopt, 0}, {}, {}, c.choice, c.index);
        EXPECT_EQ(asset.clip_start, c.start);
        EXPECT_EQ(asset.clip_end, c.end);
        EXPECT_EQ(asset.name, "BODY");
        EXPECT_EQ(asset.binding_indices, (std::vector<std::optional<std::size_t>>{0, std::nullopt}));
        EXPECT_FALSE(asset.mirror_x);
        EXPECT_TRUE(asset.particle_emitters.empty() && asset.static_node_names.empty());
    }
}

TEST(BodyAssets, StaticAnimationHoldsEveryNodeForOneFrame) {
    const std::vector<DecodedThingNode> skeleton = {node("A", std::nullopt), node("B", "A"), node("C", "B")};
    const DecodedActAnimation clip = build_static_animation(skeleton);
    ASSERT_EQ(clip.nodes.size(), 3u);
    EXPECT_EQ(clip.nodes[2].name, "C");
    // No node has a track for position, rotation or scale. They are still listed, so each skeleton
    // node has its entry in the clip.
    EXPECT_FALSE(clip.nodes[1].position || clip.nodes[1].rotation || clip.nodes[1].scale);
    EXPECT_EQ(clip.nodes[0].duration, 0.001f);
    ASSERT_EQ(clip.action_windows.size(), 1u);
    // One tick and 0.001 seconds describe the same end. A length above zero keeps the clip's
    // window from being empty.
    EXPECT_EQ(clip.action_windows[0].end_tick, 1u);
    EXPECT_EQ(clip.action_windows[0].start_time, 0.0f);
    EXPECT_EQ(clip.action_windows[0].end_time, 0.001f);
    EXPECT_EQ(clip.duration, 0.001f);
}

TEST(BodyAssets, SkeletonAndClipFromTheArchives) {
    // A node named like an ancestor, below its own child: the joint map keeps
    // the later node, so "Arm" finds its parent after itself (and the bind
    // chain loops back through it). The parent still counts as the identity.
    using yeln_fixture::tree_node;
    const auto skeleton_file = yeln_fixture::atf_node_tree_file(
        {tree_node("Bip01", {tree_node("Spine", {tree_node("Arm", {tree_node("Spine").with_words(0, 0, 4)})
                                                     .with_words(0, 0, 3)})
                                 .with_words(0, 2, 0)})
             .with_words(1, 0, 0)});
    yeln_fixture::ActFile act;
    act.nodes.push_back(yeln_fixture::act_node("Arm").position_key(0, 0, 0, 3));
    // The windows are given in ticks at 4800 to the second, so RUN spans 1 to 2 seconds, the range
    // expected of the asset at the end.
    act.windows = std::vector<yeln_fixture::ActWindow>{{"IDLE", 0, 4800, 0, 0}, {"RUN", 4800, 9600, 0, 0}};
    const auto fixture =
        yeln_client_test::catalog_of({{"MESH\\BEING\\MOB\\M.ATF", skeleton_file},
                                      {"MESH\\BEING\\MOB\\M.ACT", yeln_fixture::act_file(act)}});

    // The path is asked for in lower case although the file was stored in upper case, so the
    // catalogue's lookup must ignore case.
    const auto atf = fixture.catalog.read_file_by_path("mesh\\being\\mob\\m.atf");
    ASSERT_TRUE(atf);
    const auto tree = yeln_thing::node_tree::decode_atf_node_tree(*atf);
    ASSERT_TRUE(tree);
    const auto& nodes = tree->nodes;
    ASSERT_EQ(nodes.size(), 4u);

    const BodyBindData bind = build_body_bind_data(nodes, {});
    // Both Arm and the deeper Spine name each other as parent: Arm points to 3 and node 3 points
    // back to 2. Composing in node order ends after one pass, where following parents upwards
    // would not.
    EXPECT_EQ(bind.parent_indexes, (std::vector<std::optional<std::size_t>>{std::nullopt, 0, 3, 2}));
    const auto& arm = bind.pose_nodes[2];
    EXPECT_EQ(position_of(bind.rest_matrices[2]),
              glm::vec3(arm.translation[0], arm.translation[1], arm.translation[2]));
    const auto& tip = bind.pose_nodes[3];
    EXPECT_EQ(position_of(bind.rest_matrices[3]),
              position_of(bind.rest_matrices[2]) +
                  glm::vec3(tip.translation[0], tip.translation[1], tip.translation[2]));

    const auto clip =
        yeln_act::decode_act_animation(*fixture.catalog.read_file_by_path("MESH\\BEING\\MOB\\M.ACT"));
    ASSERT_TRUE(clip);
    // The run index is 5, so 5 - 4 = 1 chooses the second window. Parents, mesh groups and inverse
    // binds all come from the same bind data, because their numbers refer to its node order.
    const auto asset = build_runtime_asset(
        "MOB", *clip, bind.pose_nodes, bind.parent_indexes, build_body_mesh_groups({}, bind.joint_map),
        bind.inverse_bind_matrices, ClipWindowChoice::ByIndex, get_mob_action_index("MOB", "run") - 4);
    // The clip has a track for Arm alone, so track 0 is bound at node 2 and the other nodes have
    // none.
    EXPECT_EQ(asset.binding_indices,
              (std::vector<std::optional<std::size_t>>{std::nullopt, std::nullopt, 0, std::nullopt}));
    EXPECT_EQ(asset.clip_start, 1.0f);
    EXPECT_EQ(asset.clip_end, 2.0f);
}
