// Filling the compact bar by drag and drop: the click/drag threshold, moves
// between slots, drops off the bar, and the list sent to the server.
#include <gtest/gtest.h>

#include "skills/dfm_hotkey_drag.hpp"

using namespace yeln_client::dfm_hotkey_ui;
namespace skill = yeln_dfm_client::controller::skill;
using yeln_dfm_client::controller::hotkey::DfmHotkeyState;
using yeln_dfm_client::skill_data::DfmSkillDataBundle;
using yeln_dfm_client::skill_data::SkillDefinition;
using Slots = std::vector<std::optional<std::uint32_t>>;

namespace {

// Class 1 knows 101 and 102 (active) and 106 (passive); 201 is another family's; 103 is not learned.
struct Bar {
    // The tests set these members up directly, and each step changes them in place, so state
    // carries over from one gesture to the next on the same Bar.
    DfmSkillDataBundle data;
    skill::DfmSkillState skills;
    DfmHotkeyState hotkeys;
    DfmSkillHotkeyDragState drag;
    yeln_client::net::combat_sync::LocalSkillCombatState cooldowns;
    Bar() {
        // Only the first entry names std::tuple; the braced entries after it take their type from
        // that one.
        for (const auto& [id, cls, type] : {std::tuple{101u, 1u, "Active"}, {102u, 1u, "Active"},
                                           {103u, 1u, "Active"}, {106u, 1u, "PASSIVE"}, {201u, 2u, "Active"}}) {
            SkillDefinition s;
            s.skill_id = id;
            s.class_id = cls;
            s.skill_type = type;
            data.definitions[id] = s;
        }
        skills.character_class = 1;
        // Level 0 for 103 and no entry at all for 104 are two different ways of not being learned,
        // and both must be refused.
        skills.learned_levels = {{101, 1}, {102, 2}, {106, 1}, {201, 1}, {103, 0}};
        // Called for its effect, as the result is dropped: the tests go on to write slots by
        // index, up to 12, without sizing the list themselves.
        hotkeys.skill_pool();
        cooldowns.character_id = yeln_types::CharacterId{};
    }
    // A DragFrame lists, in order: the cursor, button just pressed, button held, button just
    // released, the slot pressed with its skill, the tree skill pressed, and the slot under the
    // cursor. An empty cursor means it is outside the window.
    DragStepResult step(const DragFrame& f) { return step_skill_hotkey_drag(drag, f, hotkeys, skills, data, &cooldowns); }
    // Press on a slot or tree node at (100, 100), move to `to`, release there over `drop`.
    std::vector<DragStepResult> gesture(std::optional<std::pair<std::uint64_t, std::optional<std::uint32_t>>> slot,
                                        std::optional<std::uint32_t> tree, float dx, std::optional<std::uint64_t> drop) {
        // The three results keep the order press, move, release, so r[1] in the tests is the move
        // and r[2] the release, where clicks and bar changes are expected.
        std::vector<DragStepResult> out;
        // A press on a slot also has that slot under the cursor, while a press in the tree has
        // none. The source is given in this frame only, so the later frames depend on what the
        // drag state remembers.
        DragFrame press{{{100.0f, 100.0f}}, true, true, false, slot, tree, slot ? std::optional(slot->first) : std::nullopt};
        out.push_back(step(press));
        out.push_back(step(DragFrame{{{100.0f + dx, 100.0f}}, false, true, false, {}, {}, drop}));
        out.push_back(step(DragFrame{{{100.0f + dx, 100.0f}}, false, false, true, {}, {}, drop}));
        return out;
    }
};

}  // namespace

TEST(HotkeyDrag, WhatMayGoOnTheBar) {
    Bar b;
    EXPECT_TRUE(can_assign_skill_to_hotkey(101, b.skills, b.data));
    EXPECT_FALSE(can_assign_skill_to_hotkey(103, b.skills, b.data));  // level 0
    EXPECT_FALSE(can_assign_skill_to_hotkey(104, b.skills, b.data));  // never learned
    EXPECT_FALSE(can_assign_skill_to_hotkey(106, b.skills, b.data));  // passive in any case
    EXPECT_FALSE(can_assign_skill_to_hotkey(201, b.skills, b.data));  // another family
    // The skill is still learned at level 1; without a definition its class and type cannot be
    // checked, so it is refused.
    b.data.definitions.erase(101);
    EXPECT_FALSE(can_assign_skill_to_hotkey(101, b.skills, b.data));
}

TEST(HotkeyDrag, TrimmedAssignments) {
    // 70 empty slots give an empty list, not 70 empty entries.
    EXPECT_EQ(trimmed_hotkey_assignments(Slots(70)), Slots{});
    Slots pool(70);
    pool[0] = 101;
    pool[2] = 102;
    // Only the tail after the last filled slot is cut, here from 70 entries to 3. The gap at index
    // 1 stays, because an entry's position is its slot number.
    EXPECT_EQ(trimmed_hotkey_assignments(pool), (Slots{101, std::nullopt, 102}));
}

TEST(HotkeyDrag, FivePixelsIsAClickSixStartADrag) {
    Bar b;
    b.hotkeys.slots[3] = 101;
    // 5 px: a click readies the skill and leaves the bar alone.
    auto r = b.gesture({{3, 101}}, {}, 5.0f, 3);
    EXPECT_TRUE(r[2].bar_click);
    EXPECT_FALSE(r[2].bar_changed);
    EXPECT_EQ(b.skills.pending_skill, 101u);
    EXPECT_EQ(b.skills.selected_skill, 101u);
    EXPECT_FALSE(b.drag.pressed || b.drag.dragging);

    // 6 px: a drag, dropped back on its own slot: nothing changes, nothing is sent.
    b.skills.pending_skill.reset();
    // The skill comes from slot 3 and is dropped on slot 3, so the release must count neither as a
    // click nor as a change, although a drag did take place.
    r = b.gesture({{3, 101}}, {}, 6.0f, 3);
    // Comparing with a fresh state catches any leftover of the gesture, not just the pressed and
    // dragging flags.
    EXPECT_TRUE(b.drag == DfmSkillHotkeyDragState{});
    EXPECT_FALSE(r[1].bar_click || r[2].bar_click || r[2].bar_changed);
    EXPECT_FALSE(b.skills.pending_skill);
    EXPECT_EQ(b.hotkeys.slots[3], 101u);
}

TEST(HotkeyDrag, ClickOnACoolingSkillSelectsNothing) {
    Bar b;
    b.hotkeys.slots[0] = 101;
    // With no movement the gesture would be a plain click, so the running cooldown alone is what
    // withholds it.
    b.cooldowns.start_skill_cooldown(101, 0.0, 3.0);
    const auto r = b.gesture({{0, 101}}, {}, 0.0f, 0);
    EXPECT_FALSE(r[2].bar_click);
    EXPECT_FALSE(b.skills.pending_skill);
}

TEST(HotkeyDrag, DropsChangeTheBar) {
    // The sent list is compared only when changed is true; for the other cases the whole bar must
    // equal its earlier copy.
    struct Case {
        const char* what;
        std::optional<std::pair<std::uint64_t, std::optional<std::uint32_t>>> from_slot;
        std::optional<std::uint32_t> from_tree;
        std::optional<std::uint64_t> drop;
        bool changed;
        Slots sent;
    };
    // The bar before each case: 101 in slot 12, 102 in slot 2.
    const Case cases[] = {
        {"slot onto an occupied slot: a move, not a swap", {{12, 101}}, {}, 2, true, {std::nullopt, std::nullopt, 101}},
        {"slot off the bar", {{12, 101}}, {}, {}, true, {std::nullopt, std::nullopt, 102}},
        {"tree onto an occupied slot", {}, 102, 12, true, {std::nullopt, std::nullopt, 102, std::nullopt,
                                                           std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, 102}},
        {"tree off the bar", {}, 101, {}, false, {}},
        {"passive skill from the tree never starts", {}, 106, 5, false, {}},
        {"unlearned skill from the tree never starts", {}, 103, 5, false, {}},
    };
    for (const auto& c : cases) {
        Bar b;
        b.hotkeys.slots[12] = 101;
        b.hotkeys.slots[2] = 102;
        const Slots before = b.hotkeys.slots;
        // 40 px is well past the click threshold, so each case is decided by its source and its
        // drop target, not by the distance.
        const auto r = b.gesture(c.from_slot, c.from_tree, 40.0f, c.drop);
        EXPECT_EQ(r[2].bar_changed, c.changed) << c.what;
        if (c.changed) EXPECT_EQ(trimmed_hotkey_assignments(b.hotkeys.slots), c.sent) << c.what;
        else EXPECT_EQ(b.hotkeys.slots, before) << c.what;
        // A drag must not ready the skill it carries, whether or not the drop changes the bar.
        EXPECT_FALSE(b.skills.pending_skill) << c.what;
    }
}

TEST(HotkeyDrag, TheOnlySkillDraggedOffLeavesAnEmptyList) {
    Bar b;
    b.hotkeys.slots[0] = 101;
    // The change must be reported even though the resulting list is empty, since an empty list is
    // itself the new content of the bar.
    ASSERT_TRUE(b.gesture({{0, 101}}, {}, 30.0f, {})[2].bar_changed);
    EXPECT_EQ(trimmed_hotkey_assignments(b.hotkeys.slots), Slots{});
}

TEST(HotkeyDrag, ASkillNoLongerAssignableCanStillLeaveTheBar) {
    Bar b;
    b.hotkeys.slots[4] = 201;  // another family's skill, left from an earlier class
    // Whether a skill may be assigned is asked when it is placed, not when it is taken off. The
    // refused drop on slot 7 leaves 201 in slot 4, which the second gesture needs as its source.
    auto r = b.gesture({{4, 201}}, {}, 30.0f, 7);
    EXPECT_FALSE(r[2].bar_changed);  // not placed anywhere else
    EXPECT_EQ(b.hotkeys.slots[4], 201u);
    r = b.gesture({{4, 201}}, {}, 30.0f, {});
    EXPECT_TRUE(r[2].bar_changed);
    EXPECT_FALSE(b.hotkeys.slots[4]);
}

TEST(HotkeyDrag, LeavingTheWindowDropsAPressButNotADrag) {
    Bar b;
    b.hotkeys.slots[1] = 101;
    b.step(DragFrame{{{10.0f, 10.0f}}, true, true, false, {{1, 101}}, {}, 1});
    // The button is still held, but the cursor is gone before the press became a drag, so the
    // press is forgotten.
    b.step(DragFrame{{}, false, true, false, {}, {}, {}});
    EXPECT_FALSE(b.drag.pressed);
    // A new press is needed because the first was dropped. The move that follows covers 30 px and
    // turns it into a drag.
    b.step(DragFrame{{{10.0f, 10.0f}}, true, true, false, {{1, 101}}, {}, 1});
    b.step(DragFrame{{{40.0f, 10.0f}}, false, true, false, {}, {}, {}});
    ASSERT_TRUE(b.drag.dragging);
    b.step(DragFrame{{}, false, true, false, {}, {}, {}});
    EXPECT_TRUE(b.drag.dragging);
    // The drag outlived the frame without a cursor and still knows its source: slot 6 receives 101
    // and slot 1 is emptied.
    EXPECT_TRUE(b.step(DragFrame{{{50.0f, 10.0f}}, false, false, true, {}, {}, 6}).bar_changed);
    EXPECT_EQ(b.hotkeys.slots[6], 101u);
    EXPECT_FALSE(b.hotkeys.slots[1]);
}
