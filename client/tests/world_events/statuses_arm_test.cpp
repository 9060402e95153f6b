// The status arm: the local player's statuses go to its own lists with the
// server's bonus, others' to their lists; a zero duration ends a timed status.

#include <gtest/gtest.h>

#include "world_events/arms/statuses.hpp"

namespace {

namespace sea = yeln_client::net::server_event_apply;
using yeln_protocol::combat::BuffAppliedEvent;

// Whether a status is the local player's own decides the list it goes to and whether its bonus
// counts. Each status is first applied and then ended by the same event, with its duration or its
// persistence taken away.
TEST(StatusArm, OwnAndOthersStatusesAppliedAndEnded) {
    yeln_client::dfm_buff_status_ui::DfmBuffStatusState state;
    const std::optional<std::string> me = "5f0c8a1e-2b4d-4c6e-8f10-0a1b2c3d4e5f";
    // The target is the local id in capitals, so the ids must be compared without regard to case;
    // otherwise the status would land in target_statuses.
    BuffAppliedEvent haste{.target_character_id = "5F0C8A1E-2B4D-4C6E-8F10-0A1B2C3D4E5F", .skill_id = 7,
                           .action_name = "Haste", .duration_seconds = 20, .movement_speed_bonus = 15};
    sea::apply_status_event(state, haste, me, 100.0);
    ASSERT_EQ(state.own_buffs.size(), 1u);
    // The expiry is the time passed in plus the duration: 100 + 20 = 120. The modifier is then
    // read at 110, while the status still runs.
    EXPECT_EQ(state.own_buffs[0].expires_at, 120.0);
    EXPECT_EQ(state.own_buffs[0].item_name, std::nullopt) << "no item icon, no item name";
    EXPECT_EQ(state.active_movement_speed_modifier(110.0), 15);

    BuffAppliedEvent weak{.target_character_id = "ann", .skill_id = 9, .action_name = "Elixir",
                          .duration_seconds = 0, .persistent = true, .kind = yeln_protocol::StatusKind::Debuff,
                          .movement_speed_bonus = 40, .item_icon_path = "ITEM\\ICON.DDS"};
    sea::apply_status_event(state, weak, me, 100.0);
    // A reference into the map. Ending the status below removes the entry for "ann", so it must
    // not be read after that.
    const auto& ann = state.target_statuses.at("ann");
    ASSERT_EQ(ann.size(), 1u);
    EXPECT_TRUE(ann[0].permanent && ann[0].debuff);
    EXPECT_EQ(ann[0].movement_speed_modifier, 0) << "others' bonuses are not ours";
    // The action name serves as the item name only because this event brings an item icon; Haste
    // has none and stays without one.
    EXPECT_EQ(ann[0].item_name, "Elixir");

    haste.duration_seconds = 0;
    sea::apply_status_event(state, haste, me, 105.0);
    EXPECT_TRUE(state.own_buffs.empty());
    weak.persistent = false;
    sea::apply_status_event(state, weak, me, 105.0);
    EXPECT_FALSE(state.target_statuses.contains("ann"));
    // With no local id the status counts as someone else's. Ending it must not leave an empty list
    // behind under that id.
    sea::apply_status_event(state, haste, std::nullopt, 105.0);
    EXPECT_TRUE(state.target_statuses.empty()) << "an ended status of nobody known changes nothing";
}

}  // namespace
