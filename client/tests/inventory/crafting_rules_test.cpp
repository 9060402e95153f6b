// The crafting station's pure rules: material levels and matching, recipe
// labels, the craft button's rule, the plus and minus skins' frames and the
// lottery's pace and path; and the forge's numbers.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "inventory/dfm_crafting_ui.hpp"
#include "inventory/dfm_forging_window.hpp"

using namespace yeln_client;
using yeln_dfm_client::controller::dialog::DfmBackpackItem;
using yeln_dfm_client::controller::dialog::DfmBackpackState;
using yeln_protocol::crafting::CraftingMaterialRequirementDto;
using yeln_protocol::crafting::CraftingRecipeDto;

namespace {

// Sets the three fields that the material rules in these tests turn on. The id is what the tests
// compare, so each stack in a backpack needs its own; the rest of the item stays at its defaults.
DfmBackpackItem material(std::string id, std::string name, std::uint32_t quantity) {
    DfmBackpackItem i;
    i.instance_id = std::move(id);
    i.display_name = std::move(name);
    i.quantity = quantity;
    return i;
}

// A recipe that passes every recipe-side condition of the craft button: two requirements, a fee
// that is present and crafting switched on. The button test starts from it and spoils one thing at
// a time, so a change here can turn those cases into failures for the wrong reason.
CraftingRecipeDto two_part_recipe() {
    CraftingRecipeDto r;
    r.recipe_id = "W0101";
    r.display_name = "Iron Sword";
    r.equipment_level = 5;
    r.materials = {{"Copper", 2, true}, {"Oak", 1, false}};
    r.fee_soul_crowns = 1200;
    r.crafting_enabled = true;
    return r;
}

}  // namespace

// The marker is found in either case, and spaces and a plus sign before the number are skipped.
// The whole word must be a number that fits 32 bits: "3a" gives no level, and neither does
// 4294967296, which is one past the largest value and would otherwise wrap to 0. With two markers
// the first one counts.
TEST(CraftingRules, MaterialLevelReadsTheWordAfterLv) {
    const struct {
        const char* name;
        std::optional<std::uint32_t> level;
    } cases[] = {
        {"Copper Ore Lv. 3", 3u},   {"Copper Ore LV.7", 7u},     {"copper ore lv.  +12 fine", 12u},
        {"Copper Ore LV.x", std::nullopt}, {"Copper Ore Lv.", std::nullopt}, {"Copper Ore", std::nullopt},
        {"Ore Lv. 4294967296", std::nullopt}, {"Ore Lv. 3a", std::nullopt}, {"Lv. 1 Lv. 2", 1u},
    };
    for (const auto& c : cases) EXPECT_EQ(dfm_crafting_ui::material_level(c.name), c.level) << c.name;
}

// Slots 2 and 4 drop out, one for its name and one for holding 1 unit where 2 are asked. The
// others have levels 3, 0, 1 and 3 in slots 1, 3, 5 and 6. Sorting by level gives "c", then "e",
// and the tie at level 3 goes to the lower slot, so "a" comes before "f".
TEST(CraftingRules, MatchingTakesTheFamilyPrefixWithEnoughUnitsByLevelThenSlot) {
    DfmBackpackState backpack;
    backpack.items[1] = material("a", "Copper Ore Lv. 3", 5);
    backpack.items[2] = material("b", "Ore of Copper Lv. 1", 5);  // family not at the start
    backpack.items[3] = material("c", "COPPER ORE LV.x", 5);      // no level: sorts as 0
    backpack.items[4] = material("d", "Copper Ore Lv. 1", 1);     // too few units
    backpack.items[5] = material("e", "Copper Ore Lv. 1", 2);
    backpack.items[6] = material("f", "Copper Ore Lv. 3", 9);
    // The family is written in lower case on purpose: it has to match both "Copper Ore" and
    // "COPPER ORE".
    const auto matches = dfm_crafting_ui::matching_requirement_materials(backpack, {"copper", 2, false});
    std::vector<std::string> ids;
    for (const auto& m : matches) ids.push_back(m.item->instance_id);
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "e", "a", "f"}));
    // Sorting as 0 does not turn the missing level into a 0; the match still reports that no level
    // was read.
    EXPECT_EQ(matches[0].level, std::nullopt);
    EXPECT_EQ(matches[2].level, 3u);
}

TEST(CraftingRules, SelectedMaterialsNeedOneMatchingChoicePerRequirement) {
    DfmBackpackState backpack;
    backpack.items[0] = material("ore", "Copper Ore Lv. 1", 2);
    backpack.items[1] = material("wood", "Oak Log", 1);
    const auto recipe = two_part_recipe();
    using Ids = std::vector<std::optional<std::string>>;
    // Position in the id list decides which requirement an id answers: the first id is checked
    // against Copper, the second against Oak.
    const auto picked = dfm_crafting_ui::selected_crafting_materials(backpack, recipe.materials, Ids{"ore", "wood"});
    ASSERT_TRUE(picked);
    EXPECT_EQ((*picked)[0].first, 0u);
    EXPECT_EQ((*picked)[1].second->instance_id, "wood");
    // The four refusals in turn: a list shorter than the requirements, a requirement with no
    // choice, both ids present but swapped so neither matches its family, and an id that is not in
    // the backpack.
    for (const Ids& ids : {Ids{"ore"}, Ids{"ore", std::nullopt}, Ids{"wood", "ore"}, Ids{"ore", "gone"}})
        EXPECT_FALSE(dfm_crafting_ui::selected_crafting_materials(backpack, recipe.materials, ids));
    // A recipe with no requirements yields no selection at all, not an empty one that would count
    // as success.
    EXPECT_FALSE(dfm_crafting_ui::selected_crafting_materials(backpack, {}, {}));
}

TEST(CraftingRules, RecipeLabelsPadTheLevelAndTheListFallsBackToAPlaceholder) {
    CraftingRecipeDto r;
    r.display_name = "Blade";
    r.equipment_level = 5;
    // The level is padded to three characters, so 5 and 120 take the same width and the names line
    // up in the list.
    EXPECT_EQ(dfm_crafting_ui::recipe_label(r), "Lv.   5  Blade");
    r.equipment_level = 120;
    EXPECT_EQ(dfm_crafting_ui::recipe_label(r), "Lv. 120  Blade");

    yeln_protocol::crafting::CraftingStationOpenedEvent station;
    // Only the first and last recipes get a category. The middle one shows that a filter skips a
    // recipe without a category, while listing with no filter keeps it.
    station.recipes.resize(3);
    station.recipes[0].category_id = "sword";
    station.recipes[2].category_id = "sword";
    const auto swords = dfm_crafting_ui::recipe_entries(station, std::string("sword"));
    ASSERT_EQ(swords.size(), 2u);
    // The index is the place in the station's full recipe list, not in the filtered one: the
    // second sword is recipe 2.
    EXPECT_EQ(swords[1].index, 2u);
    EXPECT_EQ(dfm_crafting_ui::recipe_entries(station, std::nullopt).size(), 3u);
    const auto none = dfm_crafting_ui::recipe_entries(station, std::string("bow"));
    ASSERT_EQ(none.size(), 1u);
    // The placeholder is a real entry with no index, so the list is never empty, yet the entry
    // points at no recipe.
    EXPECT_EQ(none[0], (dfm_crafting_ui::RecipeEntry{std::nullopt, "No equipment recipes available"}));
}

TEST(CraftingRules, CraftButtonNeedsEveryConditionAtOnce) {
    DfmBackpackState backpack;
    backpack.items[0] = material("ore", "Copper Ore Lv. 1", 2);
    backpack.items[1] = material("wood", "Oak Log", 1);
    const auto ready_recipe = two_part_recipe();
    dfm_crafting_ui::CraftingUiState ready;
    ready.selected_material_ids = {"ore", "wood"};
    ready.added_amounts = {2, 1};
    // Every case below expects false. That means something only if the unspoiled state gives true,
    // so the test stops here if it does not.
    ASSERT_TRUE(dfm_crafting_ui::craft_enabled(ready, ready_recipe, backpack));

    // Each case breaks one condition. For "quantity 0" the added amount is set to 0 as well, so
    // the amounts still agree and the refusal must come from the zero requirement itself.
    const struct {
        const char* off;
        void (*change)(dfm_crafting_ui::CraftingUiState&, CraftingRecipeDto&, DfmBackpackState&);
    } cases[] = {
        {"amount short", [](auto& s, auto&, auto&) { s.added_amounts[0] = 1; }},
        {"amount missing", [](auto& s, auto&, auto&) { s.added_amounts.pop_back(); }},
        {"lottery", [](auto& s, auto&, auto&) { s.lottery.emplace(); }},
        {"pending", [](auto& s, auto&, auto&) { s.craft_request_pending = true; }},
        {"quantity 0", [](auto& s, auto& r, auto&) { r.materials[1].quantity = 0, s.added_amounts[1] = 0; }},
        {"no fee", [](auto&, auto& r, auto&) { r.fee_soul_crowns.reset(); }},
        {"disabled", [](auto&, auto& r, auto&) { r.crafting_enabled = false; }},
        {"material gone", [](auto&, auto&, auto& b) { b.items.erase(1); }},
    };
    for (const auto& c : cases) {
        // Fresh copies for each case keep one change from leaking into the next and hiding which
        // condition refused.
        auto state = ready;
        auto recipe = ready_recipe;
        auto pack = backpack;
        c.change(state, recipe, pack);
        EXPECT_FALSE(dfm_crafting_ui::craft_enabled(state, recipe, pack)) << c.off;
    }
}

// The longer side alone does not settle the layout: 64x60 is wider than it is tall and still has
// three frames that are not horizontal. Squares differ too, with one frame at 31x31 and two at
// 47x47.
TEST(CraftingRules, AdjustmentSkinFramesFollowTheImageSize) {
    const struct {
        std::uint32_t w, h, count;
        bool horizontal;
    } cases[] = {
        {16, 48, 3, false}, {64, 60, 3, false}, {48, 16, 3, true}, {16, 16, 1, false},
        {31, 31, 1, false}, {32, 16, 2, true},  {47, 31, 2, true}, {16, 32, 2, false}, {47, 47, 2, false},
    };
    for (const auto& c : cases) {
        const auto frames = dfm_crafting_ui::adjustment_frames(c.w, c.h);
        EXPECT_EQ(frames.count, c.count) << c.w << "x" << c.h;
        EXPECT_EQ(frames.horizontal, c.horizontal) << c.w << "x" << c.h;
    }
}

TEST(CraftingLottery, WinnerSevenCirclesTwiceAndStopsOnSevenSlowingDown) {
    // The total is a number of full rounds of 12 plus the winner, so the last step lands on it: 24
    // + 7 = 31 and 24 + 6 = 30. For winner 5, 24 + 5 = 29 is passed over and a third round makes
    // 36 + 5 = 41.
    EXPECT_EQ(dfm_crafting_ui::lottery_steps_total(7), 31u);
    EXPECT_EQ(dfm_crafting_ui::lottery_steps_total(6), 30u);
    EXPECT_EQ(dfm_crafting_ui::lottery_steps_total(5), 41u);
    EXPECT_FLOAT_EQ(dfm_crafting_ui::lottery_step_interval(0, 31), 0.055f);
    // The wait grows with the square of the progress, from 0.055 s to about 0.28 s before the last
    // step.
    EXPECT_NEAR(dfm_crafting_ui::lottery_step_interval(30, 31), 0.055 + 0.24 * (30.0 / 31.0) * (30.0 / 31.0), 1e-5);

    dfm_crafting_ui::CraftingLotteryState lottery;
    lottery.message = "Iron Sword";
    lottery.winner_index = 7;
    lottery.steps_total = 31;
    std::vector<std::uint32_t> path;
    std::vector<std::string> lines;
    // 0.4 s is longer than the slowest wait, so time never holds a step back. The limit of 2000
    // ends the loop if the lottery never finishes.
    for (int frame = 0; frame < 2000 && !lottery.finished; ++frame) {
        const std::uint32_t before = lottery.steps_done;
        if (auto line = dfm_crafting_ui::advance_lottery(lottery, 0.4f)) lines.push_back(*line);
        EXPECT_LE(lottery.steps_done, before + 1);  // one step a frame at most
        if (lottery.steps_done != before) path.push_back(lottery.current_index);
    }
    ASSERT_EQ(path.size(), 31u);
    // The highlight starts on slot 0 and moves before it is recorded, so step 1 lands on 1, step
    // 12 is back on 0 and step 31 lands on 7.
    for (std::size_t i = 0; i < path.size(); ++i) EXPECT_EQ(path[i], (i + 1) % 12) << i;
    EXPECT_EQ(lines, std::vector<std::string>{"Crafting: Iron Sword"});
    // Finished: the highlight keeps animating but stays, and nothing more is pushed.
    const auto frame = lottery.frame;
    EXPECT_FALSE(dfm_crafting_ui::advance_lottery(lottery, 0.1f));
    EXPECT_EQ(lottery.current_index, 7u);
    EXPECT_NE(lottery.frame, frame);
    EXPECT_FALSE(dfm_crafting_ui::advance_lottery(lottery, -5.0f));
}

// Slots 0 to 5 run left to right along the top, 38 apart: 116.5 + 5 * 38 = 306.5. Slot 6 lies
// right below slot 5, and the bottom row runs back to the left, so slot 11 ends under slot 0.
TEST(CraftingLottery, HighlightRunsClockwiseRoundTheTwelveSlots) {
    const struct {
        std::uint32_t index;
        float x, y;
    } cases[] = {{0, 116.5f, 1.5f},   {1, 154.5f, 1.5f},  {5, 306.5f, 1.5f},
                 {6, 306.5f, 42.5f},  {7, 268.5f, 42.5f}, {11, 116.5f, 42.5f}};
    for (const auto& c : cases) {
        const glm::vec2 p = dfm_crafting_ui::lottery_position(c.index);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.index;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.index;
    }
}

TEST(CraftingEvents, ResultsStartTheLotteryOnlyWithTwelveCandidatesAndAWinnerInside) {
    dfm_crafting_ui::CraftingUiState state;
    state.craft_request_pending = true;
    state.detail_rendered_for = "smith";
    yeln_protocol::crafting::CraftEquipmentResultEvent result{.success = true, .message = "Made"};
    result.candidates.resize(12);
    result.winner_index = 7;
    // An empty return means there is no line to push yet, because the lottery will announce the
    // result when it ends.
    EXPECT_EQ(dfm_crafting_ui::apply_craft_result(state, result), std::nullopt);
    ASSERT_TRUE(state.lottery);
    EXPECT_EQ(state.lottery->steps_total, 31u);
    EXPECT_FALSE(state.craft_request_pending);
    EXPECT_FALSE(state.detail_rendered_for);

    // With twelve candidates the valid winners are 0 to 11, so 12 is the first one outside.
    // Without a usable winner the success line comes back at once.
    for (auto bad : {std::optional<std::uint32_t>(12), std::optional<std::uint32_t>()}) {
        auto s = state;
        auto r = result;
        r.winner_index = bad;
        EXPECT_EQ(dfm_crafting_ui::apply_craft_result(s, r), "Crafting: Made");
        EXPECT_TRUE(s.lottery);  // the running one stays
    }
    auto eleven = result;
    eleven.candidates.resize(11);
    dfm_crafting_ui::CraftingUiState fresh;
    EXPECT_EQ(dfm_crafting_ui::apply_craft_result(fresh, eleven), "Crafting: Made");
    EXPECT_FALSE(fresh.lottery);

    result.success = false;
    result.message = "No fee";
    // A failure also clears a lottery that is still running from an earlier success.
    EXPECT_EQ(dfm_crafting_ui::apply_craft_result(state, result), "Crafting failed: No fee");
    EXPECT_FALSE(state.lottery);
}

TEST(ForgingRules, ShardCountCyclesAndStarStripsAnimateByTier) {
    // The count goes 1, 2, 3, 4 and back to 1. Values outside that range act like the nearest end:
    // 0 gives 2 as 1 does, and 9 gives 1 as 4 does.
    const std::pair<std::uint32_t, std::uint32_t> shards[] = {{4, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 2}, {9, 1}};
    for (const auto& [from, to] : shards) EXPECT_EQ(dfm_forging_ui::next_shard_count(from), to) << from;

    // Animation is not a simple threshold: tier 3 animates, tier 4 does not, and tiers 5 to 8 do.
    // A still tier keeps offset 0 whatever the frame.
    const struct {
        std::uint32_t stars;
        std::uint8_t tier;
        bool animates;
    } tiers[] = {{1, 1, false}, {3, 1, false}, {4, 2, false}, {6, 3, true},  {8, 4, false},
                 {10, 5, true}, {12, 6, true}, {13, 7, true},  {15, 8, true}};
    for (const auto& c : tiers) {
        EXPECT_EQ(dfm_backpack_ui::star_tier(c.stars), c.tier) << c.stars;
        EXPECT_EQ(dfm_forging_ui::star_tier_animates(c.tier), c.animates) << c.stars;
        EXPECT_EQ(dfm_forging_ui::star_strip_x(c.tier, 7), c.animates ? 18u : 0u) << c.stars;
    }
    EXPECT_EQ(dfm_forging_ui::star_animation_frame(0.65), 0u);
    EXPECT_EQ(dfm_forging_ui::star_animation_frame(0.55), 5u);
    EXPECT_EQ(dfm_forging_ui::star_animation_frame(-3.0), 0u);
    // Six frames of 0.1 s repeat. A huge time is capped at the largest 32-bit value before the
    // remainder is taken, giving frame 3; converting such a double directly would be undefined.
    EXPECT_EQ(dfm_forging_ui::star_animation_frame(1e300), 4294967295u % 6);
    EXPECT_EQ(dfm_forging_ui::success_effect_frame(1.999), 39u);
    EXPECT_EQ(dfm_forging_ui::success_effect_frame(2.0), 40u);
}

TEST(ForgingRules, RateUsesTheBonusOnlyWhileItLasts) {
    DfmBackpackItem item;
    item.equipment.emplace();
    item.equipment->star_level = 0;
    item.equipment->required_level = 10;
    dfm_forging_ui::ForgingUiState state;
    state.lucky_bonus_percent = 10;
    state.lucky_bonus_expires_at = 100.0;
    EXPECT_EQ(dfm_forging_ui::lucky_bonus_now(state, 99.9), 10u);
    // The expiry moment itself is already too late: the bonus counts only while the time is below
    // 100.
    EXPECT_EQ(dfm_forging_ui::lucky_bonus_now(state, 100.0), 0u);
    // The bonus is added as whole points, 84 + 10 = 94, and does not scale the base rate.
    EXPECT_EQ(dfm_forging_ui::forge_preview(&item, 2, 10).success, 94u);
    EXPECT_EQ(dfm_forging_ui::forge_preview(&item, 2, 0).success, 84u);
    EXPECT_TRUE(dfm_forging_ui::forge_preview(&item, 2, 0).cost);
    EXPECT_EQ(dfm_forging_ui::forge_preview(nullptr, 2, 10), dfm_forging_ui::ForgePreview{});
}
