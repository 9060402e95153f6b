// Socketed equipment: model specs, the texture search, offsets, spawning on
// synthetic models and the per-frame bone tracking.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/log/log.hpp>
#include <yeln_archive/name_hash.hpp>
#include <yeln_fixture/archive.hpp>
#include <yeln_fixture/game_dir.hpp>

#include "../catalog_fixture.hpp"
#include "characters/equipment.hpp"
#include "preview_fixture.hpp"

using namespace yeln_client::equipment;
using namespace yeln_fixture;
using yeln_client::runtime_thing_asset::AnimatedThingPose;

namespace {

// Compares cell by cell with a tolerance of 1e-5, since the matrices checked here come out of
// inverses, rotations and decompositions and are not bit-exact. glm indexes the column first, so
// the failure text reads [column][row].
void expect_mat_near(const glm::mat4& a, const glm::mat4& b, const std::string& what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-5f) << what << " [" << c << "][" << r << "]";
}

glm::mat4 translation(float x, float y, float z) { return glm::translate(glm::mat4(1.0f), {x, y, z}); }

// Sets only the name and the translation; everything else about the node keeps its default.
yeln_thing::node_tree::DecodedThingNode node(std::string name, glm::vec3 t) {
    yeln_thing::node_tree::DecodedThingNode n;
    n.name = std::move(name);
    n.translation = {t.x, t.y, t.z};
    return n;
}

// Commands into a bare world, applied on `apply`.
struct Spawner {
    engine::World world;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<SceneMeshMaterial> materials;
    engine::Assets<engine::Image> images;
    // Spawned by a member initialiser, so `world` has to stay declared above it: members are
    // initialised in declaration order.
    engine::Entity root = world.spawn();

    // Commands are only recorded until `queue.apply` runs, so the children are read after it. The
    // result is every child of `root`, not just those of this call; a second spawn on the same
    // Spawner would also return the pieces of the first, which is why the tests take a new Spawner
    // for each spawn.
    std::vector<engine::Entity> spawn(const LpqCatalog& catalog, EquipmentSocketKind kind, std::string_view stem,
                                      const yeln_client::player_spawner::NodeIndexMap& bones,
                                      std::span<const glm::mat4> rest = {},
                                      std::optional<std::string_view> explicit_texture = std::nullopt) {
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        // The stem goes in twice, for two separate parameters, so these tests never give them
        // different values. An explicit texture is a separate, optional argument.
        spawn_socketed_equipment(commands, meshes, materials, images, catalog, root, kind, stem, stem,
                                 explicit_texture, bones, rest);
        queue.apply(world);
        const auto children = world.children(root);
        return {children.begin(), children.end()};
    }
    std::string name(engine::Entity e) const { return world.get<engine::Name>(e)->name; }
};

}  // namespace

// A spec holds the model stem, the bone to use and an optional second bone. For shoulders the
// leading S gives way to SL and SR, and its case matters: SS0101 loses both capitals and gives
// SL0101, while sS01 loses only the small s and gives SLS01. The other kinds keep their stem, in
// upper case, and name a second bone to fall back on.
TEST(EquipmentSpecs, ShouldersSplitIntoTheTwoPadsAndOtherKindsUpperCase) {
    struct Case {
        EquipmentSocketKind kind;
        const char* stem;
        std::vector<EquipmentSpec> specs;
    };
    const std::vector<Case> cases = {
        {EquipmentSocketKind::Shoulders, "S0101",
         {{"SL0101", "Bip01_L_UpperArm", std::nullopt}, {"SR0101", "Bip01_R_UpperArm", std::nullopt}}},
        {EquipmentSocketKind::Shoulders, "SS0101",
         {{"SL0101", "Bip01_L_UpperArm", std::nullopt}, {"SR0101", "Bip01_R_UpperArm", std::nullopt}}},
        {EquipmentSocketKind::Shoulders, "sS01",
         {{"SLS01", "Bip01_L_UpperArm", std::nullopt}, {"SRS01", "Bip01_R_UpperArm", std::nullopt}}},
        {EquipmentSocketKind::Helmet, "h10001", {{"H10001", "k_weapon09", "Bip01_Head"}}},
        {EquipmentSocketKind::Weapon, "w1", {{"W1", "k_weapon01", "Bip01_R_Hand"}}},
        {EquipmentSocketKind::Shield, "a1", {{"A1", "k_weapon02", "Bip01_L_Hand"}}},
        {EquipmentSocketKind::Back, "b1", {{"B1", "Bip01_Spine1", "Bip01_Spine"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(equipment_specs(c.kind, c.stem), c.specs) << c.stem;
}

// The texture stem comes first in upper case, then a name from the model, where W1234 turns into
// M1234 and sr0203 into S0203, then the texture stem without its last two digits. H010203 gives
// H0102, but H01020A and t do not end in two digits and add nothing. The last case pins the untidy
// part: the first entry keeps its blanks, while the shortened one is trimmed but stays in lower
// case.
TEST(EquipmentTexture, CandidatesAndSuffixesComeInTheirOrderWithoutRepeats) {
    struct Case {
        const char* model;
        const char* texture;
        std::vector<std::string> candidates;
    };
    const std::vector<Case> cases = {
        {"SL0203", "S0203", {"S0203", "SL0203", "S02"}},
        {"X1", "H010203", {"H010203", "X1", "H0102"}},
        {"X1", "H01020A", {"H01020A", "X1"}},
        {"W1234", "t", {"T", "M1234"}},
        {"", "t", {"T", ""}},
        {"sr0203", " b0203 ", {" B0203 ", "S0203", "b02"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(equipment_texture_candidates(c.model, c.texture), c.candidates) << c.model << "/" << c.texture;

    // The 402 entries are the bare name, 00 to 99, 900 to 999, the same two runs again with _S,
    // and a lone _S: 1 + 100 + 100 + 100 + 100 + 1. The indices below are the edges of those runs,
    // so 101 is the first after 99 and 201 the first with _S.
    const auto suffixes = equipment_texture_suffixes();
    // An assertion rather than an expectation, because the lines below index up to 401 and would
    // read past the end of a shorter list.
    ASSERT_EQ(suffixes.size(), 402u);
    EXPECT_EQ(suffixes[0], "");
    EXPECT_EQ(suffixes[1], "00");
    EXPECT_EQ(suffixes[100], "99");
    EXPECT_EQ(suffixes[101], "900");
    EXPECT_EQ(suffixes[201], "00_S");
    EXPECT_EQ(suffixes[301], "900_S");
    EXPECT_EQ(suffixes[401], "_S");
}

TEST(EquipmentTexture, TheSearchRunsDirectoriesThenCandidatesThenSuffixes) {
    // Each file a different size, so the winner shows in its width.
    struct Case {
        std::map<std::string, std::uint32_t> files;
        std::optional<std::uint32_t> width;
    };
    // The first case sets candidate against suffix: S0203 with 00 beats SL0203 with no suffix, so
    // one candidate goes through all its suffixes before the next is tried. The second sets
    // directory against both: even the last candidate with the last suffix, S02_S in
    // MESH\EQUIPMENT, beats an exact S0203 in MESH\BEING\TEX. The third needs a later directory
    // and S02 with 999_S. The fourth shows that a file that fails to decode does not end the
    // search.
    const std::vector<Case> cases = {
        {{{"MESH\\EQUIPMENT\\SL0203.DDS", 1}, {"MESH\\EQUIPMENT\\S020300.DDS", 2}}, 2},
        {{{"MESH\\BEING\\TEX\\S0203.DDS", 1}, {"MESH\\EQUIPMENT\\S02_S.DDS", 3}}, 3},
        {{{"MESH\\BEING\\PLAYER\\BODY\\S02999_S.DDS", 4}}, 4},
        {{{"MESH\\EQUIPMENT\\S0203.DDS", 0}, {"MESH\\EQUIPMENT\\S020301.DDS", 5}}, 5},  // 0: does not decode
        {{{"MESH\\EQUIPMENT\\OTHER.DDS", 1}}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const auto& [path, size] : c.files)
            files[path] = size ? preview_fixture::white_dds(size) : std::vector<std::uint8_t>{'D', 'D', 'S'};
        const auto fixture = yeln_client_test::catalog_of(files);
        engine::Assets<engine::Image> images;
        const auto found = resolve_equipment_texture(fixture.catalog, "SL0203", "S0203", images);
        // Stops the test on a mismatch, so that `*c.width` below is read only when the case has a
        // width.
        ASSERT_EQ(found.has_value(), c.width.has_value());
        if (found) {
            EXPECT_EQ(images.get(found->id())->width, *c.width);
        }
    }
}

// Names are matched without case, so BLADE finds Blade. With no match the first node that is not
// the scene root is taken, here (1, 2, 3) and not the root's (9, 9, 9). A tree with nothing but
// the root, or no tree at all, gives zero instead of failing.
TEST(EquipmentNodes, TranslationByNameThenFirstNonRootNode) {
    yeln_thing::node_tree::DecodedThingNodeTree tree;
    tree.nodes = {node("Scene_Root", {9, 9, 9}), node("first", {1, 2, 3}), node("Blade", {4, 5, 6})};
    EXPECT_EQ(equipment_node_translation(&tree, "BLADE"), glm::vec3(4, 5, 6));
    EXPECT_EQ(equipment_node_translation(&tree, "other"), glm::vec3(1, 2, 3));
    yeln_thing::node_tree::DecodedThingNodeTree only_root;
    only_root.nodes = {node("SCENE_ROOT", {9, 9, 9})};
    EXPECT_EQ(equipment_node_translation(&only_root, "x"), glm::vec3(0));
    EXPECT_EQ(equipment_node_translation(nullptr, "x"), glm::vec3(0));
    // The word shadow may stand anywhere in the name and in any case; m_shade holds only part of
    // it and counts as an ordinary mesh.
    EXPECT_TRUE(is_equipment_shadow_helper("m_ShadoW01"));
    EXPECT_FALSE(is_equipment_shadow_helper("m_shade"));
}

TEST(EquipmentOffsets, EachKindPlacesItsPieceRelativeToTheBone) {
    // The rest pose both turns and shifts the bone. With the back piece's sideways translation,
    // `inv * T` and `T * inv` then differ, so a swapped product would show.
    const glm::mat4 rest = translation(0, 2, 0) * glm::rotate(glm::mat4(1.0f), 0.5f, {0, 1, 0});
    const glm::mat4 inv = glm::inverse(rest);
    const std::vector<glm::mat4> rests{rest};
    glm::mat4 shoulders = inv;
    // Column 3 is the translation. Clearing it leaves only the inverse turn, so a pad is freed
    // from the bone's rest rotation but still sits at the bone itself.
    shoulders[3] = {0, 0, 0, 1};
    struct Case {
        const char* what;
        EquipmentSocketKind kind;
        glm::vec3 t;
        std::size_t bone;
        glm::mat4 expected;
    };
    // The shield takes its node translation with 0.52 added to z and ignores the rest pose. The
    // back piece swaps y and z and negates x, so (1, 2, 3) becomes (-1, 3, 2), and then undoes the
    // rest pose. A helmet does that only when its node lies far out: 0.5 is used as it is, 1.6 is
    // taken as model space. The weapon has no such limit, even at 5. A bone index with no rest
    // matrix gives the identity and drops the translation too.
    const std::vector<Case> cases = {
        {"shield", EquipmentSocketKind::Shield, {1, 2, 3}, 0, translation(1, 2, 3.52f)},
        {"back", EquipmentSocketKind::Back, {1, 2, 3}, 0, inv * translation(-1, 3, 2)},
        {"near helmet", EquipmentSocketKind::Helmet, {0, 0.5f, 0}, 0, translation(0, 0.5f, 0)},
        {"far helmet", EquipmentSocketKind::Helmet, {0, 1.6f, 0}, 0, inv * translation(0, 1.6f, 0)},
        {"weapon", EquipmentSocketKind::Weapon, {0, 5, 0}, 0, translation(0, 5, 0)},
        {"shoulders", EquipmentSocketKind::Shoulders, {7, 7, 7}, 0, shoulders},
        {"bone past the rests", EquipmentSocketKind::Shield, {1, 2, 3}, 1, glm::mat4(1.0f)},
    };
    for (const auto& c : cases) expect_mat_near(equipment_offset(c.kind, c.t, c.bone, rests), c.expected, c.what);
}

// A scale of -1 on x turns every triangle inside out. The mesh therefore swaps the second and
// third index of each triangle, which the checks on `indices[1]` and `indices[2]` read against the
// plain box.
TEST(EquipmentSpawn, ShoulderPadsAreMirroredWithReversedTriangles) {
    const auto fixture = yeln_client_test::catalog_of({{"MESH\\EQUIPMENT\\SL0101.OBJ", preview_fixture::box_model("pad")},
                                                       {"MESH\\EQUIPMENT\\SR0101.OBJ", preview_fixture::box_model("pad")}});
    Spawner s;
    // Indexed by the numbers in the bone map below: entry 1 is the left upper arm and entry 2 the
    // right. That is also why the trackers are expected to hold `i + 1`.
    const std::vector<glm::mat4> rests{glm::mat4(1.0f), translation(1, 0, 0), translation(-1, 0, 0)};
    const auto pieces = s.spawn(fixture.catalog, EquipmentSocketKind::Shoulders, "S0101",
                                {{"Bip01", 0}, {"Bip01_L_UpperArm", 1}, {"Bip01_R_UpperArm", 2}}, rests);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(s.name(pieces[0]), "equip_SL0101");
    EXPECT_EQ(s.name(pieces[1]), "equip_SR0101");
    const auto box = box_geometry({-0.5f, 0.0f, -0.25f}, {0.5f, 2.0f, 0.25f});
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s.world.get<engine::Transform>(pieces[i])->scale, glm::vec3(-1, 1, 1));
        const auto* tracker = s.world.get<EquipmentBoneTracker>(pieces[i]);
        EXPECT_EQ(tracker->bone_index, i + 1);
        EXPECT_EQ(tracker->root, s.root);
        const auto& indices = *s.meshes.get(s.world.get<engine::Mesh3d>(pieces[i])->handle.id())->indices();
        ASSERT_EQ(indices.size(), box.indices.size());
        EXPECT_EQ(indices[1], box.indices[2]);
        EXPECT_EQ(indices[2], box.indices[1]);
        // No texture anywhere: a white pixel tinted grey-blue, cut at 0.3.
        const auto* m = s.materials.get(s.world.get<engine::MeshMaterial3d<SceneMeshMaterial>>(pieces[i])->handle.id());
        EXPECT_EQ(m->uniform.base_color, glm::vec4(0.6f, 0.6f, 0.65f, 1.0f));
        EXPECT_EQ(m->uniform.fog_params, glm::vec4(0, 0, 1, 0.3f));
        EXPECT_EQ(m->alpha_mode, engine::AlphaMode::Mask);
        EXPECT_TRUE(m->double_sided);
    }
}

TEST(EquipmentSpawn, HelmetsFindTheirBoneOrLogWhyNot) {
    // The far node puts its submesh in head space (THING words are x, z, y).
    const auto thing = thing_file(4, {tree_node("m_near").with_words(0, 0, 0.5f), tree_node("m_far").with_words(0, 0, 1.6f)},
                                  {preview_fixture::thing_box("m_near"), preview_fixture::thing_box("m_far")});
    const auto fixture = yeln_client_test::catalog_of({{"MESH\\EQUIPMENT\\H1.OBJ", thing}});
    // One helmet can hang from two bones. The near submesh stays on k_weapon09, while the far one
    // goes to Bip01_Head and has that bone's rest pose taken out: -3 + 1.6 leaves it at y = -1.4.
    const std::vector<glm::mat4> rests{glm::mat4(1.0f), translation(0, 3, 0)};

    Spawner with_socket;
    const auto pieces =
        with_socket.spawn(fixture.catalog, EquipmentSocketKind::Helmet, "h1", {{"k_weapon09", 0}, {"Bip01_Head", 1}},
                          rests);
    ASSERT_EQ(pieces.size(), 2u);
    const auto* near = with_socket.world.get<EquipmentBoneTracker>(pieces[0]);
    const auto* far = with_socket.world.get<EquipmentBoneTracker>(pieces[1]);
    EXPECT_EQ(near->bone_index, 0u);
    expect_mat_near(near->offset, translation(0, 0.5f, 0), "near");
    EXPECT_EQ(far->bone_index, 1u);
    expect_mat_near(far->offset, glm::inverse(rests[1]) * translation(0, 1.6f, 0), "far");

    // Has to exist before the spawns whose messages it counts. It stays alive over both failures,
    // so each count also shows that the other spawn did not log the same line.
    engine::log::Capture capture;
    Spawner no_bones;
    EXPECT_TRUE(no_bones.spawn(fixture.catalog, EquipmentSocketKind::Helmet, "h1", {}).empty());
    EXPECT_EQ(capture.count_containing("[EQUIP] Bones not found: k_weapon09 or Some(\"Bip01_Head\")"), 1u);
    Spawner missing;
    // The shield's bone is given here, so the absent model is the only reason left for spawning
    // nothing.
    EXPECT_TRUE(missing.spawn(fixture.catalog, EquipmentSocketKind::Shield, "nothing", {{"k_weapon02", 0}}).empty());
    EXPECT_EQ(capture.count_containing("[EQUIP] OBJ not found: MESH\\EQUIPMENT\\NOTHING.OBJ"), 1u);
}

TEST(EquipmentSpawn, AnExplicitTextureBeatsTheSubmeshTokenAndTheDefault) {
    AtmSection s{.name = "blade", .geometry = box_geometry({0, 0, 0}, {1, 1, 1})};
    s.region = material_region({36}, {material_record("m_tok")});
    const auto fixture = yeln_client_test::catalog_of({{"MESH\\EQUIPMENT\\W1.OBJ", atm_file(s, {})},
                                                       {"MESH\\EQUIPMENT\\M_TOK.DDS", preview_fixture::white_dds(2)},
                                                       {"MESH\\EQUIPMENT\\CHOSEN.DDS", preview_fixture::white_dds(4)}});
    // The two textures differ in width, so the width tells which one was picked: 2 is the
    // submesh's own token, 4 the explicit stem. The explicit one is passed in lower case and still
    // finds CHOSEN.DDS.
    for (const auto& [explicit_texture, width] :
         std::vector<std::pair<std::optional<std::string_view>, std::uint32_t>>{{std::nullopt, 2u}, {"chosen", 4u}}) {
        Spawner sp;
        const auto pieces = sp.spawn(fixture.catalog, EquipmentSocketKind::Weapon, "w1", {{"k_weapon01", 0}}, {},
                                     explicit_texture);
        ASSERT_EQ(pieces.size(), 1u);
        const auto* m = sp.materials.get(sp.world.get<engine::MeshMaterial3d<SceneMeshMaterial>>(pieces[0])->handle.id());
        EXPECT_EQ(sp.images.get(m->color_texture.id())->width, width);
        // A textured piece is drawn with a white base colour, so the grey-blue tint belongs only
        // to pieces without a texture.
        EXPECT_EQ(m->uniform.base_color, glm::vec4(1.0f));
    }
}

TEST(EquipmentTrackers, PiecesFollowTheirBoneAndKeepTheirMirror) {
    engine::App app;
    app.add_systems(engine::Update, tick_equipment_bone_trackers);
    auto& w = app.world();
    const glm::mat4 bone = translation(1, 2, 3) * glm::rotate(glm::mat4(1.0f), 0.7f, {0, 0, 1});
    // The pose holds two matrices, so bone index 1 is the last valid one and index 7 below lies
    // outside it.
    const auto root = w.spawn(AnimatedThingPose{{glm::mat4(1.0f), bone}});
    const glm::mat4 offset = translation(0, 1, 0);
    const auto plain = w.spawn(engine::Transform{}, EquipmentBoneTracker{offset, 1, root});
    const auto mirrored =
        w.spawn(engine::Transform::from_scale({-1, 1, 1}), EquipmentBoneTracker{glm::mat4(1.0f), 1, root});
    // A bone index outside the pose, or a root with no pose as for `orphan`, must leave the
    // transform alone. The odd positions 5 and 6 would be lost if the system wrote an identity or
    // a zero instead.
    const auto lost = w.spawn(engine::Transform::from_xyz(5, 5, 5), EquipmentBoneTracker{offset, 7, root});
    const auto orphan = w.spawn(engine::Transform::from_xyz(6, 6, 6), EquipmentBoneTracker{offset, 0, w.spawn()});
    // Several frames, because the system overwrites the same transform it takes the mirror from: a
    // sign that was lost or flipped on each pass would show by the second or third update.
    for (int frame = 0; frame < 3; ++frame) {
        app.update();
        // The bone comes first in the product: the offset is given in the bone's space, so it
        // turns along with the bone.
        expect_mat_near(w.get<engine::Transform>(plain)->compute_matrix(), bone * offset, "plain");
        EXPECT_LT(w.get<engine::Transform>(mirrored)->scale.x, 0.0f) << frame;
        EXPECT_EQ(w.get<engine::Transform>(lost)->translation, glm::vec3(5));
        EXPECT_EQ(w.get<engine::Transform>(orphan)->translation, glm::vec3(6));
    }
    // A mirrored matrix has a negative determinant, which no rotation with positive scales can
    // produce. The decomposition has to carry the sign in the scale, or the matrix would not come
    // back the same.
    expect_mat_near(decompose_bone_matrix(bone * glm::scale(glm::mat4(1.0f), {-2, 1, 1})).compute_matrix(),
                    bone * glm::scale(glm::mat4(1.0f), {-2, 1, 1}), "a mirrored matrix round-trips");
}

TEST(EquipmentTexture, ABrokenTextureIsWarnedOncePerFileHoweverOftenItIsTried) {
    // The equipment texture lookup, tried again for every body that wears
    // the item: an entry whose LZO stream claims 256 MiB and a garbage DDS.
    using yeln_archive::name_hash::compute_name_hash_pair;
    // The first entry is stored properly and fails only when its bytes are decoded. The second is
    // added raw, under the hash pair of its name, and fails already when it is unpacked.
    auto dir = GameDirBuilder()
                   .archive("mesh.bhl",
                            ArchiveBuilder()
                                .add_file("MESH\\EQUIPMENT\\W10001.DDS", std::string_view("garbage"))
                                .add_raw(compute_name_hash_pair("MESH\\EQUIPMENT\\W10002.DDS"),
                                         std::vector<std::uint8_t>(64, 0x11), 256u * 1024 * 1024))
                   .build();
    const auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "test");
    ASSERT_TRUE(catalog) << catalog.error().message();
    engine::Assets<engine::Image> images;
    engine::log::Capture capture;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(resolve_equipment_texture(*catalog, "W10001", "W10001", images));
        EXPECT_FALSE(resolve_equipment_texture(*catalog, "W10002", "W10002", images));
    }
    // Two in total over three rounds means one warning for each file. The two counts after it show
    // that neither file took both, and that the second stopped at extraction.
    EXPECT_EQ(capture.count_containing("cannot be used and is skipped"), 2u);
    EXPECT_EQ(capture.count_containing("W10001.DDS cannot be used and is skipped: "), 1u);
    EXPECT_EQ(capture.count_containing("W10002.DDS cannot be used and is skipped: Failed to extract "), 1u);
}
