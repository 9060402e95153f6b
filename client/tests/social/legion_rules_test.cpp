// The legion screens' rules: overlaps on the station map, the cursor in map
// units, the tooltip's wrapping, the quest decisions, the shop's offer and
// the station's building list from guild snapshots.

#include <gtest/gtest.h>

#include "social/dfm_legion_blueprint_ui.hpp"
#include "social/legion_rules.hpp"

using namespace yeln_client::dfm_legion_blueprint_ui;
namespace guild = yeln_protocol::guild;

// Checks the legion rules by calling them directly, without an app. Map positions are centres on a
// map 256 units wide, and both the overlap check and the cursor conversion rest on that. Guild
// snapshots and quest options go in as plain values and come out as resolved buildings and shop
// items. The station and shop states keep what an earlier call gave them, so the steps in those
// two tests depend on their order.
TEST(LegionRules, ProposalsTouchingAFixedAreaAreFree) {
    const struct {
        MapRect proposal;
        bool blocked;
    } cases[] = {
        {{84, 150, 8, 8}, false},  // touches area (76, 150, 8, 8)
        {{83, 150, 8, 8}, true},
        {{76, 158, 8, 8}, false},
        {{76, 157, 8, 8}, true},
        {{20, 20, 4, 4}, false},
        {{130, 105, 2, 2}, true},
    };
    // The empty station list leaves only the fixed areas to collide with. The one at (76, 150)
    // covers 146 to 154 down the map: a proposal at y 158 starts at 154 and is free, one at y 157
    // starts at 153 and is not.
    for (const auto& c : cases)
        EXPECT_EQ(proposal_blocked(c.proposal, {}), c.blocked) << c.proposal.x << "," << c.proposal.y;
    // Ten wide and four deep around (30, 30), so it covers 25 to 35 across and 28 to 32 down. A
    // 4-wide proposal at x 36 starts at 34 and overlaps; at x 37 it starts at 35 and only touches.
    const std::vector<ResolvedLegionBuilding> station{{"m", 0, 30, 30, 0, "a", 10, 4}};
    EXPECT_TRUE(proposal_blocked({36, 30, 4, 4}, station));
    EXPECT_FALSE(proposal_blocked({37, 30, 4, 4}, station));
    EXPECT_FALSE(proposal_blocked({30, 34, 4, 4}, station));
}

// The 416 pixels span 256 units, 1.625 pixels each. An offset is turned into units, rounded, then
// held half a footprint away from both edges: 416 gives 256, held to 254 for width 4. With an odd
// width the whole-number position uses the half rounded down and the float the exact half, so
// width 5 at offset 0 gives 2 and 2.5.
TEST(LegionRules, CursorEdgesClampByHalfTheFootprint) {
    const struct {
        float offset;
        std::uint16_t width;
        std::uint16_t map_x;
        float fx;
    } cases[] = {
        {416.0f, 4, 254, 254.0f},  // far right
        {0.0f, 4, 2, 2.0f},        // far left
        {0.0f, 5, 2, 2.5f},        // odd width: half a unit off the edge
        {208.0f, 4, 128, 128.0f},
        {1.625f * 10.5f, 4, 11, 11.0f},  // halves round away from zero
        {-50.0f, 256, 128, 128.0f},      // the whole map
    };
    for (const auto& c : cases) {
        const auto p = cursor_to_map(c.offset, 208.0f, 416.0f, 416.0f, c.width, 4);
        ASSERT_TRUE(p) << c.offset;
        EXPECT_EQ(p->map_x, c.map_x) << c.offset << " width " << c.width;
        EXPECT_FLOAT_EQ(p->fx, c.fx);
        EXPECT_EQ(p->map_y, 128);
    }
    // The proposal node's left edge at the far left with a 5-unit footprint.
    const auto left = *cursor_to_map(0.0f, 0.0f, 416.0f, 416.0f, 5, 4);
    // Taking the whole-number position 2 instead of `fx` would put the left edge half a unit
    // outside the map.
    EXPECT_FLOAT_EQ((left.fx - 2.5f) * PIXELS_PER_UNIT, 0.0f);
    // Wider than the map, a zero-sized map or a NaN cursor has no position.
    EXPECT_FALSE(cursor_to_map(10.0f, 10.0f, 416.0f, 416.0f, 257, 4));
    EXPECT_FALSE(cursor_to_map(10.0f, 10.0f, 0.0f, 416.0f, 4, 4));
    EXPECT_FALSE(cursor_to_map(std::nanf(""), 10.0f, 416.0f, 416.0f, 4, 4));
}

TEST(LegionRules, QuestDecisionTexts) {
    EXPECT_EQ(buy_blueprint_quest_id("Fn050409"), "legion:buy-blueprint:Fn050409");
    EXPECT_EQ(place_blueprint_quest_id("key-7", "Fn050409", 84, 150), "legion:place-blueprint:key-7:Fn050409:84:150");
}

// Blanks count towards the limit, and a break replaces the blank before the word that no longer
// fits. The accented literal is written in two pieces because b and c are hex digits and would
// otherwise be read as part of the escape.
TEST(LegionRules, TooltipDescriptionWrapsAt43Bytes) {
    // Double blanks and line breaks become single blanks.
    EXPECT_EQ(wrap_tooltip_description("  a  b\n\nc \t d  "), "a b c d");
    // Four 9-letter words take 39 bytes: 3 more letters make 43 and fit, 4 would make 44.
    const std::string nine = "aaaaaaaaa";
    const std::string four = nine + " " + nine + " " + nine + " " + nine;
    EXPECT_EQ(wrap_tooltip_description(four + " abc"), four + " abc");
    EXPECT_EQ(wrap_tooltip_description(four + " abcd"), four + "\nabcd");
    // Bytes, not characters: an accented letter counts twice.
    EXPECT_EQ(wrap_tooltip_description(four + " \xC3\xA9" "bc"), four + "\n\xC3\xA9" "bc");
}

// A word above the limit is not cut but gets a line of its own. The wrapped description stays a
// single entry, so the height has to count the breaks inside it: name 1, description 3, funds 1
// and level 1 make 18 + 16 * 6 = 114.
TEST(LegionRules, TooltipLinesAndHeight) {
    const std::string long_word(50, 'w');
    const std::string wrapped = wrap_tooltip_description("short " + long_word + " end");
    EXPECT_EQ(wrapped, "short\n" + long_word + "\nend");
    const auto lines = blueprint_tooltip_lines("Garden Bench", "short " + long_word + " end", 100);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "Garden Bench");
    EXPECT_EQ(lines[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(lines[2].text, "Requires funds: 100");
    EXPECT_EQ(lines[3].text, "Requires level Legion Commander");
    EXPECT_FLOAT_EQ(tooltip_height(lines), 18.0f + 16.0f * 6.0f);
    EXPECT_EQ(blueprint_tooltip_lines("n", "d", std::nullopt).size(), 3u);
}

TEST(LegionRules, StationBuildingsSortedAndCounted) {
    const BuildingCatalog catalog{{scan_building_catalog_text(
        "<MBA0><Type>0</Type><Model>hall</Model><MeshClass>3</MeshClass><Width>8</Width><Height>6</Height></MBA0>"
        "<MBA1><Type>15</Type><Model>bench</Model><MeshClass>1</MeshClass><Width>2</Width><Height>2</Height></MBA1>")}};
    guild::LegionDto legion;
    legion.buildings = {{"b", "Fn015409", 100, 60, 1}, {"a", "Fn001409", 40, 200, 0}, {"c", "Potion", 1, 1, 0}};
    const auto resolved = resolve_station_buildings(legion, catalog);
    ASSERT_EQ(resolved.size(), 2u);  // the potion is no blueprint
    EXPECT_EQ(resolved[0], (ResolvedLegionBuilding{"hall", 3, 40, 200, 0, "a", 8, 6}));
    EXPECT_EQ(resolved[1], (ResolvedLegionBuilding{"bench", 1, 100, 60, 1, "b", 2, 2}));

    LegionStationBuildingState state;
    // The revision moves only when the new list differs from the stored one. Having no legion
    // counts as an empty list: the first time it replaces two buildings and raises the revision to
    // 2, the second time nothing changes.
    EXPECT_TRUE(apply_station_buildings(state, resolved));
    EXPECT_EQ(state.revision, 1u);
    EXPECT_FALSE(apply_station_buildings(state, resolve_station_buildings(legion, catalog)));
    EXPECT_EQ(state.revision, 1u);
    EXPECT_TRUE(apply_station_buildings(state, resolve_station_buildings(std::nullopt, catalog)));
    EXPECT_TRUE(state.buildings.empty());
    EXPECT_FALSE(apply_station_buildings(state, resolve_station_buildings(std::nullopt, catalog)));
    EXPECT_EQ(state.revision, 2u);
}

TEST(LegionRules, ShopOffersEachBlueprintOnceInIndexOrder) {
    using yeln_protocol::quest::QuestDialogueOption;
    // The potion has a template here, so it is kept out of the offer for not being a blueprint,
    // not for lacking a text.
    const std::vector<ItemTemplateText> templates{{"Potion", "Red Potion", "heals"},
                                                  {"Fn060409", "Tile B", "floor"},
                                                  {"Fn049409", "Tile A", "floor"},
                                                  {"Fn080409", "Hedge", "green"}};
    LegionBlueprintShopState shop;
    shop.selected_category = 2;
    shop.rendered_category = 2;
    const std::vector<QuestDialogueOption> options{{"a", "Potion"}, {"b", "Potion"}, {"c", "Fn060409"},
                                                   {"d", std::nullopt}, {"e", "Fn049409"}, {"f", "Fn099409"}};
    LegionBlueprintShopState::begin_with(shop, "auth", options, templates);
    ASSERT_EQ(shop.items.size(), 2u);  // no template for Fn099409
    EXPECT_EQ(shop.items[0].template_id, "Fn049409");
    EXPECT_EQ(shop.items[0].display_name, "Tile A");
    EXPECT_EQ(shop.items[0].category, 0u);
    EXPECT_EQ(shop.items[0].required_funds, 100u);
    EXPECT_EQ(shop.items[1].template_id, "Fn060409");
    EXPECT_EQ(shop.authorization, "auth");
    EXPECT_EQ(shop.selected_category, 0u);
    EXPECT_FALSE(shop.rendered_category);

    const std::vector<QuestDialogueOption> repeated{{"a", "Fn080409"}, {"b", "Fn080409"}, {"c", "Potion"}};
    LegionBlueprintShopState::begin_with(shop, "again", repeated, templates);
    // A second offer replaces the first instead of adding to it, and the repeated option yields
    // one item.
    ASSERT_EQ(shop.items.size(), 1u);
    EXPECT_EQ(shop.items[0].template_id, "Fn080409");
    EXPECT_EQ(shop.items[0].category, 1u);
}
