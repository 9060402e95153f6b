// The class window: where it goes (docked right of the skill window's tree
// panel, both centred together when it opens) and its class buttons' colours.
#include <gtest/gtest.h>

#include "skills/dfm_skill_ui.hpp"
#include "skills/dfm_skill_windows.hpp"

using namespace yeln_client::dfm_skill_windows;

TEST(SkillWindows, Docking) {
    struct Case {
        const char* what;
        float skill_left;
        TreeMetrics tree;
        std::vector<engine::Val> class_children;
        float left;
    };
    const Case cases[] = {
        {"beside a 200-wide panel at 30", 100, {true, 30, 200}, {engine::px(5), engine::auto_val()}, 340},
        {"without the panel", 100, {}, {}, 369},
        {"a child at -15 pushes it right", 100, {true, 30, 200}, {engine::px(-15), engine::px(-3)}, 355},
        {"percent lefts count for nothing", 0, {true, 0, 219}, {engine::percent(-50)}, 229},
    };
    for (const auto& c : cases)
        EXPECT_EQ(docked_class_left(c.skill_left, c.tree, form_left_overflow(c.class_children)), c.left) << c.what;
}

TEST(SkillWindows, CentredTogetherWhenTheClassWindowOpens) {
    EXPECT_EQ(snap_skill_and_class(1280, 720, 250, 745, 425, 745), (SnappedWindows{302.5f, 552.5f, 0.0f}));
    EXPECT_EQ(snap_skill_and_class(1280, 800, 250, 700, 425, 600), (SnappedWindows{302.5f, 552.5f, 50.0f}));
    EXPECT_EQ(snap_skill_and_class(1280, 720, 0, 745, 425, 745), std::nullopt);
}


TEST(ClassWindow, ButtonColoursByLineage) {
    using yeln_client::dfm_skill_ui::class_button_colour;
    using yeln_dfm_client::widget::pack_caption_color;
    const auto viewed = pack_caption_color(255, 246, 212, 255), own = pack_caption_color(247, 217, 143, 255),
               other = pack_caption_color(255, 255, 255, 255);
    // Viewing 12 while the character is 123 (lineage 1, 12, 123): the viewed class wins.
    const std::vector<std::uint32_t> lineage{1, 12, 123};
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{12, viewed}, {1, own}, {123, own}, {11, other},
                                                             {2, other}, {121, other}};
    for (const auto& [cls, colour] : cases) EXPECT_EQ(class_button_colour(cls, 12, lineage), colour) << cls;
    EXPECT_EQ(yeln_client::dfm_skill_ui::class_picture_file(11), "SLV_00011.DDS");
    EXPECT_EQ(yeln_client::dfm_skill_ui::class_picture_file(7), "SLV_00007.DDS");
}
