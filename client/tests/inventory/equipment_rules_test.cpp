// The equipment window's and the item tooltip's pure rules: value colours,
// percentages, the label rule, the spend queue, tooltip lines per item kind,
// wrapping, sizes, placement and jewellery pictures.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "inventory/dfm_backpack_tooltip.hpp"
#include "inventory/dfm_equip_slots.hpp"
#include "inventory/dfm_equip_ui.hpp"

using namespace yeln_client;
using yeln_dfm_client::controller::dialog::DfmBackpackItem;
namespace items = yeln_protocol::items;

namespace {

// Checks the rules behind the equipment window and the item tooltip by calling them directly,
// without an app, a clock or loaded forms. Most tests walk a table of inputs and expected results,
// and the loops print the failing input. The spend tests instead drive a PendingAttributeSpends
// through clicks and sends, passing the time and the server's record count in as plain numbers.
// Items for the tooltip tests come from one helper that fills in a worn-down piece of equipment,
// which a test then adjusts before asking for lines, sizes, pictures or previews.
DfmBackpackItem equipment_item(std::string type, std::uint32_t level = 1) {
    DfmBackpackItem item;
    item.instance_id = "item-1";
    item.display_name = "Thing";
    item.rarity = "blue";
    item.item_kind = "equipment";
    item.equipment.emplace();
    item.equipment->equipment_type = std::move(type);
    item.equipment->required_level = level;
    item.equipment->durability = 40;
    item.equipment->maximum_durability = 50;
    return item;
}

// Flattens lines to strings so that a whole tooltip compares in one go. A line of kind 1 is a star
// row and becomes "*" and its count, such as "*15". Colours and spans are lost here, so tests that
// care about them look at the lines themselves.
std::vector<std::string> texts(const std::vector<dfm_backpack_ui::TooltipLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.kind == 1 ? "*" + std::to_string(l.star_count) : l.text);
    return out;
}

}  // namespace

TEST(EquipWindowRules, ValueColoursAndPercentages) {
    using namespace dfm_equip_ui;
    // The text is trimmed and compared without case before it is judged, so "  NONE " is as empty
    // as "-". The match is on the whole text: "--" stays white, and so does "0", which is a real
    // value.
    const struct {
        const char* text;
        std::uint32_t color;
    } colours[] = {{"", EMPTY_VALUE_GREY},   {"-", EMPTY_VALUE_GREY},    {"  NONE ", EMPTY_VALUE_GREY},
                   {"no faith", HIGHLIGHT}, {" No Faith ", HIGHLIGHT}, {"0", WHITE},
                   {"Razazod", WHITE},      {"--", WHITE}};
    for (const auto& c : colours) EXPECT_EQ(equip_value_color(c.text), c.color) << '"' << c.text << '"';

    // A whole number drops its decimals and anything else gets exactly two, so 12.5 reads "12.50%"
    // and 7 reads "7%". The inputs are exact in binary, which keeps float rounding out of the
    // comparison.
    const struct {
        float value;
        const char* text;
    } percents[] = {{7.25f, "7.25%"}, {7.0f, "7%"}, {12.5f, "12.50%"}, {0.0f, "0%"}, {15.0f, "15%"}};
    for (const auto& p : percents) EXPECT_EQ(percent_text(p.value), p.text) << p.value;
}

TEST(EquipWindowRules, TheFormsOwnLabelSettingsWinOverTheScreens) {
    using namespace dfm_equip_ui;
    // The colour channels are scaled to 0..255 and cut, not rounded: green 0.5 gives 127.5 and is
    // expected as 127.
    widget::DfmLabel coloured;
    coloured.text_color = engine::gpu::Color{1.0, 0.5, 0.0, 1.0};
    coloured.font_size = 13.0;
    coloured.alignment = 2;
    coloured.no_outline = true;
    widget::DfmLabel plain_label;
    plain_label.alignment = 1;
    // With the alpha cleared, the table can tell two paths apart: a label without a colour of its
    // own makes the asked colour opaque again, while a null label hands it back untouched, alpha 0
    // included.
    const std::uint32_t translucent_grey = EMPTY_VALUE_GREY & 0x00FFFFFFu;  // alpha 0
    const struct {
        const char* what;
        const widget::DfmLabel* label;
        std::uint32_t asked;
        CaptionStyle expected;
    } cases[] = {
        {"own colour", &coloured, EMPTY_VALUE_GREY,
         {13.0f, 2, true, widget::pack_caption_color(255, 127, 0, 255)}},
        {"no own colour: the asked one, opaque", &plain_label, translucent_grey, {std::nullopt, 1, false, EMPTY_VALUE_GREY}},
        {"no label: as asked", nullptr, translucent_grey, {std::nullopt, 0, false, translucent_grey}},
    };
    for (const auto& c : cases) EXPECT_EQ(label_caption_style(c.label, c.asked), c.expected) << c.what;
}

TEST(AttributeSpends, NoMoreInFlightThanTheServerReportsAndOneSendPerInterval) {
    using dfm_equip_ui::PendingAttributeSpends;
    const auto hero = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-000000000001");
    const auto other = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-000000000002");
    PendingAttributeSpends p;
    int queued = 0;
    // The arguments after the character are the points the server reports, its record count, the
    // time and the attribute key. Each accepted click holds one point, so the fourth and fifth
    // find none of the three left.
    for (int i = 0; i < 5; ++i) queued += p.queue_click(hero, 3, 0, 0.9, "str");
    EXPECT_EQ(queued, 3);
    EXPECT_EQ(p.queue.size(), 3u);

    // One per 0.08 s, the first at once.
    std::vector<double> sent;
    // A gap of 0.08 s takes five frames of 1/60 s, since four are only about 0.067 s. Three sends
    // are therefore out by about 1.17, and running on to 1.5 would expose a fourth.
    for (double now = 1.0; now < 1.5; now += 1.0 / 60) {
        if (p.take_due(now, 0)) sent.push_back(now);
    }
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_DOUBLE_EQ(sent[0], 1.0);
    // The small allowance covers the rounding that builds up from adding 1/60 again and again.
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i] - sent[i - 1], 0.08 - 1e-9);

    // Two records took two off (1 remaining): one spend is still in flight, so the next click waits.
    EXPECT_FALSE(p.queue_click(hero, 1, 2, 2.0, "dex"));
    EXPECT_FALSE(p.queue_click(hero, 1, 2, 2.0, "dex"));  // still in flight
    EXPECT_FALSE(p.queue_click(hero, 0, 2, 2.0, "dex"));  // no points, nothing
    // Two points against one spend in flight leave one free, so this click goes through where the
    // one before it had nothing to draw on.
    EXPECT_TRUE(p.queue_click(hero, 2, 2, 2.0, "dex"));   // points gained: counting restarts
    EXPECT_EQ(p.queued_count, 1u);
    // Another character starts its own count.
    EXPECT_TRUE(p.queue_click(other, 1, 2, 2.0, "kar"));
    // The click of the other character is accepted although the server reports a single point for
    // it, because the first character's spends are not held against it.
    EXPECT_EQ(p.character_id, other);
    EXPECT_EQ(p.queued_count, 1u);
    p.clear();
    EXPECT_EQ(p, PendingAttributeSpends{});
}

// Whether the server took a spend off or refused it, the record after it
// ends its flight; one record that took several off ends all of them; a
// spend nothing answered for the time limit ends as well.
TEST(AttributeSpends, ARecordAfterASpendOrItsTimeLimitEndsItsFlight) {
    using dfm_equip_ui::PendingAttributeSpends;
    const auto hero = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-000000000001");
    // Each row is what the server shows after two spends have left. The clicks accepted are the
    // reported points less the spends still in flight: with 3 points and no answer, 3 - 2 = 1.
    const struct {
        const char* what;
        std::uint32_t points_after;
        // A drop in points ends flights too, even when too few records came. Both spends taken off
        // in one answer leave 1 point and 1 record; were just one flight ended, 1 - 1 would leave
        // nothing to queue, but one click is expected.
        std::uint64_t records_after;  // 10 when the spends left
        // At 11.05 the first spend has waited 10.05 s and the second 9.95 s, and just the first
        // has run out, so the limit lies between the two. In the last row the record and the limit
        // both apply to the first spend, which is still counted once: 3 - 1 = 2.
        double clicked_at;            // the spends left at 1.0 and 1.1
        int more_queued;              // of three more clicks
    } cases[] = {
        {"no answer yet: one point is free", 3, 10, 2.0, 1},
        {"one refused", 3, 11, 2.0, 2},
        {"both refused", 3, 12, 2.0, 3},
        {"both taken off, each answered", 1, 12, 2.0, 1},
        {"both taken off in one answer", 1, 11, 2.0, 1},
        {"one refused, one taken off", 2, 12, 2.0, 2},
        {"both taken off, no record seen", 1, 10, 2.0, 1},
        {"the first unanswered too long", 3, 10, 11.05, 2},
        {"both unanswered too long", 3, 10, 11.2, 3},
        {"one refused, the other not yet too long", 3, 11, 11.05, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PendingAttributeSpends p;
        // Two of three points spent; the record that comes before they leave answers neither.
        EXPECT_TRUE(p.queue_click(hero, 3, 9, 0.9, "str"));
        EXPECT_TRUE(p.queue_click(hero, 3, 9, 0.9, "str"));
        EXPECT_TRUE(p.take_due(1.0, 10));
        // 0.1 s after the first send is past the 0.08 s interval, so the second spend is due. Both
        // leave with the record count at 10, and a count has to rise above that to answer them.
        EXPECT_TRUE(p.take_due(1.1, 10));
        int queued = 0;
        // Three clicks are tried because no row can accept more than its reported points, and
        // those never exceed three.
        for (int i = 0; i < 3; ++i) queued += p.queue_click(hero, c.points_after, c.records_after, c.clicked_at, "dex");
        EXPECT_EQ(queued, c.more_queued);
    }
}

TEST(AttributeSpends, PlusButtonTagsPickTheKeys) {
    const char* keys[] = {"str", "dex", "int", "sta", "con", "kar"};
    // Tags count from 1 and the array from 0. Tags on either side of the range, 0 and 7, give no
    // key at all instead of the nearest one.
    for (std::uint32_t tag = 1; tag <= 6; ++tag) EXPECT_EQ(dfm_equip_ui::attribute_key_for_tag(tag), keys[tag - 1]);
    EXPECT_FALSE(dfm_equip_ui::attribute_key_for_tag(0));
    EXPECT_FALSE(dfm_equip_ui::attribute_key_for_tag(7));
}

TEST(CosmeticTooltip, SitsRightOfTheIconOrFlipsLeftInsideTheWindow) {
    using namespace dfm_equip_ui;
    const IconRect icon{100, 50, 40, 40};
    EXPECT_EQ(cosmetic_tooltip_position(icon, std::nullopt), glm::vec2(146, 50));
    // The tooltip starts 6 past the icon's right edge: 100 + 40 + 6 = 146. A window this wide has
    // room for it there, so the answer is the same as with no window known.
    EXPECT_EQ(cosmetic_tooltip_position(icon, WindowSize{1280, 720}), glm::vec2(146, 50));
    // Near the right edge of an 800-wide window: to the left, never closer than 6 to the left edge.
    EXPECT_EQ(cosmetic_tooltip_position({700, 50, 40, 40}, WindowSize{800, 600}), glm::vec2(334, 50));
    // Right of the icon would start at 346 and overrun the 500 wide window. With the width of 360
    // that the case above implies (700 - 6 - 334), the left side would start at 300 - 6 - 360 =
    // -66, so it is held at 6. The top is pulled up from 650 to 500 to stay inside the height.
    EXPECT_EQ(cosmetic_tooltip_position({300, 650, 40, 40}, WindowSize{500, 600}), glm::vec2(6, 500));
}

TEST(ItemTooltipText, WrapsAtWhiteSpaceAndLineFeeds) {
    using dfm_backpack_ui::wrap_tooltip_text;
    using V = std::vector<std::string>;
    // Runs of white space shrink to one space and a word longer than the width keeps a line to
    // itself, unbroken. An empty line between two others survives, but a final line feed adds none
    // and a leading line of blanks is dropped. In the last row the text is 6 characters but 8
    // bytes, so a byte count would wrap it.
    const struct {
        const char* text;
        std::size_t width;
        V lines;
    } cases[] = {
        {"", 10, {""}},
        {"one two three", 7, {"one two", "three"}},
        {"a  b\t c", 40, {"a b c"}},
        {"first\r\nsecond\n", 40, {"first", "second"}},
        {"x\n\ny", 40, {"x", "", "y"}},
        {"   \nz", 40, {"z"}},
        {"tiny enormousword", 5, {"tiny", "enormousword"}},
        {"\xC3\xA9t\xC3\xA9 ok", 6, {"\xC3\xA9t\xC3\xA9 ok"}},  // characters, not bytes
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_tooltip_text(c.text, c.width), c.lines) << '"' << c.text << '"';
}

TEST(ItemTooltipText, SmallRulesTitleColoursThousandsStarTiersGatheringTypes) {
    using namespace dfm_backpack_ui;
    DfmBackpackItem item;
    const struct {
        const char* rarity;
        std::uint32_t color;
    } rarities[] = {{"white", 0xFFFFFFFFu}, {"green", 0xFF49FF54u}, {"blue", 0xFFFEED1Eu},
                    {"purple", 0xFFD931DFu}, {"yellow", 0xFF58F8FEu}, {"Blue", 0xFF58F8FEu}};
    // Rarity is matched with its case: "Blue" misses "blue" and falls to the same colour as
    // "yellow".
    for (const auto& r : rarities) {
        item.rarity = r.rarity;
        EXPECT_EQ(tooltip_title_color(item), r.color) << r.rarity;
    }
    EXPECT_EQ(grouped_thousands(999), "999");
    EXPECT_EQ(grouped_thousands(1000), "1,000");
    EXPECT_EQ(grouped_thousands(1234567), "1,234,567");
    // Indexed by the star count itself. Entry 0 just fills the place, as the loop starts at 1.
    const std::uint8_t tiers[] = {0, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 7, 7, 8};
    for (std::uint32_t n = 1; n <= 15; ++n) EXPECT_EQ(star_tier(n), tiers[n]) << n;
    EXPECT_EQ(gathering_tool_type_label("Gathering Axe "), "Gathering Tool");
    EXPECT_EQ(gathering_tool_type_label("SKINNING KNIFE"), "Gathering Tool");
    EXPECT_FALSE(gathering_tool_type_label("Axe"));
    const auto line = tooltip_label_value("Dur\xC3\xA9", "1/2", 0xFF00FF00u);
    EXPECT_EQ(line.text, "Dur\xC3\xA9  1/2");
    ASSERT_EQ(line.spans.size(), 1u);
    // The span starts at 6 because it counts characters: four for the label and two spaces. In
    // bytes it would be 7, since the accented letter takes two.
    EXPECT_EQ(line.spans[0], (TooltipSpan{6, 3, 0xFF00FF00u}));
}

TEST(ItemTooltipLines, EachKindOfItemShowsItsLines) {
    using namespace dfm_backpack_ui;
    using V = std::vector<std::string>;

    DfmBackpackItem draught;
    draught.display_name = "Healing Draught";
    draught.description = "Restores.";
    draught.item_kind = "charged_restorative";
    // For this kind the quantity is the reservoir left in the item, not a stack size, and is
    // printed with thousands separators.
    draught.quantity = 1234567;
    EXPECT_EQ(texts(tooltip_lines(draught)),
              (V{"Healing Draught", "Restores.", "Remaining reservoir: 1,234,567 points."}));

    // The trailing blank is on purpose: the type must still be known as a gathering tool, which
    // adds the speed line, keeps the description and goes without a picture.
    DfmBackpackItem axe = equipment_item("Gathering Axe ");
    axe.description = "Chops.";
    axe.equipment->star_level = 2;
    EXPECT_EQ(texts(tooltip_lines(axe)), (V{"Thing", "*2", "Equipment Type  Gathering Tool", "Durability  40/50",
                                              "Level Requirement  1", "Gathering speed  100", "Chops."}));
    EXPECT_FALSE(tooltip_has_picture(axe));

    DfmBackpackItem sword = equipment_item("Long Sword");
    sword.description = "never shown";
    auto& e = *sword.equipment;
    // Above the top of 15, so the star row must show 15.
    e.star_level = 20;
    e.creator_name = "Smith";
    e.kingdom_forge_count = 3;
    e.flame_level = 2;
    using G = items::EquipmentStatGroup;
    using U = items::EquipmentStatUnit;
    // One stat per group. The attack stat gets its label from its key, not from the name given
    // here, and prints a range because it has a second number. The others print a plus sign, with
    // a percent sign where the unit asks for it.
    e.stats = {{"physical_attack", "ignored", G::Base, U::Flat, 10, 15},
               {"crit", "Critical", G::Attribute, U::Percent, 5, std::nullopt},
               {"fire", "Fire", G::Elemental, U::Flat, 7, std::nullopt},
               {"holy", "Holy", G::Divine, U::Percent, 2, std::nullopt},
               {"odd", "Odd", G::Special, U::Flat, 1, std::nullopt}};
    e.resonance = items::EquipmentResonanceDto{"Shield of Dawn", "Dawn", "key", "Radiance", 12, false};
    // Taken before the sword is changed further down, so the index checks below refer to this
    // list: 0 is the title, 1 the stars, 6 to 10 the stats and 12 the resonance name.
    const auto lines = tooltip_lines(sword);
    EXPECT_EQ(texts(lines),
              (V{"Thing", "*15", "Created by Smith", "Equipment Type  Long Sword", "Durability  40/50",
                 "Level Requirement  1", "Phy. ATK  10~15", "Critical  +5%", "Fire  +7", "Holy  +2%", "Odd  +1",
                 "Equipment Resonance", "[Dawn] Shield of Dawn", "Radiance  12%", "Times Forged  3/10",
                 "Flame of Refinement  2/8", "Soulbound"}));
    EXPECT_EQ(star_tier(lines[1].star_count), 8);
    // Stat styles by group: base as a label line, the others in one colour each.
    EXPECT_EQ(lines[6].spans.size(), 1u);
    EXPECT_EQ(lines[6].spans[0].color, ACCENT_VALUE);
    EXPECT_EQ(lines[7].color, ACCENT_VALUE);
    EXPECT_EQ(lines[8].color, 0xFF28D4FFu);
    EXPECT_EQ(lines[9].color, 0xFF28D4FFu);
    EXPECT_EQ(lines[10].color, ACCENT_VALUE);
    EXPECT_EQ(lines[12].color, 0xFFA5A5A5u);  // an idle resonance is grey

    e.sky_crystal_bound = true;
    // With the star row gone the creator line moves up from index 2 to index 1.
    EXPECT_EQ(texts(tooltip_lines(sword))[1], "Created by Smith");  // no star row
}

TEST(ItemTooltipLayout, SizeClampsAndTheLeftFlip) {
    using namespace dfm_backpack_ui;
    DfmBackpackItem potion;
    const DfmBackpackItem axe = equipment_item("gathering axe");
    const DfmBackpackItem armour = equipment_item("Light Plate Armor");
    EXPECT_EQ(tooltip_size(potion, 3), (TooltipSize{312, 76}));
    EXPECT_EQ(tooltip_size(potion, 40), (TooltipSize{312, 520}));
    EXPECT_EQ(tooltip_size(axe, 3), (TooltipSize{420, 76}));
    // Equipment is 420 wide against 312 for other items. Armour has a picture, so even five lines
    // get a height of 300, while the gathering axe has none and keeps 76.
    EXPECT_EQ(tooltip_size(armour, 5), (TooltipSize{420, 300}));
    // The stretched skin's sides round to the nearest pixel.
    const struct Side {
        // A side is never below 1: 0.3 would round to 0, and a negative or NaN length has no
        // usable size. Lengths past the 32-bit range stop at its maximum, as converting such a
        // float directly is undefined in C++.
        float length;
        std::uint32_t pixels;
    } sides[] = {{120.6f, 121}, {120.4f, 120}, {120.5f, 121}, {312, 312}, {0.3f, 1}, {-5, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 1}, {1e12f, 4294967295u}};
    for (const auto& c : sides) EXPECT_EQ(nine_slice_side(c.length), c.pixels) << c.length;

    const glm::vec2 icon_size{40, 40};
    // Here the first argument is the icon's centre, unlike the cosmetic tooltip's rectangle: 120 +
    // 20 + 6 = 146 across and 120 - 20 = 100 down.
    EXPECT_EQ(tooltip_position({120, 120}, icon_size, {312, 76}, std::nullopt), glm::vec2(146, 100));
    EXPECT_EQ(tooltip_position({120, 120}, icon_size, {312, 76}, glm::vec2(1280, 720)), glm::vec2(146, 100));
    // Near the right edge: left of the icon, never closer than 6 to the left edge.
    EXPECT_EQ(tooltip_position({1200, 120}, icon_size, {312, 76}, glm::vec2(1280, 720)), glm::vec2(862, 100));
    // On the left it would start at 300 - 20 - 6 - 420 = -146, so it is held at 6. The top is 720
    // - 300 - 6 = 414, which keeps the same margin at the bottom.
    EXPECT_EQ(tooltip_position({300, 700}, icon_size, {420, 300}, glm::vec2(500, 720)), glm::vec2(6, 414));
}

TEST(ItemTooltipPicture, JewelleryPathsByTypeAndBand) {
    using dfm_backpack_ui::jewellery_picture_path;
    // Ring levels 105 and 205 start new pictures, with 104 still in the band below. For necklaces
    // the icon also decides, as two icons at the same level lead to different files. The type is
    // trimmed and matched without case, and a type that is not jewellery gives no path.
    const struct {
        const char* type;
        std::uint32_t level;
        const char* icon;
        std::optional<std::string> path;
    } cases[] = {
        {"Earring", 104, "", "MESH\\EQUIPMENT\\TIPEARRING011.DDS"},
        {"Ring", 105, "", "MESH\\EQUIPMENT\\TIPRING012.DDS"},
        {" ring ", 205, "", "MESH\\EQUIPMENT\\TIPRING013.DDS"},
        {"Necklace", 1, "ICONS\\EQUIP\\54A.DDS", "MESH\\EQUIPMENT\\TIPNECK031.DDS"},
        {"Necklace", 1, "ICONS\\EQUIP\\55A.DDS", "MESH\\EQUIPMENT\\TIPNECK011.DDS"},
        {"Knee Guard", 160, "", "MESH\\EQUIPMENT\\TIPKNEECAP021.DDS"},
        {"Armband", 1, "", "MESH\\EQUIPMENT\\TIPARMBAND011.DDS"},
        {"Long Sword", 1, "", std::nullopt},
    };
    for (const auto& c : cases) {
        items::EquipmentTooltipDto e;
        e.equipment_type = c.type;
        e.required_level = c.level;
        EXPECT_EQ(jewellery_picture_path(e, c.icon), c.path) << c.type << " " << c.level;
    }
}

TEST(ItemTooltipPicture, ThePreviewShowsWornStemsElseTheOrdinaryVisual) {
    using dfm_backpack_ui::tooltip_preview_request;
    dfm_equip_ui::EquippedItemsState worn;
    items::EquippedItemDto vest;
    vest.instance_id = "item-1";
    vest.equipment_stem = "M_BODY12001";
    vest.equipment_texture_stem = "M_BODY1200101";
    worn.items["armor"] = vest;
    const DfmBackpackItem armour = equipment_item("Light Plate Armor");
    // The worn entry is found by instance id, and its stems win over what the type name would
    // give.
    const auto from_worn = tooltip_preview_request("item-1", armour, worn, std::nullopt, 11);
    ASSERT_TRUE(from_worn);
    EXPECT_EQ(from_worn->model_stem, "M_BODY12001");
    EXPECT_EQ(from_worn->texture_stem, "M_BODY1200101");

    // No worn item has this id, so both stems come from the equipment type.
    const auto sword = tooltip_preview_request("item-9", equipment_item("Long Sword"), worn, std::nullopt, 11);
    ASSERT_TRUE(sword);
    EXPECT_EQ(sword->identity, "item-9");
    EXPECT_EQ(sword->model_stem, "W05C109");
    EXPECT_EQ(sword->texture_stem, "M05C10900");
    // The body digit follows the seventh character of the local body's stem.
    const auto first = tooltip_preview_request("x", equipment_item("Light Plate Armor"), {}, "M_BODY11001", 11);
    // The two body stems differ in that seventh character, 1 against 2, so the models picked must
    // differ as well.
    const auto second = tooltip_preview_request("x", equipment_item("Light Plate Armor"), {}, "M_BODY21001", 11);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->model_stem, second->model_stem);

    // None of these three has a model to show: a ring uses a flat picture, a gathering tool has no
    // picture, and a default item carries no equipment data.
    EXPECT_FALSE(tooltip_preview_request("x", equipment_item("Ring"), {}, std::nullopt, 11));
    EXPECT_FALSE(tooltip_preview_request("x", equipment_item("Gathering Axe"), {}, std::nullopt, 11));
    EXPECT_FALSE(tooltip_preview_request("x", DfmBackpackItem{}, {}, std::nullopt, 11));
}
