// Every control of the pet window, the PvP controls, the radar, the area and
// world maps, the quest log and the NPCs' windows, pressed once through real
// input, with what each answers: the mode button without a licence says
// why the list stays shut and the licence's Cancel takes nothing; the radar's
// zoom buttons; each pet page, the auto-recharge box, the paging arrows, a
// row, a coat, Ride and Dismount and the rename box's Cancel; Move with empty
// boxes says what it needs; the world map's scene buttons, Travel, Cancel and
// Close; the keeper's Decline, Accept and Close; the quest log's tab and row;
// the registrar's name box Cancel; and the realm teleporter's own realm and
// Close.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "shot_reader.hpp"

TEST(WorldWindowsControlsJourney, EveryControlOfThePetPvpMapQuestAndNpcWindowsDoesWhatItSays) {
    // The radar's round map is its PanelRadar's middle; the zoom buttons lie below it.
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 30
wait 8
quick_click FORMHERO.DFM BtnSelectAtkType
wait_text Take a PvP licence before you choose a PvP mode.
quick_click FORMHERO.DFM pklicensebtn
wait_shown FORMMESSAGEBOX.DFM
quick_click FORMMESSAGEBOX.DFM button2
wait_hidden FORMMESSAGEBOX.DFM
expect_caption FORMHERO.DFM BtnSelectAtkType Peace
wait_frames 5
dump_layout radar
shot radar-start
quick_click FORMRADAR.DFM btnzoomout
wait_frames 5
shot radar-nearer
quick_click FORMRADAR.DFM btnzoomin
wait_frames 3
quick_click FORMRADAR.DFM btnzoomin
wait_frames 5
shot radar-farther
keys N
wait_shown FORMPET.DFM
quick_click FORMPET.DFM btntab0
wait_caption FORMPET.DFM labelimamu74 Auto Recharge: On
quick_click FORMPET.DFM btnautorecharge
wait_caption FORMPET.DFM labelimamu74 Auto Recharge: Close
quick_click FORMPET.DFM labelimamu74
wait_caption FORMPET.DFM labelimamu74 Auto Recharge: On
quick_click FORMPET.DFM btntab1
wait_caption FORMPET.DFM labelnorecords No adoption records.
quick_click FORMPET.DFM btntab2
wait_caption FORMPET.DFM btnmount0 Chestnut
quick_click FORMPET.DFM btnnextpage
wait_caption FORMPET.DFM btnmount0 Snow
expect_caption FORMPET.DFM labelfigure91 Mount Name: Snow
quick_click FORMPET.DFM btnprevpage
wait_caption FORMPET.DFM btnmount0 Chestnut
quick_click FORMPET.DFM btnmount2
wait_caption FORMPET.DFM labelfigure91 Mount Name: Night
quick_click FORMPET.DFM MountChroma1
wait_frames 10
quick_click FORMPET.DFM btnride
wait_caption FORMPET.DFM btnride Dismount
quick_click FORMPET.DFM btnride
wait_caption FORMPET.DFM btnride Ride
quick_click FORMPET.DFM btnrename
wait_shown FORMINPUT.DFM
quick_click FORMINPUT.DFM BtnCancel
wait_hidden FORMINPUT.DFM
expect_caption FORMPET.DFM btnmount2 Night
keys N
wait_hidden FORMPET.DFM
keys M
wait_shown FORMMAP.DFM
quick_click FORMMAP.DFM BtnMove
wait_text Type the X and Y to walk to, from 0 to 256.
keys M
wait_hidden FORMMAP.DFM
keys Y
wait_shown FORMWORLDMAP.DFM
quick_click FORMWORLDMAP.DFM BtnScene10100
wait_caption FORMWORLDMAP.DFM LabelMapName Sample Valley
wait_caption FORMWORLDMAP.DFM InfoMessage No travel route to Sample Valley is available from here.
quick_click FORMWORLDMAP.DFM ButtonConfirm
wait_frames 5
expect_shown FORMWORLDMAP.DFM
quick_click FORMWORLDMAP.DFM ButtonCancel
wait_frames 5
dump_layout world-map-cancelled
quick_click FORMWORLDMAP.DFM BtnScene10300
wait_caption FORMWORLDMAP.DFM InfoMessage Sample World is your current map.
quick_click FORMWORLDMAP.DFM ButtonConfirm
wait_hidden FORMWORLDMAP.DFM
keys Y
wait_shown FORMWORLDMAP.DFM
quick_click FORMWORLDMAP.DFM ButtonClose
wait_hidden FORMWORLDMAP.DFM
)" + journey::walk_with_area_map(128, 172) + R"(click_world Hut Keeper
wait_text Will you look for it?
click_text Decline
wait_text Quest declined: The Lost Lantern
click_world Hut Keeper
wait_text Will you look for it?
click_text Accept
wait_text Quest accepted: The Lost Lantern
click_world Hut Keeper
wait_text Have you found my lantern yet?
click_text Close
wait_frames 10
keys L
wait_shown FORMQUEST.DFM
quick_click FORMQUEST.DFM Btn01
click_text The Lost Lantern
wait_text with the Guild Registrar by the road.
click_text Guild Registrar
wait_walked
keys L
wait_hidden FORMQUEST.DFM
click_world Guild Registrar
wait_shown FORMINPUT.DFM
quick_click FORMINPUT.DFM BtnCancel
wait_hidden FORMINPUT.DFM
)" + journey::walk_with_area_map(146, 120) + R"(click_world Realm Teleporter
wait_shown FORMNEWMULTIUSE.DFM
wait_caption_has FORMNEWMULTIUSE.DFM RealmDestination0 Current realm
quick_click FORMNEWMULTIUSE.DFM RealmDestination0
wait_frames 10
expect_shown FORMNEWMULTIUSE.DFM
quick_click FORMNEWMULTIUSE.DFM BtnCloseRealmTeleporter
wait_hidden FORMNEWMULTIUSE.DFM
)";
    journey::Options options;
    options.server.mount_roster = true;
    options.server.pvp_realms = true;
    options.server.guild_registrar = true;
    journey::Run run("world-windows-controls", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    EXPECT_EQ(run.sent("setPvpMode"), 0u) << "no licence was taken, no mode chosen";
    EXPECT_EQ(run.sent("setMountChroma", {"\"instanceId\":\"mount-3\"", "\"variantIndex\":1"}), 1u);
    EXPECT_EQ(run.sent("rideMount", {"\"instanceId\":\"mount-3\""}), 2u) << "Ride, then Dismount";
    EXPECT_EQ(run.sent("renameMount"), 0u) << "the rename box was cancelled";
    EXPECT_EQ(run.sent("questDecision", {"\"accepted\":false"}), 1u) << "Decline";
    EXPECT_EQ(run.sent("questDecision", {"\"accepted\":true"}), 2u) << "Accept, and the plain dialogue's Close";
    EXPECT_EQ(run.sent("createGuild"), 0u) << "the registrar's name box was cancelled";
    EXPECT_EQ(run.sent("invadeRealm"), 0u) << "the own realm's row is no destination; Close sends nothing";

    // The radar's zoom buttons change what its map shows, each way.
    const auto radar = screens_fixture::read_layout(run.shots / "radar.layout");
    ASSERT_TRUE(radar);
    const auto panel = std::ranges::find_if(*radar, [](const auto& n) {
        return n.form == "FORMRADAR.DFM" && n.control == "PanelRadar";
    });
    ASSERT_NE(panel, radar->end());
    const auto start = screens_fixture::read_shot(run.shots / "radar-start.rgba");
    const auto nearer = screens_fixture::read_shot(run.shots / "radar-nearer.rgba");
    const auto farther = screens_fixture::read_shot(run.shots / "radar-farther.rgba");
    ASSERT_TRUE(start && nearer && farther);
    // Threshold 0: every pixel that differs at all.
    const auto differing = [&](const auto& a, const auto& b) {
        return screens_fixture::changed_pixels(*a, *b, int(panel->left) + 30, int(panel->top) + 30, 140, 140, 0);
    };
    EXPECT_GT(differing(start, nearer), 200u) << "+";
    EXPECT_GT(differing(nearer, farther), 200u) << "- twice";
    EXPECT_GT(differing(start, farther), 200u) << "one level farther than at the start";

    // Cancel put the scene's dialog away and left the map.
    const auto cancelled = screens_fixture::read_layout(run.shots / "world-map-cancelled.layout");
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(std::ranges::any_of(*cancelled, [](const auto& n) { return n.form == "FORMWORLDMAP.DFM"; }));
    EXPECT_TRUE(std::ranges::none_of(*cancelled, [](const auto& n) {
        return n.form == "FORMWORLDMAP.DFM" && (n.control == "ButtonConfirm" || n.control == "LabelMapName");
    }));
}
