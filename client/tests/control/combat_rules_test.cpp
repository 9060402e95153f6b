// The basic attack's reach, the effect cues of each presentation phase, the
// projectile delay, the charge timeline and the approach back-off.

#include <gtest/gtest.h>

#include "control/charged_skills.hpp"
#include "control/combat_input.hpp"
#include "control/skill_cast.hpp"
#include "control/skill_presentation.hpp"

using namespace yeln_client::net::combat_sync;
namespace charge = yeln_client::charge;

// The limit is inclusive: at exactly 5.0 the optional comes back empty, and at 5.01 it holds a
// refusal. A refusal carries two texts, a log line with both distances at two decimals and the
// short words without numbers.
TEST(CombatRules, BasicAttackReachesExactlyFiveUnits) {
    EXPECT_FALSE(basic_attack_refusal(5.0f));
    const auto refused = basic_attack_refusal(5.01f);
    // ASSERT rather than EXPECT, because the lines after it dereference the optional and must not
    // run when it is empty.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->log_line, "Basic Attack target is out of range (5.01 > 5.00) — attack skipped");
    EXPECT_EQ(refused->words, "Too far away.");
}

// One skill definition yields different cues in each phase. For 700 the charge begins with the
// sing effects, the release shows the cast effect, and the completed release adds fire, fly and
// hit without repeating the cast. An instant cast shows cast, fire, fly and hit together. A skill
// without a definition, such as 999, gives empty cues.
TEST(CombatRules, EffectCuesByPhase) {
    DfmSkillDataBundle data;
    data.definitions[700] = {.x_sing = 5u, .x_sing_loop = 5u, .x_cast = 6u, .x_fire = 7u, .x_fly = 8u,
                             .fly_speed = 100u, .x_hit = 9u, .x_boom = 0u};
    // The exception to the table: the cast effect 6 is expected in the same list as the hit effect
    // 9, not in the first list as for 700.
    data.definitions[2312] = {.x_cast = 6u, .x_hit = 9u};
    struct Case {
        std::uint32_t skill;
        SkillCuePhase phase;
        SkillEffectCues cues;
    } cases[] = {
        {700, SkillCuePhase::InstantCast, {{6}, {}, {7}, {8}, {9}, 100u}},
        {700, SkillCuePhase::ChargeBegin, {{5}, {5}, {}, {}, {}, 100u}},
        {700, SkillCuePhase::ChargeRelease, {{6}, {}, {}, {}, {}, 100u}},
        {700, SkillCuePhase::ChargedReleaseCompleted, {{}, {}, {7}, {8}, {9}, 100u}},
        {2312, SkillCuePhase::InstantCast, {{}, {}, {}, {}, {6, 9}, std::nullopt}},
        {999, SkillCuePhase::InstantCast, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(local_skill_effect_cues(c.skill, data, c.phase), c.cues)
            << c.skill << " phase " << static_cast<int>(c.phase);

    // The heights cancel out: 0 + 1.25 at the caster equals 0.25 + 1.0 at the target, so the
    // flight is level and exactly 24 long. A delay of 1.0 s without a fly speed therefore means 24
    // units a second.
    SkillEffectCues projectile{{}, {}, {}, {8}, {}, std::nullopt};
    // From 1.25 above the caster to 1.0 above the target.
    EXPECT_NEAR(local_projectile_delay_seconds(projectile, {0, 0, 0}, {0, 0.25f, 24}), 1.0, 1e-6);
    // A fly speed of 100 takes 1.2 s over the same 24 units, which is 20 units a second.
    projectile.fly_speed = 100;
    EXPECT_NEAR(local_projectile_delay_seconds(projectile, {0, 0, 0}, {0, 0.25f, 24}), 1.2, 1e-6);
    // The speed stays set, so the zero delay comes from the empty list alone.
    projectile.fly_effects.clear();
    EXPECT_EQ(local_projectile_delay_seconds(projectile, {0, 0, 0}, {0, 0, 24}), 0.0) << "nothing flies";
}

TEST(CombatRules, ChargeTimeline) {
    // Skill 23113 with SEQTime 4 and CastActTime 1 releases at the full 4 s.
    EXPECT_FLOAT_EQ(charge::charge_release_lead_seconds(23113, 4.0f, 1.0f), 4.0f);
    EXPECT_DOUBLE_EQ(charge::charge_release_action_at(23113, 4.0f, 1.0f), 4.0);
    // The feedback time takes no skill id: it is 4 − 1 = 3 s for 23113 too, one second before that
    // skill's release action.
    EXPECT_DOUBLE_EQ(charge::charge_release_feedback_at(4.0f, 1.0f), 3.0);
    // Any other skill starts its release one cast-action time before the end.
    EXPECT_FLOAT_EQ(charge::charge_release_lead_seconds(103, 4.0f, 1.0f), 3.0f);
    EXPECT_DOUBLE_EQ(charge::charge_release_action_at(103, 4.0f, 1.0f), 3.0);
    // A charge no longer than its cast action releases at once.
    EXPECT_FLOAT_EQ(charge::charge_release_lead_seconds(103, 2.0f, 2.5f), 0.0f);
    EXPECT_DOUBLE_EQ(charge::charge_release_action_at(103, 2.0f, 2.5f), 0.0);
    // When the cast action outlasts the charge, the feedback falls at the full 2 s, while the
    // release action above falls at 0.
    EXPECT_DOUBLE_EQ(charge::charge_release_feedback_at(2.0f, 2.5f), 2.0);
    EXPECT_FLOAT_EQ(charge::charge_progress(1.0, 4.0f), 0.25f);
    // Progress is elapsed time over charge time, capped: 9 / 4 would be 2.25 and gives 1.
    EXPECT_FLOAT_EQ(charge::charge_progress(9.0, 4.0f), 1.0f);

    DfmSkillDataBundle data;
    data.definitions[103] = {.target = "Enemy", .seq_time = 2u};
    data.definitions[601] = {.target = "Ally", .seq_time = 2u};
    data.definitions[2103] = {.target = "Self", .seq_time = 2u};
    EXPECT_TRUE(charge::local_release_predicts_effects(103, data));
    EXPECT_FALSE(charge::local_release_predicts_effects(601, data)) << "a buff presents itself from the server";
    EXPECT_TRUE(charge::local_release_predicts_effects(2103, data)) << "a combat summon presents locally";
    EXPECT_TRUE(charge::authoritative_buff_owns_charged_release(601, data));
    EXPECT_FALSE(charge::authoritative_buff_owns_charged_release(101, data)) << "not charged";
}

TEST(CombatRules, AnUnreachableApproachIsRetriedWithBackOffAndLoggedOnce) {
    AutoApproachMemory memory;
    const SkillTargetRequest mob{SkillTargetRequest::Mob{"m"}};
    bool first = false;
    EXPECT_TRUE(memory.should_attempt(101, mob, 0.0, false, first));
    EXPECT_TRUE(first);
    int attempts = 0, logs = 0;
    // The attempt at 0 s has started the back-off, so retries fall near 0.5, 1.5, 3.5 and 7.5 s:
    // four within the 10 s. The bounds of 3 and 5 leave room for a retry shifting by a frame.
    for (int frame = 1; frame <= 200; ++frame) {  // 10 s at 20 frames a second
        if (memory.should_attempt(101, mob, frame * 0.05, false, first)) ++attempts;
        // The flag is still true from the first call, so the count stays 0 only if should_attempt
        // clears it on refused frames as well.
        logs += first;
    }
    EXPECT_EQ(logs, 0);
    EXPECT_LE(attempts, 5) << "0.5, 1, 2, 4 s apart, not every frame";
    EXPECT_GE(attempts, 3);
    // At 100 s the back-off has long run out, so only the walk still in progress can refuse this
    // attempt.
    EXPECT_FALSE(memory.should_attempt(101, mob, 100.0, true, first)) << "not while the walk goes on";
    EXPECT_TRUE(memory.should_attempt(102, mob, 100.0, true, first)) << "another skill plans at once";
    EXPECT_TRUE(first);
}
