#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/scripted_input.hpp"

using namespace yeln_client::scripted_input;

namespace {

struct Parsed {
    const char* line;
    StepKind kind;
    std::string first, second, text;
    PointerButton button = PointerButton::Left;
    float x = 0.0f, y = 0.0f;
    double lines = 0.0;
    std::vector<std::string> keys = {};
};

}  // namespace

TEST(ScriptedInput, InputStepsTakeTheirWordsAndTexts) {
    const Parsed cases[] = {
        {"move FORMLOGIN.DFM EditID", StepKind::Move, "FORMLOGIN.DFM", "EditID", ""},
        {"move_to 12 340.5", StepKind::MoveTo, "", "", "", PointerButton::Left, 12.0f, 340.5f},
        {"press", StepKind::Press, "", "", ""},
        {"release right", StepKind::Release, "", "", "", PointerButton::Right},
        {"quick_click FORMHEROSELECT.DFM ButtonPlay", StepKind::QuickClick, "FORMHEROSELECT.DFM", "ButtonPlay", ""},
        {"quick_click A.DFM B middle", StepKind::QuickClick, "A.DFM", "B", "", PointerButton::Middle},
        {"quick_click_at 5 6 right", StepKind::QuickClickAt, "", "", "", PointerButton::Right, 5.0f, 6.0f},
        {"double_click A.DFM List", StepKind::DoubleClick, "A.DFM", "List", ""},
        {"wheel A.DFM List -3", StepKind::Wheel, "A.DFM", "List", "", PointerButton::Left, 0, 0, -3.0},
        {"key_down Shift", StepKind::KeyDown, "Shift", "", "", PointerButton::Left, 0, 0, 0, {"Shift"}},
        {"key_up q", StepKind::KeyUp, "q", "", "", PointerButton::Left, 0, 0, 0, {"q"}},
        {"keys Control Alt F4", StepKind::Keys, "Control", "Alt", "", PointerButton::Left, 0, 0, 0,
         {"Control", "Alt", "F4"}},
        // The text keeps its inner spaces and its punctuation.
        {"fast_type  Hello, World@1! ", StepKind::FastType, "Hello, World@1!", "", ""},
        {"click_world Hut Keeper", StepKind::ClickWorld, "Hut Keeper", "", ""},
        {"click_world Hut Keeper right", StepKind::ClickWorld, "Hut Keeper", "", "", PointerButton::Right},
        // A one-word name is a name, even one that names a button.
        {"click_world right", StepKind::ClickWorld, "right", "", ""},
        {"double_click_world static:3:1:M_HUT01 right", StepKind::DoubleClickWorld, "static:3:1:M_HUT01", "", "",
         PointerButton::Right},
        {"wait_shown FORMESCAPE.DFM", StepKind::WaitShown, "FORMESCAPE.DFM", "", ""},
        {"expect_hidden FORMESCAPE.DFM", StepKind::ExpectHidden, "FORMESCAPE.DFM", "", ""},
        {"wait_caption A.DFM Label1 Level 3  of 5", StepKind::WaitCaption, "A.DFM", "Label1", "Level 3  of 5"},
        {"wait_caption_has A.DFM Label1 of", StepKind::WaitCaptionHas, "A.DFM", "Label1", "of"},
        {"expect_caption A.DFM Label1 \"\"", StepKind::ExpectCaption, "A.DFM", "Label1", ""},
        {"expect_caption A.DFM Label1 Wanderer", StepKind::ExpectCaption, "A.DFM", "Label1", "Wanderer"},
        {"type newcomer@example.test", StepKind::Type, "newcomer@example.test", "", ""},
        {"click FORMLOGIN.DFM ButtonLogin", StepKind::Click, "FORMLOGIN.DFM", "ButtonLogin", ""},
    };
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.line);
        const auto steps = parse_script(std::string("# a comment line\n\n") + c.line + "\n");
        ASSERT_TRUE(steps) << steps.error();
        ASSERT_EQ(steps->size(), 1u);
        const ScriptStep& s = steps->front();
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.line, 3u);
        EXPECT_EQ(s.first, c.first);
        EXPECT_EQ(s.second, c.second);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.button, c.button);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.lines, c.lines);
        EXPECT_EQ(s.keys, c.keys);
    }
}

TEST(ScriptedInput, BadLinesAreRefusedNamingTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"quick_click A.DFM", "line 2: 'quick_click' takes 2 to 3 argument(s)"},
        {"quick_click A.DFM B sideways", "line 2: unknown button 'sideways'"},
        {"press left right", "line 2: 'press' takes 0 to 1 argument(s)"},
        {"move_to 10", "line 2: 'move_to' takes 2 argument(s)"},
        {"move_to -1 10", "line 2: bad window pixel '-1'"},
        {"quick_click_at 10 nan", "line 2: bad window pixel 'nan'"},
        {"wheel A.DFM B up", "line 2: bad wheel lines 'up'"},
        {"wheel A.DFM B inf", "line 2: bad wheel lines 'inf'"},
        {"key_down Hyper", "line 2: unknown key 'Hyper'"},
        {"keys a Hyper", "line 2: unknown key 'Hyper'"},
        {"keys", "line 2: 'keys' takes at least 1 argument(s)"},
        {"fast_type", "line 2: 'fast_type' needs its text"},
        {"fast_type   # only a comment", "line 2: 'fast_type' needs its text"},
        {"click_world", "line 2: 'click_world' needs its text"},
        {"wait_caption A.DFM Label1", "line 2: 'wait_caption' needs 2 word(s), then its text"},
        {"expect_shown", "line 2: 'expect_shown' takes 1 argument(s)"},
        {"wait_state Nowhere", "line 2: unknown state 'Nowhere'"},
        {"quick-click A.DFM B", "line 2: unknown command 'quick-click'"},
    };
    for (const auto& [line, error] : cases) {
        SCOPED_TRACE(line);
        const auto steps = parse_script(std::string("quit\n") + line + "\n");
        ASSERT_FALSE(steps);
        EXPECT_EQ(steps.error(), error);
    }
}
