// Tab targeting, the pickers under the cursor ray, skill target positions,
// the friendly and party rules and the mining approach.

#include <gtest/gtest.h>

#include "control/click_to_move.hpp"
#include "control/skill_cast.hpp"
#include "control/targeting.hpp"

using namespace yeln_client::net::combat_sync;

namespace {

// The id fills the first two fields. The body stands on the x axis at height 0, so for a search
// from the origin x is simply its distance.
MobView mob(std::string_view id, float x, std::int32_t hp = 10, std::string_view state = "idle") {
    return {id, id, state, "mob_01000001", hp, {x, 0.0f, 0.0f}};
}

// Feeds each pick back in as the current selection, so the next press continues from it, with the
// searcher fixed at the origin. With no candidate the loop ends early and the list is shorter than
// presses.
std::vector<std::string> tab_cycle(std::span<const MobView> mobs, std::span<const PlayerView> players, int presses) {
    SelectedTarget selected;
    std::vector<std::string> order;
    for (int i = 0; i < presses; ++i) {
        const auto next = next_tab_target({}, selected, mobs, players);
        if (!next) break;
        apply_tab_target(selected, *next);
        order.push_back(next->id);
    }
    return order;
}

}  // namespace

TEST(Targeting, TabCyclesByDistanceThenIdAndWraps) {
    // b comes before a in the array, so a first can only come from the id order at the shared
    // distance of 5. The fourth press runs past c and starts again.
    const MobView mobs[] = {mob("b", 5), mob("a", 5), mob("c", 12)};
    EXPECT_EQ(tab_cycle(mobs, {}, 4), (std::vector<std::string>{"a", "b", "c", "a"}));

    // The reach includes 35.0 itself. A lone candidate wraps to itself, hence the same id twice.
    const MobView edge[] = {mob("in", 35.0f), mob("out", 35.01f)};
    EXPECT_EQ(tab_cycle(edge, {}, 2), (std::vector<std::string>{"in", "in"}));

    // Dead ones, summons and hit points below 1 are skipped; a 6-byte id
    // cannot carry the summon prefix.
    const MobView skipped[] = {mob("dead", 1, 10, "DeAd"), mob("zero", 1, 0), mob("summon:wolf", 1),
                               mob("summon", 2)};
    // The mob at distance 2 is the farthest of the four, so it can lead only if the others are
    // left out. "DeAd" still has 10 hit points: the state alone excludes it, in any letter case.
    EXPECT_EQ(tab_cycle(skipped, {}, 2), (std::vector<std::string>{"summon", "summon"}));

    // The first two stand at distance 1 and would lead the cycle if they counted. p-taxi has 50
    // hit points, so it is the flag in the fourth field that drops it.
    const PlayerView players[] = {{"p-taxi", "Rider", 50, true, {1, 0, 0}},
                                  {"p-dead", "Ghost", 0, false, {1, 0, 0}},
                                  {"p-ok", "Friend", 50, false, {5, 0, 0}}};
    const MobView one[] = {mob("m", 5)};
    EXPECT_EQ(tab_cycle(one, players, 3), (std::vector<std::string>{"m", "p-ok", "m"})) << "equal distances go by id";

    SelectedTarget npc;
    npc.npc_id = "some-npc";
    EXPECT_EQ(next_tab_target({}, npc, mobs, {})->id, "a") << "an NPC selection starts from the nearest";
    EXPECT_FALSE(next_tab_target({}, npc, {}, {}));
}

// The picker holds the nearest point of the ray at its origin: for the segment at z 5 that leaves
// (0, 0, 5), 5 away. The walk test answers max() there, its value for no hit.
TEST(Targeting, RayDistanceToSegmentClampsBehindTheOriginUnlikeTheWalkTest) {
    const glm::vec3 o{0, 0, 0}, d{0, 0, -1};
    struct Case {
        const char* what;
        glm::vec3 a, b;
        float picker;
        float walk;  // click-to-move's reading
    } cases[] = {
        {"in front", {1, -1, -5}, {1, 1, -5}, 1.0f, 1.0f},
        {"behind: measured from the origin", {0, -1, 5}, {0, 1, 5}, 5.0f, std::numeric_limits<float>::max()},
        {"through the origin", {0, -1, 0}, {0, 1, 0}, 0.0f, std::numeric_limits<float>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ray_distance_to_segment(o, d, c.a, c.b), c.picker, 1e-5f) << c.what;
        // Both sides are reduced to hit or miss, so a finite walk value in the table stands for a
        // hit and its size is not compared.
        EXPECT_EQ(yeln_client::click_to_move::ray_distance_to_segment(o, d, c.a, c.b) ==
                      std::numeric_limits<float>::max(),
                  c.walk == std::numeric_limits<float>::max())
            << c.what;
    }
}

TEST(Targeting, PickersTakeTheNearestAlongTheRayAndSkipWhatCannotBeClicked) {
    // The ray starts at z 10 and runs towards −z at height 0.5, so a body's depth along it is 10
    // minus its z.
    const engine::Ray3d ray{{0, 0.5f, 10}, {0, 0, -1}};
    const MobView mobs[] = {mob("far", 0), mob("summon:pet", 0), mob("dead", 0, 0, "dead")};
    MobView near_mobs[] = {mobs[0], mobs[1], mobs[2]};
    near_mobs[0].position = {0, 0, -20};
    // This one is 0.5 to the side but 8 along the ray, against 10 for the summon and 30 for far,
    // which lies right under the ray. Depth decides, not the smallest sideways miss.
    near_mobs[2].position = {0.5f, 0, 2};
    EXPECT_EQ(pick_mob_target(ray, near_mobs), "dead") << "a dead monster can still be clicked; the nearer wins";
    // At equal depth the earlier entry in the array is kept.
    const MobView tie[] = {mob("first", 0), mob("second", 0)};
    EXPECT_EQ(pick_mob_target(ray, tie), "first");
    const MobView behind[] = {{"back", "back", "idle", "", 10, {0, 0, 20}}};
    EXPECT_FALSE(pick_mob_target(ray, behind));

    // The rider is nearer, at depth 10 against 13, yet the walker is picked: a player with the
    // flag set is passed over.
    const PlayerView players[] = {{"rider", "R", 10, true, {0, 0, 0}}, {"walker", "W", 10, false, {0.3f, 0, -3}}};
    EXPECT_EQ(pick_remote_player_target(ray, players), "walker");
    const NpcView npcs[] = {{"npc", "Guard", false, {0.8f, 0, 0}}, {"rider-npc", "Knight", true, {1.3f, 0, 0}}};
    EXPECT_EQ(pick_npc_target(ray, npcs), "npc");
    // Alone, the same NPC is hit at 1.3 to the side, so it lost above to the other one and not by
    // being out of reach.
    const NpcView mounted[] = {{"rider-npc", "Knight", true, {1.3f, 0, 0}}};
    EXPECT_EQ(pick_npc_target(ray, mounted), "rider-npc") << "a mounted NPC is wider";
}

TEST(Targeting, SkillTargetsRangesAndTheFriendlyAndPartyRules) {
    DfmSkillDataBundle data;
    // Target is a list split at semicolons. Letter case and blanks around an entry do not matter,
    // so " ENEMY ;all" counts as both offensive and open to friendly players further down.
    data.definitions[101] = {.target = "Enemy", .range = 5u};
    data.definitions[601] = {.target = "Ally; Self"};
    data.definitions[602] = {.target = "self"};
    data.definitions[603] = {.target = " ENEMY ;all"};
    SelectedTarget player;
    player.player_id = "p";
    SelectedTarget mob_and_player = player;
    mob_and_player.mob_id = "m";
    SelectedTarget nothing;
    using T = SkillTargetRequest;
    // With a mob and a player both selected, the enemy skill takes the mob.
    EXPECT_EQ(resolve_skill_target(101, mob_and_player, data), (T{T::Mob{"m"}}));
    // Neither 3102 nor 3113 has a definition in this bundle, so the id alone decides: the first
    // falls back to the caster, the second finds no target.
    EXPECT_EQ(resolve_skill_target(3102, nothing, data), (T{T::SelfTarget{}}));
    EXPECT_EQ(resolve_skill_target(3113, nothing, data), std::nullopt);
    EXPECT_EQ(resolve_skill_target(601, player, data), (T{T::Player{"p"}})) << "allows friendly players";
    EXPECT_EQ(resolve_skill_target(602, player, data), (T{T::SelfTarget{}})) << "buff-like, not for others";
    SelectedTarget npc;
    npc.npc_id = "n";
    EXPECT_EQ(resolve_skill_target(101, npc, data), (T{T::Npc{"n"}}));

    // Range + 1 is out; no Range gives 6.
    const T at_mob{T::Mob{"m"}};
    // Height is left out of the distance: 9 up and 5.99 across still passes for Range 5, while 6.0
    // across is already too far.
    EXPECT_TRUE(skill_target_in_range(101, at_mob, data, glm::vec3{0}, glm::vec3{5.99f, 9.0f, 0}));
    EXPECT_FALSE(skill_target_in_range(101, at_mob, data, glm::vec3{0}, glm::vec3{6.0f, 0, 0}));
    EXPECT_FALSE(skill_target_in_range(999, at_mob, data, glm::vec3{0}, glm::vec3{0, 0, 6.0f}));
    // A target without a known position is never in range, except the caster, who needs none.
    EXPECT_FALSE(skill_target_in_range(999, T{T::Npc{"n"}}, data, glm::vec3{0}, std::nullopt));
    EXPECT_TRUE(skill_target_in_range(999, T{T::SelfTarget{}}, data, glm::vec3{0}, std::nullopt));

    yeln_client::party_ui::PartyUiState party;
    EXPECT_FALSE(offensive_skill_targets_party_member(603, T{T::Player{"p"}}, data, party)) << "no party known";
    // The party is optional state. Creating it with p as its one member turns the answer for p
    // from false to true, and q stays outside.
    party.party.emplace().members.emplace_back().character.id = "p";
    EXPECT_TRUE(offensive_skill_targets_party_member(603, T{T::Player{"p"}}, data, party));
    EXPECT_FALSE(offensive_skill_targets_party_member(603, T{T::Player{"q"}}, data, party));
    EXPECT_FALSE(offensive_skill_targets_party_member(601, T{T::Player{"p"}}, data, party)) << "not offensive";
    EXPECT_TRUE(skill_allows_friendly_player_target(603, data));
    EXPECT_FALSE(skill_allows_friendly_player_target(101, data));

    const MobView mobs[] = {mob("m", 3)};
    EXPECT_EQ(local_target_position(at_mob, {glm::vec3{1}, mobs, {}}), glm::vec3(3, 0, 0));
    EXPECT_EQ(local_target_position(T{T::SelfTarget{}}, {glm::vec3{1}, mobs, {}}), glm::vec3(1));
    // The position is looked up in the mob list given, so a target that has left the list yields
    // none.
    EXPECT_FALSE(local_target_position(T{T::Mob{"gone"}}, {glm::vec3{1}, mobs, {}}));
}

TEST(Targeting, MiningApproachStopsShortOfTheNode) {
    const glm::vec3 ore{0, 2, 0};
    // The node is 2 higher, about 2.7 away in a straight line, so the 1.8 is measured on the
    // ground plane.
    EXPECT_FALSE(mining_approach_goal({1.8f, 0, 0}, ore)) << "1.8 away needs no path";
    const auto goal = mining_approach_goal({1.81f, 0, 0}, ore);
    ASSERT_TRUE(goal);
    // The goal lies 1.55 from the node on the player's side. That is inside the 1.8 limit, so a
    // player who arrives there is not sent walking again.
    EXPECT_NEAR(goal->x, 1.55f, 1e-5f);
    EXPECT_FLOAT_EQ(goal->y, 2.0f) << "at the node's height";
    EXPECT_FLOAT_EQ(goal->z, 0.0f);
    EXPECT_TRUE(is_mining_node("MOB_09007001"));
    EXPECT_FALSE(is_mining_node("mob_09007002"));
}

TEST(Targeting, DashAndApproachPoints) {
    EXPECT_FALSE(skill_dash_end({1.35f, 0, 0}, {0, 0, 0})) << "1.35 or closer: no dash";
    // The dash ends 1.35 short of the target on the line from the caster, and takes the target's
    // height of 3 rather than the caster's 1.
    const auto end = skill_dash_end({10, 1, 0}, {0, 3, 0});
    ASSERT_TRUE(end);
    EXPECT_NEAR(end->x, 1.35f, 1e-5f);
    EXPECT_FLOAT_EQ(end->y, 3.0f);
    DfmSkillDataBundle data;
    data.definitions[101] = {.range = 5u};
    // 5.25 is below the 6 at which the range check fails, so the skill can be used on arrival. A
    // skill without a definition gets the same distance.
    EXPECT_NEAR(skill_approach_destination(101, data, {20, 0, 0}, {0, 0, 0})->x, 5.25f, 1e-5f);
    EXPECT_NEAR(skill_approach_destination(999, data, {0, 0, 20}, {0, 0, 0})->z, 5.25f, 1e-5f);
    // Only height separates the two points, so the ground distance is 0 and there is nowhere to
    // walk.
    EXPECT_FALSE(skill_approach_destination(101, data, {0, 5, 0}, {0, 0, 0})) << "right above the target";
}
