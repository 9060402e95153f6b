/*
 * Checks the conditions around using a skill: target groups, limit rules, prohibition groups,
 * cooldowns, the gap-closing dash and the JSON form of the rules. The resolver test hands rules,
 * flags and a context of facts to one validating function and alters the context step by step, so
 * later expectations there depend on earlier assignments. The cooldown test likewise builds on one
 * registry, and its calls have to stay in order. Elsewhere the tests work on independent values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/json/record.hpp"
#include "yeln_domain/combat/cooldowns.hpp"
#include "yeln_domain/combat/dash.hpp"
#include "yeln_domain/combat/resolver.hpp"
#include "yeln_domain/combat/skills.hpp"
#include "yeln_domain/combat/status.hpp"

using namespace yeln_domain::combat;
using skills::SkillLimitKind;
using skills::SkillTargetGroup;

TEST(SkillTargets, ParsesWordsAndSkipsTheRest) {
    // Words are split at semicolons, trimmed and matched without regard to case. Unknown and empty
    // ones are skipped, while order and repeats are kept.
    EXPECT_EQ(skills::parse_skill_targets("Enemy;  ally  ;wizard;;"),
              (std::vector<SkillTargetGroup>{SkillTargetGroup::Enemy, SkillTargetGroup::Ally}));
    EXPECT_TRUE(skills::parse_skill_targets("   ").empty());
    EXPECT_EQ(skills::parse_skill_targets("SELF;self;NeuterCorpse"),
              (std::vector<SkillTargetGroup>{SkillTargetGroup::Self, SkillTargetGroup::Self,
                                             SkillTargetGroup::NeuterCorpse}));
}

TEST(SkillTargets, AllowedGroups) {
    using G = SkillTargetGroup;
    struct Case {
        std::vector<G> skill;
        G target;
        bool allowed;
    };
    // An empty list puts no restriction on the target, so a skill whose words were all skipped in
    // parsing would accept any group.
    const Case cases[] = {
        {{}, G::Enemy, true},           {{G::Self}, G::Enemy, false}, {{G::Self}, G::Self, true},
        {{G::Wand}, G::Object, true},   {{G::Dual}, G::Enemy, true},  {{G::All}, G::HBuild, true},
        {{G::Ally, G::Neuter}, G::Enemy, false},
    };
    for (const auto& c : cases) EXPECT_EQ(skills::is_target_group_allowed(c.skill, c.target), c.allowed);
}

TEST(SkillUseRules, LimitKindsAndProhibitionGroups) {
    const skills::SkillProhibitFlags none{};
    resolver::SkillUseContext ctx;
    EXPECT_TRUE(resolver::validate_skill_use_rules({}, none, ctx));

    // Wraps one rule and leaves the prohibition flags off, so the result depends on the kind, the
    // threshold and the context alone.
    const auto check = [&](SkillLimitKind kind, const resolver::SkillUseContext& c, std::optional<std::int32_t> t = {}) {
        const skills::SkillLimitRule rules[] = {{t, kind, "note"}};
        return resolver::validate_skill_use_rules(rules, none, c).has_value();
    };
    ctx.threshold_value = 0;
    EXPECT_TRUE(check(SkillLimitKind::Kind12, ctx));
    ctx.threshold_value = -1;
    EXPECT_FALSE(check(SkillLimitKind::Kind12, ctx));
    EXPECT_TRUE(check(SkillLimitKind::Kind12, ctx, -1));
    // Kind12 passes when the value is at least the threshold, with a missing threshold read as 0.
    // Here a 32-bit subtraction would wrap to 1 and look like a pass, so the two have to be
    // compared directly.
    ctx.threshold_value = std::numeric_limits<std::int32_t>::min();
    EXPECT_FALSE(check(SkillLimitKind::Kind12, ctx, std::numeric_limits<std::int32_t>::max()));

    resolver::SkillUseContext active;
    active.mode_active = true;
    EXPECT_FALSE(check(SkillLimitKind::Kind10, active));
    EXPECT_TRUE(check(SkillLimitKind::Kind10, {}));
    EXPECT_TRUE(check(SkillLimitKind::Kind2, active));
    // The gated kinds need the active mode and their own gate together: Kind13 fails with the mode
    // alone, and Kind15 fails below with the gate alone.
    EXPECT_FALSE(check(SkillLimitKind::Kind13, active));
    active.gate_13 = true;
    EXPECT_TRUE(check(SkillLimitKind::Kind13, active));
    resolver::SkillUseContext gate_only;
    gate_only.gate_15 = true;
    EXPECT_FALSE(check(SkillLimitKind::Kind15, gate_only));
    resolver::SkillUseContext fact;
    fact.fact_11 = true;
    EXPECT_TRUE(check(SkillLimitKind::Kind11, fact));
    EXPECT_FALSE(check(SkillLimitKind::Kind9, fact));

    // The first failing rule ends validation, whatever follows.
    const skills::SkillLimitRule two[] = {{{}, SkillLimitKind::Kind0, ""}, {{}, SkillLimitKind::Kind10, ""}};
    auto failed = resolver::validate_skill_use_rules(two, none, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "Target not found");

    resolver::SkillUseContext silenced;
    // One set entry in a group is enough to refuse the skill. The second flag lifts the second
    // group only, so setting an entry in the first group refuses it again.
    silenced.second_group[3] = true;
    EXPECT_FALSE(resolver::validate_skill_use_rules({}, none, silenced));
    EXPECT_TRUE(resolver::validate_skill_use_rules({}, {false, true}, silenced));
    silenced.first_group[1] = true;
    EXPECT_FALSE(resolver::validate_skill_use_rules({}, {false, true}, silenced));
}

TEST(Cooldowns, ReadyTimes) {
    cooldowns::CooldownRegistry registry;
    // A skill without an entry behaves as if it were ready from time 0, which is why -1.0 is
    // refused. The stored number is the moment of readiness, and that moment itself counts as
    // ready.
    EXPECT_TRUE(registry.is_cooldown_ready(7, 0.0));
    EXPECT_FALSE(registry.is_cooldown_ready(7, -1.0));
    registry.set_cooldown(7, 10.0);
    EXPECT_FALSE(registry.is_cooldown_ready(7, 9.999));
    EXPECT_TRUE(registry.is_cooldown_ready(7, 10.0));
    // NaN has to give "not ready" with and without an entry, which a test written as "now is not
    // before the ready time" would get wrong.
    EXPECT_FALSE(registry.is_cooldown_ready(7, std::nan("")));
    EXPECT_FALSE(registry.is_cooldown_ready(8, std::nan("")));
    // A new time replaces the old one even when it is earlier: at 3.0 the former 10.0 would still
    // block.
    registry.set_cooldown(7, 2.0);
    EXPECT_TRUE(registry.is_cooldown_ready(7, 3.0));
}

TEST(Dash, IdsAndChargeKind) {
    EXPECT_TRUE(dash::skill_uses_gap_closing_dash(1108, std::nullopt));
    // The charge kind is compared as a whole word without regard to case, so "charges" does not
    // count. Skill 1108 qualifies by its id alone.
    EXPECT_TRUE(dash::skill_uses_gap_closing_dash(5, "CHARGE"));
    EXPECT_FALSE(dash::skill_uses_gap_closing_dash(5, "charges"));
    EXPECT_FALSE(dash::skill_uses_gap_closing_dash(5, std::nullopt));
    EXPECT_FALSE(dash::skill_uses_gap_closing_dash(-1108, "dash"));
}

TEST(SkillRecords, ReadFromDocuments) {
    namespace s = yeln_domain::combat::skills;
    // The kind is required, while threshold and note may be left out. In the array form the kind
    // is the second element, so `[null,"Kind15"]` is complete enough to read but `[1]` below is
    // not.
    const auto rules = engine::json::from_text<std::vector<s::SkillLimitRule>>(
        R"([{"kind":"Kind12","threshold":40,"note":"hp"},{"kind":"Kind3"},[null,"Kind15"]])");
    ASSERT_TRUE(rules) << rules.error().message();
    ASSERT_EQ(rules->size(), 3U);
    EXPECT_EQ((*rules)[0].threshold, 40);
    EXPECT_EQ((*rules)[1].kind, s::SkillLimitKind::Kind3);
    EXPECT_EQ((*rules)[1].note, "");
    EXPECT_EQ((*rules)[2].threshold, std::nullopt);

    const auto groups = engine::json::from_text<std::vector<s::SkillTargetGroup>>(R"(["NeuterCorpse","Wand"])");
    ASSERT_TRUE(groups);
    EXPECT_EQ(*groups, (std::vector<s::SkillTargetGroup>{s::SkillTargetGroup::NeuterCorpse, s::SkillTargetGroup::Wand}));

    struct Case {
        std::string_view text;
        std::string_view message_start;
    };
    const Case cases[] = {
        {R"([{"threshold":1}])", "missing field `kind`"},
        {R"([{"kind":"Kind16"}])", "unknown variant `Kind16`"},
        {"[5]", "invalid type: integer `5`, expected struct SkillLimitRule"},
        {"[[1]]", "invalid length 1, expected struct SkillLimitRule with 3 elements"},
    };
    for (const auto& c : cases) {
        const auto r = engine::json::from_text<std::vector<s::SkillLimitRule>>(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_TRUE(r.error().message().starts_with(c.message_start)) << r.error().message();
    }
    const auto flags = engine::json::from_text<s::SkillProhibitFlags>(R"({"second_group_allowed":true,"first_group_allowed":false})");
    ASSERT_TRUE(flags);
    EXPECT_TRUE(flags->second_group_allowed);
    // The status flags have no default, so leaving one out is an error instead of a silent false.
    const auto status = engine::json::from_text<yeln_domain::combat::status::StatusProhibitFlags>(R"({"first_group":true})");
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().message().starts_with("missing field `second_group`"));
    const auto wrong = engine::json::from_text<s::SkillProhibitFlags>("1");
    ASSERT_FALSE(wrong);
    EXPECT_TRUE(wrong.error().message().starts_with("invalid type: integer `1`, expected struct SkillProhibitFlags"));
}
