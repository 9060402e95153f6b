// A player fights and leaves, by keys and clicks only: Tab selects the
// patrolling beast and its faceplate names it, the attack key (F) and the
// skill on the first hotkey (F1) reach the server and kill it, the level it
// gave is still the character's on the character screen and back in the
// world (with no target left over from before), and Escape, then Logout in
// the escape menu, leaves the world for the login screen through the server.
// On the way the nameplates stand under the HUD's forms and the escape menu
// clear of the faceplates.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "journey.hpp"
#include "layout_reader.hpp"

namespace {

TEST(HudCombatJourney, TabTargetsTheBeastHotkeyAndAttackKeyReachTheServerAndEscapeLogsOut) {
    // Move first walks to the middle of the beast's small loop, always within
    // a basic attack's reach of it.
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 60
)" + journey::walk_with_area_map(121, 117) + R"(wait_world Bristleback
keys Tab
wait_caption_has FORMTARGET.DFM LabelName Bristleback
shot target
dump_layout target
keys F
wait_frames 10
keys F1
wait_frames 30
keys Escape
wait_shown FORMESCMENU.DFM
shot escape-menu
dump_layout escape-menu
quick_click FORMESCMENU.DFM BtnHeroSel
wait_state CharacterSelect
wait_control FORMHEROSELECT.DFM ButtonPlay
wait_frames 10
dump_layout select-after-kill
quick_click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
wait_shown FORMHERO.DFM
wait_frames 30
expect_hidden FORMTARGET.DFM
dump_layout back-in-world
keys Escape
wait_shown FORMESCMENU.DFM
quick_click FORMESCMENU.DFM BtnLogin
wait_state LoginScreen
)";
    journey::Options options;
    options.server.monster_patrol = true;
    journey::Run run("hud-combat", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    EXPECT_GE(run.sent("useSkill", {"\"skillId\":101", "\"mobId\":\"sample-beast\""}), 1u) << "F1 casts at the target";
    EXPECT_GE(run.sent("basicAttack", {"sample-beast"}), 1u) << "F attacks the target";
    const auto requests = run.server().requests();
    EXPECT_TRUE(std::ranges::any_of(requests, [](const yeln_test_game::LoggedRequest& r) {
        return r.method == "POST" && r.target == "/api/game/logout";
    })) << "Logout went through the server";

    // The kill's level (the sample hero starts at 5) is the character's from then on.
    const auto level_on = [&](const char* dump, const char* form) {
        const auto nodes = screens_fixture::read_layout(run.shots / dump);
        EXPECT_TRUE(nodes) << dump;
        return nodes && std::ranges::any_of(*nodes, [&](const auto& n) { return n.form == form && n.text == "6"; });
    };
    EXPECT_TRUE(level_on("select-after-kill.layout", "FORMHEROSELECT.DFM")) << "the slot lost the level";
    EXPECT_TRUE(level_on("back-in-world.layout", "FORMHERO.DFM")) << "the next scene lost the level";

    // The nameplates hang in the world, under every form they meet.
    const auto target = screens_fixture::read_layout(run.shots / "target.layout");
    ASSERT_TRUE(target);
    const auto plate = std::ranges::find_if(*target, [](const auto& n) { return !n.on_form() && n.text == "Bristleback"; });
    EXPECT_NE(plate, target->end()) << "the beast's nameplate is drawn";
    for (const auto& label : *target) {
        if (!label.caption() || label.on_form() || label.overlay) continue;
        for (const auto& form : *target)
            if (form.on_form() && screens_fixture::shared_area(label, form) > 0.0f)
                EXPECT_LT(label.stack, form.stack) << label.where() << " over " << form.where();
    }
    // The escape menu stands in the middle, clear of both faceplates.
    const auto menu = screens_fixture::read_layout(run.shots / "escape-menu.layout");
    ASSERT_TRUE(menu);
    for (const auto& fault : screens_fixture::overlapping_forms(*menu))
        if (fault.find("FORMESCMENU.DFM") != std::string::npos) ADD_FAILURE() << "overlap: " << fault;
}

}  // namespace
