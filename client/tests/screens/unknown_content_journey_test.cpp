// A player against a server whose items, monster, NPC and worn vest the game
// directory does not hold: the backpack shows the items in their slots, one
// is hovered and used with a right click, Tab targets the bodiless monster
// and a click the bodiless NPC, and each faceplate portrait shows the
// stand-in the world shows; with the festival gown taken off, the equipment
// window shows the base torso where the vest's model is missing, as the
// world body does, and the vest's tooltip shows it in its picture.

#include <gtest/gtest.h>

#include <string>

#include "journey.hpp"
#include "picture_checks.hpp"

namespace {

using namespace screens_fixture;

TEST(UnknownContentJourney, WhatTheGameDataLacksIsStillThereToUseAndShowsAsTheWorldShowsIt) {
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 60
keys B
wait_shown FORMBACKPACK.DFM
wait_frames 20
shot backpack
move FORMBACKPACK.DFM Slot5
wait_shown FORMTOOLTIP.DFM
quick_click FORMBACKPACK.DFM Slot5 right
wait_frames 30
keys B
wait_hidden FORMBACKPACK.DFM
keys Tab
wait_caption_has FORMTARGET.DFM LabelName Shapeless Thing
wait_frames 10
shot monster
dump_layout monster
click_world Faceless Warden
wait_caption_has FORMTARGET.DFM LabelName Faceless Warden
wait_frames 10
shot npc
dump_layout npc
keys C
wait_shown FORMEQUIP.DFM
quick_click FORMEQUIP.DFM PanelFashion right
wait_frames 60
shot equipment
dump_layout equipment
move FORMEQUIP.DFM PanelArmor
wait_shown FORMTOOLTIP.DFM
wait_frames 10
shot vest
dump_layout vest
)";
    journey::Options options;
    options.server.unknown_content = true;
    journey::Run run("unknown-content", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    EXPECT_GE(run.sent("useInventoryItem", {"item-odd-charm"}), 1u) << "the right click on the iconless charm";
    EXPECT_EQ(run.count("is shown by a stand-in"), 1u) << "the monster's missing body is named once";
    EXPECT_EQ(run.sent("unequipCosmetic"), 1u) << "the gown is taken off";

    // Both portraits show a lit stand-in in the disc, not the black of an empty stage.
    for (const char* target : {"monster", "npc"}) {
        SCOPED_TRACE(target);
        const auto shot = read_shot(run.shots / (std::string(target) + ".rgba"));
        const auto layout = read_layout(run.shots / (std::string(target) + ".layout"));
        ASSERT_TRUE(shot && layout);
        const auto disc = faceplate_disc(*layout, "FORMTARGET.DFM");
        ASSERT_TRUE(disc);
        EXPECT_GT(mean_brightness(*shot, disc->left, disc->top, disc->width, disc->height), 90.0);
    }
    // The NPC's in the colour of its placeholder in the world.
    const auto npc = read_shot(run.shots / "npc.rgba");
    const auto npc_disc = faceplate_disc(*read_layout(run.shots / "npc.layout"), "FORMTARGET.DFM");
    const Rgb middle = npc->at(npc_disc->left + npc_disc->width / 2, npc_disc->top + npc_disc->height / 2);
    EXPECT_GT(middle[2], middle[0] + 40) << middle[0] << "," << middle[1] << "," << middle[2];

    // The photo's body is whole from head to feet: the base torso stands where the vest's model is missing.
    const auto equipment = read_shot(run.shots / "equipment.rgba");
    const auto photo = equipment_photo(*read_layout(run.shots / "equipment.layout"));
    ASSERT_TRUE(equipment && photo);
    const int gap = longest_gap_in_figure(*equipment, *photo);
    EXPECT_GE(gap, 0) << "no body in the photo";
    EXPECT_LT(gap, 8) << "the body has a hole " << gap << " rows high";

    const auto vest = read_shot(run.shots / "vest.rgba");
    const auto picture = tooltip_picture(*read_layout(run.shots / "vest.layout"));
    ASSERT_TRUE(vest && picture) << "no picture in the vest's tooltip";
    EXPECT_GT(drawn_pixels(*vest, *picture), 800u) << "the vest's picture is empty";
}

}  // namespace
