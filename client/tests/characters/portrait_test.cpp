/*
 * Checks portrait framing from the text table to the camera: lines are parsed into rows, rows go
 * into a PortraitSetConfig, a key or a selected target picks a profile from it, and the profile
 * places a camera. Later tests cover loading the table from the archives, giving party members
 * their slots, and the normals and triangle order of preview meshes. Many tests run a list of
 * cases through one call, with profiles told apart by their eye x, so a wrong row shows in the
 * number reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <engine/app/app.hpp>

#include "../catalog_fixture.hpp"
#include "characters/portrait_capture.hpp"
#include "characters/portrait_set_config.hpp"

using namespace yeln_client::portrait_capture;
using yeln_client::portrait_set_config::parse_portrait_set;
using yeln_client::portrait_set_config::PortraitSetRow;

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// Eye and target share the x passed in, so one number names the profile and a sideways shift has
// to move both to match.
PortraitProfile profile(float eye_x, float fov = 0.5f) {
    return {{eye_x, 1, 2}, {eye_x, 4, 5}, fov};
}

// Inserts in list order, which matters because one of the fallbacks is the first row inserted.
PortraitSetConfig table(std::initializer_list<std::pair<const char*, PortraitProfile>> rows) {
    PortraitSetConfig config;
    for (const auto& [key, p] : rows) config.insert(key, p);
    return config;
}

void expect_near(glm::vec3 got, glm::vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

}  // namespace

TEST(PortraitSetTable, LinesBecomeRowsOrAreSkipped) {
    struct Case {
        const char* text;
        std::vector<PortraitSetRow> want;
    };
    const PortraitProfile p012{{0, 1, 2}, {3, 4, 5}, 0.5f};
    // A row is a key and seven numbers: eye, target, field of view. Keys are trimmed and
    // lower-cased, and fields after the eighth are ignored. A line yields no row when a number is
    // missing, unreadable or not finite, when the field of view is 0 or less, or when its first
    // non-blank character is / or #. Signs and exponents are read, so +1e1 gives 10 and -2.5e-1
    // gives -0.25.
    const Case cases[] = {
        {"ph1, 0, 6.3, 2.6, 0, 6.3, 0, 0.42", {{"ph1", {{0, 6.3f, 2.6f}, {0, 6.3f, 0}, 0.42f}}}},
        {"PH1 , 0,1,2,3,4,5,0.5", {{"ph1", p012}}},
        {"ph1,0,1,2,3,4,5,0.5,extra,more", {{"ph1", p012}}},
        {"ph1,0,1,2,3,4,5", {}},
        {"ph1,0,1,2,x,4,5,0.5", {}},
        {"ph1,0,1,2,3,4,5,0", {}},
        {"ph1,0,1,2,3,4,5,-1", {}},
        {"ph1,0,1,2,3,4,5,nan", {}},
        {"ph1,inf,1,2,3,4,5,0.5", {}},
        {"// c\n/ph1,0,1,2,3,4,5,0.5\n \t# c\n\n", {}},
        {"npc_a,+1e1,-2.5e-1,2,3,4,5,0.5\r\nmob_b,0,1,2,3,4,5,0.5",
         {{"npc_a", {{10, -0.25f, 2}, {3, 4, 5}, 0.5f}}, {"mob_b", p012}}},
        // Unicode blanks around the line and the fields; invalid bytes do not stop the read.
        {"\xE3\x80\x80ph2\xC2\xA0,0,1,2,3,4,5,0.5\xE3\x80\x80\n\xFF\xFE\nph1,0,1,2,3,4,5,0.5",
         {{"ph2", p012}, {"ph1", p012}}},
        {"bad\xFFkey,0,1,2,3,4,5,0.5", {{"bad\xEF\xBF\xBDkey", p012}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_portrait_set(bytes_of(c.text)), c.want) << c.text;
}

TEST(PortraitSetTable, LookupsIgnoreCaseAndLaterRowsReplace) {
    PortraitSetConfig config;
    for (const auto& row :
         parse_portrait_set(bytes_of("ph2,1,1,1,1,1,1,0.5\nPH1,7,1,1,1,1,1,0.5\nph2,2,1,1,1,1,1,0.5")))
        config.insert(row.key, row.profile);
    // Three lines hold two keys. The last ph2 line, with eye x 2, replaces the first, with 1, so
    // the table counts 2 rows.
    ASSERT_NE(config.get("Ph2"), nullptr);
    EXPECT_EQ(config.get("Ph2")->eye.x, 2.0f);
    EXPECT_EQ(config.size(), 2u);
    EXPECT_EQ(config.get("ph3"), nullptr);
}

TEST(PortraitSetTable, AnyRowFallbackIsTheFirstRowOfTheFile) {
    // Neither "ph1" nor "ph2": the first row in file order answers, however the keys hash.
    for (const char* first : {"npc_00000001", "zzz", "mob_a", "a"}) {
        PortraitSetConfig config;
        config.insert(first, profile(1));
        for (int i = 0; i < 20; ++i) config.insert("row" + std::to_string(i), profile(2));
        config.insert(first, profile(3));  // replaced in place
        // Only 3 is right: a 2 would mean the first row lost its place to the rows after it, a 1
        // that its replacement was not stored.
        EXPECT_EQ(config.player_profile(), profile(3)) << first;
        EXPECT_EQ(resolve_profile_key(config, "unknown"), profile(3)) << first;
    }
}

TEST(PortraitProfiles, KeysFallBackAndTheSecondSkeletonShifts) {
    struct Case {
        const char* name;
        PortraitSetConfig config;
        const char* key;
        PortraitProfile want;
    };
    PortraitProfile player_shifted = PLAYER_DEFAULT_PROFILE;
    player_shifted.eye.x = player_shifted.target.x = -0.16f;
    // The order is the key's own row, then ph1, then ph2, then the first row, then the built-in
    // profile. A request for ph2 also moves eye and target by -0.16 in x. That shift follows the
    // key asked for, not the row that answers: npc_b served by the ph2 row keeps x 2, while ph2
    // served by the ph1 row gets 1 - 0.16 = 0.84.
    const Case cases[] = {
        {"empty table, ph2: default shifted", {}, "ph2", player_shifted},
        {"empty table, ph1", {}, "ph1", PLAYER_DEFAULT_PROFILE},
        {"own row", table({{"npc_a", profile(5)}, {"ph1", profile(1)}}), "NPC_A", profile(5)},
        {"missing key takes ph1", table({{"ph2", profile(2)}, {"ph1", profile(1)}}), "npc_b", profile(1)},
        {"missing key takes ph2", table({{"x", profile(9)}, {"ph2", profile(2)}}), "npc_b", profile(2)},
        {"ph2 from its row", table({{"ph2", profile(2)}}), "pH2", profile(1.84f)},
        {"ph2 from the ph1 row", table({{"ph1", profile(1)}}), "ph2", profile(0.84f)},
    };
    for (const Case& c : cases) {
        const PortraitProfile got = resolve_profile_key(c.config, c.key);
        SCOPED_TRACE(c.name);
        expect_near(got.eye, c.want.eye);
        expect_near(got.target, c.want.target);
        EXPECT_EQ(got.fov, c.want.fov);
    }
}

TEST(PortraitProfiles, RecipesAndNpcBodiesPickTheirSkeletonKey) {
    // Any one of head stem, body stem and frame prefix is enough for ph2, by the first digit after
    // its letters. The head is reset and the prefix restored between steps so that each ph2 answer
    // has a single cause.
    CharacterAppearanceRecipe recipe;
    recipe.body_stem = "M_BODY11002";
    recipe.frame_prefix = "PH101";
    EXPECT_EQ(player_recipe_profile_key(recipe), "ph1");
    recipe.head_stem = " m_head20003 ";
    EXPECT_EQ(player_recipe_profile_key(recipe), "ph2");
    recipe.head_stem.reset();
    recipe.frame_prefix = "ph201";
    EXPECT_EQ(player_recipe_profile_key(recipe), "ph2");
    recipe.frame_prefix = "PH101";
    recipe.body_stem = "M_BODY23002";
    EXPECT_EQ(player_recipe_profile_key(recipe), "ph2");

    // One stem is enough here too, and m_body2x shows that nothing past the first digit has to be
    // a number. With no stems at all the answer is ph1.
    EXPECT_EQ(player_body_profile_key({.player_body_stem = "m_body2x"}), "ph2");
    EXPECT_EQ(player_body_profile_key({.player_head_stem = "M_HEAD1", .player_body_stem = "M_BODY1"}), "ph1");
    EXPECT_EQ(player_body_profile_key({}), "ph1");

    // The form is npc_ or mob_ in lower case with exactly eight digits after it; seven, nine or a
    // trailing letter fail.
    for (const char* good : {"npc_01001065", "mob_00000001"})
        EXPECT_TRUE(is_original_portrait_profile_stem(good));
    for (const char* bad : {"npc_0100106", "npc_010010650", "npc_0100106a", "boss_01001065", "NPC_01001065",
                            "npc", "_01001065"})
        EXPECT_FALSE(is_original_portrait_profile_stem(bad)) << bad;
}

TEST(PortraitProfiles, SelectedTargetProfiles) {
    CharacterAppearanceRecipe second;
    second.body_stem = "M_BODY21001";
    second.frame_prefix = "PH201";
    CharacterAppearanceRecipe first;
    first.body_stem = "M_BODY11002";
    first.frame_prefix = "PH101";
    // Each player points at its recipe, so the recipes have to outlive the lookups.
    const PortraitPlayer players[] = {{"17", &first}, {"18", &second}};
    // Names are normalised before the lookup: " NPC_Red " finds npc_red, and NPC_01001065 finds
    // the lower-case row. NPC 8 also has a stem with a row of its own, so getting 3 and not 4
    // shows that the texture is asked first.
    const PortraitNpc npcs[] = {
        {.id = "7", .body_mode = "player_body", .player_head_stem = "m_head20003"},
        {.id = "8", .body_mode = "archetype", .body_texture = " NPC_Red ", .body_stem = "npc_01001065"},
        {.id = "9", .body_mode = "archetype", .body_texture = "skin", .body_stem = "NPC_01001065"},
        {.id = "10", .body_mode = "archetype", .body_texture = "npc_none", .body_stem = "npc_01001065"},
    };
    const PortraitMob mobs[] = {{"42", "mob_00000042"}, {"43", "mob_x"}};
    const PortraitTargets targets{players, npcs, mobs};
    const PortraitSetConfig config = table({{"ph1", profile(1)},
                                            {"ph2", profile(2)},
                                            {"npc_red", profile(3)},
                                            {"npc_01001065", profile(4)},
                                            {"mob_00000042", profile(6)}});

    struct Case {
        const char* key;
        PortraitProfile want;
    };
    // Ids match whole, so npc:70 does not find NPC 7. A key with no id or an unknown kind takes
    // the generic profile.
    const Case cases[] = {
        {"player:17", profile(1)},
        {"player:18", profile(1.84f)},  // ph2 row, shifted
        {"player:99", profile(1)},      // no such player: generic, unshifted
        {"npc:7", profile(1.84f)},      // player body on the second skeleton
        {"npc:8", profile(3)},          // by its body texture
        {"npc:9", profile(4)},          // texture not of the npc_ form: by its body stem
        {"npc:10", profile(1)},         // a texture without a row does not fall back to the stem
        {"npc:70", profile(1)},
        {"mob:42", profile(6)},
        {"mob:43", MONSTER_DEFAULT_PROFILE},  // stem not original: monster default
        {"mob:44", MONSTER_DEFAULT_PROFILE},  // absent monster, table rows or not
        {"npc", profile(1)},
        {"other:1", profile(1)},
    };
    for (const Case& c : cases) {
        const PortraitProfile got = target_portrait_profile(config, c.key, targets);
        SCOPED_TRACE(c.key);
        expect_near(got.eye, c.want.eye);
        expect_near(got.target, c.want.target);
        EXPECT_EQ(got.fov, c.want.fov);
    }
    EXPECT_EQ(target_portrait_profile({}, "npc:1", {}), PLAYER_DEFAULT_PROFILE);
}

TEST(PortraitCamera, ProfilesLandOnTheStage) {
    struct Case {
        PortraitProfile profile;
        glm::vec3 eye;
        glm::vec3 forward;
    };
    // The profile's origin lies at (0, -50, 0) on the stage, and the last case shows its units
    // shrinking by 0.23: eye x 10 becomes -2.3, and looking from there back to the origin is +x.
    const Case cases[] = {
        {PLAYER_DEFAULT_PROFILE, {0, -48.55f, 0.6f}, {0, 0, -1}},
        {MONSTER_DEFAULT_PROFILE, {0, -48.65f, 1.15f}, glm::normalize(glm::vec3(0, -0.3f, -1.15f))},
        {{{10, 0, 0}, {0, 0, 0}, 0.3f}, {-2.3f, -50, 0}, {1, 0, 0}},  // x is mirrored
    };
    for (const Case& c : cases) {
        engine::Transform transform;
        engine::Projection projection;
        apply_portrait_camera_from_profile(transform, projection, c.profile);
        expect_near(transform.translation, c.eye);
        expect_near(transform.forward(), c.forward);
        EXPECT_EQ(std::get<engine::PerspectiveProjection>(projection.kind).fov, c.profile.fov);
    }
    // An orthographic projection has no field of view to set: it keeps its kind and its scale of
    // 1, while the transform is still placed.
    engine::Transform transform;
    auto ortho = engine::Projection::orthographic({});
    apply_portrait_camera_from_profile(transform, ortho, PLAYER_DEFAULT_PROFILE);
    EXPECT_EQ(std::get<engine::OrthographicProjection>(ortho.kind).scale, 1.0f);
    expect_near(transform.translation, {0, -48.55f, 0.6f});
}

TEST(PortraitSetLoad, UpdateFileFirstAndOnlyOnce) {
    const auto both =
        yeln_client_test::catalog_of({{"CONFIGUPDATE\\PORTRAIT_SET.DAT", bytes_of("ph1,1,1,1,1,1,1,1")},
                                      {"CONFIG\\PORTRAIT_SET.DAT", bytes_of("ph2,2,2,2,2,2,2,1")}});
    PortraitSetConfig from_update;
    // The two files are not merged: once the update file is read, the ph2 row of the other one
    // stays absent.
    EXPECT_TRUE(yeln_client::portrait_set_config::load_portrait_set_into(from_update, both.catalog));
    EXPECT_NE(from_update.get("ph1"), nullptr);
    EXPECT_EQ(from_update.get("ph2"), nullptr);

    const auto base =
        yeln_client_test::catalog_of({{"CONFIG\\PORTRAIT_SET.DAT", bytes_of("ph2,2,2,2,2,2,2,1")}});
    PortraitSetConfig from_base;
    EXPECT_TRUE(yeln_client::portrait_set_config::load_portrait_set_into(from_base, base.catalog));
    EXPECT_NE(from_base.get("ph2"), nullptr);

    // The system tries once: a table added to the data later is not read.
    using yeln_client::scene_state::DurizIrirCatalog;
    const auto none = yeln_client_test::catalog_of({{"CONFIG\\OTHER.DAT", bytes_of("x")}});
    engine::App app;
    app.init_resource<PortraitSetConfig>();
    app.add_systems(engine::Update, yeln_client::portrait_set_config::load_portrait_set_config);
    ASSERT_TRUE(app.update());  // no game data yet: waits
    // The flag stays down while there is no catalogue, so frames spent waiting do not use up the
    // single attempt.
    EXPECT_FALSE(app.world().get_resource<PortraitSetConfig>()->load_attempted);
    // These pointers own nothing, as their deleter does nothing. The catalogues are declared
    // before the app and so outlive it; the other order would leave the app holding dangling
    // pointers while it is torn down.
    auto empty_archives =
        std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(&none.catalog, [](auto*) {});
    app.world().insert_resource(DurizIrirCatalog{none.dir.path(), empty_archives});
    app.update();
    EXPECT_TRUE(app.world().get_resource<PortraitSetConfig>()->load_attempted);
    app.world().insert_resource(DurizIrirCatalog{
        base.dir.path(),
        std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(&base.catalog, [](auto*) {})});
    app.update();
    EXPECT_TRUE(app.world().get_resource<PortraitSetConfig>()->empty());
}

TEST(PartyPortraits, MembersOtherThanTheLocalPlayerTakeSlotsInOrder) {
    using namespace yeln_client::portrait_capture::party;
    std::vector<PartyPortraitMember> members;
    for (int i = 0; i < 9; ++i)
        members.push_back({.character_id = "c" + std::to_string(i), .class_index = i});
    members[3].gender_index = -5;

    struct Case {
        std::optional<std::string_view> local;
        std::uint32_t first_slot;
        std::vector<std::string> want_ids;
    };
    const Case cases[] = {
        {"c2", 0, {"c0", "c1", "c3", "c4", "c5", "c6", "c7"}},
        {std::nullopt, 0, {"c0", "c1", "c2", "c3", "c4", "c5", "c6"}},
        {"nobody", 3, {"c0", "c1", "c2", "c3", "c4", "c5", "c6"}},
    };
    for (const Case& c : cases) {
        const auto got = desired_party_portraits(members, c.local, PARTY_PORTRAIT_LIMIT, c.first_slot);
        ASSERT_EQ(got.size(), c.want_ids.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].character_id, c.want_ids[i]);
            // Slots count the members kept, not their place in the party: with c2 as the local
            // player, c3 takes slot 2. With a first slot of 3 the seven run from 3 to 9.
            EXPECT_EQ(got[i].slot, c.first_slot + i);
        }
    }
    // A negative gender counts as 0: the first skeleton's digit.
    const auto got = desired_party_portraits(members, std::nullopt, PARTY_PORTRAIT_LIMIT, 0);
    // Nobody is left out in this call, so got[i] lines up with members[i] and got[3] is the member
    // given gender -5.
    EXPECT_EQ(got[3].recipe.frame_prefix, "PH101");
    EXPECT_EQ(got[3].recipe.body_stem, "M_BODY11002");  // class 3 wraps to 0
    EXPECT_EQ(got[2].recipe.body_stem, "M_BODY13001");
    EXPECT_TRUE(desired_party_portraits(members, std::nullopt, 0, 0).empty());
}

TEST(PreviewGeometry, NormalsAndEquipmentWinding) {
    // Seventeen floats make five normals and two left over. (0, 3, 4) has length 5 and comes out
    // as (0, 0.6, 0.8), while a zero or NaN normal comes out as zero, so no NaN reaches the mesh.
    // Mirroring flips the sign of x alone.
    const float normals[] = {0, 0, 0, 1, 0, 0, 0, 3, 4, NAN, 0, 0, 1e-30f, 0, 0, 5, 5};
    const auto mirrored = preview_normals(normals, true);
    ASSERT_EQ(mirrored.size(), 5u);  // the trailing pair is dropped
    EXPECT_EQ(mirrored[0], glm::vec3(0));
    EXPECT_EQ(mirrored[1], glm::vec3(-1, 0, 0));
    expect_near(mirrored[2], {0, 0.6f, 0.8f});
    EXPECT_EQ(mirrored[3], glm::vec3(0));
    EXPECT_EQ(mirrored[4], glm::vec3(0));  // 1 / |n| overflows
    EXPECT_EQ(preview_normals(normals, false)[1], glm::vec3(1, 0, 0));

    const std::uint16_t indices[] = {0, 1, 2, 3, 4, 5, 6};
    // With 0 the last two corners of each triangle are swapped, which reverses its facing; with 1
    // the order is kept. The seventh index completes no triangle and is dropped, and two indices
    // alone give an empty list.
    EXPECT_EQ(equipment_triangle_indices(indices, 0), (std::vector<std::uint32_t>{0, 2, 1, 3, 5, 4}));
    EXPECT_EQ(equipment_triangle_indices(indices, 1), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(equipment_triangle_indices(std::span<const std::uint16_t>(indices, 2), 0).empty());
}
