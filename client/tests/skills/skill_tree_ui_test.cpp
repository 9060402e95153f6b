// The skill tree view: when it is rebuilt, which pictures it names, how the
// highlight pulses, and the tree a skill window shows on screen.
#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "skills/dfm_skill_tree_interactions.hpp"
#include "skills/dfm_skill_tree_ui.hpp"
#include "yeln_protocol/client_message.hpp"

using namespace yeln_client;
namespace skill = yeln_dfm_client::controller::skill;
using screen_test_kit::DfmObject;

namespace {

// Leaves selected_skill and active_class at their defaults, so the signature test can change these
// two on their own.
skill::DfmSkillState state(std::int32_t level, std::int32_t cls, std::map<std::uint32_t, std::uint32_t> learned) {
    skill::DfmSkillState s;
    s.character_level = level;
    s.character_class = cls;
    s.learned_levels = std::move(learned);
    return s;
}

}  // namespace

// The signature tells the view when its tree is out of date. It has to change with each single
// learned level, the character's level and its class; a part left out would keep old buttons on
// screen.
TEST(SkillTreeView, SignatureFollowsEveryLearnedLevel) {
    using dfm_skill_tree_ui::skill_tree_signature;
    const auto base = skill_tree_signature(state(10, 11, {{101, 5}, {102, 7}}));
    EXPECT_EQ(base, skill_tree_signature(state(10, 11, {{101, 5}, {102, 7}})));
    // A move that keeps the sum of levels still rebuilds.
    EXPECT_NE(base, skill_tree_signature(state(10, 11, {{101, 6}, {102, 6}})));
    // The same levels under another skill id, so the ids count as well as the numbers.
    EXPECT_NE(base, skill_tree_signature(state(10, 11, {{101, 5}, {103, 7}})));
    EXPECT_NE(base, skill_tree_signature(state(11, 11, {{101, 5}, {102, 7}})));
    EXPECT_NE(base, skill_tree_signature(state(10, 12, {{101, 5}, {102, 7}})));
    // The view's own writes (selection, viewed class) do not.
    auto selected = state(10, 11, {{101, 5}, {102, 7}});
    selected.selected_skill = 101;
    selected.active_class = 1;
    EXPECT_EQ(base, skill_tree_signature(selected));
}

// The family is the first digit of the class id: 123 and 12 belong to 1, 312 to 3, and a single
// digit is its own family.
TEST(SkillTreeView, PicturesAndPulse) {
    const std::pair<std::uint32_t, std::uint32_t> families[] = {{123, 1}, {12, 1}, {7, 7}, {1, 1}, {312, 3}};
    for (const auto& [cls, family] : families) EXPECT_EQ(dfm_skill_tree_ui::background_family(cls), family) << cls;
    // The starting values lie outside the range of the pulse, so the first sample replaces both.
    // 400 steps of 0.01 run from 0 to 3.99, long enough for the alpha to reach both its ends, 0.05
    // and 0.45.
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 400; ++i) {
        const float a = dfm_skill_tree_ui::learnable_alpha(static_cast<float>(i) * 0.01f);
        low = std::min(low, a);
        high = std::max(high, a);
    }
    EXPECT_NEAR(low, 0.05f, 1e-3f);
    EXPECT_NEAR(high, 0.45f, 1e-3f);
}

// A class picked in the class window keeps its tree, laid out or not; only the
// character's own class without a layout borrows class 11's.
TEST(SkillTreeView, OnlyTheOwnClassWithoutATreeFallsBackToClassEleven) {
    yeln_dfm_client::skill_data::DfmSkillDataBundle data;
    data.class_layouts[1] = {{101, 30, 70}};
    data.class_layouts[11] = {{1101, 75, 70}};
    struct Case {
        std::int32_t viewed, own, shown;
    };
    // Only viewed == own without a layout borrows: 2 of 2 shows 11, while 2 of 1 stays 2. An own
    // class of 0 borrows nothing for the 3 being viewed, and a negative id such as -4 follows the
    // same rule as any class without a layout.
    for (const Case c : {Case{2, 1, 2}, Case{12, 1, 12}, Case{1, 1, 1}, Case{2, 2, 11}, Case{1, 0, 1}, Case{3, 0, 3},
                         Case{-4, -4, 11}}) {
        SCOPED_TRACE(testing::Message() << c.viewed << " of " << c.own);
        EXPECT_EQ(dfm_skill_tree_ui::shown_tree_class(c.viewed, c.own, data), c.shown);
    }
    data.class_layouts.erase(11);
    // With no layout to borrow the class itself comes back, not 0 or some other class.
    EXPECT_EQ(dfm_skill_tree_ui::shown_tree_class(2, 2, data), 2) << "no class 11 to borrow";
}

namespace {

// A skill window with its tree panel doubled in size, the data of class 1.
struct TreeScreen {
    screen_test_kit::ScreenApp app;
    TreeScreen() {
        app.add_form(DfmObject("FormSK2", "TFORM")
                         .num("Left", 0)
                         .num("Top", 0)
                         .num("Width", 480)
                         .num("Height", 760)
                         .child(DfmObject("label2", "GUILABEL"))
                         .child(DfmObject("PanelSKTree", "GUIPANEL")
                                    .num("Left", 10)
                                    .num("Top", 40)
                                    .num("Width", 438)
                                    .num("Height", 1300)),
                     "FORMSK2.DFM");
        app.app().add_message<yeln_net_client::SendWorldMessage>();
        dfm_skill_tree_ui::add_systems(app.app());
        dfm_skill_tree_interactions::add_systems(app.app());
        app.record<yeln_net_client::SendWorldMessage>();
        app.start();
        // After the start-up, whose form loader puts in the (empty) data of its game directory.
        yeln_dfm_client::skill_data::DfmSkillDataBundle data;
        data.class_layouts[1] = {{101, 30, 70}, {102, 120, 70}};
        for (const std::uint32_t id : {101u, 102u}) {
            yeln_dfm_client::skill_data::SkillDefinition d;
            d.skill_id = id;
            d.class_id = 1;
            d.level_max = 3;
            data.definitions[id] = d;
        }
        app.world().insert_resource(std::move(data));
        // Class and level go in through the profile, and only the learned levels are written to
        // the skill state. Level 4 with one level learned leaves points to spend, which the
        // highlight on 102 depends on.
        auto& profile = *app.world().get_resource_mut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>();
        profile.class_id = 1;
        profile.level = 4;
        app.world().get_resource_mut<skill::DfmSkillState>()->learned_levels = {{101, 1}};
        app.open("FORMSK2.DFM");
    }
    // Returns every button of the skill, not just the first, so a size of 1 also proves that a
    // rebuild left no old button behind.
    std::vector<engine::Entity> buttons(std::uint32_t skill) {
        std::vector<engine::Entity> out;
        for (auto [e, node] : engine::query<engine::Entity, const yeln_dfm_client::widget::DfmSkillNode&>(app.world()))
            if (node.skill_id == skill) out.push_back(e);
        return out;
    }
    // The highlight is a child entity of the button, so it goes away together with the button when
    // the tree is rebuilt.
    bool highlighted(engine::Entity button) {
        for (const engine::Entity child : app.world().children(button))
            if (app.world().get<dfm_skill_tree_ui::DfmLearnableOverlay>(child)) return true;
        return false;
    }
};

}  // namespace

TEST(SkillTreeView, RightClickLearnsAndRebuildsTheTree) {
    TreeScreen t;
    ASSERT_EQ(t.buttons(101).size(), 1u);
    ASSERT_EQ(t.buttons(102).size(), 1u);
    // The ids are copied now because the rebuild below replaces the buttons, and the old id is
    // what the new one is compared with.
    const engine::Entity learned = t.buttons(101)[0], fresh = t.buttons(102)[0];
    // The layout doubles with the panel: 120 x 70 becomes 240 x 140.
    const auto& node = t.app.node(fresh);
    EXPECT_EQ(node.left, engine::px(240));
    EXPECT_EQ(node.top, engine::px(140));
    EXPECT_FALSE(t.highlighted(learned));  // learned, though it could go higher
    EXPECT_TRUE(t.highlighted(fresh));

    // The cursor has to be on the button first, since the click goes to whatever lies under it.
    t.app.hover(fresh);
    t.app.click_here(engine::MouseButton::Right);
    const auto& sent = t.app.recorded<yeln_net_client::SendWorldMessage>();
    // One click sends exactly one message; a second one would ask for another point.
    ASSERT_EQ(sent.size(), 1u);
    const auto* learn = std::get_if<yeln_protocol::client_to_server::LearnSkill>(&sent[0].message.payload);
    ASSERT_TRUE(learn);
    EXPECT_EQ(learn->skill_id, 102u);
    EXPECT_EQ(yeln_protocol::client_to_server::encode_client_message(sent[0].message),
              R"({"type":"learnSkill","skillId":102})");
    const auto& s = *t.app.world().get_resource<skill::DfmSkillState>();
    // Nothing answers in this app, so level 1 is the local raise, made at the time of the click.
    EXPECT_EQ(s.learned_levels.at(102), 1u);
    EXPECT_EQ(s.selected_skill, 102u);
    // The raise changes the signature, and the view needs frames to replace the buttons.
    t.app.frames(2);
    // Rebuilt: a new button, no longer highlighted.
    ASSERT_EQ(t.buttons(102).size(), 1u);
    EXPECT_NE(t.buttons(102)[0], fresh);
    EXPECT_FALSE(t.highlighted(t.buttons(102)[0]));
}

// Class 2 has no layout and is not the character's own class, so the window shows a notice in
// place of a tree.
TEST(SkillTreeView, AViewedClassWithoutATreeSaysSo) {
    TreeScreen t;
    // Searches all captions of the app, so it does not depend on which control carries the notice.
    const auto says = [&] {
        for (const auto& c : engine::query<const yeln_dfm_client::widget::DfmCaption&>(t.app.world()))
            if (c.text == dfm_skill_tree_ui::NO_SKILL_TREE) return true;
        return false;
    };
    EXPECT_FALSE(says());
    // The signature leaves active_class out, so the view has to notice a change of the viewed
    // class by other means than the signature.
    t.app.world().get_resource_mut<skill::DfmSkillState>()->active_class = 2;
    t.app.frames(2);
    EXPECT_EQ(t.app.world().get_resource<skill::DfmSkillState>()->active_class, 2) << "the class picked stays shown";
    EXPECT_TRUE(t.buttons(101).empty());
    EXPECT_TRUE(says());
    // Going back must remove the notice and build the tree once, with no button doubled.
    t.app.world().get_resource_mut<skill::DfmSkillState>()->active_class = 1;
    t.app.frames(2);
    EXPECT_EQ(t.buttons(101).size(), 1u);
    EXPECT_FALSE(says());
}
