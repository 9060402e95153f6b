// The backpack's pure rules: slot numbering, quantity labels, which
// equipment slots an item fits, money denominations and the forge's choice
// of items and shard stacks.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "inventory/dfm_backpack_actions.hpp"
#include "inventory/dfm_backpack_currency.hpp"
#include "inventory/dfm_backpack_ui.hpp"
#include "inventory/dfm_forging_ui.hpp"

using namespace yeln_client;
using yeln_dfm_client::controller::dialog::DfmBackpackItem;
using yeln_dfm_client::controller::dialog::DfmBackpackState;

// Showing and dropping are separate questions: a bag slot displays its item under its own number
// yet takes no drop. Extra pages add 40 per page to the tag, so tag 39 of the first one is slot 79
// and tag 0 of the second is slot 80. Their tags end at 39, while the main page is also asked for
// tags up to 119.
TEST(BackpackSlots, PagesNumberTheirSlotsAndOnlyRegularSlotsTakeDrops) {
    struct Case {
        const char* form;
        std::uint32_t tag;
        // An empty value means that the control is no slot for that purpose. It is distinct from
        // 0, which is a real slot.
        std::optional<std::uint32_t> shown, dropped;
    } cases[] = {
        {"FORMBACKPACK.DFM", 0, 0, 0},
        {"FORMBACKPACK.DFM", 39, 39, 39},
        {"FORMBACKPACK.DFM", 119, 119, 119},
        {"FORMBACKPACK.DFM", 251, 251, std::nullopt},
        {"FORMBACKPACK.DFM", 252, 252, std::nullopt},
        {"FORMBACKPACKEX.DFM", 0, 40, 40},
        {"FORMBACKPACKEX.DFM", 39, 79, 79},
        {"FORMBACKPACKEX.DFM", 40, std::nullopt, std::nullopt},
        {"FORMBACKPACKEX2.DFM", 0, 80, 80},
        {"FORMBACKPACKEX2.DFM", 40, std::nullopt, std::nullopt},
        {"FORMEQUIP.DFM", 1, std::nullopt, std::nullopt},
        {"formbackpack.dfm", 1, std::nullopt, std::nullopt},  // form keys are upper case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dfm_backpack_ui::slot_index_for(c.form, c.tag), c.shown) << c.form << " " << c.tag;
        EXPECT_EQ(dfm_backpack_ui::drop_slot_index_for(c.form, c.tag), c.dropped) << c.form << " " << c.tag;
    }
}

// Shortening cuts and never rounds up. From 1,000 the thousands are whole, so 12,345 gives 12k and
// 999,999 stays 999k. From a million one decimal is kept and dropped when it is zero: 2,050,000 is
// 20 whole tenths, shown as 2m, while 2,500,000 is 25 tenths, shown as 2.5m. The largest 32-bit
// quantity gives 4294.9m.
TEST(BackpackSlots, RestorativeQuantitiesShortenOthersShowInFull) {
    struct Case {
        const char* kind;
        std::uint32_t quantity;
        const char* text;
    } cases[] = {
        {"charged_restorative", 999, "999"},         {"charged_restorative", 1'000, "1k"},
        {"charged_restorative", 12'345, "12k"},      {"charged_restorative", 999'999, "999k"},
        {"charged_restorative", 1'000'000, "1m"},    {"charged_restorative", 1'099'999, "1m"},
        {"charged_restorative", 1'100'000, "1.1m"},  {"charged_restorative", 2'050'000, "2m"},
        {"charged_restorative", 2'500'000, "2.5m"},  {"charged_restorative", 4'294'967'295u, "4294.9m"},
        {"consumable", 1'500, "1500"},               {"consumable", 2'050'000, "2050000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dfm_backpack_ui::quantity_text(c.kind, c.quantity), c.text) << c.kind << " " << c.quantity;
}

// The order of the rules decides where a type matches more than one: "gathering gloves" has to
// meet the tool rule before the glove rule. Letter case and outer spaces do not matter, as "
// Magic Sword " shows.
TEST(BackpackEquipment, TypesFitTheirSlotsByTheFirstMatchingRule) {
    using Keys = std::optional<std::vector<std::string_view>>;
    // A type that fits nowhere yields no list at all, not an empty one. A knee guard yields two
    // keys, left before right, and the comparison is sensitive to that order.
    struct Case {
        const char* type;
        Keys keys;
    } cases[] = {
        {"Long Bow", Keys{{"weapon"}}},
        {"  Magic Sword ", Keys{{"weapon"}}},
        {"gathering gloves", Keys{{"weapon"}}},  // a tool, not gloves
        {"Leather Gloves", Keys{{"gloves"}}},
        {"Iron Knee Guard", Keys{{"knee_left", "knee_right"}}},
        {"Light Plate", Keys{{"armor"}}},
        {"Mage Robe", Keys{{"armor"}}},
        {"Great Helm", Keys{{"helmet"}}},
        {"Swift Boots", Keys{{"boots"}}},
        {"Silk Belt", Keys{{"belt"}}},
        {"Night Cloak", Keys{{"cape"}}},
        {"Tower Shield", Keys{{"shield"}}},
        {"Bowstring", std::nullopt},  // "bow" must be the whole type
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dfm_backpack_ui::equipment_slot_keys(c.type), c.keys) << c.type;

    // Panel names match whatever their letter case, unlike form keys. A panel stands for a single
    // key, even where an item type fits two.
    EXPECT_EQ(dfm_backpack_ui::equipment_panel_slot_key("panelHandR"), "weapon");
    EXPECT_EQ(dfm_backpack_ui::equipment_panel_slot_key("PanelKneeL"), "knee_left");
    EXPECT_EQ(dfm_backpack_ui::equipment_panel_slot_key("PanelRing"), std::nullopt);
}

// The last two numbers are the last two pairs of decimal digits and stay below 100; the first
// takes the rest without a limit. 1,234,567 / 10,000 is 123, and the remaining 4,567 splits into
// 45 and 67.
TEST(BackpackMoney, AmountsSplitIntoThreeDenominationsWithWidthsByDigits) {
    struct Case {
        std::uint64_t amount;
        std::array<std::uint64_t, 3> numbers;
    } cases[] = {{1'234'567, {123, 45, 67}}, {5, {0, 0, 5}}, {0, {0, 0, 0}}, {10'000, {1, 0, 0}}, {9'999, {0, 99, 99}}};
    for (const auto& c : cases) EXPECT_EQ(dfm_backpack_currency::denominations(c.amount), c.numbers) << c.amount;
    // The checked widths fit 7 per digit plus 2: one digit gives 9, two give 16, and the 20 digits
    // of the largest 64-bit number give 142. Zero counts as one digit.
    EXPECT_EQ(dfm_backpack_currency::number_text_width(0), 9.0f);
    EXPECT_EQ(dfm_backpack_currency::number_text_width(9), 9.0f);
    EXPECT_EQ(dfm_backpack_currency::number_text_width(10), 16.0f);
    EXPECT_EQ(dfm_backpack_currency::number_text_width(18'446'744'073'709'551'615ull), 142.0f);

    using dfm_backpack_currency::Currency;
    EXPECT_EQ(dfm_backpack_currency::panel_spec("panelelfmoney")->currency, Currency::SoulCrowns);
    EXPECT_EQ(dfm_backpack_currency::panel_spec("PanelArmyMoney")->fallback, "Soul Shillings");
    // An unknown panel yields an empty result, so code that goes through other controls of a page
    // must test it before use, unlike the two known names above.
    EXPECT_FALSE(dfm_backpack_currency::panel_spec("PanelSlots"));
    EXPECT_TRUE(dfm_backpack_currency::panel_shown(Currency::SoulCrowns, true));
    EXPECT_FALSE(dfm_backpack_currency::panel_shown(Currency::Shillings, true));
    EXPECT_TRUE(dfm_backpack_currency::panel_shown(Currency::SoulShillings, false));
}

namespace {

DfmBackpackItem equipment(std::string id, std::uint32_t star, bool sky_bound = false) {
    DfmBackpackItem item;
    item.instance_id = std::move(id);
    // The optional must be filled before its fields are written, and its presence is what makes
    // the item equipment at all.
    item.equipment.emplace();
    item.equipment->star_level = star;
    item.equipment->sky_crystal_bound = sky_bound;
    return item;
}

DfmBackpackItem shards(std::string id, std::uint32_t quantity) {
    DfmBackpackItem item;
    item.instance_id = std::move(id);
    // The template id marks the stack as shards. With no equipment data it can never be chosen as
    // the piece to forge.
    item.template_id = "forge_mithril_shard";
    item.quantity = quantity;
    return item;
}

}  // namespace

TEST(ForgeSelection, OnlyUnboundEquipmentBelowStarTwelveIsEligible) {
    DfmBackpackState backpack;
    // The slots are given out of order, yet the result must run by slot number: star0 from slot 0,
    // then star11 from slot 9. Star 11 is the highest level still accepted.
    backpack.items = {{9, equipment("star11", 11)}, {2, equipment("star12", 12)}, {5, equipment("bound", 3, true)},
                      {1, shards("shard", 4)},      {0, equipment("star0", 0)}};
    const auto eligible = dfm_forging_ui::eligible_equipment(backpack);
    ASSERT_EQ(eligible.size(), 2u);
    EXPECT_EQ(eligible[0].first, 0u);
    EXPECT_EQ(eligible[1].second->instance_id, "star11");

    dfm_forging_ui::ForgingUiState forging;
    forging.render_signature = "drawn";
    // The four refusals differ: the star limit, the binding, an item that is no equipment, and an
    // id the backpack does not hold. A refusal must leave the signature alone, or a useless click
    // would redraw the window.
    for (const char* refused : {"star12", "bound", "shard", "missing"}) {
        EXPECT_FALSE(dfm_forging_ui::select_equipment_instance(forging, backpack, refused)) << refused;
        EXPECT_EQ(forging.render_signature, "drawn") << refused << " changed nothing";
    }
    EXPECT_TRUE(dfm_forging_ui::select_equipment_instance(forging, backpack, "star11"));
    EXPECT_EQ(forging.selected_instance_id, "star11");
    EXPECT_FALSE(forging.render_signature);
    // Selecting it again redraws the window once more.
    forging.render_signature = "drawn";
    EXPECT_TRUE(dfm_forging_ui::select_equipment_instance(forging, backpack, "star11"));
    EXPECT_FALSE(forging.render_signature);
}

TEST(ForgeSelection, TheLowestSlotStackWithEnoughShardsIsSpent) {
    DfmBackpackState backpack;
    // Slot order decides, not the tightest fit: a need of 1 takes the three in slot 1. A need of 4
    // skips that stack and takes slot 2. Stacks are never added together, so 6 finds nothing
    // although 12 shards are there.
    backpack.items = {{1, shards("three", 3)}, {7, shards("five", 5)}, {2, shards("four", 4)}};
    EXPECT_EQ(dfm_forging_ui::selected_mithril(backpack, 4)->instance_id, "four");
    EXPECT_EQ(dfm_forging_ui::selected_mithril(backpack, 5)->instance_id, "five");
    EXPECT_EQ(dfm_forging_ui::selected_mithril(backpack, 1)->instance_id, "three");
    EXPECT_EQ(dfm_forging_ui::selected_mithril(backpack, 6), nullptr);
}
