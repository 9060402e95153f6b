// Pets, mounts and PvP through real input: N and the ride page, a horse
// picked, a right-button drag from its preview out over the world that
// leaves the camera as it was, a coat picked from the swatches, the horse renamed in the input box
// (the typed name follows the old one) and ridden; the licence taken on the
// hero form and a mode picked from the list; the realm teleporter clicked in
// the world and a realm chosen.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "shot_reader.hpp"

namespace {

struct Box {
    int left, top, right, bottom;
};
// Where the rider stands in the world, below the window's middle.
constexpr Box RIDER{380, 300, 740, 620};

// The ride page's preview, left of the swatches: the preview's panel as the
// layout dump found it.
Box preview_box(const screens_fixture::LayoutNode& preview) {
    const int left = int(preview.left), top = int(preview.top);
    return {left + 2, top + 2, left + 220, top + 126};
}

// Pixels of a box in the white coat.
int white_coat_pixels(const screens_fixture::Shot& shot, Box box) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const auto c = shot.at(x, y);
            // The white coat's pale cream, however the light falls on it.
            n += c[0] > 190 && c[1] > 185 && c[2] > 175 && c[0] - c[2] >= 6 && c[0] - c[2] <= 25;
        }
    return n;
}

}  // namespace

TEST(PetsPvpJourney, RenameAndRideAHorseTakeALicencePickAModeAndChooseARealm) {
    // The swatch clicked is the fourth of the column at the preview's right
    // edge (the white coat, variant 3).
    // The walk puts the teleporter (140, 112) in front of the camera, which
    // looks north, from a spot between the bridge and the huts: the walk
    // used to end at (140, 132), inside the hut at (141, 131), where the
    // rider showed sunk to the chest in its roof and the horse hidden.
    // The login behind the boot splash is quicker than the splash's least
    // time (6 s and its fade), so the world is played only once it is gone.
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 30
wait 8
keys N
wait_shown FORMPET.DFM
quick_click FORMPET.DFM btntab2
wait_caption FORMPET.DFM btnmount1 Ash
quick_click FORMPET.DFM btnmount1
wait_caption FORMPET.DFM labelfigure91 Mount Name: Ash
shot ride-page
dump_layout ride-page
expect_camera_yaw 0
move FORMPET.DFM panelpreview
press right
move_to 300 300
wait_frames 3
move_to 250 320
release right
wait_frames 3
expect_camera_yaw 0
quick_click FORMPET.DFM MountChroma3
wait 1
shot white-coat
quick_click FORMPET.DFM btnrename
wait_shown FORMINPUT.DFM
expect_caption FORMINPUT.DFM LabelTitle Rename Mount
dump_layout rename
quick_click FORMINPUT.DFM EditString
fast_type Cinder
quick_click FORMINPUT.DFM BtnOK
wait_hidden FORMINPUT.DFM
wait_caption FORMPET.DFM btnmount1 AshCinder
expect_caption FORMPET.DFM labelfigure91 Mount Name: AshCinder
quick_click FORMPET.DFM btnride
wait_caption FORMPET.DFM btnride Dismount
keys N
wait_hidden FORMPET.DFM
quick_click FORMHERO.DFM pklicensebtn
wait_shown FORMMESSAGEBOX.DFM
expect_caption FORMMESSAGEBOX.DFM Info1 Are you sure you want to activate a PvP licence? Once it's activated, you can never cancel it.
quick_click FORMMESSAGEBOX.DFM button1
wait_hidden FORMMESSAGEBOX.DFM
wait_caption FORMHERO.DFM BtnSelectAtkType Peace
quick_click FORMHERO.DFM BtnSelectAtkType
wait_control PANEL Guild
quick_click PANEL Guild
wait_caption FORMHERO.DFM BtnSelectAtkType Guild
)" + journey::walk_with_area_map(146, 120) + R"(wait_frames 10
shot ridden
click_world Realm Teleporter
wait_shown FORMNEWMULTIUSE.DFM
expect_caption FORMNEWMULTIUSE.DFM LabelTitle Realm Teleporter
wait_caption_has FORMNEWMULTIUSE.DFM RealmDestination0 Current realm
expect_caption FORMNEWMULTIUSE.DFM RealmDestination1 Lutetia
shot realms
quick_click FORMNEWMULTIUSE.DFM RealmDestination1
wait_hidden FORMNEWMULTIUSE.DFM
wait_chat_line You set out to invade Lutetia.
)";
    journey::Options options;
    options.server.mount_roster = true;
    options.server.pvp_realms = true;
    journey::Run run("pets-pvp", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.played_all(script)) << run.stderr_text;

    EXPECT_EQ(run.sent("setMountChroma", {"\"instanceId\":\"mount-2\"", "\"variantIndex\":3"}), 1u);
    EXPECT_EQ(run.sent("renameMount", {"\"instanceId\":\"mount-2\"", "\"name\":\"AshCinder\""}), 1u);
    EXPECT_EQ(run.sent("rideMount", {"\"instanceId\":\"mount-2\""}), 1u);
    EXPECT_EQ(run.sent("setPvpMode", {"\"mode\":\"peace\""}), 1u) << "the licence";
    EXPECT_EQ(run.sent("setPvpMode", {"\"mode\":\"guild\""}), 1u);
    EXPECT_EQ(run.sent("invadeRealm", {"\"targetRegionIndex\":1", "\"npcPlacementId\":\"20100:143:122:21\""}), 1u);

    // The preview wears the coat picked from the swatches.
    const auto before = screens_fixture::read_shot(run.shots / "ride-page.rgba");
    const auto after = screens_fixture::read_shot(run.shots / "white-coat.rgba");
    ASSERT_TRUE(before && after);
    const auto layout = screens_fixture::read_layout(run.shots / "ride-page.layout");
    ASSERT_TRUE(layout);
    const auto preview = std::ranges::find_if(*layout, [](const screens_fixture::LayoutNode& n) {
        return n.form == "FORMPET.DFM" && n.control == "panelpreview" && n.width >= 220 && n.height >= 126;
    });
    ASSERT_NE(preview, layout->end()) << "no ride page preview drawn";
    // The pet window and the input box over it open in the middle, off the HUD.
    const auto rename = screens_fixture::read_layout(run.shots / "rename.layout");
    ASSERT_TRUE(rename);
    for (const auto& [nodes, dialog] : {std::pair{&*layout, "FORMPET.DFM"}, {&*rename, "FORMINPUT.DFM"}})
        for (const auto& fault : screens_fixture::dialog_off_the_hud(*nodes, dialog, 1024, 768))
            ADD_FAILURE() << dialog << ": " << fault;
    EXPECT_EQ(white_coat_pixels(*before, preview_box(*preview)), 0);
    EXPECT_GT(white_coat_pixels(*after, preview_box(*preview)), 200);
    // And the ridden horse stands whole on the ground in the world, under its
    // rider (before the realm window opens over them).
    const auto ridden = screens_fixture::read_shot(run.shots / "ridden.rgba");
    ASSERT_TRUE(ridden);
    EXPECT_GT(white_coat_pixels(*ridden, RIDER), 1000);
}
