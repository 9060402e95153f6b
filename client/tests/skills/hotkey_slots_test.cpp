// The compact bar's slot decorations: how much of a cooling skill's icon the
// overlay covers, which skills the right mouse button may take, and a slot
// whose icon file is missing.
#include <gtest/gtest.h>

#include <yeln_fixture/canvas.hpp>

#include "../catalog_fixture.hpp"
#include "../forms/form_test_kit.hpp"
#include "../support/entities_with.hpp"
#include "skills/dfm_hotkey_slots.hpp"

using namespace yeln_client::dfm_hotkey_ui;
using form_test_kit::DfmObject;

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

namespace {

DfmObject one_slot_bar() {
    auto placed = [](std::string name, std::string cls, int left, int top, int width, int height) {
        return DfmObject(std::move(name), std::move(cls))
            .num("Left", left)
            .num("Top", top)
            .num("Width", width)
            .num("Height", height);
    };
    DfmObject panel = placed("PanelHK1", "GUIPANEL", 12, 40, 400, 36);
    panel.child(placed("Slot0", "GUIBUTTON", 4, 2, 32, 32).num("ComponentId", 20).num("Tag", 0));
    return placed("FormNewHotkey", "TFORM", 400, 600, 420, 80).child(panel);
}

}  // namespace

// The skill stays on the slot, drawn by a stand-in, while its icon is missing;
// the file is looked for again on a doubling wait, and the icon shows once the
// file is there.
TEST(HotkeySlots, AMissingIconKeepsTheSkillAndIsRetriedOnADoublingWait) {
    form_test_kit::FormApp forms;
    forms.add_form(one_slot_bar(), "FORMNEWHOTKEY.DFM");
    forms.app().init_resource<yeln_dfm_client::controller::hotkey::DfmHotkeyState>();
    forms.app().init_resource<yeln_client::net::combat_sync::LocalSkillCombatState>();
    forms.app().init_resource<engine::Time<>>();
    add_slot_systems(forms.app());
    forms.start();
    forms.world().get_resource_mut<yeln_dfm_client::controller::hotkey::DfmHotkeyState>()->slots = {101u};
    const engine::Entity slot = *forms.control("FORMNEWHOTKEY.DFM", "Slot0");

    // The frames on which the file was looked for: each miss sets a new wait.
    std::vector<int> attempts;
    std::uint32_t last_wait = 0;
    for (int frame = 0; frame < 64; ++frame) {
        forms.frame();
        const auto* decorated = forms.world().get<yeln_client::dfm_hotkey_slot::DfmHotkeySlotDecorated>(slot);
        ASSERT_TRUE(decorated);
        EXPECT_EQ(decorated->skill, std::optional<std::uint32_t>{101u});
        const auto* retry = forms.world().get<DfmHotkeySlotIconRetry>(slot);
        ASSERT_TRUE(retry) << "frame " << frame;
        if (retry->frames_left == retry->wait && retry->wait != last_wait) attempts.push_back(frame);
        last_wait = retry->wait;
    }
    // Waits of 1, 2, 4, 8 and 16 frames between the tries.
    EXPECT_EQ(attempts, (std::vector<int>{0, 2, 5, 10, 19, 36}));
    const auto shown = [&] {
        std::vector<bool> stand_ins;
        for (const engine::Entity e : test_support::entities_with<DfmHotkeySlotIcon>(forms.world()))
            stand_ins.push_back(forms.world().get<DfmHotkeySlotIcon>(e)->stand_in);
        return stand_ins;
    };
    EXPECT_EQ(shown(), std::vector<bool>{true}) << "meanwhile one stand-in holds the slot";

    // The file appears (a patched archive): the next try takes it and the wait ends.
    auto with_icon = std::make_shared<yeln_client_test::TestCatalog>(
        yeln_client_test::catalog_of({{"ICONS\\SKILLS\\101.DDS", yeln_fixture::RgbaCanvas(40, 40, {200, 40, 40, 255}).dds()}}));
    auto& catalog = *forms.world().get_resource_mut<yeln_client::scene_state::DurizIrirCatalog>();
    catalog.archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(with_icon, &with_icon->catalog);
    for (int frame = 0; frame < 70 && forms.world().get<DfmHotkeySlotIconRetry>(slot); ++frame) forms.frame();
    EXPECT_FALSE(forms.world().get<DfmHotkeySlotIconRetry>(slot));
    forms.frame();
    EXPECT_EQ(shown(), std::vector<bool>{false}) << "the icon replaced the stand-in";
}
