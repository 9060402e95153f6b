/*
 * Pins down the numbers and the order of rules for errors, levels, attributes, skill classes,
 * trades, guilds and portals. The tests call free functions with plain values or small tables and
 * keep no state between them. Many rows sit on a boundary or far outside the valid range, because
 * the functions are expected to clamp, saturate or refuse such input instead of wrapping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "yeln_content/map_loading.hpp"
#include "yeln_domain/error.hpp"
#include "yeln_domain/guild_progression.hpp"
#include "yeln_domain/portals.hpp"
#include "yeln_domain/progression.hpp"
#include "yeln_domain/skill_tree.hpp"
#include "yeln_domain/trade.hpp"

using namespace yeln_domain;

TEST(DomainError, DisplayForms) {
    struct Case {
        DomainError error;
        std::string_view text;
    };
    const Case cases[] = {
        {DomainError::invalid_character_name("x"), "Invalid character name: x"},
        {DomainError::forbidden_name_term(), "Forbidden name term"},
        {DomainError::invalid_movement("m"), "Invalid movement: m"},
        {DomainError::invalid_portal_transition("p"), "Invalid portal transition: p"},
        {DomainError::character_dead(), "Character is dead"},
        {DomainError::target_not_found(), "Target not found"},
        {DomainError::target_out_of_range(), "Target out of range"},
        {DomainError::cooldown_not_ready(), "Cooldown not ready"},
        {DomainError::chat_blocked("c"), "Chat blocked: c"},
        {DomainError::invalid_party_operation("q"), "Invalid party operation: q"},
        {DomainError::invalid_trade_operation("target_is_busy"), "Invalid trade operation: target_is_busy"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(Progression, PerLevelNumbers) {
    using namespace progression;
    struct Case {
        std::uint32_t level, hp, mp, skill_points, attribute_points, normalized;
    };
    // Levels are first brought into 1 to 215, so 0 gives the same row as 1, and 999 the same as
    // 215. The values grow evenly: at 215, health is 300 + 214 * 50 = 11000, mana is 100 + 214 =
    // 314 and attribute points are 214 * 4 = 856.
    const Case cases[] = {
        {0, 300, 100, 1, 0, 1},         {1, 300, 100, 1, 0, 1},         {2, 350, 101, 2, 4, 2},
        {215, 11000, 314, 215, 856, 215}, {999, 11000, 314, 215, 856, 215},
        {4294967295u, 11000, 314, 215, 856, 215},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_character_max_hp_for_level(c.level), c.hp) << c.level;
        EXPECT_EQ(get_character_max_mp_for_level(c.level), c.mp) << c.level;
        EXPECT_EQ(get_earned_skill_points(c.level), c.skill_points) << c.level;
        EXPECT_EQ(get_earned_attribute_points(c.level), c.attribute_points) << c.level;
        EXPECT_EQ(normalize_character_level(c.level), c.normalized) << c.level;
    }
}

TEST(Progression, AttributePointsSaturate) {
    using namespace progression;
    const std::int32_t values[] = {1, 5, 0, -3};
    // An attribute costs its value minus one, with values below 1 raised to 1 first: 0 + 4 + 0 + 0
    // = 4. Without that raise, 0 and -3 would give points back.
    EXPECT_EQ(get_spent_attribute_points(values), 4);
    EXPECT_EQ(get_spent_attribute_points({}), 0);
    // Two entries of the largest value already exceed 32 bits when added, so the sum has to stop
    // at the maximum.
    const std::int32_t huge[] = {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min(), 3};
    EXPECT_EQ(get_spent_attribute_points(huge), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(normalize_base_attribute(std::numeric_limits<std::int32_t>::min()), 1);
    EXPECT_EQ(get_attribute_bonus(std::numeric_limits<std::int32_t>::max()), 2147483646);
}

TEST(Progression, LevelForExperience) {
    using yeln_content::experience_table::ExperienceLevelRow;
    using yeln_content::experience_table::ExperienceTable;
    // Reaching a threshold exactly is enough: 99 stays at level 1, 100 gives level 2, and 300
    // gives level 3, one above the last row. An empty table leaves the character at level 1.
    const ExperienceTable table{{1, ExperienceLevelRow{1, 100, 100}}, {2, ExperienceLevelRow{2, 200, 300}}};
    EXPECT_EQ(progression::get_level_for_experience(99, table), 1u);
    EXPECT_EQ(progression::get_level_for_experience(100, table), 2u);
    EXPECT_EQ(progression::get_level_for_experience(300, table), 3u);
    EXPECT_EQ(progression::get_level_for_experience(1'000'000, {}), 1u);
    // The table has more rows than there are levels, which shows that the cap of 215 comes from
    // the function and not from the data.
    ExperienceTable full;
    for (std::uint32_t level = 1; level <= 300; ++level) full[level] = {level, 1, level};
    EXPECT_EQ(progression::get_level_for_experience(std::numeric_limits<std::uint64_t>::max(), full), 215u);
}

TEST(SkillTree, LineageAndPromotion) {
    using namespace skill_tree;
    // The lineage comes from dropping the last decimal digit repeatedly, with the oldest class
    // first: 123, 12, 1. At most three entries are kept, those nearest the class, so 1000 loses
    // its 1.
    EXPECT_EQ(class_lineage(123), (std::vector<std::uint32_t>{1, 12, 123}));
    EXPECT_EQ(class_lineage(12), (std::vector<std::uint32_t>{1, 12}));
    EXPECT_EQ(class_lineage(5), (std::vector<std::uint32_t>{5}));
    EXPECT_TRUE(class_lineage(0).empty());
    EXPECT_EQ(class_lineage(100), (std::vector<std::uint32_t>{1, 10, 100}));
    EXPECT_EQ(class_lineage(1000), (std::vector<std::uint32_t>{10, 100, 1000}));

    struct Case {
        std::uint32_t cls, level, skill_class;
        std::optional<std::uint32_t> answer;
    };
    // The answer is the class held after learning. A skill from the own lineage keeps the class,
    // as 12 does for skill class 1. Otherwise one promotion is possible, to a class that extends
    // the current one by a digit: 1 to 12 from level 50, 12 to 121 from level 120. Class 1 cannot
    // jump to 121 even at level 200, 131 is no child of 12, and 123 goes no further.
    const Case cases[] = {
        {12, 1, 1, 12},     {12, 1, 12, 12},     {12, 119, 121, std::nullopt}, {12, 120, 121, 121},
        {12, 999, 131, std::nullopt}, {1, 49, 12, std::nullopt}, {1, 50, 12, 12}, {1, 200, 121, std::nullopt},
        {123, 999, 1, 123}, {123, 999, 12, 123}, {123, 999, 1231, std::nullopt}, {123, 999, 124, std::nullopt},
        {0, 999, 0, std::nullopt}, {0, 999, 1, std::nullopt}, {5, 999, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(promoted_class_for_skill(c.cls, c.level, c.skill_class), c.answer)
            << c.cls << " " << c.level << " " << c.skill_class;
        EXPECT_EQ(can_learn_skill_class(c.cls, c.level, c.skill_class), c.answer.has_value());
    }
    EXPECT_TRUE(is_evil_secondary_class(222));
    for (std::uint32_t c : {221u, 22u, 432u}) EXPECT_FALSE(is_evil_secondary_class(c));
}

TEST(Trade, InviteRulesInOrder) {
    auto code = [](std::expected<void, DomainError> r) { return r ? std::string("ok") : r.error().code(); };
    // Trading with oneself is reported although the target is also offline and busy, and offline
    // comes before busy. Names differing in case count as different parties.
    EXPECT_EQ(code(trade::validate_trade_invite("a", "a", false, true)), "cannot_trade_self");
    EXPECT_EQ(code(trade::validate_trade_invite("a", "b", false, true)), "target_is_offline");
    EXPECT_EQ(code(trade::validate_trade_invite("a", "b", true, true)), "target_is_busy");
    EXPECT_EQ(code(trade::validate_trade_invite("a", "A", true, false)), "ok");
}

TEST(Guild, CapacityAndRank) {
    using namespace guild_progression;
    for (auto [level, capacity] : {std::pair{0u, 12u}, {1u, 12u}, {2u, 16u}, {5u, 28u}, {100u, 28u}})
        EXPECT_EQ(guild_member_capacity(level), capacity) << level;
    // The rows are out of order and rank 4 is absent. The climb goes one rank at a time and stops
    // at a gap, so 10000 prestige ends at 3 even though rank 5 asks for 0. A rank already held is
    // not lost: 3 with prestige 0 stays 3. Ranks outside the range are brought into it, so 7
    // becomes 5.
    const GuildRankRequirement reqs[] = {{3, 500}, {2, 100}, {5, 0}};
    EXPECT_EQ(guild_rank_for_prestige(1, 50, reqs), 1u);
    EXPECT_EQ(guild_rank_for_prestige(0, 499, reqs), 2u);
    EXPECT_EQ(guild_rank_for_prestige(1, 10000, reqs), 3u);  // no rank 4 requirement
    EXPECT_EQ(guild_rank_for_prestige(7, 0, reqs), 5u);
    EXPECT_EQ(guild_rank_for_prestige(3, 0, reqs), 3u);
    EXPECT_EQ(guild_rank_for_prestige(4, 0, reqs), 5u);
}

TEST(PortalTransition, MatchesTheFirstPortalNearTheCharacter) {
    yeln_content::MapLoadingPortal row;
    row.sourceSceneId = 100;
    row.sourceX = 50;
    row.sourceZ = 50;
    row.targetSceneId = 200;
    row.targetX = 7;
    row.targetZ = 8;
    row.targetYawDegrees = 1;
    row.triggerMinX = 0;
    row.triggerMaxX = 10;
    row.triggerMinZ = 0;
    row.triggerMaxZ = 10;
    // Identical except for the yaw, so the yaw in the result tells which of two matching rows was
    // chosen.
    auto second = row;
    second.targetYawDegrees = 2;
    const yeln_content::MapLoadingPortal rows[] = {row, second};
    const glm::vec3 arrival{7, 0, 8};

    struct Case {
        glm::vec3 position;
        portals::PortalTransitionTolerance tolerance;
        bool ok;
    };
    // The tolerance holds the source radius, the target radius and the margin around the trigger
    // box. Either source test is enough: x = 10.5 is outside a box ending at 10 with margin 0.4
    // but inside with 0.5, limit included. With radius 60 it passes by distance, since (10.5, 5)
    // is about 59.9 from (50, 50). A NaN position fails whatever the tolerance, because
    // comparisons with NaN are false.
    const Case cases[] = {
        {{5, 0, 5}, {0, 0, 0}, true},
        {{10.5f, 0, 5}, {0, 0, 0.4f}, false},
        {{10.5f, 0, 5}, {0, 0, 0.5f}, true},
        {{10.5f, 0, 5}, {60, 0, 0}, true},  // within the source radius
        {{std::nanf(""), 0, 5}, {1e9f, 0, 1e9f}, false},
    };
    for (const auto& c : cases) {
        auto r = portals::validate_portal_transition(c.position, 100, 200, arrival, rows, c.tolerance);
        EXPECT_EQ(r.has_value(), c.ok) << c.position.x;
        if (r) {
            EXPECT_EQ(r->targetYawDegrees, 1.f);
        }
    }
    // The claimed arrival is 2 away from the target of the row, so radius 1.5 refuses it and 2
    // accepts it.
    auto far = portals::validate_portal_transition({5, 0, 5}, 100, 200, {9, 0, 8}, rows, {0, 1.5f, 0});
    EXPECT_FALSE(far);
    EXPECT_EQ(far.error().message(),
              "Invalid portal transition: No matching portal transition found at current position");
    EXPECT_TRUE(portals::validate_portal_transition({5, 0, 5}, 100, 200, {9, 0, 8}, rows, {0, 2, 0}));
    EXPECT_FALSE(portals::validate_portal_transition({5, 0, 5}, 100, 201, arrival, rows, {}));
    EXPECT_FALSE(portals::validate_portal_transition({5, 0, 5}, -1, 200, arrival, rows, {}));
    EXPECT_FALSE(portals::validate_portal_transition({5, 0, 5}, 100, 200, arrival, {}, {}));
}
