// The money panels of the main backpack page: which pair shows, what a row
// holds, that a change rebuilds only the panel it touches, and the compact
// amounts the forge and crafting windows draw.

#include <gtest/gtest.h>

#include <functional>

#include "backpack_fixture.hpp"
#include "engine/ecs/commands.hpp"
#include "inventory/dfm_backpack_currency.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

using namespace backpack_fixture;
using yeln_client::dfm_backpack_currency::DfmBackpackCurrencyPanel;
using yeln_client::dfm_backpack_currency::DfmBackpackCurrencyRow;
using yeln_dfm_client::widget::DfmCaption;

namespace {

// Every caption below a node, depth first.
std::vector<std::string> captions_below(engine::World& world, engine::Entity node) {
    // Depth first keeps the drawing order, so a row reads as its label followed by its amounts
    // from the largest coin to the smallest.
    std::vector<std::string> out;
    std::function<void(engine::Entity)> walk = [&](engine::Entity e) {
        if (const auto* caption = world.get<DfmCaption>(e)) out.push_back(caption->text);
        if (const auto* children = world.get<engine::Children>(e))
            for (const engine::Entity c : *children) walk(c);
    };
    walk(node);
    return out;
}

// Looks at direct children only and returns the first one marked as a row, or nothing if the panel
// has none. The tests compare the returned entity to tell a kept row from a rebuilt one.
std::optional<engine::Entity> row_of(engine::World& world, engine::Entity panel) {
    if (const auto* children = world.get<engine::Children>(panel))
        for (const engine::Entity c : *children)
            if (world.get<DfmBackpackCurrencyRow>(c)) return c;
    return std::nullopt;
}

// Opens the backpack with a different amount in each of the four purses, so a panel that read the
// wrong one would show it in its captions.
struct Money : ::testing::Test {
    BackpackApp app;
    engine::Entity panel(std::string_view name) { return *app.control("FORMBACKPACK.DFM", name); }
    bool shown(std::string_view name) { return app.node(panel(name)).display != engine::Display::None; }
    void SetUp() override {
        auto& b = app.backpack();
        b.crowns = 1'234'567;
        b.soul_crowns = 5;
        b.shillings = 0;
        b.soul_shillings = 42;
        app.open("FORMBACKPACK.DFM");
        app.frames(1);
    }
};

TEST_F(Money, TheCrownPairShowsFirstAndTheSwitchShowsTheShillings) {
    EXPECT_TRUE(shown("PanelMoney"));
    EXPECT_TRUE(shown("PanelElfMoney"));
    EXPECT_FALSE(shown("PanelCrystal"));
    EXPECT_FALSE(shown("PanelArmyMoney"));
    // The amount is split in steps of a hundred: 1'234'567 gives 67 as its last two digits, 45 as
    // the two before, and 123 for all that is left. The largest part is not capped at 99.
    EXPECT_EQ(captions_below(app.world(), panel("PanelMoney")),
              (std::vector<std::string>{"Crown", "123", "45", "67"}));
    // A full row keeps all three parts even when they are zero, and does not pad them: 5 becomes
    // 0, 0, 5.
    EXPECT_EQ(captions_below(app.world(), panel("PanelElfMoney")),
              (std::vector<std::string>{"Soul Crown", "0", "0", "5"}));
    // A panel that has not been shown yet has no row built for it.
    EXPECT_FALSE(row_of(app.world(), panel("PanelCrystal")));

    // The toggle picks the pair: off shows the shillings, and the crowns seen above are what the
    // fixture starts with.
    app.backpack().money_toggle = false;
    app.frames(1);
    EXPECT_FALSE(shown("PanelMoney"));
    EXPECT_TRUE(shown("PanelCrystal"));
    EXPECT_FALSE(row_of(app.world(), panel("PanelMoney"))) << "a hidden panel keeps no row";
    // The panel's own marker goes together with the row, so nothing left on a hidden panel claims
    // that a row is there.
    EXPECT_FALSE(app.world().get<DfmBackpackCurrencyPanel>(panel("PanelMoney")));
    EXPECT_EQ(captions_below(app.world(), panel("PanelCrystal")),
              (std::vector<std::string>{"Shilling", "0", "0", "0"}));
    EXPECT_EQ(captions_below(app.world(), panel("PanelArmyMoney")),
              (std::vector<std::string>{"Soul Shillings", "0", "0", "42"}));
}

TEST_F(Money, AChangeRebuildsOnlyThePanelItTouches) {
    app.backpack().money_toggle = false;
    app.frames(1);
    // Both entities are remembered so that the checks below can tell whether a row was replaced,
    // which its captions alone would not show.
    const auto shillings = row_of(app.world(), panel("PanelCrystal"));
    const auto soul = row_of(app.world(), panel("PanelArmyMoney"));
    ASSERT_TRUE(shillings && soul);
    app.frames(2);
    EXPECT_EQ(row_of(app.world(), panel("PanelArmyMoney")), soul) << "nothing changed, nothing rebuilt";

    // Split as 1, 0, 1, since 10'001 is one ten-thousand, no hundreds and one left over.
    app.backpack().soul_shillings = 10'001;
    app.frames(1);
    EXPECT_EQ(row_of(app.world(), panel("PanelCrystal")), shillings);
    const auto rebuilt = row_of(app.world(), panel("PanelArmyMoney"));
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt, soul);
    // The old row has to be despawned and not merely detached, or each change of money would leave
    // one more behind.
    EXPECT_FALSE(app.world().is_alive(*soul));
    EXPECT_EQ(captions_below(app.world(), panel("PanelArmyMoney")),
              (std::vector<std::string>{"Soul Shillings", "1", "0", "1"}));
}

TEST(MoneyWithoutCoins, PanelsStayEmptyUntilTheCoinsLoad) {
    // Passing false builds the app without the coin images.
    BackpackApp app(false);
    app.backpack().crowns = 7;
    app.open("FORMBACKPACK.DFM");
    app.frames(2);
    const auto panel = *app.control("FORMBACKPACK.DFM", "PanelMoney");
    EXPECT_FALSE(row_of(app.world(), panel));
    // The marker is missing as well as the row, so a panel that could not be built is not taken
    // for a finished one.
    EXPECT_FALSE(app.world().get<DfmBackpackCurrencyPanel>(panel));
}

// The compact form drops the largest coin below 10'000: 9'999 is 99 and 99, and 250 is 2 and 50.
// From 10'000 on all three parts appear, zeros included, as 1, 0, 0.
TEST(CompactAmounts, TenThousandAddsTheLargestCoinAndALabelTakesSixPerCharacter) {
    BackpackApp app;
    struct Case {
        std::uint64_t amount;
        std::optional<std::string> label;
        std::vector<std::string> captions;
    } cases[] = {
        {9'999, std::nullopt, {"99", "99"}},
        {10'000, std::nullopt, {"1", "0", "0"}},
        {250, std::string("Fee"), {"Fee", "2", "50"}},
    };
    for (const auto& c : cases) {
        auto& world = app.world();
        const engine::Entity parent = world.spawn(engine::Node{});
        std::optional<engine::Entity> row;
        {
            // Spawning is only queued here. The returned entity can be inspected once the flush
            // below has applied the queue.
            engine::Commands commands(world, world.commands());
            const auto* game = world.get_resource<yeln_client::scene_state::DurizIrirCatalog>();
            auto& atlas = *world.get_resource_mut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>();
            auto& images = *world.get_resource_mut<engine::Assets<engine::Image>>();
            row = yeln_client::dfm_backpack_currency::spawn_compact_soul_crown_amount(
                commands, parent, c.amount, c.label, 120.0f, engine::JustifyContent::End, 0xFF00FFFFu, 0xFFFFFFFFu,
                game, &images, atlas);
        }
        world.flush();
        ASSERT_TRUE(row) << c.amount;
        EXPECT_EQ(captions_below(world, *row), c.captions) << c.amount;
        EXPECT_EQ(world.get<engine::Node>(*row)->justify_content, engine::JustifyContent::End);
        if (c.label) {
            // The label is the row's first child, ahead of the coins. "Fee" has three characters
            // at 6 each, hence the width of 18, and it takes the first of the two colours passed
            // in.
            const auto first = (*world.get<engine::Children>(*row))[0];
            EXPECT_EQ(world.get<engine::Node>(first)->width, engine::px(18.0f));
            EXPECT_EQ(world.get<DfmCaption>(first)->color, 0xFF00FFFFu);
        }
    }
}

TEST(CompactAmounts, NothingIsDrawnWithoutTheCoins) {
    BackpackApp app(false);
    auto& world = app.world();
    const engine::Entity parent = world.spawn(engine::Node{});
    engine::Commands commands(world, world.commands());
    const auto row = yeln_client::dfm_backpack_currency::spawn_compact_soul_crown_amount(
        commands, parent, 5, std::nullopt, 100.0f, engine::JustifyContent::Start, 0, 0,
        world.get_resource<yeln_client::scene_state::DurizIrirCatalog>(),
        &*world.get_resource_mut<engine::Assets<engine::Image>>(),
        *world.get_resource_mut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>());
    // Flushed before looking, because a child that was wrongly queued would otherwise not show up
    // yet and the check on the parent would pass for nothing.
    world.flush();
    EXPECT_FALSE(row);
    EXPECT_EQ(world.get<engine::Children>(parent), nullptr);
}

}  // namespace
