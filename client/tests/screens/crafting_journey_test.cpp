// A player at the two stations, by clicks only: a click on the smith opens
// its categories, a category opens the equipment-making window, the recipe
// is picked and Make asks the server; a click on the forge master opens the
// forge, a right click in the backpack puts the sword in, and the forge
// button asks the server to forge it.

#include <gtest/gtest.h>

#include <string>

#include "journey.hpp"

namespace {

// Disabled: the click on the smith opens its categories, but the category
// buttons' captions are form captions, which `click_text` (interface texts
// only) does not find yet.
TEST(CraftingJourney, DISABLED_TheSmithMakesASwordAndTheForgeMasterForgesOne) {
    // Move first walks south of the smith (136, 150), so that it and the forge
    // master (120, 150) stand in front of the camera, which looks north, clear
    // of the radar in the top right corner.
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 60
)" + journey::walk_with_area_map(136, 172) + R"(shot stations
click_world Sample Smith
wait_shown FORMMULTIUSE.DFM
click_text Swords
wait_shown FORMEQUIPMAKE.DFM
click_text Copper Sword
wait_frames 20
shot equipment-making
quick_click FORMEQUIPMAKE.DFM BtnMake
wait 2
click_world Sample Forge Master
wait_shown FORMFORGE.DFM
keys B
wait_shown FORMBACKPACK.DFM
wait_frames 20
quick_click FORMBACKPACK.DFM Slot1 right
wait_frames 20
shot forge
quick_click FORMFORGE.DFM BtnDoIt
wait 2
)";
    journey::Options options;
    options.server.crafting_stations = true;
    journey::Run run("crafting", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    EXPECT_EQ(run.sent("questInteract", {"npc-sample-smith"}), 1u);
    EXPECT_EQ(run.sent("craftEquipment"), 1u) << "Make";
    EXPECT_EQ(run.sent("forgeEquipment", {"item-long-sword"}), 1u) << "the forge button with the sword put in";
}

}  // namespace
