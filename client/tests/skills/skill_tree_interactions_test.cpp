// Spending points in the skill tree: the local raise, the class step, and
// the raise taken back when no character record answers it.
#include <gtest/gtest.h>

#include "skills/dfm_skill_tree_interactions.hpp"

using namespace yeln_client;
namespace skill = yeln_dfm_client::controller::skill;
using yeln_dfm_client::controller::player_profile::DfmPlayerProfile;
using yeln_dfm_client::skill_data::DfmSkillDataBundle;
using yeln_dfm_client::skill_data::SkillDefinition;

namespace {

// Two skills for class 1 and one for class 11, its next class. Skill 101 ends at level 3 and the
// others at 5, so a refusal below those levels has another cause than the maximum.
DfmSkillDataBundle warrior_data() {
    DfmSkillDataBundle d;
    d.class_layouts[1] = {{101, 30, 70}, {102, 120, 70}};
    d.class_layouts[11] = {{1101, 75, 70}};
    for (const auto& [id, cls, max] : {std::tuple{101u, 1u, 3u}, {102u, 1u, 5u}, {1101u, 11u, 5u}}) {
        SkillDefinition s;
        s.skill_id = id;
        s.class_id = cls;
        s.level_max = max;
        d.definitions[id] = s;
    }
    return d;
}

// Only the skill state is filled here; the class in the player profile is separate, and each test
// sets it to match.
skill::DfmSkillState warrior(std::int32_t level, std::map<std::uint32_t, std::uint32_t> learned) {
    skill::DfmSkillState s;
    s.character_class = 1;
    s.character_level = level;
    s.learned_levels = std::move(learned);
    return s;
}

}  // namespace

// At level 3 with 101 learned once, two points are left. The clicks on 101 and 102 use them, so
// the third click fails although 101 stands at 2 of 3.
TEST(SkillTreeLearning, RightClickRaisesOnlyWhatCanBeLearned) {
    const auto data = warrior_data();
    DfmPlayerProfile profile;
    profile.class_id = 1;
    auto s = warrior(3, {{101, 1}});
    ASSERT_TRUE(dfm_skill_tree_interactions::learn_on_right_click(s, profile, 101, data));
    EXPECT_EQ(s.learned_levels.at(101), 2u);
    EXPECT_EQ(s.selected_skill, 101u);
    // The next click is judged against the raised level and the point just spent.
    ASSERT_TRUE(dfm_skill_tree_interactions::learn_on_right_click(s, profile, 102, data));
    EXPECT_FALSE(dfm_skill_tree_interactions::learn_on_right_click(s, profile, 101, data));
    EXPECT_EQ(s.learned_levels, (std::map<std::uint32_t, std::uint32_t>{{101, 2}, {102, 1}}));
    EXPECT_EQ(s.selected_skill, 101u);  // a refused click still selects
    EXPECT_EQ(profile.class_id, 1);
}

// Learning a skill of the next class changes the class in both the skill state and the profile,
// which must agree afterwards.
TEST(SkillTreeLearning, NextClassSkillAtFiftyAdvancesTheClass) {
    const auto data = warrior_data();
    DfmPlayerProfile profile;
    profile.class_id = 1;
    auto s = warrior(50, {{101, 3}});
    ASSERT_TRUE(dfm_skill_tree_interactions::learn_on_right_click(s, profile, 1101, data));
    EXPECT_EQ(s.character_class, 11);
    EXPECT_EQ(profile.class_id, 11);
    EXPECT_EQ(s.learned_levels.at(1101), 1u);
    // At level 49 nothing has been spent, so it is not a lack of points that refuses the click,
    // and the refusal must leave the class alone.
    auto low = warrior(49, {});
    EXPECT_FALSE(dfm_skill_tree_interactions::learn_on_right_click(low, profile, 1101, data));
    EXPECT_EQ(low.character_class, 1);
}

TEST(SkillTreeLearning, UnansweredRaiseIsUndoneAndARecordEndsTheWait) {
    namespace t = dfm_skill_tree_interactions;
    auto s = warrior(5, {{101, 2}});
    // The wait holds the levels from before the raise, the record count at that moment and the
    // time at which it runs out. 9.9 is still too early, while 10.0 itself already undoes the
    // raise.
    t::DfmUnansweredLearn wait{std::map<std::uint32_t, std::uint32_t>{{101, 1}}, s.records_applied, 10.0};
    t::settle_unanswered_learn(wait, s, 9.9);
    EXPECT_EQ(s.learned_levels.at(101), 2u);
    t::settle_unanswered_learn(wait, s, 10.0);
    EXPECT_EQ(s.learned_levels.at(101), 1u);
    // Empty levels mark that nothing is waiting, so a later call cannot restore the old levels a
    // second time.
    EXPECT_FALSE(wait.levels_before);

    // A record arrived (even one that agrees with the raise): the raise stays.
    auto answered = warrior(5, {{101, 2}});
    t::DfmUnansweredLearn pending{std::map<std::uint32_t, std::uint32_t>{{101, 1}}, answered.records_applied, 10.0};
    // A changed count is the sign of an answer, and it is looked at before the time: 11.0 is past
    // the limit, yet level 2 stays and the wait ends.
    ++answered.records_applied;
    t::settle_unanswered_learn(pending, answered, 11.0);
    EXPECT_EQ(answered.learned_levels.at(101), 2u);
    EXPECT_FALSE(pending.levels_before);
}
