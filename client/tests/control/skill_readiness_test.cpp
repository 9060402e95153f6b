// The local readiness rules: repeat, cast-action and duration times, the MP
// cost with its fallback id and the warlock reduction, mount requirements,
// buff-like targets, the right-button type and the possession block.

#include <gtest/gtest.h>

#include "core/skill_readiness.hpp"

using namespace yeln_client::net::combat_sync;
using yeln_dfm_client::controller::pet::DfmPetMountEntry;
using yeln_dfm_client::controller::pet::DfmPetState;
using yeln_dfm_client::controller::skill::DfmSkillState;

namespace {

// Builds a bundle with a single definition and makes its `skill_id` agree with the map key.
// Formulas start empty; a test that needs one adds it afterwards.
DfmSkillDataBundle with(std::uint32_t id, SkillDefinition def) {
    DfmSkillDataBundle data;
    def.skill_id = id;
    data.definitions[id] = std::move(def);
    return data;
}

}  // namespace

TEST(SkillReadiness, RepeatCastActionAndDurationTimes) {
    // A missing value gives 1 s for both times. A cast-action time of 0.01 is raised to 0.05,
    // while 0.8 passes unchanged.
    struct Case {
        const char* what;
        std::optional<std::uint32_t> cd_time;
        std::optional<float> cast_act;
        double repeat;
        float cast;
    } cases[] = {
        {"none", std::nullopt, std::nullopt, 1.0, 1.0f},
        {"CDTime 0 reads as 1", 0u, 0.01f, 1.0, 0.05f},
        {"CDTime 3", 3u, 0.8f, 3.0, 0.8f},
    };
    for (const auto& c : cases) {
        const auto data = with(101, {.cd_time = c.cd_time, .cast_act_time = c.cast_act});
        EXPECT_DOUBLE_EQ(local_skill_repeat_seconds(101, data), c.repeat) << c.what;
        EXPECT_FLOAT_EQ(cast_action_duration_seconds(101, data), c.cast) << c.what;
    }
    EXPECT_DOUBLE_EQ(local_skill_repeat_seconds(999, DfmSkillDataBundle{}), 1.0) << "no definition";

    // No level is passed in, so level names count as 1: `LV * 2 * 1.5` gives 3. A result of 0.5 is
    // raised to 1 s. A formula that cannot be read falls back to 300 s for a buff-like skill and
    // to 1 s for others.
    struct Duration {
        const char* formula;
        bool buff;
        double seconds;
    } durations[] = {
        {"SLV*20", false, 20.0},  {"LV * 2 * 1.5", false, 3.0}, {"0.5", false, 1.0},
        {"ISLV*20*", true, 300.0}, {"ISLV*20*", false, 1.0},     {"SLV*x", true, 300.0},
    };
    for (const auto& d : durations) {
        // The `Ally` target is what makes 501 buff-like and so selects the 300 s fallback.
        auto data = with(501, {.target = d.buff ? std::optional<std::string>("Ally") : std::nullopt});
        data.formulas.skill_duration[501] = d.formula;
        EXPECT_DOUBLE_EQ(local_skill_duration_seconds(501, data), d.seconds) << d.formula;
    }
}

TEST(SkillReadiness, MpCostUsesTheFallbackIdTheWarlockReductionAndPassesAnEqualCost) {
    // Here 13103 maps to 1303, while the four-digit and six-digit ids come back unchanged.
    EXPECT_EQ(mp_fallback_skill_id(13103), 1303u);
    EXPECT_EQ(mp_fallback_skill_id(1303), 1303u);
    EXPECT_EQ(mp_fallback_skill_id(123456), 123456u);

    DfmSkillDataBundle data;
    // The formula is stored under 1303 alone, so a cost for 13103 proves that the fallback was
    // used.
    data.formulas.mp[1303] = "SLV*10";
    DfmSkillState skills;
    EXPECT_EQ(local_skill_mp_cost(13103, data, skills), 10) << "13103 reads 1303's formula at level 1";
    // The level is also stored under the fallback id: 4 * 10 = 40.
    skills.learned_levels[1303] = 4;
    EXPECT_EQ(local_skill_mp_cost(13103, data, skills), 40) << "and its learned level";
    // The result is an optional, so this checks that there is no cost at all, which differs from a
    // cost of 0.
    EXPECT_FALSE(local_skill_mp_cost(777, data, skills)) << "no formula: nothing stops the cast";
    EXPECT_FALSE(local_skill_mp_cost(777, DfmSkillDataBundle{}, skills));

    data.formulas.mp[900] = "50";
    DfmSkillState warlock;
    // The two learned skills add up to 60 % off, so 50 becomes 20.
    warlock.learned_levels = {{23103, 8}, {23107, 10}};
    EXPECT_EQ(local_skill_mp_cost(900, data, warlock), 20) << "20 + 40 = 60 % off";
    EXPECT_TRUE(local_mp_covers(900, data, warlock, 20.0)) << "exactly the cost passes";
    EXPECT_FALSE(local_mp_covers(900, data, warlock, 19.0));
    warlock.learned_levels = {{23103, 200}, {23107, 200}};
    EXPECT_EQ(local_skill_mp_cost(900, data, warlock), 20) << "levels past the caps reduce no further";
    // The formula breaks off after the operator. With 0 MP even a cost of 1 would fail, so passing
    // shows that no cost was applied.
    data.formulas.mp[901] = "SLV*";
    EXPECT_TRUE(local_mp_covers(901, data, skills, 0.0)) << "a formula that does not read lets the cast through";
}

TEST(SkillReadiness, MountRequirements) {
    DfmPetState none;
    DfmPetState riding;
    DfmPetMountEntry tiger;
    tiger.instance_id = "m1";
    tiger.body_stem = "MOUNT_BODY430";
    // 10 and the 9 set below lie on either side of the mounted charge's limit of more than 9 %.
    tiger.hp_percent = 10;
    riding.mounts = {tiger};
    // The active id must equal the mount's `instance_id` for the player to count as riding it.
    riding.active_mount_id = "m1";
    // Copied after `riding` is complete, so the two states differ in HP and nothing else.
    DfmPetState worn = riding;
    worn.mounts[0].hp_percent = 9;

    // Each row is tested with no mount, a healthy one and a worn one. The first has an empty
    // definition, so its requirement comes from the skill id. Code 17 fails even when riding,
    // because the tiger has the 430 body.
    struct Case {
        const char* what;
        std::uint32_t skill;
        SkillDefinition def;
        bool without_mount, with_mount, worn_mount;
    } cases[] = {
        {"summon skills need a mount", 13103, {}, false, true, true},
        {"no requirement", 101, {}, true, true, true},
        {"code 3: any mount", 101, {.limits = {3}}, false, true, true},
        {"code 17: the 400 body", 101, {.limits = {17}}, false, false, false},
        {"code 19: the 430 body, case ignored", 101, {.limits = {19}}, false, true, true},
        {"mounted charge needs more than 9 % HP", 1305, {.action = "Charge"}, false, true, false},
    };
    for (const auto& c : cases) {
        const auto data = with(c.skill, c.def);
        EXPECT_EQ(local_mount_skill_is_ready(c.skill, data, none), c.without_mount) << c.what;
        EXPECT_EQ(local_mount_skill_is_ready(c.skill, data, riding), c.with_mount) << c.what;
        EXPECT_EQ(local_mount_skill_is_ready(c.skill, data, worn), c.worn_mount) << c.what;
    }
}

TEST(SkillReadiness, ClassificationsOfTargetsTypesAndCharges) {
    // Targets ignore case, and an `Enemy` entry stops a skill from being buff-like. The type does
    // not ignore case: `activerb` matches and `ActiveRB` does not. A charge needs a `seq_time`
    // above 1, as 2 passes and 1 fails; 13202 is excluded even at 5, and 23113 depends on its loop
    // effect instead.
    struct Case {
        std::uint32_t skill;
        SkillDefinition def;
        bool buff_like, right_button, charged;
    } cases[] = {
        {501, {.target = "Self;Enemy"}, false, false, false},
        {502, {.target = "ALLY"}, true, false, false},
        {503, {.target = "neuter"}, true, false, false},
        {305, {.target = "Ally"}, false, false, false},  // a self-target skill
        {504, {.skill_type = "activerb"}, false, true, false},
        {505, {.skill_type = "ActiveRB"}, false, false, false},
        {506, {.seq_time = 2u}, false, false, true},
        {507, {.seq_time = 1u}, false, false, false},
        {13202, {.seq_time = 5u}, false, false, false},
        {23113, {.x_sing_loop = 7u, .seq_time = 1u}, false, false, true},
        {23113, {.seq_time = 1u}, false, false, false},
    };
    for (const auto& c : cases) {
        const auto data = with(c.skill, c.def);
        EXPECT_EQ(is_buff_like_skill(c.skill, data), c.buff_like) << c.skill;
        EXPECT_EQ(is_right_button_skill(c.skill, data), c.right_button) << c.skill;
        EXPECT_EQ(skill_uses_authored_charge(c.skill, data), c.charged) << c.skill;
    }
}

TEST(SkillReadiness, PossessionIsBlockedOnlyWhileABlockingStatusLasts) {
    yeln_client::dfm_buff_status_ui::DfmBuffStatusState buffs;
    const std::uint32_t possession = 33209;
    EXPECT_FALSE(possession_skill_is_locally_blocked(buffs, 5.0, possession)) << "no status";
    // The status ends at 10 s, so the checks at 9 s and 11 s fall on either side of its end.
    buffs.apply_status(33313, 10.0, 0.0, false, 0, 0);
    EXPECT_TRUE(possession_skill_is_locally_blocked(buffs, 9.0, possession));
    EXPECT_FALSE(possession_skill_is_locally_blocked(buffs, 11.0, possession)) << "expired";
    // The status is still active at 9 s, so this shows that the block depends on the skill asked
    // about.
    EXPECT_FALSE(possession_skill_is_locally_blocked(buffs, 9.0, 101));
}
