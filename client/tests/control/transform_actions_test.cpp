/*
 * Runs a table of buff and debuff lists through the check that drops pending skills and the one
 * that gates ordinary actions, both at time 5.0. The two must agree: whenever a control status is
 * active, ordinary actions are refused.
 */
#include <gtest/gtest.h>

#include "control/transform_actions.hpp"

using namespace yeln_client;
using namespace yeln_client::transform_actions;
using dfm_buff_status_ui::DfmBuffStatusEntry;

TEST(TransformActions, ControlStatusesGateActionsAndPendingSkills) {
    const DfmBuffStatusEntry transform{.skill_id = 209, .permanent = true};
    const DfmBuffStatusEntry silence{.skill_id = 13112, .expires_at = 10.0};
    // Over at 1.0, so at the table's time of 5.0 it must block nothing.
    const DfmBuffStatusEntry expired_transform{.skill_id = 209, .expires_at = 1.0};
    const DfmBuffStatusEntry other{.skill_id = 5, .permanent = true};
    struct Case {
        std::vector<DfmBuffStatusEntry> buffs, debuffs;
        std::uint32_t request, active;
        bool request_kept, active_kept, controlled;
    };
    // Request and active skill are judged separately. Silence lets 12111 and 32311 through, the
    // transform just 32311, and with both active the stricter transform rule holds, whichever list
    // each is in.
    const Case cases[] = {
        {{}, {transform}, 12111, 32311, false, true, true},
        {{silence}, {}, 12111, 32311, true, true, true},
        {{silence}, {}, 7, 12111, false, true, true},
        {{expired_transform}, {other}, 12111, 7, true, true, false},
        {{transform}, {silence}, 12111, 32311, false, true, true},
        {{transform, silence}, {}, 32311, 5, true, false, true},
        {{}, {}, 7, 8, true, true, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        dfm_buff_status_ui::DfmBuffStatusState buffs{c.buffs, c.debuffs};
        std::optional<std::uint32_t> request = c.request, active = c.active;
        EXPECT_EQ(discard_blocked_pending_skills(buffs, 5.0, request, active), c.controlled);
        EXPECT_EQ(request.has_value(), c.request_kept);
        EXPECT_EQ(active.has_value(), c.active_kept);
        EXPECT_EQ(ordinary_action_is_allowed(buffs, 5.0), !c.controlled);
    }
    // The result reports the control status itself, so it is true even with nothing to drop.
    std::optional<std::uint32_t> none, also_none;
    EXPECT_TRUE(discard_blocked_pending_skills({{transform}, {}}, 0.0, none, also_none));
    EXPECT_FALSE(none || also_none);
}
