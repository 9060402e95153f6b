// The party HUD on a synthetic party form: panels by slot, hidden without
// others, live vitals, the ring image kept or overwritten in place, leader
// icons, the click that targets a member, the vitals box and the status rows.

#include <gtest/gtest.h>

#include "party_fixture.hpp"

namespace {

using namespace party_fixture;
using yeln_client::net::server_event_apply::RemotePlayer;

// GoogleTest builds a new fixture object for each test, so the party set in one test does not leak
// into the next.
struct PartyHud : ::testing::Test {
    PartyScreen s;
    // Dereferences the lookup result unchecked, so the party form must already exist when this is
    // called. It is looked up again on each call, not kept.
    engine::Entity form() { return *s.app.instance("FORMPARTY.DFM"); }
    bool form_shown() { return s.node(form()).display != engine::Display::None; }
};

// Slots count the members other than the local player. Me (1) gets no panel, so Ann, Bo and Cy
// land in slots 0, 1 and 2.
TEST_F(PartyHud, PanelsFollowTheShownMembers) {
    s.set_party({member(1, "Me"), member(2, "Ann"), member(3, "Bo"), member(4, "Cy")});
    s.app.frames(2);
    ASSERT_TRUE(form_shown());
    // Walks the seven panels of the form, used or not. They sit 80 px apart, so slot 2 is at 160
    // px and slot 6 at 480 px. An unused slot must be hidden and must also carry neither the panel
    // nor the portrait component, because other code finds members through those.
    for (std::uint32_t slot = 0; slot < 7; ++slot) {
        SCOPED_TRACE(slot);
        const auto panel = s.control(party::PANEL_ID, slot);
        EXPECT_EQ(s.node(panel).top, engine::px(80.0f * static_cast<float>(slot)));
        EXPECT_EQ(s.node(panel).display == engine::Display::Flex, slot < 3);
        EXPECT_EQ(s.get<party::PartyMemberPanel>(panel) != nullptr, slot < 3);
        EXPECT_EQ(s.get<party::PartyMemberPortraitSlot>(s.control(party::PORTRAIT_ID, slot)) != nullptr, slot < 3);
    }
    // Slot 1 is the second of the others, Bo. Slot 2 carries Cy's id, uuid(4), together with its
    // own slot number.
    EXPECT_EQ(s.get<party::PartyMemberPanel>(s.control(party::PANEL_ID, 1))->name, "Bo");
    EXPECT_EQ(*s.get<party::PartyMemberPortraitSlot>(s.control(party::PORTRAIT_ID, 2)),
              (party::PartyMemberPortraitSlot{uuid(4), 2}));

    std::vector<yeln_protocol::party::WorldPartyMemberDto> nine{member(1, "Me")};
    // Adds ids 10 to 18 behind the local player, ten records in total. Nine others compete for
    // seven panels, and the list order decides: slots 0 to 6 take ids 10 to 16, while 17 and 18
    // get none.
    for (int i = 0; i < 9; ++i) nine.push_back(member(10 + i, "M" + std::to_string(i)));
    s.set_party(nine);
    s.app.frames(1);
    EXPECT_EQ(s.with<party::PartyMemberPanel>().size(), 7u);
    EXPECT_EQ(s.get<party::PartyMemberPanel>(s.control(party::PANEL_ID, 6))->character_id, uuid(16));

    // Shrinking the party has to strip the components from panels that were filled a frame
    // earlier, not just hide the form around them.
    s.set_party({member(1, "Me")});
    s.app.frames(1);
    EXPECT_FALSE(form_shown()) << "a party of the local player alone";
    EXPECT_TRUE(s.with<party::PartyMemberPanel>().empty());
    EXPECT_TRUE(s.with<party::PartyMemberPortraitSlot>().empty());
}

// With three others listed, a press is the frame's only on what its rows
// draw: the rest of its box (beside the pictures, the rows of no member,
// below them) lets the world be clicked.
TEST_F(PartyHud, TheFrameTakesPressesOnlyOnWhatItsMembersRowsDraw) {
    // Three others fill rows 0 to 2. With 80 px between rows, the picture of the first member at y
    // 132 repeats at 292 (132 + 2 * 80) for the third, and 372 (132 + 3 * 80) falls in the fourth
    // row, which has no member.
    s.set_party({member(1, "Me"), member(2, "Ann"), member(3, "Bo"), member(4, "Cy")});
    s.app.frames(3);
    ASSERT_TRUE(form_shown());
    struct Case {
        const char* where;
        glm::vec2 at;
        bool taken;
    };
    const Case cases[] = {
        {"the first member's picture", {32.0f, 132.0f}, true},
        {"the third member's picture", {32.0f, 292.0f}, true},
        {"beside the first picture", {150.0f, 140.0f}, false},
        {"right of the first member's name", {150.0f, 172.0f}, false},
        {"the fourth row, no member's", {32.0f, 372.0f}, false},
        {"the frame's last row", {32.0f, 660.0f}, false},
    };
    // Asks the press test directly at each point instead of clicking, so no case can change the
    // state the next one sees. The case text names the point that failed.
    for (const auto& c : cases)
        EXPECT_EQ(yeln_client::ui_press::interface_takes_at(s.world(), c.at), c.taken) << c.where;
}

// Two sources can supply a member's vitals: the party record and a RemotePlayer entity with the
// same character id. The live one wins for as long as the entity exists.
TEST_F(PartyHud, LiveVitalsWinOverTheRecordWhileThePlayerIsInView) {
    s.set_party({member(1, "Me"), member(2, "Ann", 300, 1000)});
    s.app.frames(1);
    const auto panel = s.control(party::PANEL_ID, 0);
    EXPECT_EQ(s.get<party::PartyMemberPanel>(panel)->current_hp, 300);
    RemotePlayer live;
    // The braces make the ids differ as text while they name the same UUID, so a plain string
    // comparison would miss the match and leave 300 on the panel.
    live.character_id = "{" + uuid(2) + "}";  // the same UUID in another spelling
    live.current_hp = 840;
    live.max_hp = 900;
    live.current_mp = 1;
    live.max_mp = 2;
    // The entity is kept so that it can be despawned later, which stands for the player going out
    // of view.
    const auto remote = s.world().spawn(live);
    s.app.frames(1);
    // Both numbers must come from the same source: 840 of 900 from the live player, not 840 of the
    // record's 1000.
    EXPECT_EQ(s.get<party::PartyMemberPanel>(panel)->current_hp, 840);
    EXPECT_EQ(s.get<party::PartyMemberPanel>(panel)->max_hp, 900);
    // The party record was not sent again, so the return to 300 shows that the live values did not
    // overwrite it.
    s.world().despawn(remote);
    s.app.frames(1);
    EXPECT_EQ(s.get<party::PartyMemberPanel>(panel)->current_hp, 300) << "back to the party record";
}

// The stored hp_ratio is what the image was last drawn for. A change too small to matter leaves
// both ratio and pixels alone, and a larger one redraws into the same image asset, so the
// ImageNode that shows it needs no new handle.
TEST_F(PartyHud, RingImageIsRebuiltOnlyBeyondEpsilonUnderTheSameHandle) {
    s.set_party({member(1, "Me"), member(2, "Ann", 500, 1000)});
    s.app.frames(1);
    const auto frame = s.control(party::PORTRAIT_ID, 0);
    const auto* first = s.get<party::PartyMemberPortrait>(frame);
    ASSERT_TRUE(first);
    // Copied out of the component, because the later checks compare it with the handle found after
    // more frames have run.
    const auto handle = first->image;
    EXPECT_EQ(first->hp_ratio, 0.5f);
    EXPECT_EQ(s.get<engine::ImageNode>(frame)->image, handle);
    const auto& images = *s.world().get_resource<engine::Assets<engine::Image>>();
    // The old pixels are copied for the same reason: since the image is overwritten in place, a
    // reference would show the new content on both sides of the comparison.
    const auto pixels = images.get(handle)->data;

    // 50000001 / 100000000 is 0.50000001, just 0.00000001 above the drawn 0.5, so the stored ratio
    // stays at 0.5 and no pixel changes.
    s.set_party({member(1, "Me"), member(2, "Ann", 50000001, 100000000)});
    s.app.frames(1);
    EXPECT_EQ(s.get<party::PartyMemberPortrait>(frame)->hp_ratio, 0.5f) << "50.000001 % keeps the image";
    EXPECT_EQ(images.get(handle)->data, pixels);

    // 510 / 1000 is 0.51, a step of 0.01, which is enough for a redraw.
    s.set_party({member(1, "Me"), member(2, "Ann", 510, 1000)});
    s.app.frames(1);
    EXPECT_EQ(s.get<party::PartyMemberPortrait>(frame)->hp_ratio, 0.51f);
    EXPECT_EQ(s.get<party::PartyMemberPortrait>(frame)->image, handle) << "overwritten in place";
    EXPECT_EQ(s.get<engine::ImageNode>(frame)->image, handle);
    // The same handle with different pixels is what tells an overwrite from both a skipped redraw
    // and a new image.
    EXPECT_NE(images.get(handle)->data, pixels);

    // Max HP 0 empties the ring; more HP than max fills it.
    s.set_party({member(1, "Me"), member(2, "Ann", 10, 0), member(3, "Bo", 2000, 1000)});
    s.app.frames(1);
    // 10 HP of a maximum of 0 must not reach the division; the ratio is set to 0 although the
    // current HP is above zero.
    EXPECT_EQ(s.get<party::PartyMemberPortrait>(frame)->hp_ratio, 0.0f);
    // 2000 / 1000 would be 2, which is clamped to 1.
    EXPECT_EQ(s.get<party::PartyMemberPortrait>(s.control(party::PORTRAIT_ID, 1))->hp_ratio, 1.0f);
}

// A leader icon is a child entity carrying a marker, so counting marked children tells whether it
// is there, and also that it was not added a second time.
TEST_F(PartyHud, LeaderIconsFollowTheLeaderAndTheOwnFaceplate) {
    // Ann has the leader flag and is also named by the last argument, while Me has neither, so her
    // portrait gets the icon and the own faceplate does not.
    s.set_party({member(1, "Me", 500, 1000, false), member(2, "Ann", 500, 1000, true), member(3, "Bo")}, 2);
    s.app.frames(2);
    const auto ann = s.control(party::PORTRAIT_ID, 0), bo = s.control(party::PORTRAIT_ID, 1);
    ASSERT_EQ(s.children_with_marker(ann).size(), 1u);
    const auto& icon = s.node(s.children_with_marker(ann)[0]);
    // At 48 px with a width of 16 px, the icon's right edge is at 64 px from the portrait's left.
    EXPECT_EQ(std::tuple(icon.left, icon.top, icon.width), std::tuple(engine::px(48), engine::px(48), engine::px(16)));
    EXPECT_TRUE(s.children_with_marker(bo).empty());
    const auto faceplate = *s.app.control("FORMHERO.DFM", "panelhpmp");
    EXPECT_TRUE(s.children_with_marker(faceplate).empty()) << "the player does not lead";

    // Now Me and Bo both carry the flag while the last argument is 1. Bo's icon therefore follows
    // his own flag, and the player's icon appears on the faceplate.
    s.set_party({member(1, "Me", 500, 1000, true), member(2, "Ann"), member(3, "Bo", 500, 1000, true)}, 1);
    s.app.frames(2);
    // The portrait entities found before the change are still valid here: a new party updates the
    // form's controls in place, and the icon has to be removed from Ann's.
    EXPECT_TRUE(s.children_with_marker(ann).empty());
    EXPECT_EQ(s.children_with_marker(bo).size(), 1u);
    ASSERT_EQ(s.children_with_marker(faceplate).size(), 1u);
    EXPECT_EQ(s.node(s.children_with_marker(faceplate)[0]).left, engine::px(96));
}

// The member's portrait is drawn; the panel's middle, where nothing is, is
// the world's: a click there targets no member.
TEST_F(PartyHud, LeftClickTargetsTheMemberRightClickDoesNot) {
    s.set_party({member(1, "Me"), member(2, "Ann")});
    s.app.frames(2);
    auto& target = *s.world().get_resource_mut<yeln_client::net::combat_sync::SelectedTarget>();
    // A target set beforehand makes a wrong targeting visible, since it would replace this value.
    target.mob_id = "beast";
    s.app.hover(s.control(party::PANEL_ID, 0));
    s.app.press();
    s.app.release();
    EXPECT_EQ(s.world().get_resource<yeln_client::net::combat_sync::SelectedTarget>()->mob_id, "beast")
        << "the panel's empty middle";
    // The cursor now rests on the portrait for both buttons, so the right and left clicks differ
    // in nothing but the button.
    s.app.hover(s.control(party::PORTRAIT_ID, 0));
    s.app.press(engine::MouseButton::Right);
    s.app.release(engine::MouseButton::Right);
    EXPECT_EQ(s.world().get_resource<yeln_client::net::combat_sync::SelectedTarget>()->mob_id, "beast");
    s.app.press();
    const auto* after = s.world().get_resource<yeln_client::net::combat_sync::SelectedTarget>();
    // Compares the whole target: choosing the member sets player_id and must also clear the mob_id
    // left from before, or two targets would be selected at once.
    EXPECT_EQ(*after, (yeln_client::net::combat_sync::SelectedTarget{.player_id = uuid(2)}));
}

// The box is identified by its entity. The same entity after more frames means it was kept, and a
// different one means it was despawned and built again.
TEST_F(PartyHud, VitalsBoxIsRebuiltOnlyOnNewValues) {
    s.set_party({member(1, "Me"), member(2, "Ann", 0, 5000), member(3, "Bo")});
    s.app.frames(2);
    s.app.hover(s.control(party::PANEL_ID, 0));
    s.app.frames(1);
    auto boxes = s.with<party::PartyMemberVitalsTooltip>();
    ASSERT_EQ(boxes.size(), 1u);
    const auto first = boxes[0];
    // The box is placed beside the panel, not at the cursor, so the expected position is worked
    // out from the panel's centre: half of 200 px to its right edge, plus a gap of 6 px.
    const auto panel_centre = s.app.centre_of(s.control(party::PANEL_ID, 0));
    const auto& root = s.node(first);
    EXPECT_EQ(root.left, engine::px(panel_centre.x + 100 + 6)) << "right of the 200-px panel";
    EXPECT_EQ(s.get<engine::GlobalZIndex>(first)->value, yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z);
    std::vector<std::string> rows;
    // Reads the captions in child order, which is the order of the rows. Each child is expected to
    // have a caption, as the pointer is not checked.
    for (const auto child : *s.get<engine::Children>(first)) rows.push_back(s.get<yeln_dfm_client::widget::DfmCaption>(child)->text);
    // A member with 0 HP still gets the full line with the maximum, not an empty one.
    EXPECT_EQ(rows[2], "HP: 0 / 5000");
    EXPECT_EQ(rows[1], "Level: 20");

    s.app.frames(3);
    EXPECT_EQ(s.with<party::PartyMemberVitalsTooltip>(), std::vector{first}) << "nothing changed: the same box";
    // Ann goes from 0 to 10 HP while the cursor stays on her panel, so the new values alone must
    // cause the rebuild.
    s.set_party({member(1, "Me"), member(2, "Ann", 10, 5000), member(3, "Bo")});
    s.app.frames(2);
    boxes = s.with<party::PartyMemberVitalsTooltip>();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0], first);
    EXPECT_EQ(s.get<party::PartyMemberVitalsTooltip>(boxes[0])->current_hp, 10);

    // Moving straight from one panel to the next must replace the box: the count of one shows that
    // Ann's went when Bo's came.
    s.app.hover(s.control(party::PANEL_ID, 1));
    s.app.frames(1);
    boxes = s.with<party::PartyMemberVitalsTooltip>();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(s.get<party::PartyMemberVitalsTooltip>(boxes[0])->character_id, uuid(3));
    // With no cursor position nothing is hovered, and the box must go without another panel taking
    // over.
    s.app.move_cursor(std::nullopt);
    s.app.frames(1);
    EXPECT_TRUE(s.with<party::PartyMemberVitalsTooltip>().empty());
}

// Icons sit 21 px apart in order of expiry, soonest first. The statuses are applied out of that
// order on purpose, so the row cannot simply follow the order of arrival.
TEST_F(PartyHud, StatusRowsByExpiryKeyedByTheWholeSecond) {
    s.set_party({member(1, "Me"), member(2, "Ann")});
    auto& statuses = *s.world().get_resource_mut<yeln_client::dfm_buff_status_ui::DfmBuffStatusState>();
    s.app.set_time(10.0);
    // With the clock at 10, the third argument puts the ends at 15 for 103, 12 for 999, 30 for 101
    // and 13 for 102. The flag passed as true sends 102 to the debuff row.
    statuses.apply_target_status(uuid(2), 103, 5.0, 10.0, false, 0);
    statuses.apply_target_status(uuid(2), 999, 2.0, 10.0, false, 0);  // no icon file: a gap
    statuses.apply_target_status(uuid(2), 101, 20.0, 10.0, false, 0);
    statuses.apply_target_status(uuid(2), 102, 3.0, 10.0, true, 0);
    statuses.apply_target_status(uuid(9), 101, 3.0, 10.0, false, 0);  // not in the party
    s.app.frames(1);
    // Collects the left edges of the icons in one row of slot 0. A row without children gives an
    // empty list, and children that are not status icons are skipped.
    const auto lefts = [&](std::uint32_t row_id) {
        std::vector<engine::Val> out;
        if (const auto* kids = s.get<engine::Children>(s.control(row_id, 0)))
            for (const auto child : *kids)
                if (s.get<party::PartyMemberStatusVisual>(child)) out.push_back(s.node(child).left);
        return out;
    };
    // 999 ends first and takes place 0 without drawing anything, so 103 stands at 21 px and 101 at
    // 42 px.
    EXPECT_EQ(lefts(party::BUFF_ROW_ID), (std::vector{engine::px(21), engine::px(42)})) << "999 first, without an icon";
    EXPECT_EQ(lefts(party::DEBUFF_ROW_ID), (std::vector{engine::px(0)}));
    const auto icons = s.with<party::PartyMemberStatusVisual>();
    // 10.0 and 10.5 lie in the same whole second, so the icon entities must be the very same ones.
    s.app.set_time(10.5);
    s.app.frames(1);
    EXPECT_EQ(s.with<party::PartyMemberStatusVisual>(), icons) << "the same second: nothing rebuilt";
    // 12.2 is past the end of 999 at 12, so the gap closes and 103 and 101 move to 0 and 21 px.
    // 102 runs until 13 and stays.
    s.app.set_time(12.2);
    s.app.frames(1);
    EXPECT_EQ(lefts(party::BUFF_ROW_ID), (std::vector{engine::px(0), engine::px(21)})) << "999 expired";
    EXPECT_EQ(lefts(party::DEBUFF_ROW_ID), (std::vector{engine::px(0)}));
    // 101, 102 and 103 have not run out at 12.2, so the icons must go because the party has ended
    // and not because of the clock.
    s.state().party.reset();
    s.app.frames(1);
    EXPECT_TRUE(s.with<party::PartyMemberStatusVisual>().empty());
}

}  // namespace
