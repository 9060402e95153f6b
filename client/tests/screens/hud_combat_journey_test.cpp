// A player fights and leaves, by keys and clicks only: Tab selects the
// patrolling beast and its faceplate names it, the attack key (F) and the
// skill on the first hotkey (F1) reach the server and kill it, Tab then
// moves on to the ore vein far off, where the attack key is refused in a
// player's words ("Too far away."); the level the kill gave is still the
// character's on the character screen and back in the world (with no target
// left over from before), and Escape, then Logout in the escape menu, leaves
// the world for the login screen through the server. On the way the
// nameplates stand under the HUD's forms and the escape menu clear of the
// faceplates, and neither they nor the numbers meet a panel; the numbers
// start clear of the beast's name; the view backed through the gate behind
// the arrival spot keeps its colours; the quick hits' numbers never lie over
// each other; the
// skill's impact and the level-up its kill brings flare without covering the
// view; and nothing of the fight is left once the world is.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "journey.hpp"
#include "layout_reader.hpp"
#include "shot_reader.hpp"

namespace {

// The share of the rectangle's pixels that are pale: every channel bright,
// as where an additive glow saturates what is behind it.
double pale_share(const screens_fixture::Shot& s, int left, int top, int width, int height) {
    std::size_t pale = 0, all = 0;
    for (int y = top; y < top + height && y < int(s.height); ++y)
        for (int x = left; x < left + width && x < int(s.width); ++x) {
            const auto c = s.at(x, y);
            pale += c[0] > 215 && c[1] > 215 && c[2] > 150;
            ++all;
        }
    return all ? double(pale) / double(all) : 0.0;
}

TEST(HudCombatJourney, TabTargetsTheBeastHotkeyAndAttackKeyReachTheServerAndEscapeLogsOut) {
    // Move first walks to the middle of the beast's small loop, always within
    // a basic attack's reach of it and 16 units from the vein; the next Tab
    // from the beast (or, once it has fallen, the only one) is the vein.
    // Half a turn (0.005 rad a pixel) and five units farther back puts the
    // follow camera behind the gate, looking at the huts through its glow.
    const std::string script = journey::LOG_IN_AND_PLAY + R"(wait_frames 60
move_to 100 400
press right
move_to 728 400
release right
wheel_at 512 300 -10
wait 1
shot through-the-gate
wheel_at 512 300 10
press right
move_to 100 400
release right
)" + journey::walk_with_area_map(121, 117) + R"(wait_world Bristleback
keys Tab
wait_caption_has FORMTARGET.DFM LabelName Bristleback
shot target
dump_layout target
keys F
wait_frames 1
keys F
wait_frames 1
keys F1
wait_frames 2
shot strike1
dump_layout numbers1
wait_frames 2
shot strike2
dump_layout numbers2
wait_frames 2
shot strike3
dump_layout numbers3
wait_frames 2
dump_layout numbers4
wait_frames 30
keys Tab
wait_caption_has FORMTARGET.DFM LabelName Ore Vein
keys F
wait_text Too far away.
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
expect_live effects 0
expect_live numbers 0
expect_live transients 0
)";
    journey::Options options;
    options.server.monster_patrol = true;
    journey::Run run("hud-combat", script, options);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_TRUE(run.done(journey::last_line(script))) << run.stderr_text;

    EXPECT_GE(run.sent("useSkill", {"\"skillId\":101", "\"mobId\":\"sample-beast\""}), 1u) << "F1 casts at the target";
    EXPECT_GE(run.sent("basicAttack", {"sample-beast"}), 1u) << "F attacks the target";
    EXPECT_EQ(run.sent("basicAttack", {"sample-vein"}), 0u) << "refused: too far";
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

    // The nameplates hang in the world, under every form they meet: the
    // player's is drawn, and one that meets what a panel draws (the beast's
    // by the hero faceplate) is not (below).
    const auto target = screens_fixture::read_layout(run.shots / "target.layout");
    ASSERT_TRUE(target);
    const auto plate = std::ranges::find_if(*target, [](const auto& n) { return !n.on_form() && n.text == "Wanderer"; });
    EXPECT_NE(plate, target->end()) << "the player's nameplate is drawn";
    for (const auto& label : *target) {
        if (!label.caption() || label.on_form() || label.overlay) continue;
        for (const auto& form : *target)
            if (form.on_form() && screens_fixture::shared_area(label, form) > 0.0f)
                EXPECT_LT(label.stack, form.stack) << label.where() << " over " << form.where();
    }
    // Backed through the gate, the view is tinted by its glow, not flooded:
    // most of it still shows the scene's own colours.
    const auto gate = screens_fixture::read_shot(run.shots / "through-the-gate.rgba");
    ASSERT_TRUE(gate);
    EXPECT_LT(pale_share(*gate, 0, 0, int(gate->width), int(gate->height)), 0.25) << "the view washed out";

    // The skill's impact and the level-up flare at the beast and around the
    // player; neither lays a pale sheet over the view.
    for (const char* name : {"strike1", "strike2", "strike3"}) {
        const auto strike = screens_fixture::read_shot(run.shots / (std::string(name) + ".rgba"));
        ASSERT_TRUE(strike) << name;
        EXPECT_LT(pale_share(*strike, 0, 0, int(strike->width), int(strike->height)), 0.05) << name;
    }

    // The quick hits' numbers rise over the beast one clear of the other, so
    // each reads as the amount the server sent.
    std::size_t glyphs_seen = 0;
    for (const char* name : {"numbers1", "numbers2", "numbers3", "numbers4"}) {
        const auto layout = screens_fixture::read_layout(run.shots / (std::string(name) + ".layout"));
        ASSERT_TRUE(layout) << name;
        std::vector<screens_fixture::LayoutNode> glyphs;
        for (const auto& n : *layout)
            if (n.kind == "image" && !n.on_form() && n.width >= 18.0f && n.width <= 42.0f &&
                std::abs(n.height - 2.0f * n.width) < 1.0f)
                glyphs.push_back(n);
        glyphs_seen += glyphs.size();
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            for (std::size_t j = i + 1; j < glyphs.size(); ++j)
                EXPECT_LT(screens_fixture::shared_area(glyphs[i], glyphs[j]), 1.0f)
                    << name << ": " << glyphs[i].where() << " over " << glyphs[j].where();
    }
    EXPECT_GT(glyphs_seen, 0u) << "no number was drawn";

    // Through the fight the beast's name stays readable: every number starts
    // clear of the nameplates, and neither a plate nor a number lies on what
    // a panel draws (the system messages, the radar's frame, any form).
    std::size_t plates_seen = 0;
    for (const char* name : {"target", "numbers1", "numbers2", "numbers3", "numbers4", "escape-menu"}) {
        SCOPED_TRACE(name);
        const auto layout = screens_fixture::read_layout(run.shots / (std::string(name) + ".layout"));
        ASSERT_TRUE(layout);
        for (const auto& fault : screens_fixture::world_labels_on_panels(*layout)) ADD_FAILURE() << fault;
        for (const auto& number : *layout) {
            if (number.control != "NUMBER") continue;
            for (const auto& plate : *layout)
                if (plate.control == "NAMEPLATE" && plate.caption()) {
                    ++plates_seen;
                    EXPECT_EQ(screens_fixture::shared_area(number, screens_fixture::ink_of(plate)), 0.0f)
                        << number.where() << " on " << plate.where();
                }
        }
    }
    EXPECT_GT(plates_seen, 0u) << "no nameplate beside the numbers";

    // The escape menu stands in the middle, clear of both faceplates.
    const auto menu = screens_fixture::read_layout(run.shots / "escape-menu.layout");
    ASSERT_TRUE(menu);
    for (const auto& fault : screens_fixture::overlapping_forms(*menu))
        if (fault.find("FORMESCMENU.DFM") != std::string::npos) ADD_FAILURE() << "overlap: " << fault;
}

}  // namespace
