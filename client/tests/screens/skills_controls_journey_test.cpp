// Every control of the skill windows, the hotbar and the summon panel,
// pressed once through real input: the class window's family tabs, class
// buttons (each shows its own class's tree) and close button; the skill window's Class and Auto Skills
// buttons and the automatic-skill window's Close; a point spent and a skill
// cast from the tree; Call Wolf's wolf commanded with each of the summon
// panel's five buttons (the last sends it away, and the panel goes with it);
// the Summon button and G; and the hotbar's add-row, key-set and remove-row
// buttons and a slot.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "journey.hpp"
#include "layout_reader.hpp"

namespace {

using screens_fixture::LayoutNode;

std::optional<LayoutNode> drawn(const journey::Run& run, const char* dump, std::string_view form,
                                std::string_view control) {
    const auto nodes = screens_fixture::read_layout(run.shots / (std::string(dump) + ".layout"));
    if (!nodes) return std::nullopt;
    const auto it = std::ranges::find_if(*nodes, [&](const LayoutNode& n) {
        return n.form == form && n.control == control && n.caption();
    });
    return it == nodes->end() ? std::nullopt : std::optional(*it);
}

// Where the key-set labels stand in a dump of the hotbar: the F1-F10 label
// and the 1-0 label (none: not drawn).
struct KeyLabels {
    std::optional<float> function_keys, number_keys;
};
KeyLabels key_labels(const journey::Run& run, const char* dump) {
    const auto top = [&](const char* control) -> std::optional<float> {
        const auto n = drawn(run, dump, "FORMNEWHOTKEY.DFM", control);
        return n ? std::optional(n->top) : std::nullopt;
    };
    return {top("LabelFKeys"), top("LabelNumberKeys")};
}

}  // namespace

TEST(SkillsControlsJourney, EveryControlOfTheSkillWindowsHotbarAndSummonPanelDoesWhatItSays) {
    // The tree's Call Wolf (105) needs two points spent in the line: the
    // starting Cleave's and the Battle Cry's bought here.
    // V with the skill window alone open closes it, and never opens the class
    // window in its place.
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 30
keys V
wait_shown FORMSK2.DFM
wait_shown FORMCLASS.DFM
quick_click FORMCLASS.DFM ButtonFamily1
wait_frames 5
quick_click FORMCLASS.DFM ButtonClass2
wait_caption FORMCLASS.DFM LabelClassTitle -- Ranger --
wait_control FORMSK2.DFM SkillNode201
quick_click FORMCLASS.DFM ButtonFamily2
wait_frames 5
quick_click FORMCLASS.DFM ButtonClass3
wait_caption FORMCLASS.DFM LabelClassTitle -- Mystic --
wait_control FORMSK2.DFM SkillNode301
quick_click FORMCLASS.DFM ButtonFamily0
wait_frames 5
quick_click FORMCLASS.DFM ButtonClass11
wait_caption FORMCLASS.DFM LabelClassTitle -- Class 11 --
wait_control FORMSK2.DFM SkillNode1101
quick_click FORMCLASS.DFM ButtonClose
wait_hidden FORMCLASS.DFM
expect_shown FORMSK2.DFM
keys V
wait_hidden FORMSK2.DFM
wait_frames 5
expect_hidden FORMCLASS.DFM
keys V
wait_shown FORMSK2.DFM
wait_shown FORMCLASS.DFM
quick_click FORMSK2.DFM button2
wait_hidden FORMCLASS.DFM
quick_click FORMSK2.DFM button2
wait_shown FORMCLASS.DFM
expect_caption FORMCLASS.DFM LabelClassTitle -- Warrior --
quick_click FORMSK2.DFM button3
wait_shown FORMAUTOSKILL.DFM
expect_caption FORMAUTOSKILL.DFM LabelAutoSkill Automatic skills are not available.
quick_click FORMAUTOSKILL.DFM ButtonAutoClose
wait_hidden FORMAUTOSKILL.DFM
wait_caption FORMSK2.DFM label2 4
expect_caption FORMSK2.DFM LabelTotal Spent points:
quick_click FORMSK2.DFM SkillNode102 right
wait_caption FORMSK2.DFM label2 3
quick_click FORMSK2.DFM SkillNode105 right
wait_caption FORMSK2.DFM label2 2
wait_frames 15
expect_caption FORMSK2.DFM label3 3
)" + journey::drop_skill_on_third_slot("SkillNode102") + R"(quick_click FORMSK2.DFM SkillNode105
wait_shown FORMSPCTRL.DFM
wait_control FORMSPCTRL.DFM SummonCommandstation
expect_caption FORMSPCTRL.DFM LabelTitle Summons
quick_click FORMSPCTRL.DFM SummonCommandstation
wait_frames 10
quick_click FORMSPCTRL.DFM SummonCommandcounterattack
wait_frames 10
quick_click FORMSPCTRL.DFM SummonCommandattack
wait_frames 10
quick_click FORMSPCTRL.DFM SummonCommandfollow
wait_frames 10
quick_click FORMSPCTRL.DFM SummonCommanddismiss
wait_hidden FORMSPCTRL.DFM
quick_click FORMMISCHOTKEY.DFM BtnSpCtrl
wait_shown FORMSPCTRL.DFM
keys G
wait_hidden FORMSPCTRL.DFM
keys V
wait_hidden FORMSK2.DFM
wait_hidden FORMCLASS.DFM
wait_frames 5
dump_layout one-row
quick_click FORMNEWHOTKEY.DFM ButtonAddRow
wait_control FORMNEWHOTKEY.DFM LabelNumberKeys
wait_frames 5
dump_layout two-rows
quick_click FORMNEWHOTKEY.DFM ButtonKeySet:2
wait_frames 5
dump_layout keys-swapped
keys 3
wait_frames 10
quick_click FORMNEWHOTKEY.DFM ButtonRemoveRow
wait_frames 5
dump_layout row-removed
quick_click FORMNEWHOTKEY.DFM ButtonKeySet
wait_frames 5
dump_layout keys-back
quick_click FORMNEWHOTKEY.DFM Slot0
wait_text No target.
)";
    journey::Run run("skills-controls", script);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    EXPECT_EQ(run.sent("learnSkill", {"\"skillId\":102"}), 1u);
    EXPECT_EQ(run.sent("learnSkill", {"\"skillId\":105"}), 1u);
    EXPECT_EQ(run.sent("useSkill", {"\"skillId\":105"}), 1u) << "a click on the learned Call Wolf casts it";
    // Each of the panel's buttons, once, for the wolf the server brought.
    for (const char* command : {"station", "counterattack", "attack", "follow", "dismiss"})
        EXPECT_EQ(run.sent("summonCommand", {"\"summonId\":\"summon-wolf\"", std::string("\"command\":\"") + command + "\""}),
                  1u)
            << command;
    EXPECT_EQ(run.sent("summonCommand"), 5u);
    // The 3 key, bound to the bottom row by the top row's key-set button, casts
    // the Battle Cry dropped there; before, the number keys answered the empty top row.
    EXPECT_EQ(run.sent("useSkill", {"\"skillId\":102"}), 1u);
    EXPECT_EQ(run.sent("useSkill", {"\"skillId\":101"}), 0u) << "the slot's attack, with no target, is refused";

    // The key-set labels say which row answers which keys: one row the F
    // keys; a second row the number keys above it; its key-set button swaps
    // them; with the top row gone its keys go with it (the bottom row keeps
    // the number keys), and the bottom row's button takes the F keys back.
    const auto one = key_labels(run, "one-row"), two = key_labels(run, "two-rows"),
               swapped = key_labels(run, "keys-swapped"), removed = key_labels(run, "row-removed"),
               back = key_labels(run, "keys-back");
    ASSERT_TRUE(one.function_keys && two.function_keys && two.number_keys && swapped.function_keys &&
                swapped.number_keys && removed.number_keys && back.function_keys);
    EXPECT_FALSE(one.number_keys);
    EXPECT_NEAR(*two.number_keys, *two.function_keys - 36.0f, 1.0f) << "the new row is the number keys'";
    EXPECT_NEAR(*swapped.function_keys, *two.number_keys, 1.0f);
    EXPECT_NEAR(*swapped.number_keys, *two.function_keys, 1.0f);
    EXPECT_FALSE(removed.function_keys);
    EXPECT_NEAR(*removed.number_keys, *one.function_keys, 1.0f);
    EXPECT_NEAR(*back.function_keys, *one.function_keys, 1.0f);
    EXPECT_FALSE(back.number_keys);
}
