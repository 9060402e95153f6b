// The skill tooltip: which icon it describes, when it is refilled and
// revealed, and where it sits beside the icon inside the window.
#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "skills/dfm_skill_tooltip.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_skill_tooltip;
namespace skill = yeln_dfm_client::controller::skill;
namespace tip = yeln_dfm_client::skill_tooltip;
using screen_test_kit::DfmObject;

// A gap adds 7 px to the panel's height, so two of them raise ten plain lines from 194 to 208.
TEST(SkillTooltip, HeightCountsLinesAndGaps) {
    std::vector<SkillTooltipLine> lines(10);
    EXPECT_FLOAT_EQ(tooltip_height(lines), 194.0f);
    lines[3].gap_before = lines[7].gap_before = true;
    EXPECT_FLOAT_EQ(tooltip_height(lines), 208.0f);
}

// With a 40 px icon at x 100 the panel starts at 100 + 40 + 6 = 146. Where that would cross the
// right border it starts 306 px left of the icon instead, 1000 - 306 = 694, and 200 - 306 = -106
// is held at 6.
TEST(SkillTooltip, PlacementBesideTheIconInsideTheWindow) {
    struct Case {
        const char* what;
        glm::vec2 icon;
        float height;
        std::optional<glm::vec2> window;
        glm::vec2 at;
    };
    const glm::vec2 window{1280.0f, 720.0f};
    // Vertically the bottom limit is applied before the top one: at height 100 the lowest top is
    // 720 - 100 - 6 = 614, while at height 900 it would be -186, and the 6 px top margin wins.
    // Without a window neither limit nor flip applies.
    const Case cases[] = {
        {"right of the icon, 6 px up", {100, 200}, 100, window, {146, 194}},
        {"flips left near the right border", {1000, 200}, 100, window, {694, 194}},
        {"flip keeps 6 px from the left border", {200, 200}, 100, glm::vec2{400, 720}, {6, 194}},
        {"pushed up at the bottom", {100, 680}, 100, window, {146, 614}},
        {"taller than the window sticks to the top", {100, 300}, 900, window, {146, 6}},
        {"not above the top", {100, 2}, 100, window, {146, 6}},
        {"no window: unclamped", {1000, 700}, 100, std::nullopt, {1046, 694}},
    };
    for (const Case& c : cases) {
        const glm::vec2 at = place_tooltip(c.icon, {40, 40}, c.height, c.window);
        EXPECT_FLOAT_EQ(at.x, c.at.x) << c.what;
        EXPECT_FLOAT_EQ(at.y, c.at.y) << c.what;
    }
}

// The title is a line of its own and stays the only one when there is no description. The
// description is split at its newlines first and then wrapped by words, and only its first line
// has a gap before it.
TEST(SkillTooltip, StatusLinesWrapBelowFortyFiveCharacters) {
    const auto bare = build_status_tooltip_lines("Stoneskin", std::nullopt);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].base_color, tip::TITLE_COLOR);

    // 4 + 1 + 39 = 44 fits; one more character would make 45 and wraps.
    const std::string long_word(39, 'b');
    const auto lines = build_status_tooltip_lines("Stoneskin", "aaaa " + long_word + "\nccc\u00e9 dd");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text.text, "aaaa " + long_word);
    EXPECT_EQ(lines[2].text.text, "ccc\u00e9 dd");
    EXPECT_TRUE(lines[1].gap_before);
    EXPECT_FALSE(lines[2].gap_before);
    EXPECT_EQ(lines[2].base_color, tip::TEXT_COLOR);
    // 5 + 1 + 39 = 45 characters is one too many, so the long word moves down: the title plus two
    // lines.
    const auto wrapped = build_status_tooltip_lines("Stoneskin", "aaaaa " + long_word);
    EXPECT_EQ(wrapped.size(), 3u);
}

namespace {

constexpr std::uint32_t FIREBALL = 10305;

// An app with icons at fixed spots, each standing for one source of a tooltip. Two pairs share a
// spot on purpose, the tree node with a slot at (100, 100) and the empty slot with a named status
// at (600, 100), so that the order of precedence decides between them.
struct TooltipApp {
    screen_test_kit::ScreenApp app;
    engine::Entity tree_node, other_node, slot, covered_slot, empty_slot, status, bare_status;
    TooltipApp() {
        app.add_form(DfmObject("FormBack", "TFORM").num("Width", 10).num("Height", 10), "FORMBACK.DFM");
        yeln_dfm_client::skill_data::DfmSkillDataBundle data;
        // FIREBALL is the one skill with a definition; 555 and 77, used by icons below, have none.
        auto& d = data.definitions[FIREBALL];
        d.skill_id = FIREBALL;
        d.class_id = 1;
        d.level_max = 10;
        d.skill_type = "Active";
        app.app().insert_resource(std::move(data));
        app.app().init_resource<skill::DfmSkillState>();
        app.app().init_resource<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>();
        dfm_skill_tooltip::add_systems(app.app());
        app.start();
        auto& w = app.world();
        const auto icon = [&](float x, float y, auto marker) {
            // Not blocking, so icons stacked on one spot are hovered together.
            return w.spawn(marker, engine::Interaction::None, engine::Pickable{false, true},
                           engine::Node{.position_type = engine::PositionType::Absolute,
                                        .left = engine::px(x),
                                        .top = engine::px(y),
                                        .width = engine::px(40),
                                        .height = engine::px(40)});
        };
        tree_node = icon(100, 100, yeln_dfm_client::widget::DfmSkillNode{FIREBALL});
        other_node = icon(100, 300, yeln_dfm_client::widget::DfmSkillNode{FIREBALL});
        // The slot covers 1200 to 1240 and 680 to 720, which leaves no room for the panel to its
        // right and none below it in a window of 1280 x 720.
        slot = icon(1200, 680, dfm_hotkey_slot::DfmHotkeySlotDecorated{FIREBALL, 3});
        covered_slot = icon(100, 100, dfm_hotkey_slot::DfmHotkeySlotDecorated{555, 5});
        empty_slot = icon(600, 100, dfm_hotkey_slot::DfmHotkeySlotDecorated{std::nullopt, 4});
        status = icon(600, 100, dfm_buff_status_ui::DfmBuffStatusIcon{"Stoneskin", "Hard as rock.", 77});
        bare_status = icon(600, 500, dfm_buff_status_ui::DfmBuffStatusIcon{std::nullopt, std::nullopt, FIREBALL});
        // The new icons need frames to be laid out before the cursor can hit them.
        app.frames(2);
    }
    const DfmSkillTooltipOverlay& overlay() { return *app.world().get_resource<DfmSkillTooltipOverlay>(); }
    // The root is kept while the panel is hidden, so a root alone does not mean that the tooltip
    // shows; its Visibility decides.
    bool visible() {
        const auto& o = overlay();
        return o.root && *app.world().get<engine::Visibility>(*o.root) == engine::Visibility::Visible;
    }
    // The entities of the lines, in order. Tests compare these ids to tell a refill, which spawns
    // new lines, from a mere move, which keeps them.
    std::vector<engine::Entity> lines() {
        std::vector<engine::Entity> out;
        const auto& o = overlay();
        if (!o.content) return out;
        if (const auto* kids = app.world().get<engine::Children>(*o.content))
            for (const engine::Entity e : kids->entities()) out.push_back(e);
        return out;
    }
    // The position as written into the node's style, in window pixels. It needs a root, so call it
    // only after the panel was built.
    glm::vec2 panel_at() {
        const auto& n = *app.world().get<engine::Node>(*overlay().root);
        return {n.left.value, n.top.value};
    }
};

}  // namespace

// Frames are counted from the change: the hover itself runs the first one, which fills the panel,
// the second still hides it and the third reveals it. Checking each frame catches a reveal that
// comes early as well as one that comes late.
TEST(SkillTooltip, HoverRefillsOnceRevealsOnTheThirdFrameAndMovesWithTheIcon) {
    TooltipApp t;
    t.app.hover(t.tree_node);  // the change: filled, hidden
    EXPECT_EQ(t.overlay().skill_id, FIREBALL);
    EXPECT_FALSE(t.visible());
    t.app.frames(1);
    EXPECT_FALSE(t.visible());
    t.app.frames(1);
    ASSERT_TRUE(t.visible());
    const auto first_lines = t.lines();
    ASSERT_FALSE(first_lines.empty());
    EXPECT_FLOAT_EQ(t.panel_at().x, 146.0f);
    EXPECT_FLOAT_EQ(t.panel_at().y, 94.0f);

    // Another icon of the same skill keeps the content and only moves the panel.
    t.app.hover(t.other_node);
    t.app.frames(1);
    EXPECT_TRUE(t.visible());
    EXPECT_EQ(t.lines(), first_lines);
    EXPECT_FLOAT_EQ(t.panel_at().y, 294.0f);

    // A learned level of the hovered skill refills and hides it for two frames.
    t.app.world().get_resource_mut<skill::DfmSkillState>()->learned_levels[FIREBALL] = 2;
    t.app.frames(1);
    EXPECT_FALSE(t.visible());
    EXPECT_EQ(t.overlay().learned_level, 2u);
    t.app.frames(1);
    EXPECT_FALSE(t.visible());
    t.app.frames(1);
    EXPECT_TRUE(t.visible());
    EXPECT_NE(t.lines(), first_lines);

    // Leaving every icon hides the panel but keeps it.
    const auto root = t.overlay().root;
    // No icon lies at (900, 50), so the hovered source is gone and the skill id is cleared with
    // it.
    t.app.move_cursor(glm::vec2{900, 50});
    t.app.frames(1);
    EXPECT_FALSE(t.visible());
    EXPECT_FALSE(t.overlay().skill_id);
    EXPECT_EQ(t.overlay().root, root);
}

TEST(SkillTooltip, WhichSourceWins) {
    TooltipApp t;
    // A tree node beats the slot under it.
    t.app.hover(t.tree_node);
    // Both stacked icons must really be hovered, otherwise the check below would pass without any
    // precedence between them.
    ASSERT_EQ(t.app.world().get<engine::Interaction>(t.covered_slot) != nullptr, true);
    EXPECT_EQ(*t.app.world().get<engine::Interaction>(t.covered_slot), engine::Interaction::Hovered);
    EXPECT_EQ(t.overlay().skill_id, FIREBALL);
    EXPECT_FALSE(t.overlay().key);

    // An empty slot gives way to the status icon under it, whose name is the key.
    t.app.hover(t.empty_slot);
    t.app.frames(2);
    // The status keeps its skill id next to the key. Skill 77 has no definition, so the two lines
    // are the status's own name and description.
    EXPECT_EQ(t.overlay().skill_id, 77u);
    EXPECT_EQ(t.overlay().key, "Stoneskin");
    EXPECT_EQ(t.lines().size(), 2u);

    // A status without a name describes its skill.
    t.app.hover(t.bare_status);
    EXPECT_EQ(t.overlay().skill_id, FIREBALL);
    EXPECT_FALSE(t.overlay().key);

    // While the button is held the icon is pressed, not hovered: nothing shows.
    t.app.press();
    t.app.frames(1);
    EXPECT_FALSE(t.overlay().skill_id);
    EXPECT_FALSE(t.visible());
    t.app.release();
}

// To the right the panel would start at 1200 + 40 + 6 = 1246, too near the border, so it opens at
// 1200 - 306 = 894. Its height depends on the number of lines and is read from the node, not
// written down here.
TEST(SkillTooltip, SlotNearTheCornerOpensLeftAndUp) {
    TooltipApp t;
    t.app.hover(t.slot);
    t.app.frames(3);
    ASSERT_TRUE(t.visible());
    const float h = t.app.world().get<engine::Node>(*t.overlay().root)->height.value;
    EXPECT_FLOAT_EQ(t.panel_at().x, 1200.0f - 306.0f);
    EXPECT_FLOAT_EQ(t.panel_at().y, 720.0f - h - 6.0f);
}

TEST(SkillTooltip, VanishedPanelIsBuiltAgain) {
    TooltipApp t;
    t.app.hover(t.tree_node);
    t.app.frames(3);
    ASSERT_TRUE(t.visible());
    const engine::Entity old = *t.overlay().root;
    // The overlay resource still holds the id of the despawned root, so the systems have to notice
    // that the entity is gone. Four frames leave time to build a new panel and to go through the
    // hidden frames again, with the cursor never moving.
    t.app.world().despawn(old);
    t.app.frames(4);
    ASSERT_TRUE(t.overlay().root);
    EXPECT_NE(*t.overlay().root, old);
    EXPECT_TRUE(t.visible());
}
