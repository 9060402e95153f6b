// A player with the backpack and the equipment window, by keys and the
// mouse only: B opens the backpack, an item dragged with press, move and
// release in separate frames lands in another slot, a right click uses a
// potion and one on the sword is refused by the server; C opens the
// equipment window beside the bag, the sword dragged onto its weapon panel
// is worn, the "+" buttons spend points with a fast click and a slow one,
// the shown remaining points follow the server, and the property and title
// pages keep above the cosmetic slots; the worn vest hovered there and the
// carried coat hovered in the backpack each show a picture in their
// tooltips; a right click on each bag opens its page beside the others,
// and B closes them all. Arrange and Arrangement Rule open the item-arrange
// window; the equipment window dragged by its title over the backpack and
// then away takes its presses for itself. An item dragged out onto the world
// asks to be deleted, and the question closes with the backpack as a "no".

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "journey.hpp"
#include "picture_checks.hpp"
#include "layout_reader.hpp"

namespace {

TEST(BackpackEquipmentJourney, ItemsMoveAreUsedAndWornAndPlusSpendsThePoints) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 60
keys B
wait_shown FORMBACKPACK.DFM
wait_frames 20
shot backpack
# a right-button drag from an empty slot out over the world is the bag's:
# the camera stays as it was
expect_camera_yaw 0
move FORMBACKPACK.DFM Slot20
press right
move_to 700 300
wait_frames 3
move_to 650 320
release right
wait_frames 3
expect_camera_yaw 0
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
wait_frames 10
dump_layout bag-and-equipment
# the equipment window opens beside the backpack: the sword goes straight
# from the bag onto the weapon panel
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
quick_click FORMEQUIP.DFM ButtonProp
wait_caption FORMEQUIP.DFM Label1510_11 Block Rate
wait_frames 10
dump_layout equipment-property
quick_click FORMEQUIP.DFM ButtonCall
wait_caption FORMEQUIP.DFM ButtonDelTitle Cancel Title
wait_frames 10
dump_layout equipment-title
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
quick_click FORMBACKPACK.DFM Slot252 right
wait_shown FORMBACKPACKEX2.DFM
wait_frames 10
dump_layout bag-pages
move FORMBACKPACK.DFM Slot251
wait_shown FORMTOOLTIP.DFM
wait_frames 3
dump_layout bag-tooltip
move FORMBACKPACK.DFM BtnItemArrange
wait_hidden FORMTOOLTIP.DFM
wait_frames 3
dump_layout arrange-hovered
keys B
wait_hidden FORMBACKPACK.DFM
wait_hidden FORMBACKPACKEX.DFM
wait_hidden FORMBACKPACKEX2.DFM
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
    // The bags' pages open beside the main page and beside each other, each
    // whole in the window: none hides another's slots.
    {
        const auto pages = screens_fixture::read_layout(run.shots / "bag-pages.layout");
        ASSERT_TRUE(pages);
        constexpr std::string_view names[] = {"FORMBACKPACK.DFM", "FORMBACKPACKEX.DFM", "FORMBACKPACKEX2.DFM"};
        std::vector<screens_fixture::LayoutNode> drawn;
        for (const auto& n : *pages)
            if (!n.overlay && std::ranges::find(names, n.form) != std::end(names)) drawn.push_back(n);
        for (const auto name : names)
            EXPECT_TRUE(std::ranges::any_of(drawn, [&](const auto& n) { return n.form == name; })) << name;
        for (const auto& fault : screens_fixture::overlapping_forms(drawn)) ADD_FAILURE() << "overlap: " << fault;
        for (const auto& n : drawn)
            EXPECT_TRUE(n.left >= 0 && n.top >= 0 && n.left + n.width <= 1024 && n.top + n.height <= 768)
                << n.where() << " outside the window";
    }
    // A tooltip stands beside what the pointer is on, never over it: the
    // bag's beside its slot, and none over the Arrange button once the
    // pointer has moved there.
    {
        const auto read_nodes = [&](const char* name) {
            return screens_fixture::read_layout(run.shots / (std::string(name) + ".layout"))
                .value_or(std::vector<screens_fixture::LayoutNode>{});
        };
        for (const auto& [name, control] : {std::pair{"bag-tooltip", "Slot251"}, {"arrange-hovered", "BtnItemArrange"}}) {
            SCOPED_TRACE(name);
            const auto nodes = read_nodes(name);
            const auto under = std::ranges::find_if(nodes, [&](const auto& n) {
                return n.form == "FORMBACKPACK.DFM" && n.control == control && !n.caption();
            });
            ASSERT_NE(under, nodes.end()) << control << " is not drawn";
            for (const auto& n : nodes)
                if (n.overlay && n.stack > under->stack && screens_fixture::shared_area(n, *under) > 0.0f)
                    ADD_FAILURE() << n.where() << " over " << under->where();
        }
        EXPECT_TRUE(std::ranges::any_of(read_nodes("bag-tooltip"), [](const auto& n) {
            return n.form == "FORMTOOLTIP.DFM" && n.overlay;
        })) << "the bag's tooltip";
    }
    // The press on the equipment window's title never reached the draught beneath it.
    EXPECT_EQ(run.sent("moveInventoryItem"), 1u);
    EXPECT_EQ(run.sent("deleteInventoryItem"), 0u);

    // The two windows stand side by side, the bag over the chat only (and,
    // in a window this narrow, the equipment over the corner's messages, a
    // panel the windows may cover); each page's rows end above the cosmetic
    // slots at the window's foot.
    const auto read = [&](const char* name) {
        auto nodes = screens_fixture::read_layout(run.shots / (std::string(name) + ".layout"));
        EXPECT_TRUE(nodes) << name;
        return nodes.value_or(std::vector<screens_fixture::LayoutNode>{});
    };
    const auto both = read("bag-and-equipment");
    for (const auto& fault : screens_fixture::overlapping_forms(
             both, {{"FORMBACKPACK.DFM", "FORMCHAT.DFM"}, {"FORMEQUIP.DFM", "SYSTEM MESSAGES"}}))
        ADD_FAILURE() << "overlap: " << fault;
    for (const auto& fault : screens_fixture::dialog_off_the_hud(both, "FORMEQUIP.DFM", 1024, 768)) ADD_FAILURE() << fault;
    for (const char* page : {"equipment-property", "equipment-title"}) {
        SCOPED_TRACE(page);
        const auto nodes = read(page);
        float slots_top = 1e9f;
        for (const auto& n : nodes)
            if (n.form == "FORMEQUIP.DFM" && n.control.starts_with("PanelFashion")) slots_top = std::min(slots_top, n.top);
        ASSERT_LT(slots_top, 1e9f) << "no cosmetic slot drawn";
        std::size_t rows = 0;
        for (const auto& n : nodes) {
            const bool row = n.control.starts_with("Label1510_") || n.control.starts_with("Label1511_") ||
                             n.control.starts_with("ButtonTitlePage") || n.control == "ButtonDelTitle";
            if (n.form != "FORMEQUIP.DFM" || !row) continue;
            ++rows;
            EXPECT_LE(n.top + n.height, slots_top + 0.5f) << n.where() << " lies on the cosmetic slots";
        }
        EXPECT_GT(rows, 0u);
        for (const auto& fault : screens_fixture::cut_captions(nodes)) ADD_FAILURE() << "cut: " << fault;
    }
}

}  // namespace

namespace {

// The question "Delete X forever?" belongs to the backpack it was asked
// from: B or the close button closes the backpack and the question with it,
// and Escape takes the question, which stands on top, before the backpack;
// a window opened and pressed after it does not cover it.
// Each time the question goes as a "no": nothing is deleted, and the potion
// is in its slot when B opens the backpack again.
TEST(BackpackEquipmentJourney, ADeleteQuestionGoesWithTheBackpackAsANo) {
    const std::string ask = R"(keys B
wait_shown FORMBACKPACK.DFM
wait_frames 20
move FORMBACKPACK.DFM Slot0
press
move_to 700 300
wait_frames 3
move_to 650 320
release
wait_shown FORMMESSAGEBOX.DFM
wait_caption FORMMESSAGEBOX.DFM Info1 Delete Red Potion forever?
)";
    const std::string kept = R"(keys B
wait_shown FORMBACKPACK.DFM
wait_frames 10
expect_hidden FORMMESSAGEBOX.DFM
move FORMBACKPACK.DFM Slot0
wait_shown FORMTOOLTIP.DFM
expect_text Red Potion
keys B
wait_hidden FORMBACKPACK.DFM
)";
    struct Closing {
        const char* name;
        const char* lines;
    };
    const Closing closings[] = {
        {"B", "keys B\nwait_hidden FORMBACKPACK.DFM\n"},
        {"close-button", "quick_click FORMBACKPACK.DFM BtnExit\nwait_hidden FORMBACKPACK.DFM\n"},
        {"escape", "keys Escape\nwait_hidden FORMMESSAGEBOX.DFM\nexpect_shown FORMBACKPACK.DFM\nkeys Escape\n"
                   "wait_hidden FORMBACKPACK.DFM\n"},
        // Another window opened and pressed: the question stays in front, answered there.
        {"raised-equipment", "keys C\nwait_shown FORMEQUIP.DFM\nquick_click FORMEQUIP.DFM Label1210_1\nwait_frames 5\n"
                             "dump_layout raised-equipment\nquick_click FORMMESSAGEBOX.DFM button2\n"
                             "wait_hidden FORMMESSAGEBOX.DFM\nexpect_shown FORMBACKPACK.DFM\nkeys C\n"
                             "wait_hidden FORMEQUIP.DFM\nkeys B\nwait_hidden FORMBACKPACK.DFM\n"},
    };
    std::string script = journey::LOG_IN_AND_PLAY + "wait_frames 60\n";
    for (const auto& c : closings)
        script += ask + "shot asked-" + c.name + "\n" + c.lines + "wait_hidden FORMMESSAGEBOX.DFM\n" + kept;
    journey::Run run("backpack-delete-question", script);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;
    EXPECT_EQ(run.sent("deleteInventoryItem"), 0u) << "a question closed with its window is a no";

    const auto raised = screens_fixture::read_layout(run.shots / "raised-equipment.layout");
    ASSERT_TRUE(raised);
    unsigned question = ~0u, equipment = 0;
    for (const auto& n : *raised) {
        if (n.form == "FORMMESSAGEBOX.DFM") question = std::min(question, n.stack);
        if (n.form == "FORMEQUIP.DFM") equipment = std::max(equipment, n.stack);
    }
    ASSERT_GT(equipment, 0u);
    EXPECT_GT(question, equipment) << "the question is drawn over the window pressed after it";
}

}  // namespace
