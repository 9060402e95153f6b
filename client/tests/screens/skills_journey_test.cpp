// A player learns and places a skill by keys and the mouse only: V and the
// menu's skill button open the skill window with the class window docked
// beside it, a skill's tooltip shows while the pointer rests on it, a right
// click spends a point (the server gets the request and the points count
// down), the skill dragged onto the bar is cast by its key, the first
// slot's attack pressed with nothing selected is refused in a player's
// words ("No target."), and the class
// window's long description scrolls under the wheel and its scrollbar's
// arrow while the camera stays where it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "shot_reader.hpp"

namespace {

using screens_fixture::LayoutNode;

// The box around everything drawn of a form (or of one of its controls) in a layout dump.
std::optional<LayoutNode> drawn_box(const journey::Run& run, const std::string& dump, std::string_view form,
                                    std::string_view control = {}) {
    const auto text = engine::read_file(run.shots / (dump + ".layout"));
    if (!text) return std::nullopt;
    std::optional<LayoutNode> box;
    for (const LayoutNode& n : screens_fixture::parse_layout(*text)) {
        if (n.form != form || (!control.empty() && n.control != control)) continue;
        if (!box) {
            box = n;
            continue;
        }
        const float right = std::max(box->left + box->width, n.left + n.width);
        const float bottom = std::max(box->top + box->height, n.top + n.height);
        box->left = std::min(box->left, n.left);
        box->top = std::min(box->top, n.top);
        box->width = right - box->left;
        box->height = bottom - box->top;
    }
    return box;
}

// Pixels that differ between two shots inside a box of logical pixels.
int differing_in(const journey::Run& run, const char* a, const char* b, const LayoutNode& box) {
    const auto first = screens_fixture::read_shot(run.shots / (std::string(a) + ".rgba"));
    const auto second = screens_fixture::read_shot(run.shots / (std::string(b) + ".rgba"));
    if (!first || !second || first->width != second->width || first->height != second->height) return -1;
    int n = 0;
    const int right = std::min<int>(static_cast<int>(box.left + box.width), static_cast<int>(first->width));
    const int bottom = std::min<int>(static_cast<int>(box.top + box.height), static_cast<int>(first->height));
    for (int y = std::max(0, static_cast<int>(box.top)); y < bottom; ++y)
        for (int x = std::max(0, static_cast<int>(box.left)); x < right; ++x) n += first->at(x, y) != second->at(x, y);
    return n;
}

TEST(SkillsJourney, KeyAndButtonOpenTheWindowsTooltipPointDragCastAndTheDescriptionScrolls) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(keys V
wait_shown FORMSK2.DFM
wait_shown FORMCLASS.DFM
wait_caption FORMSK2.DFM label2 4
expect_caption FORMSK2.DFM label3 1
move FORMSK2.DFM SkillNode102
wait_text A shout that hardens
shot tooltip
quick_click FORMSK2.DFM SkillNode102 right
wait_caption FORMSK2.DFM label2 3
expect_caption FORMSK2.DFM label3 2
wait_frames 15
expect_caption FORMSK2.DFM label2 3
)" + journey::drop_skill_on_third_slot("SkillNode102") + R"(keys F3
wait_frames 5
keys F1
wait_text No target.
keys V
wait_hidden FORMSK2.DFM
wait_hidden FORMCLASS.DFM
quick_click FORMSYSHOTKEY.DFM BtnSkill
wait_shown FORMSK2.DFM
wait_shown FORMCLASS.DFM
quick_click FORMSK2.DFM button2
wait_hidden FORMCLASS.DFM
expect_shown FORMSK2.DFM
quick_click FORMSK2.DFM button2
wait_shown FORMCLASS.DFM
quick_click FORMCLASS.DFM ButtonClass11
wait_caption FORMCLASS.DFM LabelClassTitle -- Class 11 --
wait_frames 5
dump_layout class
shot desc-top
wheel FORMCLASS.DFM InfoJobDesc -3
wait_frames 3
shot desc-wheeled
expect_camera_distance 8
wheel FORMCLASS.DFM InfoJobDesc 20
wait_frames 5
shot desc-back
quick_click FORMCLASS.DFM InfoJobDesc.down
wait_frames 2
quick_click FORMCLASS.DFM InfoJobDesc.down
wait_frames 2
quick_click FORMCLASS.DFM InfoJobDesc.down
wait_frames 3
shot desc-arrow
expect_camera_distance 8
)";
    journey::Run run("skills", script);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    EXPECT_EQ(run.sent("useSkill", {"\"skillId\":101"}), 0u) << "refused without a target";
    EXPECT_EQ(run.sent("learnSkill", {"\"skillId\":102"}), 1u) << "one right click, one point";
    EXPECT_EQ(run.sent("learnSkill"), 1u);
    EXPECT_EQ(run.sent("setHotkeyAssignments", {"[101,null,102]"}), 1u) << "dropped on the third slot";
    EXPECT_GE(run.sent("useSkill", {"\"skillId\":102"}), 1u) << "F3 casts what was dropped there";

    // The class window sits beside the skill window's tree: 16 + 219 + 12 - 2 to the right.
    const auto skill = drawn_box(run, "class", "FORMSK2.DFM");
    const auto cls = drawn_box(run, "class", "FORMCLASS.DFM");
    const auto desc = drawn_box(run, "class", "FORMCLASS.DFM", "InfoJobDesc");
    ASSERT_TRUE(skill && cls && desc) << "no layout of the windows";
    EXPECT_NEAR(cls->left - skill->left, 245.0f, 1.0f);
    EXPECT_NEAR(cls->top, skill->top, 1.0f);

    EXPECT_GT(differing_in(run, "desc-top", "desc-wheeled", *desc), 200) << "the wheel scrolled the description";
    EXPECT_EQ(differing_in(run, "desc-top", "desc-back", *desc), 0) << "and back to its start";
    EXPECT_GT(differing_in(run, "desc-top", "desc-arrow", *desc), 200) << "the arrow scrolled it";
}

}  // namespace
