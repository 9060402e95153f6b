// Every control of the bag, equipment, class and station windows pressed
// once, as a player does, by the mouse and keys only: each row of the table
// names a control, how the player presses it and what the client shows for
// it; the frames the loopback server received then tell what each press
// asked of it. Every window is closed with its own close button. The
// making of a sword, its lottery and a forging with shards are the crafting
// journey's; the delete question is the backpack journey's.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "shot_reader.hpp"

namespace {

struct Control {
    const char* what;  // the window and the control, as the player sees them
    std::string press;  // the input that presses it
    std::string shows;  // what the client then shows (steps that wait or expect)
};

std::string script_of(std::initializer_list<Control> controls) {
    std::string out;
    for (const Control& c : controls) out += "# " + std::string(c.what) + "\n" + c.press + c.shows;
    return out;
}

// Where a drag from one bag slot to another presses, moves and lets go.
std::string drag(const char* from, const char* to) {
    return std::string("move FORMBACKPACK.DFM ") + from + "\npress\nmove FORMBACKPACK.DFM " + to +
           "\nwait_frames 3\nmove FORMBACKPACK.DFM " + to + "\nrelease\n";
}

const std::string BAG = script_of({
    {"menu bar Bag", "quick_click FORMSYSHOTKEY.DFM BtnBackpack\n", "wait_shown FORMBACKPACK.DFM\nwait_frames 20\n"},
    {"bag money switch to the shillings", "quick_click FORMBACKPACK.DFM BtnChangeMoney\n",
     "wait_text Soul Shillings\nwait_frames 3\ndump_layout shillings\n"},
    {"bag money switch back to the crowns", "quick_click FORMBACKPACK.DFM BtnChangeMoney\n",
     "wait_text Soul Crown\n"},
    {"bag Arrange", "quick_click FORMBACKPACK.DFM BtnItemArrange\n",
     "wait_shown FORMITEMARRANGE.DFM\nexpect_text Sorting is not available\n"},
    {"item-arrange Close", "quick_click FORMITEMARRANGE.DFM BtnExit\n", "wait_hidden FORMITEMARRANGE.DFM\n"},
    {"bag Arrangement Rule", "quick_click FORMBACKPACK.DFM BtnArrangeRule\n", "wait_shown FORMITEMARRANGE.DFM\n"},
    {"item-arrange Close again", "quick_click FORMITEMARRANGE.DFM BtnExit\n", "wait_hidden FORMITEMARRANGE.DFM\n"},
    {"a potion's slot, right button", "quick_click FORMBACKPACK.DFM Slot0 right\n",
     "wait_text You use the Red Potion.\n"},
    {"a draught dragged to an empty slot", drag("Slot4", "Slot12"), "wait_frames 20\n"},
    // The coat's eleven stars shimmer: the row shows on after its first frames.
    {"the coat's slot hovered", "move FORMBACKPACK.DFM Slot2\n",
     "wait_shown FORMTOOLTIP.DFM\nwait 0.5\nshot coat-stars\ndump_layout coat-stars\n"},
    {"the first bag, right button", "quick_click FORMBACKPACK.DFM Slot251 right\n",
     "wait_shown FORMBACKPACKEX.DFM\nwait_frames 10\n"},
    {"the first bag's page: the spare potion, right button", "quick_click FORMBACKPACKEX.DFM Slot1 right\n",
     "wait_text You use the Spare Potion.\n"},
    {"the first bag's page x", "quick_click FORMBACKPACKEX.DFM BtnExit\n",
     "wait_hidden FORMBACKPACKEX.DFM\nexpect_shown FORMBACKPACK.DFM\n"},
    {"the second bag, right button", "quick_click FORMBACKPACK.DFM Slot252 right\n",
     "wait_shown FORMBACKPACKEX2.DFM\nwait_frames 10\n"},
    {"the second bag's page x", "quick_click FORMBACKPACKEX2.DFM BtnExit\n",
     "wait_hidden FORMBACKPACKEX2.DFM\nexpect_shown FORMBACKPACK.DFM\n"},
    {"bag x", "quick_click FORMBACKPACK.DFM BtnExit\n", "wait_hidden FORMBACKPACK.DFM\n"},
});

// The loopback server gives three points to spend: three plus buttons
// raise their attributes, the other three then find none left.
const std::string EQUIPMENT = script_of({
    {"menu bar Gear", "quick_click FORMSYSHOTKEY.DFM BtnProp\n",
     "wait_shown FORMEQUIP.DFM\nwait_caption FORMEQUIP.DFM Label1211_0 3\n"},
    {"equipment Strength +", "quick_click FORMEQUIP.DFM ButtonPlus1\n",
     "wait_caption FORMEQUIP.DFM Label1211_1 13\nwait_caption FORMEQUIP.DFM Label1211_0 2\n"},
    {"equipment Dexterity +", "quick_click FORMEQUIP.DFM ButtonPlus2\n",
     "wait_caption FORMEQUIP.DFM Label1211_2 11\nwait_caption FORMEQUIP.DFM Label1211_0 1\n"},
    {"equipment Intelligence +", "quick_click FORMEQUIP.DFM ButtonPlus3\n",
     "wait_caption FORMEQUIP.DFM Label1211_3 9\nwait_caption FORMEQUIP.DFM Label1211_0 0\nwait_frames 20\n"},
    {"equipment Stamina + with no point left", "quick_click FORMEQUIP.DFM ButtonPlus4\n",
     "wait_frames 5\nexpect_caption FORMEQUIP.DFM Label1211_4 11\n"},
    {"equipment Willpower + with no point left", "quick_click FORMEQUIP.DFM ButtonPlus5\n",
     "wait_frames 5\nexpect_caption FORMEQUIP.DFM Label1211_5 9\n"},
    {"equipment Luck + with no point left", "quick_click FORMEQUIP.DFM ButtonPlus6\n",
     "wait_frames 5\nexpect_caption FORMEQUIP.DFM Label1211_6 7\n"},
    {"equipment Property", "quick_click FORMEQUIP.DFM ButtonProp\n",
     "wait_caption FORMEQUIP.DFM Label1510_11 Block Rate\nexpect_caption FORMEQUIP.DFM Label1110_3 Realm\n"},
    {"equipment Title", "quick_click FORMEQUIP.DFM ButtonCall\n",
     "wait_caption FORMEQUIP.DFM ButtonTitlePage0 Realm Hero\n"},
    {"equipment title category Honor", "quick_click FORMEQUIP.DFM ButtonTitle1\n",
     "wait_caption FORMEQUIP.DFM ButtonTitlePage0 Peerless Vanguard\n"},
    {"equipment title category Event", "quick_click FORMEQUIP.DFM ButtonTitle2\n",
     "wait_caption FORMEQUIP.DFM ButtonTitlePage2 Arena Victor\n"},
    {"equipment title Fishing Master", "quick_click FORMEQUIP.DFM ButtonTitlePage1\n",
     "wait_caption FORMEQUIP.DFM LabelTitleNow Fishing Master\n"},
    {"equipment Cancel Title", "quick_click FORMEQUIP.DFM ButtonDelTitle\n",
     "wait_caption FORMEQUIP.DFM LabelTitleNow \"\"\n"},
    {"equipment title category Realm", "quick_click FORMEQUIP.DFM ButtonTitle0\n",
     "wait_caption FORMEQUIP.DFM ButtonTitlePage1 Realm Defender\n"},
    {"equipment Equipment", "quick_click FORMEQUIP.DFM ButtonEquip\n",
     "wait_caption FORMEQUIP.DFM Label1210_1 Strength\n"},
    {"the worn vest, right button", "quick_click FORMEQUIP.DFM PanelArmor right\n", "wait_frames 20\n"},
    {"the worn gown, right button", "quick_click FORMEQUIP.DFM PanelFashion right\n", "wait_frames 20\n"},
    {"equipment x", "quick_click FORMEQUIP.DFM BtnExit\n", "wait_hidden FORMEQUIP.DFM\n"},
});

// The class window opens with the skill window; its tabs show the families
// they are named after.
const std::string CLASSES = script_of({
    {"V", "keys V\n", "wait_shown FORMCLASS.DFM\nexpect_caption FORMCLASS.DFM ButtonFamily0 Warriors\n"},
    {"class tab Rangers", "quick_click FORMCLASS.DFM ButtonFamily1\n",
     "wait_caption FORMCLASS.DFM ButtonClass2 Ranger\n"},
    {"class tab Mystics", "quick_click FORMCLASS.DFM ButtonFamily2\n",
     "wait_caption FORMCLASS.DFM ButtonClass3 Mystic\n"},
    {"class Mystic", "quick_click FORMCLASS.DFM ButtonClass3\n",
     "wait_caption FORMCLASS.DFM LabelClassTitle -- Mystic --\n"},
    {"class tab Warriors", "quick_click FORMCLASS.DFM ButtonFamily0\n",
     "wait_caption FORMCLASS.DFM ButtonClass1 Warrior\n"},
    {"class x", "quick_click FORMCLASS.DFM ButtonClose\n",
     "wait_hidden FORMCLASS.DFM\nwait_frames 5\nexpect_hidden FORMCLASS.DFM\nexpect_shown FORMSK2.DFM\n"},
    {"Escape for the skill window", "keys Escape\n", "wait_hidden FORMSK2.DFM\n"},
});

// The stations: the smith's categories and its making window, the forge
// master's forge and the realm teleporter's realms, each closed by its x.
// The player stands close enough before each that the target's faceplate,
// shown once an NPC is chosen, covers none of them.
const std::string STATIONS =
    journey::walk_with_area_map(136, 162) + script_of({
        {"the smith", "click_world Sample Smith\n", "wait_shown FORMMULTIUSE.DFM\nwait_text Bring ore and timber\n"},
        {"categories x", "quick_click FORMMULTIUSE.DFM BtnExit\n", "wait_hidden FORMMULTIUSE.DFM\n"},
        {"the smith again", "click_world Sample Smith\n", "wait_shown FORMMULTIUSE.DFM\n"},
        {"category Shields", "click_text Shields\n",
         "wait_shown FORMEQUIPMAKE.DFM\nexpect_hidden FORMMULTIUSE.DFM\nwait_text No equipment recipes available\n"},
        {"equipment making x", "quick_click FORMEQUIPMAKE.DFM BtnExit\n", "wait_hidden FORMEQUIPMAKE.DFM\n"},
    }) +
    journey::walk_with_area_map(120, 162) + script_of({
        {"the forge master", "click_world Sample Forge Master\n",
         "wait_shown FORMFORGE.DFM\nwait_caption FORMFORGE.DFM BtnBaseValue 4\n"},
        {"forge shards", "quick_click FORMFORGE.DFM BtnBaseValue\n", "wait_caption FORMFORGE.DFM BtnBaseValue 1\n"},
        {"Forging with nothing in the forge", "quick_click FORMFORGE.DFM BtnDoIt\n",
         "wait_frames 10\nexpect_caption FORMFORGE.DFM Label_3 Forging No. --\n"},
        {"forge x", "quick_click FORMFORGE.DFM BtnExit\n", "wait_hidden FORMFORGE.DFM\n"},
    }) +
    journey::walk_with_area_map(146, 120) + script_of({
        {"the realm teleporter", "click_world Realm Teleporter\n",
         "wait_shown FORMNEWMULTIUSE.DFM\nwait_caption_has FORMNEWMULTIUSE.DFM RealmDestination0 Current realm\n"},
        {"realm teleporter Close", "quick_click FORMNEWMULTIUSE.DFM BtnCloseRealmTeleporter\n",
         "wait_hidden FORMNEWMULTIUSE.DFM\nwait_frames 10\n"},
    });

TEST(InventoryControlsJourney, EveryControlOfTheBagEquipmentClassAndStationWindowsDoesWhatItSays) {
    const std::string script = journey::LOG_IN_AND_PLAY + "wait_frames 60\n" + BAG + EQUIPMENT + CLASSES + STATIONS;
    journey::Options options;
    options.server.crafting_stations = true;
    options.server.pvp_realms = true;
    journey::Run run("inventory-controls", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    // What the presses asked of the server, and what they did not.
    struct Asked {
        const char* type;
        std::initializer_list<std::string_view> parts;
        std::size_t times;
        const char* why;
    };
    const Asked asked[] = {
        {"useInventoryItem", {"item-red-potion"}, 1, "the potion's slot, right button"},
        {"useInventoryItem", {"item-spare-potion"}, 1, "the bag page's slot, right button"},
        {"useInventoryItem", {}, 2, "no bag slot is used as an item"},
        {"moveInventoryItem", {"item-draught", "\"targetSlotIndex\":12"}, 1, "the drag to slot 12"},
        {"spendAttribute", {"\"attribute\":\"str\""}, 1, "Strength +"},
        {"spendAttribute", {"\"attribute\":\"dex\""}, 1, "Dexterity +"},
        {"spendAttribute", {"\"attribute\":\"int\""}, 1, "Intelligence +"},
        {"spendAttribute", {}, 3, "a + with no point left asks nothing"},
        {"unequipItem", {"\"slotKey\":\"armor\""}, 1, "the worn vest, right button"},
        {"unequipCosmetic", {"\"slotKey\":\"body\""}, 1, "the worn gown, right button"},
        {"forgeEquipment", {}, 0, "Forging with nothing in the forge"},
        {"craftEquipment", {}, 0, "no recipe was made"},
        {"invadeRealm", {}, 0, "the teleporter's Close"},
        {"deleteInventoryItem", {}, 0, "nothing was dropped out of the bag"},
    };
    for (const auto& a : asked) EXPECT_EQ(run.sent(a.type, a.parts), a.times) << a.why;

    // The money switch shows the shilling pair in place of the crown pair.
    const auto shillings = screens_fixture::read_layout(run.shots / "shillings.layout");
    ASSERT_TRUE(shillings);
    const auto bag_text = [&](std::string_view text) {
        return std::ranges::any_of(*shillings, [&](const screens_fixture::LayoutNode& n) {
            return n.caption() && n.form == "FORMBACKPACK.DFM" && n.text == text;
        });
    };
    EXPECT_TRUE(bag_text("Shilling") && bag_text("Soul Shillings"));
    EXPECT_FALSE(bag_text("Crown") || bag_text("Soul Crown")) << "the crown pair still shows";

    // The coat's tooltip draws its eleven gold stars, each in its box.
    const auto coat = screens_fixture::read_layout(run.shots / "coat-stars.layout");
    const auto coat_shot = screens_fixture::read_shot(run.shots / "coat-stars.rgba");
    ASSERT_TRUE(coat && coat_shot);
    std::size_t stars = 0;
    for (const auto& n : *coat) {
        if (n.form != "FORMTOOLTIP.DFM" || n.kind != "image" || n.width != 18 || n.height != 18) continue;
        ++stars;
        int gold = 0;
        for (int y = int(n.top); y < int(n.top + n.height); ++y)
            for (int x = int(n.left); x < int(n.left + n.width); ++x) {
                const auto c = coat_shot->at(x, y);
                gold += c[0] > 200 && c[1] > 150 && c[1] < 235 && c[2] < 130;
            }
        EXPECT_GT(gold, 40) << n.where() << " draws no star";
    }
    EXPECT_EQ(stars, 11u) << "the coat's star row";
}

}  // namespace
