// A player with the backpack and the equipment window, by keys and the
// mouse only: B opens the backpack, an item dragged with press, move and
// release in separate frames lands in another slot, a right click uses a
// potion and one on the sword is refused by the server, the sword dragged
// onto the weapon panel is worn; C opens the equipment window, where the
// "+" buttons spend points with a fast click and a slow one, and the shown
// remaining points follow the server; the worn vest hovered there and the
// carried coat hovered in the backpack each show a picture in their
// tooltips; a right click on the first bag opens the second page, and B
// closes both pages. Arrange and Arrangement Rule open the item-arrange
// window; the equipment window dragged by its title over the backpack and
// then away takes its presses for itself.

#include <gtest/gtest.h>

#include <string>

#include "journey.hpp"
#include "picture_checks.hpp"

namespace {

TEST(BackpackEquipmentJourney, ItemsMoveAreUsedAndWornAndPlusSpendsThePoints) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 60
keys B
wait_shown FORMBACKPACK.DFM
wait_frames 20
shot backpack
move FORMBACKPACK.DFM Slot0
press
move FORMBACKPACK.DFM Slot9
wait_frames 3
move FORMBACKPACK.DFM Slot10
release
wait_frames 30
quick_click FORMBACKPACK.DFM Slot4 right
wait_frames 20
quick_click FORMBACKPACK.DFM Slot1 right
wait_frames 20
keys C
wait_shown FORMEQUIP.DFM
wait_caption FORMEQUIP.DFM Label1211_0 3
# the equipment window opened over the backpack: B twice brings the bag to
# the front, clear of the weapon panel, and B again puts it away
keys B
wait_hidden FORMBACKPACK.DFM
keys B
wait_shown FORMBACKPACK.DFM
move FORMBACKPACK.DFM Slot1
press
move FORMEQUIP.DFM PanelHandR
wait_frames 3
move FORMEQUIP.DFM PanelHandR
release
wait_frames 30
keys B
wait_hidden FORMBACKPACK.DFM
quick_click FORMEQUIP.DFM ButtonPlus1
wait_caption FORMEQUIP.DFM Label1211_0 2
move FORMEQUIP.DFM ButtonPlus2
press
wait_frames 3
release
wait_caption FORMEQUIP.DFM Label1211_0 1
wait_frames 30
shot equipment
move FORMEQUIP.DFM PanelArmor
wait_shown FORMTOOLTIP.DFM
wait_frames 10
shot vest
dump_layout vest
keys C
wait_hidden FORMEQUIP.DFM
keys B
wait_shown FORMBACKPACK.DFM
move FORMBACKPACK.DFM Slot2
wait_shown FORMTOOLTIP.DFM
wait_frames 10
shot coat
dump_layout coat
quick_click FORMBACKPACK.DFM Slot251 right
wait_shown FORMBACKPACKEX.DFM
keys B
wait_hidden FORMBACKPACK.DFM
wait_hidden FORMBACKPACKEX.DFM
keys B
wait_shown FORMBACKPACK.DFM
quick_click FORMBACKPACK.DFM BtnItemArrange
wait_shown FORMITEMARRANGE.DFM
quick_click FORMITEMARRANGE.DFM BtnExit
wait_hidden FORMITEMARRANGE.DFM
quick_click FORMBACKPACK.DFM BtnArrangeRule
wait_shown FORMITEMARRANGE.DFM
quick_click FORMITEMARRANGE.DFM BtnExit
wait_hidden FORMITEMARRANGE.DFM
# the equipment window opens on top and is dragged by its title onto the
# draught's slot; a drag from that spot, now the window's, moves the window
# only: the draught under it stays in its slot
keys C
wait_shown FORMEQUIP.DFM
move FORMEQUIP.DFM uicaption
press
move FORMBACKPACK.DFM Slot4
wait_frames 3
move FORMBACKPACK.DFM Slot4
release
wait_frames 10
move FORMBACKPACK.DFM Slot4
press
move_to 300 200
wait_frames 3
move_to 300 200
release
wait_frames 30
expect_hidden FORMMESSAGEBOX.DFM
)";
    journey::Run run("backpack-equipment", script);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    EXPECT_EQ(run.sent("moveInventoryItem", {"item-red-potion", "\"targetSlotIndex\":10"}), 1u)
        << "the drag from slot 0 to slot 10 is one move";
    EXPECT_EQ(run.sent("useInventoryItem", {"item-draught"}), 1u);
    EXPECT_EQ(run.sent("useInventoryItem", {"item-long-sword"}), 1u);
    EXPECT_EQ(run.sent("equipItem", {"item-long-sword"}), 1u) << "dropped on the weapon panel";
    EXPECT_EQ(run.sent("spendAttribute", {"\"attribute\":\"str\""}), 1u) << "the fast click on the first +";
    EXPECT_EQ(run.sent("spendAttribute", {"\"attribute\":\"dex\""}), 1u) << "the slow click on the second +";
    EXPECT_EQ(run.sent("spendAttribute"), 2u);

    // Each tooltip's picture holds the piece, not an empty stage.
    for (const char* piece : {"vest", "coat"}) {
        SCOPED_TRACE(piece);
        const auto shot = screens_fixture::read_shot(run.shots / (std::string(piece) + ".rgba"));
        const auto layout = screens_fixture::read_layout(run.shots / (std::string(piece) + ".layout"));
        ASSERT_TRUE(shot && layout);
        const auto picture = screens_fixture::tooltip_picture(*layout);
        ASSERT_TRUE(picture) << "no picture in the tooltip";
        EXPECT_GT(screens_fixture::drawn_pixels(*shot, *picture), 800u) << "the picture is empty";
    }
    // The press on the equipment window's title never reached the draught beneath it.
    EXPECT_EQ(run.sent("moveInventoryItem"), 1u);
    EXPECT_EQ(run.sent("deleteInventoryItem"), 0u);
}

}  // namespace
