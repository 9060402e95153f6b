// Player-style bodies: the frame-prefix and part tables, the assembled body
// on synthetic skeleton, clip and part files, riding, and the cloak rule.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/app/app.hpp>
#include <yeln_fixture/act.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>

#include "../../catalog_fixture.hpp"
#include "../body_fixture.hpp"
#include "characters/mount_effects.hpp"
#include "characters/npc_spawner/player_bodies.hpp"
#include "characters/player_animation.hpp"
#include "core/combat_feedback_anchor.hpp"
#include "core/nameplate_anchor.hpp"
#include "engine/log/log.hpp"

namespace {

using namespace yeln_fixture;
using namespace yeln_client::npc_spawner;
using yeln_client::player_animation::PlayerAnimationSet;
using yeln_client::player_animation::PlayerFramePrefix;

// Builds the smallest request for a test. The optional stems come in the order weapon, shield,
// mount, so a rider without weapon or shield passes two nullopts before the mount; a nullopt
// leaves that slot empty.
PlayerBodyRequest with(std::string body, std::optional<std::string> weapon = std::nullopt,
                       std::optional<std::string> shield = std::nullopt,
                       std::optional<std::string> mount = std::nullopt) {
    PlayerBodyRequest r;
    r.body_stem = std::move(body);
    r.weapon_stem = std::move(weapon);
    r.shield_stem = std::move(shield);
    r.mount_body_stem = std::move(mount);
    return r;
}

TEST(PlayerBodyNames, FramePrefixFollowsGenderWeaponShieldAndMount) {
    // One row per rule of the prefix. PH is on foot and PM mounted, the next digit is the first
    // one after M_BODY (1 where there is none), and the last two follow weapon and shield.
    // M_BODY21002 unarmed gives PH201; M_BODY11001 with W05A gives PH102, and PH104 once a shield
    // joins it. On a mount, a shield gives 02 whatever the weapon: W22A falls from PM109 to PM102.
    struct Case {
        PlayerBodyRequest request;
        std::string prefix;
    };
    // The override is returned untouched: this body on its own would give PH101, yet PH205 is
    // expected.
    PlayerBodyRequest overridden = with("M_BODY11001");
    overridden.frame_prefix_override = "PH205";
    const std::vector<Case> cases{
        {with("M_BODY11001"), "PH101"},
        {with("M_BODY21002"), "PH201"},
        {with("M_BODY1"), "PH101"},
        {with("M_BODY"), "PH101"},
        {with("M_BODY11001", "W05A"), "PH102"},
        {with("M_BODY11001", "sword"), "PH101"},
        {with("M_BODY11001", "W05A", "S01"), "PH104"},
        {with("M_BODY11001", "W05A", std::nullopt, "MOUNT_BODY500"), "PM102"},
        {with("M_BODY11001", "W22A", std::nullopt, "MOUNT_BODY500"), "PM109"},
        {with("M_BODY11001", "W22A", "S01", "MOUNT_BODY500"), "PM102"},
        {with("M_BODY11001", std::nullopt, "S01", "MOUNT_BODY500"), "PM102"},
        {with("M_BODY21001", std::nullopt, std::nullopt, "MOUNT_BODY500"), "PM201"},
        {overridden, "PH205"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(player_frame_prefix(c.request), c.prefix)
            << c.request.body_stem << " " << c.request.weapon_stem.value_or("-");
}

TEST(PlayerBodyNames, PartSlotsListTheGivenStemsWithTheirTextures) {
    // The body stem is in lower case on purpose: the mesh path must come out in upper case, while
    // a texture named explicitly keeps the case it was given.
    PlayerBodyRequest r = with("m_body11002");
    r.body_texture = "m_body1100203";
    r.hand_stem = "M_HANDA11002";
    r.cloak_stem = "m_cloak01";
    r.pants_stem = "M_PANTS1";
    r.pants_texture = "x";
    const auto slots = player_part_slots(r);
    ASSERT_EQ(slots.size(), 5u);
    // The order is part of the expectation. A single hand stem yields two meshes, M_HANDA11002 and
    // its B twin, which share one texture: the letter is dropped and 01 added, giving
    // M_HAND1100201. The cloak has no texture of its own here and falls back to its upper-case
    // stem without a suffix. The body alone has the force flag set.
    const std::vector<std::tuple<std::string, std::string, std::string, bool>> expected{
        {"body", "MESH\\BEING\\PLAYER\\BODY\\M_BODY11002.ATM", "m_body1100203", true},
        {"handa", "MESH\\BEING\\PLAYER\\HAND\\M_HANDA11002.ATM", "M_HAND1100201", false},
        {"handb", "MESH\\BEING\\PLAYER\\HAND\\M_HANDB11002.ATM", "M_HAND1100201", false},
        {"pants", "MESH\\BEING\\PLAYER\\PANTS\\M_PANTS1.ATM", "x", false},
        {"cloak", "MESH\\BEING\\PLAYER\\CLOAK\\M_CLOAK01.ATM", "M_CLOAK01", false},
    };
    // The size assertion above keeps this index inside the expected list, which also has five
    // rows.
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(std::tuple(slots[i].part_name, slots[i].mesh_path, slots[i].texture_stem, slots[i].force_part_texture),
                  expected[i]);
    // A body without a texture gets the 01 suffix as well, so M_BODY1 becomes M_BODY101.
    EXPECT_EQ(player_part_slots(with("M_BODY1")).front().texture_stem, "M_BODY101");
}

const std::string FRAME = "MESH\\BEING\\PLAYER\\FRAME\\";

// The least an assembled body needs, keyed by upper-case archive path. What is left out matters as
// much: there is no run clip, PM101 has no second idle, and there are no head, hand, foot or pants
// models, so the tests can tell what a body does without them. The mount's link_ride01 node
// carries (0, 3, 0), which the riding test expects back as the rider's position.
std::map<std::string, std::vector<std::uint8_t>> player_files() {
    TreeNode head = tree_node("Bip01_Head");
    head.with_words(0.0f, 1.6f, 0.0f);
    return {{FRAME + "PH1.ATF", atf_node_tree_file({tree_node("Bip01", {head})})},
            {FRAME + "PH101IDLE.ACT", body_fixture::still_clip()},
            {FRAME + "PH101IDLE02.ACT", body_fixture::still_clip()},
            {FRAME + "PM101IDLE.ACT", body_fixture::still_clip()},
            {"MESH\\BEING\\PLAYER\\BODY\\M_BODY11001.ATM", body_fixture::box_part("m_body")},
            {"MESH\\BEING\\PLAYER\\CLOAK\\M_CLOAK1.ATM", body_fixture::box_part("m_cloak")},
            {"MESH\\BEING\\MOUNT\\FRAME\\MOUNT131.ATF",
             atf_node_tree_file({tree_node("Bip01", {tree_node("link_ride01").with_words(0, 3, 0)})})},
            {"MESH\\BEING\\MOUNT\\BODY\\MOUNT_BODY131.ATM", body_fixture::box_part("m_horse")}};
}

// A body world with its own catalogue of the files above, so each test that makes a Stage starts
// from fresh state.
struct Stage : body_fixture::BodyWorld {
    engine::Assets<yeln_client::scene_mesh_material::SceneMeshMaterial> equipment;
    yeln_client_test::TestCatalog catalog = yeln_client_test::catalog_of(player_files());

    // The spawner only records commands, so the queue is applied before returning; without that
    // the caller would get a root whose components cannot be read yet. Nullopt means no body was
    // built.
    std::optional<engine::Entity> spawn(const PlayerBodyRequest& r) {
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        auto root = spawn_npc_player_body(commands, {stores(), equipment}, catalog.catalog, r);
        queue.apply(world);
        return root;
    }
};

TEST(PlayerBody, AnUnmountedBodyIsMirroredWithItsClipsAndAnchors) {
    Stage s;
    PlayerBodyRequest r = with("M_BODY11001");
    r.cloak_stem = "M_CLOAK1";
    r.head_stem = "M_HEAD9";  // no file: left out
    r.position = {1, 2, 3};
    const auto root = s.spawn(r);
    ASSERT_TRUE(root);
    EXPECT_EQ(s.world.get<engine::Name>(*root)->name, "NPC_PB_M_BODY11001");
    // The negative x mirrors the body. On foot the mirror sits on the root itself, together with
    // the 0.23 size.
    EXPECT_EQ(s.world.get<engine::Transform>(*root)->scale, glm::vec3(-0.23f, 0.23f, 0.23f));
    EXPECT_EQ(s.world.get<PlayerFramePrefix>(*root)->prefix, "PH101");
    const auto* set = s.world.get<PlayerAnimationSet>(*root);
    ASSERT_NE(set, nullptr);
    // PH101IDLE02 supplies the bored clip; the rider below, whose PM101 has just the plain idle,
    // gets none. No run clip is in the files, so that field stays empty instead of failing the
    // spawn.
    EXPECT_TRUE(set->bored_clip);
    EXPECT_FALSE(set->run_clip);
    EXPECT_NEAR(set->bored_duration, 0.5f, 1e-5f);
    EXPECT_NE(s.world.get<yeln_client::combat_feedback::CombatFeedbackAnchor>(*root), nullptr);
    EXPECT_NE(s.world.get<yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor>(*root), nullptr);
    std::size_t cloaks = 0;
    // A non-null pointer counts as one, and the whole subtree is walked because the mesh need not
    // be a direct child of the root.
    for (engine::Entity e : s.world.descendants(*root)) cloaks += s.world.get<PlayerCloakMesh>(e) != nullptr;
    EXPECT_EQ(cloaks, 1u);
    EXPECT_FALSE(s.spawn(with("M_BODY99")));  // no part loads
}

TEST(PlayerBody, ARiderSitsOnItsMountUnderTheWrapper) {
    Stage s;
    const auto wrapper = s.spawn(with("M_BODY11001", std::nullopt, std::nullopt, "MOUNT_BODY131"));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(s.world.get<engine::Name>(*wrapper)->name, "NPC_MOUNT_WRAPPER_M_BODY11001");
    // With a mount the wrapper is scaled evenly and the mirror moves to the rider, whose own scale
    // is (-1, 1, 1). The mount is therefore not mirrored along with the player.
    EXPECT_EQ(s.world.get<engine::Transform>(*wrapper)->scale, glm::vec3(0.23f));
    const auto* mounted = s.world.get<MountedPlayer>(*wrapper);
    ASSERT_NE(mounted, nullptr);
    const auto* seat = s.world.get<MountSeat>(mounted->rider);
    ASSERT_NE(seat, nullptr);
    // The link runs both ways: the wrapper knows rider and mount, and the rider's seat names the
    // same mount.
    EXPECT_EQ(seat->mount, mounted->mount);
    EXPECT_EQ(s.world.get<engine::Transform>(mounted->rider)->translation, glm::vec3(0, 3, 0));
    EXPECT_EQ(s.world.get<engine::Transform>(mounted->rider)->scale, glm::vec3(-1, 1, 1));
    const auto* set = s.world.get<PlayerAnimationSet>(mounted->rider);
    EXPECT_FALSE(set->bored_clip);
    EXPECT_FALSE(set->run_clip);
    const auto* source = s.world.get<yeln_client::mount_effects::MountBornEffectSource>(mounted->mount);
    ASSERT_NE(source, nullptr);
    // The mount's texture stem is its body stem with 00 added, unlike the 01 used for player
    // parts.
    EXPECT_EQ(source->texture_stem, "MOUNT_BODY13100");
}

// What the archives lack never leaves a hole: a worn piece without its model
// gives way to the character's own part, a mount without its model to a
// stand-in the rider sits on; each missing file is named once.
TEST(PlayerBody, MissingModelsOfWornPiecesAndMountsLeaveNoHoles) {
    Stage s;
    // The capture must exist before the first spawn, since the counts below cover what is logged
    // from here on.
    engine::log::Capture log;
    const auto drawn = [&](engine::Entity root) {
        std::size_t n = 0;
        for (engine::Entity e : s.world.descendants(root)) n += s.world.get<engine::Mesh3d>(e) != nullptr;
        return n;
    };
    // M_BODY19998 has no file, while the base body does, so whatever is drawn comes from the base
    // part.
    PlayerBodyRequest worn = with("M_BODY19998");
    worn.base_body = BasePart{"M_BODY11001", std::nullopt};
    const auto dressed = s.spawn(worn);
    ASSERT_TRUE(dressed);
    EXPECT_GT(drawn(*dressed), 0u) << "the torso is drawn";
    // Spawned a second time so that the count of one below proves the file is reported once, not
    // once per spawn.
    EXPECT_TRUE(s.spawn(worn));
    EXPECT_EQ(log.count_containing("MESH\\BEING\\PLAYER\\BODY\\M_BODY19998.ATM"), 1u);
    worn.base_body.reset();
    EXPECT_FALSE(s.spawn(worn)) << "without its own body there is nothing to draw";

    const auto wrapper = s.spawn(with("M_BODY11001", std::nullopt, std::nullopt, "MOUNT_BODY998"));
    ASSERT_TRUE(wrapper);
    // The wrapper exists without a MountedPlayer here, so a wrapper root does not by itself prove
    // that there is a mount entity.
    EXPECT_EQ(s.world.get<MountedPlayer>(*wrapper), nullptr) << "no mount was built";
    std::size_t shapes = 0;
    for (engine::Entity e : *s.world.get<engine::Children>(*wrapper))
        if (const auto* name = s.world.get<engine::Name>(e); name && name->name == "StandInShape") ++shapes;
    EXPECT_EQ(shapes, 1u) << "a stand-in mount stands under the rider";
    // The same repeat as for the torso: two riders on the absent mount, one log line.
    EXPECT_TRUE(s.spawn(with("M_BODY11001", std::nullopt, std::nullopt, "MOUNT_BODY998")));
    EXPECT_EQ(log.count_containing("Mount body MOUNT_BODY998 could not be spawned"), 1u);
}

TEST(PlayerCloaks, TheOwnCloakFollowsTheOptionAndRuleHiddenOnesStayHidden) {
    engine::App app;
    yeln_dfm_client::controller::option_plus::DfmOptionPlusState options;
    options.settings.display_toggles[2] = false;
    app.insert_resource(options);
    app.add_systems(engine::Update, sync_player_cloak_visibility);
    auto& w = app.world();
    const engine::Entity player = w.spawn(yeln_client::PlayerCharacter{});
    // Three cloaks separate the two conditions. This one hangs under the local player, so the
    // option applies to it; the next has no such parent and ignores the option; the last has its
    // flag false and is hidden although the option does not reach it.
    const engine::Entity own = w.spawn(engine::Visibility::Inherited, PlayerCloakMesh{true}, engine::ChildOf{player});
    const engine::Entity remote = w.spawn(engine::Visibility::Inherited, PlayerCloakMesh{true});
    const engine::Entity ruled = w.spawn(engine::Visibility::Inherited, PlayerCloakMesh{false});
    app.update();
    EXPECT_EQ(*w.get<engine::Visibility>(own), engine::Visibility::Hidden);
    EXPECT_EQ(*w.get<engine::Visibility>(remote), engine::Visibility::Inherited);
    EXPECT_EQ(*w.get<engine::Visibility>(ruled), engine::Visibility::Hidden);
    // Switching the option back must restore Inherited, so hiding is recomputed from the current
    // setting and is not a one-way step.
    w.get_resource_mut<yeln_dfm_client::controller::option_plus::DfmOptionPlusState>()->settings.display_toggles[2] = true;
    app.update();
    EXPECT_EQ(*w.get<engine::Visibility>(own), engine::Visibility::Inherited);
}

}  // namespace
