// The skill screens' shared rules: family tags, points spent in a lineage,
// whether a skill can be learned now, and the two window controllers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/app/schedule.hpp"
#include "yeln_dfm_client/controller/class_form.hpp"
#include "yeln_dfm_client/controller/skill.hpp"

namespace {

namespace skill = yeln_dfm_client::controller::skill;
namespace class_form = yeln_dfm_client::controller::class_form;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
using yeln_dfm_client::skill_data::DfmSkillDataBundle;
using yeln_dfm_client::skill_data::SkillDefinition;
using yeln_dfm_client::skill_data::SkillStudyRequirement;

// Class 0 has no digit to reduce and stays at 0 instead of wrapping below zero. The length of the
// number does not matter: 312 gives 3 - 1 = 2, and the 32-bit maximum gives 4 - 1 = 3.
TEST(SkillState, FamilyTagIsTheFirstDigitLessOne) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {1, 0}, {11, 0}, {123, 0},
                                                             {21, 1}, {312, 2}, {9, 8}, {4294967295u, 3}};
    for (const auto& [cls, tag] : cases) EXPECT_EQ(skill::get_class_family_tag(cls), tag) << cls;
}

// Class 1 with skills 101..104 (103 needs two points spent and 101 at level
// 2; 104 has a study rule at level 20 that overrides its LevelReq 1) and
// class 11 with 1101 (level 50).
DfmSkillDataBundle two_tier_data() {
    DfmSkillDataBundle d;
    // Layouts decide which skills count towards a lineage, while the definitions below supply caps
    // and level limits, so a skill needs both to take part in all the checks.
    d.class_layouts[1] = {{101, 0, 0}, {102, 0, 0}, {103, 0, 0}, {104, 0, 0}};
    d.class_layouts[11] = {{1101, 0, 0}};
    // An empty max means the skill has no cap, which the learnability cases rely on for 102.
    const auto def = [&](std::uint32_t id, std::uint32_t cls, std::optional<std::uint32_t> max,
                         std::optional<std::uint32_t> req) {
        SkillDefinition s;
        s.skill_id = id;
        s.class_id = cls;
        s.level_max = max;
        s.level_req = req;
        d.definitions[id] = s;
    };
    def(101, 1, 3, 1);
    def(102, 1, std::nullopt, 8);
    def(103, 1, 5, 1);
    def(104, 1, 5, 1);
    def(1101, 11, 5, 50);
    // The order is prior skill, prior level, character level, points spent: 103 wants 101 at level
    // 2, a character of level 1 and 2 points spent.
    d.study_requirements[103] = SkillStudyRequirement{101, 2, 1, 2};
    d.study_requirements[104] = SkillStudyRequirement{std::nullopt, std::nullopt, 20, 0};
    return d;
}

skill::DfmSkillState character(std::int32_t cls, std::int32_t level, std::map<std::uint32_t, std::uint32_t> learned) {
    skill::DfmSkillState s;
    s.character_class = cls;
    s.character_level = level;
    s.learned_levels = std::move(learned);
    return s;
}

// A class's ancestors are found by dropping its last digit. For class 11 that is 2 + 1 from layout
// 1 and 3 from layout 11, so 6. Class 111 has no layout of its own and still gets the 6 of its
// ancestors. Two levels of 4000000000 would pass the 32-bit range, so the sum stops at the
// maximum.
TEST(SkillState, LineagePointsSumTheLayoutsOfEveryAncestor) {
    const auto data = two_tier_data();
    // 999 is in no layout and does not count.
    const auto s = character(11, 60, {{101, 2}, {102, 1}, {1101, 3}, {999, 7}});
    EXPECT_EQ(skill::lineage_points(s, 11, data), 6u);
    EXPECT_EQ(skill::lineage_points(s, 1, data), 3u);
    EXPECT_EQ(skill::lineage_points(s, 111, data), 6u);
    EXPECT_EQ(skill::lineage_points(s, 0, data), 0u);
    EXPECT_EQ(skill::lineage_points(s, 11, DfmSkillDataBundle{}), 0u);
    // Levels from the server never wrap the sum.
    EXPECT_EQ(skill::lineage_points(character(1, 1, {{101, 4000000000u}, {102, 4000000000u}}), 1, data),
              UINT32_MAX);
}

TEST(SkillState, Learnability) {
    const auto data = two_tier_data();
    struct Case {
        const char* what;
        skill::DfmSkillState state;
        std::uint32_t skill;
        bool learnable;
    };
    // Each state gives class, level and learned levels. A character of level 8 with 40 points
    // spent must be refused, which an unsigned subtraction that wrapped would miss; the same 40
    // points are fine at level 50. For 103, levels {101: 1, 102: 1} reach the 2 points but leave
    // 101 below level 2. A class 1 character can learn 1101 of class 11 at level 50, but class 2
    // cannot, as it is not in that lineage.
    const Case cases[] = {
        {"a fresh level-1 skill", character(1, 5, {}), 101, true},
        {"raised below its cap", character(1, 5, {{101, 2}}), 101, true},
        {"at its cap", character(1, 5, {{101, 3}}), 101, false},
        {"no definition", character(1, 5, {}), 105, false},
        {"every point spent", character(1, 3, {{101, 3}}), 102, false},
        {"below LevelReq", character(1, 7, {}), 102, false},
        {"more spent than the level", character(1, 8, {{102, 40}}), 102, false},
        {"no cap and points left", character(1, 50, {{102, 40}}), 102, true},
        {"study: points and prior skill met", character(1, 5, {{101, 2}}), 103, true},
        {"study: prior skill too low", character(1, 5, {{101, 1}, {102, 1}}), 103, false},
        {"study: too few points spent", character(1, 5, {{101, 1}}), 103, false},
        {"study level overrides LevelReq", character(1, 19, {}), 104, false},
        {"study level reached", character(1, 20, {}), 104, true},
        {"advanced class at 50", character(1, 50, {}), 1101, true},
        {"advanced class below 50", character(1, 49, {}), 1101, false},
        {"another family's skill", character(2, 50, {}), 1101, false},
    };
    for (const auto& c : cases) EXPECT_EQ(skill::is_skill_learnable(c.state, c.skill, data), c.learnable) << c.what;
    // Without a definition there is nothing to learn, even for a skill and character that pass
    // with the full data.
    EXPECT_FALSE(skill::is_skill_learnable(character(1, 5, {}), 101, DfmSkillDataBundle{}));
}

lifecycle::DfmControlActivated activation(std::string form, std::string control, std::optional<std::uint32_t> id,
                                          std::optional<std::uint32_t> tag = std::nullopt) {
    return {std::move(form), "GUIBUTTON", std::move(control), id, tag, engine::Entity{}, engine::Entity{}};
}

// Both controllers in an app; the toggles they write are collected.
struct Controllers {
    engine::App app;
    // Kept between calls of run, so each call returns the toggles written since the previous one
    // and not the whole history.
    std::uint64_t cursor = 0;
    Controllers() {
        app.add_message<lifecycle::DfmControlActivated>();
        app.add_message<lifecycle::DfmFormOpened>();
        app.add_message<lifecycle::DfmFormToggled>();
        skill::plugin(app);
        class_form::plugin(app);
    }
    // Queues the clicks, runs a single update and then reads the toggles. All clicks of one call
    // are therefore handled in the same update, and the names come back in the order they were
    // written.
    std::vector<std::string> run(std::vector<lifecycle::DfmControlActivated> clicks) {
        for (auto& c : clicks)
            app.world().get_resource_mut<engine::Messages<lifecycle::DfmControlActivated>>()->write(std::move(c));
        EXPECT_TRUE(app.update());
        std::vector<std::string> out;
        for (const auto& t : engine::MessageCursorRange<lifecycle::DfmFormToggled>(
                 app.world().get_resource<engine::Messages<lifecycle::DfmFormToggled>>(), &cursor))
            out.push_back(t.form_name);
        return out;
    }
    // Gives direct access to the resource the controllers use, so a test can set a starting tab
    // before a click and read the result after it.
    skill::DfmSkillState& state() { return *app.world().get_resource_mut<skill::DfmSkillState>(); }
};

TEST(SkillControllers, WindowToggles) {
    Controllers c;
    using V = std::vector<std::string>;
    EXPECT_EQ(c.run({activation("FORMSK2", "ButtonToggleAll", std::nullopt)}), (V{"FORMSK2.DFM", "FORMCLASS.DFM"}));
    // The form name matches in any letter case, and a control whose name merely contains "toggle"
    // works like the toggle-all button of the other window.
    EXPECT_EQ(c.run({activation("formclass", "xtoggle", 9)}), (V{"FORMSK2.DFM", "FORMCLASS.DFM"}));
    EXPECT_EQ(c.run({activation("FORMHERO", "ButtonToggle", 1)}), V{});
    // Three clicks in one update give two toggles, so a button that is not recognised neither
    // writes a message nor stops the others.
    EXPECT_EQ(c.run({activation("FORMSK2", "button3", 1), activation("FORMSK2", "button2", 2),
                     activation("FORMSK2", "button9", 9)}),
              (V{"FORMAUTOSKILL.DFM", "FORMCLASS.DFM"}));
    // The close button; a click on the hidden fourth tab neither changes the tab nor closes.
    c.state().family_tab = 1;
    EXPECT_EQ(c.run({activation("FORMCLASS", "ButtonClose", 7777)}), V{"FORMCLASS.DFM"});
    EXPECT_EQ(c.run({activation("FORMCLASS", "ButtonFamily3", 200, 3)}), V{});
    // The tab was set to 1 beforehand, so both a move to 3 and a reset to 0 would show here.
    EXPECT_EQ(c.state().family_tab, 1);
}

// Calls the handlers directly on a local state, without an app. Their return value tells whether
// the click was taken.
TEST(SkillControllers, ClassWindowChoosesTheViewedClass) {
    skill::DfmSkillState s;
    s.character_class = 0;
    s.selected_skill = 101;
    class_form::reset_active_class_on_open({"FORMCLASS.DFM", engine::Entity{}}, s);
    // A character class of 0 has no window of its own, so class 1 is viewed instead.
    EXPECT_EQ(s.active_class, 1);
    EXPECT_EQ(s.family_tab, 0);
    EXPECT_FALSE(s.selected_skill);
    s.character_class = 312;
    class_form::reset_active_class_on_open({"FORMSK2.DFM", engine::Entity{}}, s);
    // Opening another form leaves the viewed class alone, although the character's class is now
    // 312.
    EXPECT_EQ(s.active_class, 1);

    s.selected_skill = 101;
    // Id 5555 carries the class to view in its tag. Class 21 also moves the family tab to 2 - 1 =
    // 1 and drops the selected skill, which belonged to the previous view.
    EXPECT_TRUE(class_form::handle_class_form_activation(activation("FormClass", "b", 5555, 21), s));
    EXPECT_EQ(s.active_class, 21);
    EXPECT_EQ(s.family_tab, 1);
    EXPECT_FALSE(s.selected_skill);
    EXPECT_TRUE(class_form::handle_class_form_activation(activation("FORMCLASS", "t", 200, 2), s));
    EXPECT_EQ(s.family_tab, 2);
    // The form name must match as a whole, so a longer name with the same start is refused. A
    // class click without a tag is refused too, and neither call moves the tab from 2.
    EXPECT_FALSE(class_form::handle_class_form_activation(activation("FORMCLASSX", "t", 200, 0), s));
    EXPECT_FALSE(class_form::handle_class_form_activation(activation("FORMCLASS", "t", 5555), s));
    EXPECT_EQ(s.family_tab, 2);
}

}  // namespace
