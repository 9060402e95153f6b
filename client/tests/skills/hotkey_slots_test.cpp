// The compact bar's slot decorations: how much of a cooling skill's icon the
// overlay covers, and which skills the right mouse button may take.
#include <gtest/gtest.h>

#include "skills/dfm_hotkey_slots.hpp"

using namespace yeln_client::dfm_hotkey_ui;

TEST(HotkeySlots, CooldownPieces) {
    struct Case {
        double remaining;
        std::optional<std::uint32_t> cd_time;
        std::uint32_t pieces;
    };
    const Case cases[] = {
        {5.0, 10, 4},              // the right half
        {0.1, 10, 1},              // ceil of 0.08 keeps piece 0
        {10.0, 10, 8},             // the start covers the whole icon
        {25.0, 10, 8},             // longer than CDTime (a server correction)
        {0.5, 0, 4},               // CDTime 0 counts as one second
        {0.5, std::nullopt, 4},    // so does a skill without one
        {0.0, 10, 0},              // ready
        {1e-17, 10, 0},            // within one epsilon of ready
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown_cooldown_pieces(c.remaining, c.cd_time), c.pieces) << c.remaining << " of " << c.cd_time.value_or(0);
}

TEST(HotkeySlots, RightButtonSkills) {
    yeln_dfm_client::skill_data::DfmSkillDataBundle data;
    data.definitions[104].skill_type = "ActiveRB";
    data.definitions[101].skill_type = "Active";
    data.definitions[102];
    EXPECT_TRUE(is_right_button_hotkey_skill(104, data));
    EXPECT_FALSE(is_right_button_hotkey_skill(101, data));
    EXPECT_FALSE(is_right_button_hotkey_skill(102, data));
    EXPECT_FALSE(is_right_button_hotkey_skill(999, data));
}
