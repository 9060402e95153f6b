// The character builder on a synthetic skeleton, clips and part models.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include <engine/log/log.hpp>
#include <engine/render/material.hpp>

#include "characters/equipment.hpp"
#include "characters/player_animation.hpp"
#include "core/nameplate_anchor.hpp"
#include "preview_fixture.hpp"

using namespace yeln_client::character_preview;
using namespace preview_fixture;
using yeln_client::runtime_thing_asset::AnimatedThingInstance;
using yeln_client::runtime_thing_asset::AnimatedThingPose;
using yeln_client::runtime_thing_asset::MeshGroupMarker;

namespace {

// Keeps the order of the list, so the tests check the order of the parts as well as their
// presence.
std::vector<std::string> slots_of(const std::vector<PreviewPart>& parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.push_back(p.slot);
    return out;
}

// An entity without a name gives an empty string, so a comparison fails cleanly instead of reading
// through null.
std::string name_of(const engine::World& w, engine::Entity e) {
    const auto* n = w.get<engine::Name>(e);
    return n ? n->name : std::string();
}

// Joint indices and weights of a built segment mesh, vertex by vertex.
std::vector<glm::uvec4> joints_of(const engine::Mesh& mesh) {
    const auto* attribute = mesh.attribute(yeln_client::gpu_animated_thing_material::JOINT_INDEX_ATTRIBUTE.id);
    // A mesh without the attribute gives an empty list, which the callers' size checks or
    // comparisons then catch.
    if (!attribute) return {};
    // The attribute is stored as raw bytes, 16 for each vertex: 128 bytes make 8 entries.
    std::vector<glm::uvec4> out(attribute->data.size() / sizeof(glm::uvec4));
    // Copying the bytes avoids reading them through a cast pointer, which alignment and aliasing
    // rules could forbid.
    std::memcpy(out.data(), attribute->data.data(), out.size() * sizeof(glm::uvec4));
    return out;
}

}  // namespace

TEST(PreviewPartList, OptionalSlotsNeedBothStemsAndTheSecondHandAndFootSwapTheirLetter) {
    auto recipe = body_only_recipe();
    EXPECT_EQ(slots_of(preview_part_list(recipe)), std::vector<std::string>{"body"});

    recipe.head_stem = "M_HEAD1";  // no texture stem: left out
    // The "M_HANDA" at the front is what the second hand rewrites to "M_HANDB"; the digits after
    // it stay.
    recipe.hand_stem = "M_HANDA11002";
    recipe.hand_texture_stem = "HANDTEX";
    recipe.foot_stem = "M_FOOT11002";  // no "M_FOOTA": the same file twice
    recipe.foot_texture_stem = "FOOTTEX";
    recipe.cloak_stem = "M_CLOAK1";
    recipe.cloak_texture_stem = "CLOAKTEX";
    const auto parts = preview_part_list(recipe);
    // A second hand or foot follows directly after its first, and the skipped head leaves no gap
    // or empty entry.
    EXPECT_EQ(slots_of(parts), (std::vector<std::string>{"body", "hands", "hands_b", "feet", "feet_b", "cloak"}));
    EXPECT_EQ(parts[1].model_path, "MESH\\BEING\\PLAYER\\HAND\\M_HANDA11002.ATM");
    EXPECT_EQ(parts[2].model_path, "MESH\\BEING\\PLAYER\\HAND\\M_HANDB11002.ATM");
    // With no letter to swap, the second foot is still listed and loads the same model again.
    EXPECT_EQ(parts[3].model_path, parts[4].model_path);
    EXPECT_EQ(parts[5].model_path, "MESH\\BEING\\PLAYER\\CLOAK\\M_CLOAK1.ATM");
    EXPECT_EQ(parts[5].texture_stem, "CLOAKTEX");
}

TEST(CharacterBuilder, BuildsTheRootWithItsAnimationStateAndOneChildPerSegment) {
    auto files = base_files();
    // The pair sets the clip's time range. The builder takes its length, 1.25 - 0.5 = 0.75, and
    // not its end time.
    files[clip_path("IDLE02")] = clip(std::pair{0.5f, 1.25f});
    files[clip_path("RUN")] = clip();
    const auto fixture = yeln_client_test::catalog_of(files);
    Stage stage;
    // Scale and vertical offset differ from 1 and 0 so that the height check below can tell their
    // effects apart.
    const auto root = stage.spawn(fixture.catalog, body_only_recipe(),
                                  {.position = {1.0f, 2.0f, 3.0f}, .yaw = 0.0f, .scale = 0.5f, .vertical_offset = 0.25f});
    ASSERT_TRUE(root);
    const auto& w = stage.world;
    EXPECT_TRUE(w.get<CharacterPreview>(*root));
    EXPECT_EQ(name_of(w, *root), "CharacterPreview");

    // Feet at -0.4 and -0.6: the root rises by 0.6 × scale, plus the offset.
    const auto* t = w.get<engine::Transform>(*root);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->translation.x, 1.0f, 1e-6f);
    // With the numbers in: 2.0 + 0.3 + 0.25 = 2.55. The lower foot decides, so neither foot ends
    // up below the given position; the offset is not scaled.
    EXPECT_NEAR(t->translation.y, 2.0f + 0.6f * 0.5f + 0.25f, 1e-5f);
    EXPECT_NEAR(t->translation.z, 3.0f, 1e-6f);
    // The negative x mirrors the model; code that reads the size of a preview has to use y or z.
    EXPECT_EQ(t->scale, glm::vec3(-0.5f, 0.5f, 0.5f));
    // Yaw 0 is a half turn about the vertical axis.
    EXPECT_NEAR(std::abs(t->rotation.y), 1.0f, 1e-6f);
    EXPECT_NEAR(t->rotation.w, 0.0f, 1e-6f);

    const auto* instance = w.get<AnimatedThingInstance>(*root);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->mesh_name, "PreviewCharacter");
    // Clip assets are named "PREVIEW_" plus the clip's suffix, which lets the tests tell which
    // file ended up in which field.
    EXPECT_EQ(stage.clips.get(instance->asset.id())->name, "PREVIEW_IDLE");
    const auto* set = w.get<yeln_client::player_animation::PlayerAnimationSet>(*root);
    ASSERT_TRUE(set);
    // Both are checked before the lines below read through them; a missing optional clip leaves
    // its field empty.
    ASSERT_TRUE(set->bored_clip && set->run_clip);
    EXPECT_EQ(stage.clips.get(set->bored_clip->id())->name, "PREVIEW_IDLE02");
    EXPECT_EQ(stage.clips.get(set->run_clip->id())->name, "PREVIEW_RUN");
    EXPECT_NEAR(set->bored_duration, 0.75f, 1e-4f);
    EXPECT_FALSE(set->action_clip);
    EXPECT_EQ(set->bored_countdown, 10.0f);
    const auto* pose = w.get<AnimatedThingPose>(*root);
    ASSERT_TRUE(pose);
    // One matrix for each of the skeleton's six nodes, so the valid joint indexes are 0 to 5.
    EXPECT_EQ(pose->node_world_matrices.size(), 6u);

    // The head sits at y 2.3 in the bind pose: the nameplate 1.65 above it.
    const auto* plate = w.get<yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor>(*root);
    ASSERT_TRUE(plate);
    // The plate is anchored to the character's own root, and the builder leaves it switched off.
    EXPECT_EQ(plate->anchor, *root);
    EXPECT_FALSE(plate->enabled);
    // That makes 3.95 in the character's own units: the root's scale of 0.5 is not applied to the
    // offset.
    EXPECT_NEAR(plate->offset.y, 2.3f + 1.65f, 1e-5f);

    const auto segments = stage.below<MeshGroupMarker>(*root);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(name_of(w, segments[0]), "PreviewSegment_body");
    EXPECT_TRUE(w.get<engine::NoFrustumCulling>(segments[0]));
    const auto* marker = w.get<MeshGroupMarker>(segments[0]);
    // The box model carries no skin records, so the segment is rigid and has no inverse bind
    // matrices to hold.
    EXPECT_FALSE(marker->skinned);
    EXPECT_FALSE(marker->inverse_bind_matrices);
    // A rigid "m_body" follows the spine: node 4, as siblings are read before children.
    const auto* mesh = stage.meshes.get(w.get<engine::Mesh3d>(segments[0])->handle.id());
    ASSERT_TRUE(mesh);
    const auto joints = joints_of(*mesh);
    // The box has eight corner vertices; the count also keeps the loop below from passing on an
    // empty list.
    ASSERT_EQ(joints.size(), 8u);
    for (const auto& j : joints) EXPECT_EQ(j, glm::uvec4(4, 0, 0, 0));
    const auto* material = stage.materials.get(
        w.get<engine::MeshMaterial3d<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial>>(segments[0])
            ->handle.id());
    ASSERT_TRUE(material);
    EXPECT_EQ(material->alpha_mode, engine::AlphaMode::Mask);
    // The alpha cutoff travels in the w component of fog_params; 0.3 is the value for slots other
    // than hair.
    EXPECT_FLOAT_EQ(material->uniform.fog_params.w, 0.3f);
    EXPECT_TRUE(material->color_texture);
    EXPECT_EQ(material->pose_palette_binding.slot, 0xFFFFFFFFu);
}

TEST(CharacterBuilder, WithoutOptionalClipsOrFeetTheDefaultsHold) {
    auto files = base_files();
    // The argument leaves the feet out of the skeleton, so there is nothing to measure the lift
    // from.
    files[SKELETON_PATH] = skeleton(false);
    const auto fixture = yeln_client_test::catalog_of(files);
    Stage stage;
    const auto root = stage.spawn(fixture.catalog, body_only_recipe(), {.position = {0, 5, 0}, .scale = 1.0f});
    ASSERT_TRUE(root);
    const auto* set = stage.world.get<yeln_client::player_animation::PlayerAnimationSet>(*root);
    EXPECT_FALSE(set->bored_clip);
    EXPECT_FALSE(set->run_clip);
    // A length of 1 rather than 0 stands in when there is no bored clip.
    EXPECT_EQ(set->bored_duration, 1.0f);
    // Neither foot lift nor offset applies, so the root stays at exactly the given height of 5.
    EXPECT_NEAR(stage.world.get<engine::Transform>(*root)->translation.y, 5.0f, 1e-6f);
}

TEST(CharacterBuilder, OnlyTheHairSlotIsCutAtTheLowerAlpha) {
    auto files = base_files();
    files["MESH\\BEING\\PLAYER\\HAIR\\M_HAIR1.ATM"] = box_model("m_hair");
    // The cloak's file is called HAIR on purpose: a cutoff chosen by file name instead of slot
    // would give the cloak 0.05 and fail below.
    files["MESH\\BEING\\PLAYER\\CLOAK\\HAIR.ATM"] = box_model("m_cape");
    auto recipe = body_only_recipe();
    recipe.hair_stem = "M_HAIR1";
    recipe.hair_texture_stem = "NOTEX";  // missing texture: untextured, still drawn
    recipe.cloak_stem = "HAIR";
    recipe.cloak_texture_stem = "NOTEX";
    const auto fixture = yeln_client_test::catalog_of(files);
    Stage stage;
    const auto root = stage.spawn(fixture.catalog, recipe);
    ASSERT_TRUE(root);
    std::map<std::string, float> cutoffs;
    std::map<std::string, engine::Entity> by_name;
    for (engine::Entity e : stage.below<MeshGroupMarker>(*root)) {
        const auto* m = stage.materials.get(
            stage.world.get<engine::MeshMaterial3d<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial>>(e)
                ->handle.id());
        cutoffs[name_of(stage.world, e)] = m->uniform.fog_params.w;
        // NOTEX is not in the catalogue, so hair and cloak have no texture, while the body's own
        // texture is found.
        EXPECT_EQ(m->color_texture.has_value(), name_of(stage.world, e) == "PreviewSegment_body");
    }
    // Indexing the map with a name that was not built yields 0, so a missing segment fails these
    // checks too.
    EXPECT_FLOAT_EQ(cutoffs["PreviewSegment_hair"], 0.05f);
    EXPECT_FLOAT_EQ(cutoffs["PreviewSegment_cloak"], 0.3f);
    EXPECT_FLOAT_EQ(cutoffs["PreviewSegment_body"], 0.3f);
}

TEST(CharacterBuilder, SkinRecordsBindWhenOneNamesASkeletonBone) {
    AtmSection skinned = box_section("m_body", {-0.5f, 0.0f, -0.25f}, {0.5f, 2.0f, 0.25f});
    // The count word is set by hand to match the number of records that follow.
    skinned.skin_count_word = 2;
    // The head record covers all eight vertices and the tail names a bone the skeleton lacks. One
    // known bone is enough to make the segment skinned.
    skinned.skins = {{.bone_name = "Bip01_Head", .vertex_indices = {0, 1, 2, 3, 4, 5, 6, 7}},
                     {.bone_name = "Bip01_Tail", .vertex_indices = {0}}};
    AtmSection unknown = box_section("m_bodyb", {-0.5f, 0.0f, -0.25f}, {0.5f, 2.0f, 0.25f});
    unknown.skin_count_word = 1;
    unknown.skins = {{.bone_name = "Bip01_Tail", .vertex_indices = {0, 1}}};
    auto files = base_files();
    // Both sections go into one model file, so a single part yields two segments, each judged by
    // its own records.
    files[body_path("M_BODY1")] = atm_file(skinned, {unknown});
    const auto fixture = yeln_client_test::catalog_of(files);
    Stage stage;
    engine::log::Capture capture;
    const auto root = stage.spawn(fixture.catalog, body_only_recipe());
    ASSERT_TRUE(root);
    const auto segments = stage.below<MeshGroupMarker>(*root);
    ASSERT_EQ(segments.size(), 2u);
    const auto* first = stage.world.get<MeshGroupMarker>(segments[0]);
    const auto* second = stage.world.get<MeshGroupMarker>(segments[1]);
    EXPECT_TRUE(first->skinned);
    ASSERT_TRUE(first->inverse_bind_matrices && first->nodes);
    // The list has one matrix for each skeleton node, not one for each skin record, so joint
    // indexes can be used on it directly.
    EXPECT_EQ(first->inverse_bind_matrices->size(), 6u);
    EXPECT_FALSE(second->skinned);  // its only record names no skeleton bone: rigid on the spine
    const auto* rigid = stage.meshes.get(stage.world.get<engine::Mesh3d>(segments[1])->handle.id());
    EXPECT_EQ(joints_of(*rigid).front(), glm::uvec4(4, 0, 0, 0));
    const auto* bound = stage.meshes.get(stage.world.get<engine::Mesh3d>(segments[0])->handle.id());
    // The last vertex, index 7, is named by the head record alone, so its first joint has to be
    // node 5.
    EXPECT_EQ(joints_of(*bound).back().x, 5u);  // the head
    const auto lines = capture.stderr_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[PREVIEW] Skipped skin records for missing joints: Bip01_Tail"),
              lines.end());
}

// Each case breaks one file of a set that otherwise builds, so the message can be traced to that
// one change.
TEST(CharacterBuilder, FailuresSayWhyAndLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::function<void(std::map<std::string, std::vector<std::uint8_t>>&)> edit;
        // Just the start of the expected message, since a decoding error may add its own details
        // after the colon.
        std::string line;
    };
    const std::vector<Case> cases = {
        {"no skeleton", [](auto& f) { f.erase(SKELETON_PATH); }, "[PREVIEW] Failed to load ATF: " + SKELETON_PATH},
        {"bad skeleton", [](auto& f) { f[SKELETON_PATH] = {'A', 'T', 'F'}; }, "[PREVIEW] Failed to decode ATF: "},
        {"no idle", [](auto& f) { f.erase(clip_path("IDLE")); }, "[PREVIEW] Failed to load IDLE animation for PH101"},
        {"no parts", [](auto& f) { f[body_path("M_BODY1")] = {'x'}; },
         "[PREVIEW] No mesh segments loaded for preview character"},
    };
    for (const auto& c : cases) {
        auto files = base_files();
        c.edit(files);
        const auto fixture = yeln_client_test::catalog_of(files);
        // A new stage for each case starts with an empty world, so the entity count below covers
        // this attempt alone.
        Stage stage;
        engine::log::Capture capture;
        EXPECT_FALSE(stage.spawn(fixture.catalog, body_only_recipe())) << c.what;
        // Failure must not leave a half-built root or loose segments in the world, even when the
        // skeleton and idle clip were loaded first.
        EXPECT_EQ(stage.world.entity_count(), 0u) << c.what;
        const auto lines = capture.stderr_lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(c.line); }))
            << c.what;
    }
}

TEST(CharacterBuilder, AHelmetIsHungOnlyWithTheSceneMaterialStore) {
    auto files = base_files();
    // Helmets are looked up in their own folder with the OBJ extension, unlike the ATM body parts,
    // though the bytes here are the same kind of box model.
    files["MESH\\EQUIPMENT\\H10001.OBJ"] = box_model("h_top");
    auto recipe = body_only_recipe();
    recipe.helmet_stem = "H10001";
    const auto fixture = yeln_client_test::catalog_of(files);
    for (const bool with_store : {false, true}) {
        Stage stage;
        const auto root = stage.spawn(fixture.catalog, recipe, {}, with_store);
        // A missing store costs just the helmet: the character itself is still built.
        ASSERT_TRUE(root);
        const auto pieces = stage.below<yeln_client::equipment::EquipmentBoneTracker>(*root);
        ASSERT_EQ(pieces.size(), with_store ? 1u : 0u);
        // Without the store the list is empty, so reading pieces[0] below would be out of range.
        if (!with_store) continue;
        EXPECT_EQ(name_of(stage.world, pieces[0]), "equip_H10001");
        // No "k_weapon09" in this skeleton: the head (node 5) holds it.
        EXPECT_EQ(stage.world.get<yeln_client::equipment::EquipmentBoneTracker>(pieces[0])->bone_index, 5u);
    }
}

TEST(PreviewRules, RecordChoicesAreRaisedToZeroAndTheLiveEquipmentWinsForTheCharacterInPlay) {
    yeln_protocol::character::CharacterDto c;
    c.id = "00000000-0000-0000-0000-00000000000a";
    c.class_index = -3;
    c.gender_index = 1;
    c.region_index = 4;
    const auto looks = create_state_from_dto(c);
    // The negative class is raised to 0, while gender 1 and region 4 pass through to the second
    // and last places.
    EXPECT_EQ(looks, (AppearanceIndexes{0, 1, 0, 0, 0, 0, 4}));

    EquippedItemDto record_helmet;
    record_helmet.instance_id = "record-helmet";
    record_helmet.slot_key = "helmet";
    c.equipped_items = {record_helmet};
    EquippedItemDto live_armor;
    live_armor.instance_id = "live-armor";
    yeln_client::dfm_equip_ui::EquippedItemsState live;
    live.items["armor"] = live_armor;

    yeln_net_client::SelectedCharacterSession nobody;
    auto worn = selected_preview_equipment(c, nobody, live);
    // The result points into the record itself, so c and its item list must stay alive and
    // unchanged while worn is used. Index 5 is the helmet and index 0 the armour.
    EXPECT_EQ(worn[5], &c.equipped_items[0]);  // not in play: the record's items
    EXPECT_EQ(worn[0], nullptr);

    // The session now names the same character id as the record, which switches the source to the
    // live items.
    yeln_net_client::SelectedCharacterSession playing{yeln_types::CharacterId::parse(c.id)};
    worn = selected_preview_equipment(c, playing, live);
    ASSERT_TRUE(worn[0]);
    EXPECT_EQ(worn[0]->instance_id, "live-armor");
    EXPECT_EQ(worn[5], nullptr);  // in play without a live helmet: none, whatever the record says
}

TEST(PreviewRules, TheSignatureFollowsLooksSlotAndItems) {
    const AppearanceIndexes looks{1, 2, 3, 4, 5, 6, 7};
    const PreviewEquipment none{};
    // Gender leads the appearance fold, then class, hair, colour, styles, region.
    std::uint32_t appearance = 0;
    for (std::uint32_t v : {2u, 1u, 3u, 4u, 5u, 6u, 7u}) appearance = appearance * 31 + v;
    // Widened to 64 bits before the slot is mixed in: the fold for these looks is 1806531238, and
    // 67 times that no longer fits in 32 bits.
    std::uint64_t expected = std::uint64_t{appearance} * 67 + 2;
    // Each of the six equipment places multiplies by 67 even when empty. The product passes 64
    // bits and wraps, which is well defined for unsigned values, so both sides agree.
    for (int i = 0; i < 6; ++i) expected *= 67;
    EXPECT_EQ(preview_signature(looks, 2, none), expected);

    AppearanceIndexes recoloured = looks;
    recoloured.hair_color_index = 9;
    // A change of hair colour alone has to alter the signature, or the tick would keep showing the
    // old character.
    EXPECT_NE(preview_signature(recoloured, 2, none), preview_signature(looks, 2, none));
    EquippedItemDto empty_id;
    PreviewEquipment with_empty{};
    with_empty[2] = &empty_id;  // an empty instance id counts as no item
    EXPECT_EQ(preview_signature(looks, 2, with_empty), preview_signature(looks, 2, none));
    EquippedItemDto boots;
    boots.instance_id = "b";
    PreviewEquipment with_boots{};
    with_boots[2] = &boots;
    // The boots sit at index 2, so three places follow and the single letter is multiplied by 67
    // three times: 98 × 300763 = 29474774.
    EXPECT_EQ(preview_signature(looks, 2, with_boots), expected + std::uint64_t{'b'} * 67 * 67 * 67);
}

TEST(PreviewRules, EquipmentReplacesRecipePartsOnlyWhenItsStemsAreThere) {
    const AppearanceIndexes looks{};
    const auto base = yeln_client::character_appearance::resolve_create_appearance(looks);
    EquippedItemDto boots_stem_only, cape_no_texture, helmet_no_stem, armor;
    // Boots need both stems to count; with the texture stem absent the whole item is passed over
    // and the recipe keeps its own feet.
    boots_stem_only.equipment_stem = "M_FOOTA9";
    cape_no_texture.equipment_stem = "M_CLOAK9";
    armor.equipment_stem = "M_BODY9";
    armor.equipment_texture_stem = "BODY9";
    // The places go by index: armour 0, boots 2, cape 4 and helmet 5; null means nothing is worn
    // there.
    PreviewEquipment worn{&armor, nullptr, &boots_stem_only, nullptr, &cape_no_texture, &helmet_no_stem};
    const auto recipe = dressed_recipe(looks, worn);
    EXPECT_EQ(recipe.body_stem, "M_BODY9");
    EXPECT_EQ(recipe.body_texture_stem, "BODY9");
    EXPECT_EQ(recipe.foot_stem, base.foot_stem);
    // Unlike the boots, a cape takes over the model stem even without a texture stem.
    EXPECT_EQ(recipe.cloak_stem, "M_CLOAK9");
    EXPECT_FALSE(recipe.cloak_texture_stem);  // so the cloak part is left out
    EXPECT_FALSE(recipe.helmet_stem);
    // These views look into the strings of base, which therefore has to outlive them.
    std::optional<std::string_view> hair, hair_texture;
    if (base.hair_stem) hair = *base.hair_stem;
    if (base.hair_texture_stem) hair_texture = *base.hair_texture_stem;
    // The expected hair comes from the same resolver with false as its last argument: a worn
    // helmet without a stem must not change the hair as a covering one could.
    const auto [h, ht] = yeln_client::character_appearance::resolve_retail_covered_hair(hair, hair_texture, false);
    EXPECT_EQ(recipe.hair_stem, h);
    EXPECT_EQ(recipe.hair_texture_stem, ht);
}

TEST(CharacterBuilder, AParentListedAfterItsChildIsStillTheIdentityWhenTheChildIsPlaced) {
    // Reading order: A, its children Bip01_Head and Z, then Z's child, a
    // second "A". The head's parent name finds that later "A" (the later of a
    // name wins), placed after the head: the head's bind matrix is its own
    // local one, not lifted by Z's 10 units.
    TreeNode z = tree_node("Z", {tree_node("A")});
    z.with_words(0.0f, 10.0f, 0.0f);
    auto files = base_files();
    // z is copied into the tree here, so its 10 units have to be set beforehand.
    files[SKELETON_PATH] = atf_node_tree_file({tree_node("A", {tree_node("Bip01_Head").with_words(0.0f, 0.5f, 0.0f), z})});
    const auto fixture = yeln_client_test::catalog_of(files);
    Stage stage;
    const auto root = stage.spawn(fixture.catalog, body_only_recipe());
    ASSERT_TRUE(root);
    const auto* plate = stage.world.get<yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor>(*root);
    ASSERT_TRUE(plate);
    // This gives 2.15; had Z's lift reached the head through the later "A", the plate would sit at
    // 12.15.
    EXPECT_NEAR(plate->offset.y, 0.5f + 1.65f, 1e-5f);
}
