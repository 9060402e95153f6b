/*
 * Tests the steps that put a skinned player together and choose its animation. Skin records become
 * four joints and weights a vertex; bind matrices are resolved from the records or, failing that,
 * from the node tree, and then turned into local transforms. For actions, a body code and action
 * name give an ordered list of clip names, and the first that the archives hold and that decodes
 * is bound to a template skeleton. Names link these parts: bones, nodes and clips are all looked
 * up by string, so letter case, duplicates and unknown names get cases of their own.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <yeln_fixture/act.hpp>

#include "../catalog_fixture.hpp"
#include "world_objects/player_spawner.hpp"

using namespace yeln_client::player_spawner;
using yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset;

namespace {

DecodedAtmSkinRecord skin(std::string bone, std::vector<std::uint32_t> vertices, std::vector<float> weights,
                          const glm::mat4& matrix = glm::mat4(1.0f)) {
    // Vertices and weights are taken as given and may differ in length, which one test uses on
    // purpose. The matrix is stored as 16 floats in glm's column order; the bind tests pass
    // inverse bind matrices here.
    DecodedAtmSkinRecord r;
    r.bone_name = std::move(bone);
    r.vertex_indices = std::move(vertices);
    r.weights = std::move(weights);
    std::copy(glm::value_ptr(matrix), glm::value_ptr(matrix) + 16, r.bone_matrix.begin());
    return r;
}

DecodedThingNode node(std::string name, std::optional<std::string> parent, glm::vec3 t) {
    // Sets name, parent and translation; whatever else a node has keeps its default.
    DecodedThingNode n;
    n.name = std::move(name);
    n.parent_name = std::move(parent);
    n.translation = {t.x, t.y, t.z};
    return n;
}

NodeIndexMap index_of(const std::vector<DecodedThingNode>& nodes) {
    NodeIndexMap map;
    // A later node of the same name replaces the earlier one. The parent loop test depends on
    // this.
    for (std::size_t i = 0; i < nodes.size(); ++i) map.insert_or_assign(nodes[i].name, i);
    return map;
}

void expect_near(glm::vec3 got, glm::vec3 want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

std::vector<std::uint8_t> act_with_window(std::string node_name, std::uint32_t start_tick,
                                          std::uint32_t end_tick) {
    // Encodes a clip with one node, one position key and one named window. The window is given in
    // ticks; the expectations further down put 480 ticks at 0.1 seconds, so 4800 make a second.
    yeln_fixture::ActFile act;
    act.nodes.push_back(yeln_fixture::act_node(std::move(node_name)).position_key(0, 1, 2, 3));
    act.windows = std::vector<yeln_fixture::ActWindow>{{"W", start_tick, end_tick, 0.0f, 0.0f}};
    return yeln_fixture::act_file(act);
}

}  // namespace

TEST(SkinAttributes, InfluencesFillFourSlotsThenReplaceTheSmallest) {
    struct Case {
        const char* name;
        std::vector<float> weights;  // on vertex 0, one record a bone b0, b1, …
        std::array<std::uint32_t, 4> joints;
        std::array<float, 4> normalised;
    };
    // In the first row 0.25 beats the smallest weight, 0.1 in slot 0, and takes its place. The
    // kept weights then sum to 1.15, and each is divided by that. The dropped 0.1 no longer
    // counts. With a sum of zero the division must not happen, or the weights would become NaN.
    const Case cases[] = {
        {"fifth replaces the smallest",
         {0.1f, 0.4f, 0.2f, 0.3f, 0.25f},
         {4, 1, 2, 3},
         {0.25f / 1.15f, 0.4f / 1.15f, 0.2f / 1.15f, 0.3f / 1.15f}},
        {"a smaller fifth is dropped",
         {0.5f, 0.4f, 0.2f, 0.3f, 0.1f},
         {0, 1, 2, 3},
         {0.5f / 1.4f, 0.4f / 1.4f, 0.2f / 1.4f, 0.3f / 1.4f}},
        {"equal smallest: the lowest slot",
         {0.2f, 0.5f, 0.2f, 0.5f, 0.3f},
         {4, 1, 2, 3},
         {0.3f / 1.5f, 0.5f / 1.5f, 0.2f / 1.5f, 0.5f / 1.5f}},
        {"a tie does not replace",
         {0.2f, 0.2f, 0.2f, 0.2f, 0.2f},
         {0, 1, 2, 3},
         {0.25f, 0.25f, 0.25f, 0.25f}},
        {"zero sum stays zero", {0.0f, 0.0f}, {0, 1, 0, 0}, {0, 0, 0, 0}},
        {"two influences", {1.0f, 3.0f}, {0, 1, 0, 0}, {0.25f, 0.75f, 0, 0}},
    };
    NodeIndexMap joints;
    for (std::uint32_t b = 0; b < 5; ++b) joints.emplace("b" + std::to_string(b), b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DecodedAtmSkinRecord> records;
        // One record a bone, all on vertex 0, so the order of the records is the order in which
        // influences arrive.
        for (std::size_t b = 0; b < c.weights.size(); ++b)
            records.push_back(skin("b" + std::to_string(b), {0}, {c.weights[b]}));
        const SkinAttributes got = build_skin_attributes(1, records, joints, 5);
        EXPECT_EQ(got.joints[0], c.joints);
        for (int s = 0; s < 4; ++s) EXPECT_NEAR(got.weights[0][s], c.normalised[s], 1e-6f);
        EXPECT_TRUE(got.missing_bones.empty());
    }
}

TEST(SkinAttributes, UnknownBonesAndBadIndexesAreLeftOut) {
    // Head is a known name, but its joint 9 lies outside the pose of 4 nodes used below.
    const NodeIndexMap joints = {{"Spine", 1}, {"Head", 9}};
    const std::vector<DecodedAtmSkinRecord> records = {
        skin("Zed", {0}, {1.0f}),
        skin("Spine", {0, 7, 1, 2}, {0.5f, 1.0f, 0.25f}),  // vertex 7 is past the end; index 2 has no weight
        skin("Alpha", {1}, {1.0f}),
        skin("Zed", {1}, {1.0f}),
        skin("Head", {2}, {1.0f}),  // joint 9 of a pose of 4 nodes: refused
    };
    const SkinAttributes got = build_skin_attributes(3, records, joints, 4);
    // The list is sorted and free of duplicates, though Zed occurs in two records. A bone with a
    // joint out of range is reported like an unknown one.
    EXPECT_EQ(got.missing_bones, (std::vector<std::string>{"Alpha", "Head", "Zed"}));
    EXPECT_EQ(got.joints[0], (std::array<std::uint32_t, 4>{1, 0, 0, 0}));
    // Zed's weight on this vertex is left out before normalising, so Spine's 0.5 alone becomes 1.
    EXPECT_EQ(got.weights[0], (std::array<float, 4>{1.0f, 0, 0, 0}));
    EXPECT_EQ(got.weights[1], (std::array<float, 4>{1.0f, 0, 0, 0}));
    // Vertex 2 is named by Spine without a weight and by Head, which is refused. It ends with no
    // influence at all and keeps weights of zero.
    EXPECT_EQ(got.joints[2], (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(got.weights[2], (std::array<float, 4>{0, 0, 0, 0}));

    const SkinAttributes empty_map = build_skin_attributes(2, records, {}, 4);
    EXPECT_EQ(empty_map.missing_bones, (std::vector<std::string>{"Alpha", "Head", "Spine", "Zed"}));
    EXPECT_EQ(empty_map.weights[0], (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(SkinBind, BoneOfASubmesh) {
    // The word may stand anywhere in the name and in either case, as in m_footb1. When two match,
    // head goes before hand, as head_handa shows, and a name without a match, such as cloak, falls
    // to the spine.
    const std::pair<const char*, const char*> cases[] = {
        {"M_HEAD01", "Bip01_Head"},       {"HairBand", "Bip01_Head"}, {"HANDA_02", "Bip01_L_Hand"},
        {"m_handb", "Bip01_R_Hand"},      {"FootA", "Bip01_L_Foot"},  {"m_footb1", "Bip01_R_Foot"},
        {"M_PANTS11002", "Bip01_Pelvis"}, {"cloak", "Bip01_Spine"},   {"", "Bip01_Spine"},
        {"head_handa", "Bip01_Head"},
    };
    for (const auto& [submesh, bone] : cases) EXPECT_EQ(get_bone_name_for_submesh(submesh), bone) << submesh;
}

TEST(SkinBind, WorldBindMatricesFromSkinOrNodeTree) {
    const std::vector<DecodedThingNode> nodes = {
        node("Bip01", std::nullopt, {1, 0, 0}),
        node("Bip01_Pelvis", "Bip01", {0, 2, 0}),
        node("Bip01_Spine", "Bip01_Pelvis", {0, 1, 0}),
        node("Orphan", "Nowhere", {0, 0, 5}),
    };
    const NodeIndexMap index = index_of(nodes);
    const glm::mat4 spine_world = glm::translate(glm::mat4(1.0f), glm::vec3(7, 7, 7));
    // The map holds inverse matrices, as skin records do, so resolving a bone found here means
    // inverting its entry back.
    const BoneMatrixMap inverse_bind = {{"Bip01_Spine", glm::inverse(spine_world)}};

    BoneMatrixMap cache;
    // Returns the translation column. All calls share one cache, so later lookups may be answered
    // by earlier ones.
    const auto world = [&](std::string_view name) {
        return glm::vec3(resolve_world_bind_matrix(name, nodes, index, inverse_bind, cache, false)[3]);
    };
    // No skin matrix for the pelvis, so the tree is used: (1, 0, 0) of the root plus (0, 2, 0).
    expect_near(world("Bip01_Pelvis"), {1, 2, 0});
    expect_near(world("Bip01_Spine"), {7, 7, 7});  // its skin matrix wins over the tree
    expect_near(world("Orphan"), {0, 0, 5});       // unknown parent: identity below it
    expect_near(world("Unknown"), {0, 0, 0});
    // Parents met on the way and names without a node are cached too.
    EXPECT_TRUE(cache.contains("Bip01") && cache.contains("Nowhere") && cache.contains("Unknown"));

    // A cached matrix answers before anything else.
    cache["Bip01_Pelvis"] = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 9));
    // The tree would give (1, 2, 0), so this value can come from the cache alone.
    expect_near(world("Bip01_Pelvis"), {0, 0, 9});
}

TEST(SkinBind, AbsoluteTranslationsTakeTheNodeOwnPosition) {
    // A pelvis further than 2 units from its parent marks the translations as absolute.
    const std::vector<DecodedThingNode> nodes = {
        node("Bip01", std::nullopt, {0, 0, 0}),
        node("bip01_pelvis", "Bip01", {0, 2.5f, 0}),
        node("Thigh", "bip01_pelvis", {0.5f, 2.0f, 0}),
    };
    // A quarter turn about z with a scale of 2 sends the x axis to (0, 2, 0), the column checked
    // for the thigh below.
    const glm::mat4 rotated = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1)) *
                              glm::scale(glm::mat4(1.0f), {2, 2, 2});
    const BoneMatrixMap inverse_bind = {
        {"bip01_pelvis", glm::inverse(glm::translate(glm::mat4(1.0f), {0, 2.5f, 0}) * rotated)}};
    BoneMatrixMap cache;
    const glm::mat4 thigh =
        resolve_world_bind_matrix("Thigh", nodes, index_of(nodes), inverse_bind, cache, true);
    expect_near(glm::vec3(thigh[3]), {0.5f, 2.0f, 0});   // position as given
    expect_near(glm::vec3(thigh[0]), {0, 2, 0}, 1e-4f);  // the parent's rotation and scale
    // Needs a cache of its own, as the first one already holds the absolute result for the thigh.
    BoneMatrixMap relative_cache;
    const glm::mat4 relative =
        resolve_world_bind_matrix("Thigh", nodes, index_of(nodes), inverse_bind, relative_cache, false);
    // Now the translation goes through the pelvis: (0.5, 2) is scaled to (1, 4), turned to (-4, 1)
    // and moved by (0, 2.5), which gives (-4, 3.5).
    expect_near(glm::vec3(relative[3]), {-4.0f, 3.5f, 0}, 1e-4f);

    // No flag is passed here. The function works out from the pelvis distance, 2.5 against the
    // limit of 2, that translations are absolute.
    const auto local = derive_local_bind_transforms(nodes, index_of(nodes), inverse_bind);
    // Derived with absolute translations: the thigh sits at (0.5, 2) in the world,
    // so relative to the rotated, scaled pelvis at (0, 2.5) it is (-0.25, -0.25).
    expect_near(local.at("Thigh").translation, {-0.25f, -0.25f, 0}, 1e-4f);
    // The thigh took over the pelvis's scale of 2 in the world, so relative to the pelvis nothing
    // is left of it.
    expect_near(local.at("Thigh").scale, {1, 1, 1}, 1e-4f);
    expect_near(local.at("bip01_pelvis").scale, {2, 2, 2}, 1e-4f);
}

TEST(SkinBind, ParentLoopsEndAtTheIdentity) {
    // Two nodes named "A": the name map keeps the later, whose parent leads back to it.
    const std::vector<DecodedThingNode> nodes = {node("A", std::nullopt, {1, 0, 0}),
                                                 node("B", "A", {0, 1, 0}), node("A", "B", {0, 0, 1})};
    const NodeIndexMap index = index_of(nodes);
    BoneMatrixMap cache;
    // The map sends A to the third node. Its (0, 0, 1) and B's (0, 1, 0) add up, and on meeting A
    // again the walk stops at the identity. The (1, 0, 0) of the first A never enters; without the
    // stop the recursion would not end.
    expect_near(glm::vec3(resolve_world_bind_matrix("A", nodes, index, {}, cache, false)[3]), {0, 1, 1});
    const auto local = derive_local_bind_transforms(nodes, index, {});
    // Three nodes but two names: the result is keyed by name.
    EXPECT_EQ(local.size(), 2u);
}

TEST(SkinBind, MirroredLocalBindPutsTheMirrorOnTheLargestAxis) {
    // One negative scale mirrors the matrix. Such a matrix can be split in several ways, with the
    // minus sign on any axis and a rotation to match, so the choice of axis has to be fixed by a
    // rule.
    const glm::mat4 world =
        glm::translate(glm::mat4(1.0f), {1, 2, 3}) * glm::scale(glm::mat4(1.0f), {1, -3, 2});
    const std::vector<DecodedThingNode> nodes = {node("Root", std::nullopt, {0, 0, 0})};
    const auto local = derive_local_bind_transforms(nodes, index_of(nodes), {{"Root", glm::inverse(world)}});
    const engine::Transform& t = local.at("Root");
    expect_near(t.translation, {1, 2, 3}, 1e-4f);
    expect_near(t.scale, {1, -3, 2}, 1e-4f);  // y has the largest scale: it keeps the mirror
    // A quaternion and its negative are the same rotation, hence the absolute value. Near 1 means
    // no rotation; with the mirror on another axis a half turn would appear here.
    EXPECT_NEAR(std::fabs(t.rotation.w), 1.0f, 1e-5f);
}

TEST(SkinBind, CollectedMatricesAndHairBones) {
    DecodedThingMesh hair;
    hair.submeshes.resize(2);
    const glm::mat4 first = glm::translate(glm::mat4(1.0f), {1, 0, 0});
    hair.submeshes[0].skin_records = {skin("Bip01_Head", {}, {}, first), skin("Bone02", {}, {}),
                                      skin("Bone01", {}, {})};
    // Repeats Bip01_Head with a different matrix and Bone02 once more, to show which entry wins
    // and that names are not listed twice.
    hair.submeshes[1].skin_records = {skin("Bip01_Head", {}, {}, glm::mat4(2.0f)), skin("Bone02", {}, {})};
    const std::vector<DecodedThingMesh> meshes = {hair};
    const BoneMatrixMap collected = collect_inverse_bind_matrices(meshes);
    EXPECT_EQ(collected.size(), 3u);
    // The first matrix found for a bone is kept.
    EXPECT_EQ(collected.at("Bip01_Head"), first);
    // Sorted, without the head bone, and gathered from both submeshes.
    EXPECT_EQ(collect_non_head_hair_skin_record_names("hair", hair),
              (std::vector<std::string>{"Bone01", "Bone02"}));
    // The kind must be spelled in lower case: Hair gives an empty list for the same mesh.
    EXPECT_TRUE(collect_non_head_hair_skin_record_names("Hair", hair).empty());
}

TEST(ActionClips, CandidatesInOrderOfPreference) {
    struct Case {
        std::optional<std::string_view> body;
        const char* action;
        bool flag;
        std::vector<ClipCandidate> want;
    };
    // The rows fix order as well as content, since the loader takes the first candidate that
    // works. Some actions borrow a clip from another body, such as PM104 dying with PH101's clip
    // before its own. Without a body code the candidates come from PH101 and PH102. Names are
    // trimmed and put in upper case. A repeated .ACT comes off completely, but RUN.ACT.act loses
    // just its last ending, and a name that is nothing but an ending gives no candidate.
    const Case cases[] = {
        {"PH101", "att.act", true, {{"PH101", "CATT"}, {"PH101", "ATT"}}},
        {"PH204",
         "ATK",
         true,
         {{"PH204", "SATK"}, {"PH204", "SATK02"}, {"PH204", "ATK"}, {"PH204", "ATK02"}}},
        {"PH104",
         "atko",
         true,
         {{"PH104", "ATKO01"},
          {"PH104", "SATK"},
          {"PH104", "SATK02"},
          {"PH104", "ATKO"},
          {"PH104", "ATK"},
          {"PH104", "ATK02"}}},
        {"ph102", "ATKA02", true, {{"PH102", "ATKA02"}, {"PH102", "ATK02"}, {"PH102", "ATK"}}},
        {"PM103", "ATT", false, {{"PM102", "CAST"}, {"PM103", "ATT"}}},
        {"PM203",
         "SWFATK",
         true,
         {{"PM204", "SATK"}, {"PM203", "ATK02"}, {"PM203", "ATK"}, {"PM203", "SWFATK"}}},
        {"PM104", "DIE", true, {{"PH101", "DIE"}, {"PM104", "DIE"}}},
        {"PM101", "yell", true, {{"PM102", "CHEER"}, {"PM101", "YELL"}}},
        {std::nullopt, "SHIELD", true, {{"PH101", "ATKSH"}, {"PH102", "BLOCK"}, {"PH101", "SHIELD"}}},
        {"  ", "RISE", true, {{"PH102", "RISE"}, {"PH101", "RISE"}}},
        {"PH201", "YELL", true, {{"PH201", "YELL"}, {"PH201", "YELL02"}}},
        {"PH101", "ACC", false, {{"PH101", "SACCX"}, {"PH101", "SACC"}, {"PH101", "ACC"}}},
        {"PH201", "SKILL", false, {{"PH201", "SREVX"}, {"PH201", "SREV"}, {"PH201", "SKILL"}}},
        {"X", "ATK", true, {{"X", "ATK"}, {"X", "ATK02"}}},  // one character: no "04" rows, digit 1
        {"PH101", " RUN.ACT.ACT ", true, {{"PH101", "RUN"}}},
        {"PH101", "RUN.ACT.act", true, {{"PH101", "RUN.ACT"}}},
        {"PH101", " .ACT ", true, {}},
    };
    // Compares whole lists, so a missing, extra or swapped candidate fails.
    for (const Case& c : cases)
        EXPECT_EQ(player_action_clip_candidates(c.body, c.action, c.flag), c.want)
            << c.body.value_or("(none)") << " " << c.action << " " << c.flag;
}

TEST(ActionClips, FirstClipInTheArchivesOnTheTemplateSkeleton) {
    // The fields get values that differ from the defaults, so it can be seen below which are
    // carried over to the action asset and which are reset.
    RuntimeAnimatedThingAsset skeleton;
    skeleton.name = "PREVIEW_IDLE";
    skeleton.nodes.resize(2);
    skeleton.nodes[0].name = "Bip01";
    skeleton.nodes[1].name = "Bip01_Spine";
    skeleton.parents = {std::nullopt, 0};
    skeleton.mesh_groups.resize(1);
    skeleton.inverse_bind_matrices = {glm::mat4(2.0f), glm::mat4(3.0f)};
    skeleton.static_node_names = {"Bip01"};
    skeleton.mirror_x = true;

    // Three bytes that do not decode as a clip. They stand under CATT, the first candidate for
    // ATT, to force the loader on to the next one.
    const std::vector<std::uint8_t> broken = {1, 2, 3};
    const auto fixture = yeln_client_test::catalog_of({
        {"MESH\\BEING\\PLAYER\\FRAME\\PH101CATT.ACT", broken},
        {"MESH\\BEING\\PLAYER\\FRAME\\PH101ATT.ACT", act_with_window("Bip01_Spine", 480, 960)},
        {"MESH\\BEING\\PLAYER\\FRAME\\PH101RUN.ACT",
         [] {
             yeln_fixture::ActFile act;
             act.nodes.push_back(
                 yeln_fixture::act_node("Bip01").position_key(0, 0, 0, 0).position_key(9600, 1, 0, 0));
             return yeln_fixture::act_file(act);
         }()},
    });

    // Body and action are given in lower case, while the archive entries and the resulting name
    // are in upper case.
    const auto att = load_player_action_runtime_asset(fixture.catalog, skeleton, "ph101", "att", true);
    ASSERT_TRUE(att);  // CATT does not decode: ATT is next
    EXPECT_EQ(att->name, "LOCAL_PLAYER_ACTION_PH101_ATT");
    // One entry a skeleton node, holding the index of the clip's node of the same name. The clip
    // animates Bip01_Spine alone, so Bip01 has none and the spine gets 0.
    EXPECT_EQ(att->binding_indices, (std::vector<std::optional<std::size_t>>{std::nullopt, 0}));
    // The window runs from tick 480 to 960, which is 0.1 to 0.2 seconds.
    EXPECT_NEAR(att->clip_start, 0.1f, 1e-6f);
    EXPECT_NEAR(att->clip_end, 0.2f, 1e-6f);
    EXPECT_EQ(att->parents, skeleton.parents);
    EXPECT_EQ(att->inverse_bind_matrices, skeleton.inverse_bind_matrices);
    // Parents, inverse bind matrices and mesh groups come from the template, while the static node
    // names and the mirror flag set there are not taken over.
    EXPECT_EQ(att->mesh_groups.size(), 1u);
    EXPECT_TRUE(att->static_node_names.empty());
    EXPECT_FALSE(att->mirror_x);

    // Without a body code the search ends up at PH101's RUN clip, the one in the catalog.
    const auto run = load_player_action_runtime_asset(fixture.catalog, skeleton, std::nullopt, "run", true);
    ASSERT_TRUE(run);  // no window: the whole clip
    EXPECT_EQ(run->clip_start, 0.0f);
    EXPECT_NEAR(run->clip_end, run->animation.duration, 1e-6f);
    // The two position keys lie 9600 ticks apart, so the clip must have a length.
    EXPECT_GT(run->clip_end, 0.0f);

    // When no candidate is in the archives the result is empty; the template is not returned in
    // its place.
    EXPECT_FALSE(load_player_action_runtime_asset(fixture.catalog, skeleton, "PH101", "DIE", true));
    // A blank action trims to nothing, so there is no candidate to look up.
    EXPECT_FALSE(load_player_action_runtime_asset(fixture.catalog, skeleton, "PH101", "  ", true));
}

TEST(ActionClips, ActionNamesOnlyEverNameArchiveEntries) {
    // Loose clip files in the game directory, one reached by a climbing name, are never read.
    const auto fixture = yeln_client_test::catalog_of({});
    // A clip that decodes. If one of the loose files were opened, loading would succeed, so an
    // empty result shows that they were not read.
    const auto clip = act_with_window("Bip01", 0, 480);
    fixture.dir.write("MESH\\BEING\\PLAYER\\FRAME\\PH101RUN.ACT", clip);
    fixture.dir.write("PH101..\\..\\..\\..\\LOOSE.ACT", clip);
    fixture.dir.write("LOOSE.ACT", clip);
    const RuntimeAnimatedThingAsset skeleton;
    EXPECT_FALSE(load_player_action_runtime_asset(fixture.catalog, skeleton, "PH101", "RUN", true));
    EXPECT_FALSE(
        load_player_action_runtime_asset(fixture.catalog, skeleton, "PH101", "..\\..\\..\\..\\LOOSE", true));
    EXPECT_FALSE(load_player_action_runtime_asset(fixture.catalog, skeleton, "", "/LOOSE", true));
    // The path is put together as plain text, and the dots stay in it. That a climbing name finds
    // nothing is due to the lookup among archive entries, not to this function.
    EXPECT_EQ(player_action_clip_path({"PH101", "..\\X"}), "MESH\\BEING\\PLAYER\\FRAME\\PH101..\\X.ACT");
}
