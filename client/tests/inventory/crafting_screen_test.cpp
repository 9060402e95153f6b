// The crafting station played like a player would: the server opens it, the
// player picks a category, a recipe and materials from the backpack, adds
// them with the plus button and crafts; the result runs the lottery.

#include <gtest/gtest.h>

#include <limits>

#include "engine/input/input.hpp"
#include "station_fixture.hpp"

using namespace yeln_client;
using namespace station_fixture;
using dfm_crafting_ui::CraftingAdjustmentButton;
using dfm_crafting_ui::CraftingCategoryButton;
using dfm_crafting_ui::CraftingLotteryItemIcon;
using dfm_crafting_ui::CraftingLotterySelection;
using dfm_crafting_ui::CraftingMaterialRow;
using dfm_crafting_ui::CraftingRecipeRow;

namespace {

// Without categories the station leads straight to the equipment form, which is the only
// difference the flag makes. The bow is a copy of the sword with a new id, name and category, so
// both ask for the same materials and fee.
yeln_protocol::crafting::CraftingStationOpenedEvent smithy(bool with_categories) {
    yeln_protocol::crafting::CraftingStationOpenedEvent s;
    s.npc_placement_id = "smith-1";
    s.station_name = "Sample Smith";
    s.dialogue = "What shall I make?";
    if (with_categories) s.categories = {{"sword", "Swords"}, {"bow", "Bows"}};
    yeln_protocol::crafting::CraftingRecipeDto sword;
    sword.recipe_id = "W0101";
    sword.display_name = "Iron Sword";
    sword.equipment_level = 5;
    sword.category_id = "sword";
    sword.materials = {{"Copper", 2, true}, {"Oak", 1, false}};
    sword.fee_soul_crowns = 1500;
    sword.crafting_enabled = true;
    auto bow = sword;
    bow.recipe_id = "W0201";
    bow.display_name = "Short Bow";
    bow.category_id = "bow";
    s.recipes = {sword, bow};
    // Each row begins with a material level and ends with its verified flag. The tests rely on one
    // row of each kind: level 1 shows its 25, while level 2 shows 0% although its numbers are
    // filled in.
    s.quality_odds = {{1, 60, 25, 10, 5, true}, {2, 40, 30, 20, 10, false}};
    return s;
}

struct CraftingStation : ::testing::Test {
    StationApp app;
    // Stocks the backpack before any station opens. Copper has two usable stacks of different
    // levels and one that is too small, while Oak has exactly one, so the number of rows offered
    // for each requirement is known. The closing frame lets the app run once with these items.
    void SetUp() override {
        app.backpack().items[3] = stack("ore-high", "Copper Ore Lv. 2", 4);
        app.backpack().items[1] = stack("ore-low", "Copper Ore Lv. 1", 2);
        app.backpack().items[2] = stack("oak", "Oak Log", 1);
        app.backpack().items[5] = stack("few", "Copper Ore Lv. 1", 1);  // too few units
        app.frame();
    }
    // Collects the rows of one requirement that stand for an item and skips those without an item
    // id. The tests call it again after each change instead of keeping the entities, and they take
    // the first result to be the lowest level.
    std::vector<engine::Entity> rows_of(std::size_t requirement) {
        std::vector<engine::Entity> out;
        for (auto [e, row] : engine::query<engine::Entity, const CraftingMaterialRow&>(app.world()))
            if (row.item_instance_id && row.requirement_index == requirement) out.push_back(e);
        return out;
    }
    // Gives nothing when no such button exists. Callers dereference the result at once, so the
    // item's row must already be on the form.
    std::optional<engine::Entity> adjust_button(std::string_view instance, bool increase) {
        for (auto [e, b] : engine::query<engine::Entity, const CraftingAdjustmentButton&>(app.world()))
            if (b.item_instance_id == instance && b.increase == increase) return e;
        return std::nullopt;
    }
    std::optional<engine::Entity> recipe_row(std::size_t index) {
        for (auto [e, row] : engine::query<engine::Entity, const CraftingRecipeRow&>(app.world()))
            if (row.recipe_index == index) return e;
        return std::nullopt;
    }
    // Opens the station and goes through the first category, Swords. The frames after each action
    // give the app time to take in the message or click and build the form. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void open_equipment_form_through_categories() {
        app.server(smithy(true));
        app.frames(3);
        ASSERT_TRUE(app.shown("FORMMULTIUSE.DFM"));
        ASSERT_EQ(app.all<CraftingCategoryButton>().size(), 2u);
        app.click(app.all<CraftingCategoryButton>()[0]);
        app.frames(3);
    }
};

}  // namespace

TEST_F(CraftingStation, CategoriesComeFirstThenTheEquipmentFormListsThatCategory) {
    open_equipment_form_through_categories();
    EXPECT_FALSE(app.shown("FORMMULTIUSE.DFM"));
    ASSERT_TRUE(app.shown("FORMEQUIPMAKE.DFM"));
    EXPECT_EQ(app.crafting().selected_category_id, "sword");
    EXPECT_EQ(app.caption_on(*app.instance("FORMEQUIPMAKE.DFM")), "Equipment making");
    const auto rows = app.all<CraftingRecipeRow>();
    // The station has two recipes; the bow is filtered out by the chosen category.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(app.caption_on(rows[0]), "Lv.   5  Iron Sword");
    EXPECT_EQ(app.caption_on("FORMEQUIPMAKE.DFM", 100, 1), "Material Required");
    // No recipe chosen yet: the craft button is hidden.
    EXPECT_EQ(app.node(*app.control("FORMEQUIPMAKE.DFM", 40, 0)).display, engine::Display::None);
}

TEST_F(CraftingStation, AStationWithoutCategoriesOpensTheEquipmentFormAtOnce) {
    app.server(smithy(false));
    app.frames(3);
    EXPECT_FALSE(app.shown("FORMMULTIUSE.DFM"));
    EXPECT_TRUE(app.shown("FORMEQUIPMAKE.DFM"));
    // No category was chosen, so nothing filters the list and both recipes appear.
    EXPECT_EQ(app.all<CraftingRecipeRow>().size(), 2u);
}

TEST_F(CraftingStation, MaterialsPlusAndCraftSendOneRequestInRequirementOrder) {
    open_equipment_form_through_categories();
    app.click(*recipe_row(0));
    app.frames(2);
    EXPECT_EQ(app.caption_on("FORMEQUIPMAKE.DFM", 300, 0), "Copper x2\nOak x1");
    // Copper offers the two stacks with enough units, lowest level first.
    const auto copper = rows_of(0);
    ASSERT_EQ(copper.size(), 2u);
    EXPECT_EQ(app.world().get<CraftingMaterialRow>(copper[0])->item_instance_id, "ore-low");
    ASSERT_EQ(rows_of(1).size(), 1u);
    // Before a material is chosen there is no level to look up, so the odds read 0%.
    EXPECT_EQ(app.caption_on("FORMEQUIPMAKE.DFM", 200, 0), "0%");

    // The craft button is there but refuses while the amounts are short.
    const engine::Entity make = *app.control("FORMEQUIPMAKE.DFM", 40, 0);
    EXPECT_EQ(app.node(make).display, engine::Display::Flex);
    app.click(make);
    app.frames(2);
    EXPECT_TRUE(app.sent<c2s::CraftEquipmentRequest>().empty());

    // The low copper row, one unit: its level's verified odds show.
    app.click(rows_of(0)[0]);
    app.frames(2);
    EXPECT_EQ(app.crafting().selected_material_ids[0], "ore-low");
    app.click(*adjust_button("ore-low", true));
    app.frames(2);
    EXPECT_EQ(app.caption_on("FORMEQUIPMAKE.DFM", 200, 1), "25%");
    // Plus on the other row makes it the choice and keeps counting; the count stops at 2.
    for (int i = 0; i < 2; ++i) {
        app.click(*adjust_button("ore-high", true));
        app.frames(2);
    }
    EXPECT_EQ(app.crafting().selected_material_ids[0], "ore-high");
    EXPECT_EQ(app.crafting().added_amounts[0], 2u);
    EXPECT_EQ(app.caption_on("FORMEQUIPMAKE.DFM", 200, 1), "0%") << "level 2 odds are unverified";
    // Minus takes one unit off but keeps the row as the choice, so the plus that follows brings
    // the amount back to 2.
    app.click(*adjust_button("ore-high", false));
    app.frames(2);
    EXPECT_EQ(app.crafting().added_amounts[0], 1u);
    app.click(*adjust_button("ore-high", true));
    app.frames(2);
    // The oak row was never clicked: pressing its plus button both selects the stack and adds the
    // unit.
    app.click(*adjust_button("oak", true));
    app.frames(2);
    EXPECT_EQ(app.crafting().added_amounts, (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(app.crafting().selected_material_ids[1], "oak");
    ASSERT_TRUE(app.world().get<yeln_dfm_client::widget::DfmControl>(make)->enabled);

    app.click(make);
    app.frames(2);
    const auto sent = app.sent<c2s::CraftEquipmentRequest>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].npc_placement_id, "smith-1");
    EXPECT_EQ(sent[0].recipe_id, "W0101");
    // The ids follow the recipe's requirements, copper first, and not the backpack, where the oak
    // lies in slot 2 and this ore in slot 3.
    EXPECT_EQ(sent[0].material_instance_ids, (std::vector<std::string>{"ore-high", "oak"}));
    EXPECT_TRUE(app.crafting().craft_request_pending);
    EXPECT_FALSE(app.world().get<yeln_dfm_client::widget::DfmControl>(make)->enabled);
    // Presses while the answer is outstanding are dropped, even when the button is forced on.
    app.world().get_mut<yeln_dfm_client::widget::DfmControl>(make).write().enabled = true;
    app.click(make);
    app.frames(2);
    // The sent requests were already read once above and still number one, so this is a running
    // total and a second request would show as 2.
    EXPECT_EQ(app.sent<c2s::CraftEquipmentRequest>().size(), 1u);
}

TEST_F(CraftingStation, ATwelveCandidateSuccessRunsTheLotteryAndPushesOneLine) {
    app.server(smithy(false));
    app.frames(3);
    app.click(*recipe_row(0));
    app.frames(2);
    yeln_protocol::crafting::CraftEquipmentResultEvent result{.success = true, .message = "Iron Sword crafted"};
    // Numbered names tie each candidate to its place, so the check on slot 3 can tell that the
    // order was kept.
    for (int i = 0; i < 12; ++i)
        result.candidates.push_back({fmt::format("Sword {}", i), backpack_fixture::ICON,
                                     yeln_protocol::items::ItemRarity::Blue, {}});
    result.winner_index = 7;
    app.server(result);
    app.frames(2);
    ASSERT_TRUE(app.crafting().lottery);
    // This control gives way while the lottery is on the form.
    EXPECT_EQ(app.node(*app.control("FORMEQUIPMAKE.DFM", 101, 0)).display, engine::Display::None);
    // The tag of the 125 controls is the candidate's index: tag 3 shows candidate 3. The rarity
    // arrives as an enum and is stored on the slot as the text "blue".
    const auto* slot = app.world().get<CraftingLotteryItemIcon>(*app.control("FORMEQUIPMAKE.DFM", 125, 3));
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->item.display_name, "Sword 3");
    EXPECT_EQ(slot->item.rarity, "blue");
    ASSERT_EQ(app.all<CraftingLotterySelection>().size(), 1u);
    // Counted after the result has been applied, so the one extra line expected later can only
    // have come while the lottery ran.
    const auto before = app.lines().size();

    // Frames of 0.1 s: each frame makes at most one step, so 31 steps take 31+ frames.
    int frames = 0;
    // The late waits reach about 0.28 s, close to three of these frames, so more than 31 frames
    // are normal. The limit of 400 stops a lottery that never ends.
    while (!app.crafting().lottery->finished && frames < 400) {
        app.advance_time(0.1);
        app.frame();
        ++frames;
    }
    ASSERT_TRUE(app.crafting().lottery->finished);
    EXPECT_GE(frames, 31);
    EXPECT_EQ(app.crafting().lottery->current_index, 7u);
    ASSERT_EQ(app.lines().size(), before + 1);
    EXPECT_EQ(app.lines().back(), "Crafting: Iron Sword crafted");
    const engine::Entity highlight = app.all<CraftingLotterySelection>()[0];
    // Slot 7 is the second from the right in the bottom row: 306.5 - 38 = 268.5.
    EXPECT_EQ(app.node(highlight).left, engine::px(268.5f));
    EXPECT_EQ(app.node(highlight).top, engine::px(42.5f));
    // A finished lottery is still updated each frame; these extra frames would show a line pushed
    // twice.
    app.frames(3);
    EXPECT_EQ(app.lines().size(), before + 1);
}

TEST_F(CraftingStation, ALostWorldSessionForgetsTheStationAndThePendingCraft) {
    app.server(smithy(false));
    app.frames(3);
    app.click(*recipe_row(0));
    app.frames(2);
    ASSERT_TRUE(app.crafting().station);
    // The disconnect is written straight into the app's messages, so the test covers the reaction
    // to it and not the way a connection is lost.
    app.world().get_resource_mut<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
    app.frames(2);
    // Comparing with a fresh state catches leftovers that a check of single fields would miss.
    EXPECT_EQ(app.crafting(), dfm_crafting_ui::CraftingUiState{});
}

// The wheel scrolls the recipe list only while the pointer is over it, by
// 20 px a line, and never past either end.
TEST_F(CraftingStation, TheWheelScrollsTheRecipeListWithinItsEnds) {
    auto station = smithy(false);
    // Eighteen copies and the two original recipes make 20 rows, more than the list can show. The
    // copies get ids W0102 to W0119, which clash with neither original.
    for (int i = 0; i < 18; ++i) {
        auto more = station.recipes[0];
        more.recipe_id = fmt::format("W01{:02}", i + 2);
        more.display_name = fmt::format("Sword {}", i + 2);
        station.recipes.push_back(more);
    }
    app.server(station);
    app.frames(3);
    std::optional<engine::Entity> list;
    for (auto [e, v] : engine::query<engine::Entity, const dfm_crafting_ui::CraftingRecipeViewport&>(app.world()))
        list = e;
    ASSERT_TRUE(list);
    // Looks the component up on every call, so each check sees the position after the latest
    // frames.
    auto offset = [&] { return app.world().get<engine::ScrollPosition>(*list)->offset.y; };
    auto wheel = [&](float lines) {
        app.world().get_resource_mut<engine::Messages<engine::MouseWheel>>()->write(
            {engine::MouseScrollUnit::Line, 0.0f, lines, app.window()});
        app.frames(2);
    };
    app.move_cursor(glm::vec2{1200.0f, 700.0f});
    app.frames(1);
    wheel(-3.0f);
    EXPECT_EQ(offset(), 0.0f) << "the pointer is elsewhere";

    app.hover(*recipe_row(1));
    wheel(-3.0f);
    // A negative wheel value moves down the list: 3 lines of 20 px make 60.
    EXPECT_FLOAT_EQ(offset(), 60.0f);
    // A thousand lines would be 20000 px, so the offset has to stop at the end of the list.
    wheel(-1000.0f);
    const float end = offset();
    EXPECT_GT(end, 60.0f);
    // The exact end depends on the height of the view, so it is only bracketed: beyond 60 and at
    // most 20 rows of 20 px, which is 400.
    EXPECT_LE(end, 20.0f * 20.0f) << "no further than the rows reach";
    wheel(-5.0f);
    EXPECT_FLOAT_EQ(offset(), end);
    // Comparisons with NaN are false, so it can slip through a plain range check and spoil the
    // offset for good. It must leave the position unchanged.
    wheel(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(offset(), end);
    wheel(1000.0f);
    EXPECT_EQ(offset(), 0.0f);
}
