// A player against a server whose items, monster and worn vest the game
// directory does not hold: the backpack shows the items in their slots, one
// is hovered and used with a right click, Tab targets the bodiless monster,
// and the hero wears the base torso where the vest's model is missing.

#include <gtest/gtest.h>

#include <string>

#include "journey.hpp"

namespace {

TEST(UnknownContentJourney, WhatTheGameDataLacksIsStillThereToUse) {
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
shot world
)";
    journey::Options options;
    options.server.unknown_content = true;
    journey::Run run("unknown-content", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(25)) << run.stderr_text;

    bool used = false;
    for (const std::string& frame : run.server().world_frames())
        used |= frame.find("useInventoryItem") != std::string::npos && frame.find("item-odd-charm") != std::string::npos;
    EXPECT_TRUE(used) << "the right click on the iconless charm reached the server";
    EXPECT_EQ(run.count("is shown by a stand-in"), 1u) << "the monster's missing body is named once";
}

}  // namespace
