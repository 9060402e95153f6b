/*
 * Checks how the item and mount records decode from JSON, and the exact error text when they
 * don't. Most tests take one valid Obj, derive variants that each break or bend a rule, and
 * compare outcome's text with the expected one in a table of Case rows. Where "ok" says too
 * little, they decode the record and look at defaults and values. Records are read from an object
 * by key or from an array by position, and both forms are covered.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "yeln_protocol/items.hpp"

namespace {

using namespace fixtures;
using namespace yeln_protocol::items;

// Input and the expected return of outcome: "ok" or the full error message. Both are owned
// strings, since the inputs are built from temporaries.
struct Case {
    std::string text;
    std::string result;
};

// Shared tail of the unknown variant errors. The names must stay in this order, as the messages
// are compared whole.
const std::string RARITIES = "expected one of `white`, `blue`, `yellow`, `green`, `purple`";

TEST(ItemRarity, TextFormAndLenientParse) {
    const ItemRarity all[] = {ItemRarity::White, ItemRarity::Blue, ItemRarity::Yellow, ItemRarity::Green,
                              ItemRarity::Purple};
    // Writing a rarity and parsing it back must give the same value, for each of the five.
    for (auto r : all) EXPECT_EQ(parse_item_rarity(item_rarity_text(r)), r);
    EXPECT_EQ(item_rarity_text(ItemRarity::Yellow), "yellow");
    EXPECT_EQ(item_rarity_text(ItemRarity::Purple), "purple");

    // An empty result means that the text must be refused.
    struct Parse {
        std::string text;
        std::optional<ItemRarity> result;
    };
    // Case is ignored and white space around the word is dropped, including the Unicode kinds:
    // U+00A0, U+3000 and U+2028 are spelled here as UTF-8 bytes. White space inside the word is
    // not removed. The literal before "blue" is split because b is a hex digit and would otherwise
    // be read as part of the \xa0 escape.
    const Parse cases[] = {
        {" Purple ", ItemRarity::Purple},
        {"WHITE", ItemRarity::White},
        {"yEllOw", ItemRarity::Yellow},
        {"\tgreen\n", ItemRarity::Green},
        {"\xc2\xa0" "blue", ItemRarity::Blue},
        {"blue\xc2\xa0", ItemRarity::Blue},
        {"\xe3\x80\x80white\xe2\x80\xa8", ItemRarity::White},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"whi te", std::nullopt},
        {"white.", std::nullopt},
        {"red", std::nullopt},
        {"\xc3\xa9", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = parse_item_rarity(c.text);
        if (c.result) {
            EXPECT_EQ(r, *c.result) << c.text;
        } else {
            // ASSERT ends the test here if the parse succeeded, so error() is read only when there
            // is one.
            ASSERT_FALSE(r) << c.text;
            EXPECT_EQ(r.error(), "unsupported item rarity `" + c.text + "`");
        }
    }
    // The message quotes the text as given, with its leading space, not the trimmed form used for
    // matching.
    EXPECT_EQ(parse_item_rarity(" red").error(), "unsupported item rarity ` red`");
}

TEST(EquippedItemDto, FieldRules) {
    const Obj e = equipped_item();
    // In JSON the rarity must match exactly, so "White" and "white " fail here although
    // parse_item_rarity takes both. A variant may also be written as a map with one key, whose
    // value may be null or {}. The two stems may be absent or null, while a null in a required
    // field is a type error. In the array form they are the last two of 10, so 8 or 9 values are
    // enough but 7 lose the required equipment.
    const Case cases[] = {
        {e.text(), "ok"},
        {"{}", "missing field `instanceId`"},
        {e.without("rarity").text(), "missing field `rarity`"},
        {e.without("equipment").text(), "missing field `equipment`"},
        {e.with("equipment", "null").text(), "invalid type: null, expected struct EquipmentTooltipDto"},
        {e.without("equipmentStem").without("equipmentTextureStem").text(), "ok"},
        {e.with("equipmentStem", "null").with("equipmentTextureStem", "null").text(), "ok"},
        {e.with("rarity", q("White")).text(), "unknown variant `White`, " + RARITIES},
        {e.with("rarity", q("white ")).text(), "unknown variant `white `, " + RARITIES},
        {e.with("rarity", "null").text(), "invalid type: null, expected string or map"},
        {e.with("rarity", "1").text(), "invalid type: integer `1`, expected string or map"},
        {e.with("rarity", R"({"white":null})").text(), "ok"},
        {e.with("rarity", R"({"white":{}})").text(), "ok"},
        {e.with("rarity", "{}").text(), "invalid value: map, expected map with a single key"},
        {e.with("instanceId", q("a1")).text(), "ok"},
        {e.with("displayName", "null").text(), "invalid type: null, expected a string"},
        {e.with("slotKey", "3").text(), "invalid type: integer `3`, expected a string"},
        {e.plus("slotKey", q("x")).text(), "duplicate field `slotKey`"},
        {"\"item\"", "invalid type: string \"item\", expected struct EquippedItemDto"},
        {e.array(10), "ok"},
        {e.array(9), "ok"},
        {e.array(8), "ok"},
        {e.array(7), "invalid length 7, expected struct EquippedItemDto with 10 elements"},
        {e.with("x", "1").array(), "invalid length 11, expected 10 elements in sequence"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<EquippedItemDto>(k.text), k.result) << k.text;

    // Eight values end with equipment, leaving both stems empty.
    const auto eight = decode<EquippedItemDto>(e.array(8));
    EXPECT_FALSE(eight.equipment_stem);
    EXPECT_FALSE(eight.equipment_texture_stem);
    EXPECT_EQ(eight.rarity, ItemRarity::Green);
    // The fixture's doubled backslash has become a single one after decoding.
    EXPECT_EQ(eight.icon_path, "ICON\\1.DDS");
    // Missing values are filled from the end: the ninth value is the first stem, and only the
    // second stays empty.
    const auto nine = decode<EquippedItemDto>(e.array(9));
    EXPECT_EQ(nine.equipment_stem, "W_01");
    EXPECT_FALSE(nine.equipment_texture_stem);
    EXPECT_EQ(decode<EquippedItemDto>(e.with("rarity", R"({"white":null})").text()).rarity, ItemRarity::White);
    EXPECT_TRUE(round_trips<EquippedItemDto>(e.text()));
}

TEST(InventoryItemDto, FieldRules) {
    // Listed in table order, as the array cases below depend on it. Rarity and equipment are
    // optional but sit before the required quantity and slotIndex.
    const Obj i = {{"instanceId", q("i2")}, {"templateId", q("t2")}, {"displayName", q("Potion")},
                   {"description", q("heals")}, {"iconPath", q("ICON")}, {"itemKind", q("consumable")},
                   {"rarity", q("purple")}, {"equipment", tooltip_min().text()}, {"quantity", "3"},
                   {"slotIndex", "4"}};
    // The length in an error is the index of the first required element that is absent, not the
    // number of values given. With 6 values, rarity (index 6) and equipment (index 7) fall back to
    // defaults and quantity at index 8 fails, hence "invalid length 8"; with 5, itemKind at index
    // 5 fails at once. Rarity may be absent but not null, while equipment may be either. The u32
    // fields take 0 to 4294967295, and unknown keys such as slotKey are skipped.
    const Case cases[] = {
        {i.text(), "ok"},
        {i.without("rarity").text(), "ok"},
        {i.with("rarity", "null").text(), "invalid type: null, expected string or map"},
        {i.with("equipment", "null").text(), "ok"},
        {i.without("equipment").text(), "ok"},
        {i.with("quantity", "0").with("slotIndex", "4294967295").text(), "ok"},
        {i.with("quantity", "-1").text(), "invalid value: integer `-1`, expected u32"},
        {i.with("quantity", "4294967296").text(), "invalid value: integer `4294967296`, expected u32"},
        {i.with("quantity", "2.5").text(), "invalid type: floating point `2.5`, expected u32"},
        {i.with("quantity", q("3")).text(), "invalid type: string \"3\", expected u32"},
        {i.with("slotKey", "1").text(), "ok"},
        {i.without("quantity").text(), "missing field `quantity`"},
        {i.array(), "ok"},
        {i.array(9), "invalid length 9, expected struct InventoryItemDto with 10 elements"},
        {i.array(8), "invalid length 8, expected struct InventoryItemDto with 10 elements"},
        {i.array(6), "invalid length 8, expected struct InventoryItemDto with 10 elements"},
        {i.array(5), "invalid length 5, expected struct InventoryItemDto with 10 elements"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<InventoryItemDto>(k.text), k.result) << k.text;

    // An absent rarity becomes Yellow, which isn't the first enumerator in the list above, so the
    // default has to be set explicitly by the record.
    EXPECT_EQ(decode<InventoryItemDto>(i.without("rarity").text()).rarity, ItemRarity::Yellow);
    EXPECT_EQ(decode<InventoryItemDto>(i.text()).rarity, ItemRarity::Purple);
    EXPECT_FALSE(decode<InventoryItemDto>(i.with("equipment", "null").text()).equipment);
    EXPECT_TRUE(decode<InventoryItemDto>(i.text()).equipment);

    // One bad element between two good ones fails the whole list, and the message doesn't say
    // which element it was.
    const std::string list = "[" + i.text() + "," + i.without("quantity").text() + "," + i.text() + "]";
    EXPECT_EQ(outcome<std::vector<InventoryItemDto>>(list), "missing field `quantity`");
    EXPECT_EQ(outcome<std::vector<InventoryItemDto>>("[]"), "ok");
    EXPECT_TRUE(round_trips<InventoryItemDto>(i.text()));
}

TEST(CosmeticEquipmentDto, FieldRules) {
    // hideHair is last and optional, so the array form may stop after 8 values.
    const Obj c = {{"instanceId", q("c1")}, {"templateId", q("t3")}, {"displayName", q("Hat")},
                   {"description", q("")},  {"iconPath", q("I")},    {"slotKey", q("helmet")},
                   {"equipmentStem", q("H_1")}, {"equipmentTextureStem", q("H_1T")}, {"hideHair", "true"}};
    // Here equipmentStem and equipmentTextureStem are required and can't be null, unlike in
    // EquippedItemDto. This record has no rarity, so that key is ignored whatever its value.
    const Case cases[] = {
        {c.text(), "ok"},
        {c.without("equipmentTextureStem").text(), "missing field `equipmentTextureStem`"},
        {c.with("equipmentStem", "null").text(), "invalid type: null, expected a string"},
        {c.without("hideHair").text(), "ok"},
        {c.with("hideHair", "1").text(), "invalid type: integer `1`, expected a boolean"},
        {c.with("hideHair", "null").text(), "invalid type: null, expected a boolean"},
        {c.with("rarity", "7").text(), "ok"},
        {c.array(8), "ok"},
        {c.array(7), "invalid length 7, expected struct CosmeticEquipmentDto with 9 elements"},
        {"{}", "missing field `instanceId`"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<CosmeticEquipmentDto>(k.text), k.result) << k.text;
    // An absent hideHair reads as false. The next line makes sure that a given true isn't lost to
    // that default.
    EXPECT_FALSE(decode<CosmeticEquipmentDto>(c.array(8)).hide_hair);
    EXPECT_TRUE(decode<CosmeticEquipmentDto>(c.text()).hide_hair);
}

TEST(EquipmentTooltipDto, MinimalAndFull) {
    // Only the required keys are present, so the checks down to stats pin the defaults: empty
    // optionals, false, 0 and an empty list. The last one shows that an empty string is accepted
    // for a required field.
    const auto min = decode<EquipmentTooltipDto>(tooltip_min().text());
    EXPECT_FALSE(min.creator_name);
    EXPECT_FALSE(min.prefix);
    EXPECT_FALSE(min.title);
    EXPECT_FALSE(min.resonance);
    EXPECT_FALSE(min.bound);
    EXPECT_FALSE(min.sky_crystal_bound);
    EXPECT_EQ(min.star_level, 0u);
    EXPECT_EQ(min.kingdom_forge_count, 0u);
    EXPECT_EQ(min.flame_level, 0u);
    EXPECT_TRUE(min.stats.empty());
    EXPECT_EQ(min.reconstruction_confidence, "");

    const auto full = decode<EquipmentTooltipDto>(tooltip_full().text());
    // ASSERT, because the next lines index both entries and would read past the end of a shorter
    // list.
    ASSERT_EQ(full.stats.size(), 2u);
    EXPECT_EQ(full.stats[0].maximum, 20);
    // The second entry came in as an array, so these checks also prove that its five values landed
    // in the right fields, with maximum left empty.
    EXPECT_EQ(full.stats[1].value, -5);
    EXPECT_EQ(full.stats[1].group, EquipmentStatGroup::Bonus);
    EXPECT_EQ(full.stats[1].unit, EquipmentStatUnit::Percent);
    EXPECT_FALSE(full.stats[1].maximum);
    // Must stop the test when empty, as the next line dereferences it.
    ASSERT_TRUE(full.resonance);
    EXPECT_TRUE(full.resonance->active);
    EXPECT_EQ(full.flame_level, 5u);
    EXPECT_TRUE(round_trips<EquipmentTooltipDto>(tooltip_full().text()));
}

TEST(EquipmentTooltipDto, FieldRules) {
    // The short record serves the key cases and the full one the array cases, since only the full
    // one has a value at every index.
    const Obj t = tooltip_min();
    const Obj f = tooltip_full();
    const std::string stat = R"({"key":"k","displayName":"K","group":"base","unit":"flat","value":1})";
    const std::string res = R"({"pairedItemName":"P","requiredPrefix":"R","effectKey":"E","effectName":"N","valuePercent":5})";
    const std::string expect = ", expected struct EquipmentTooltipDto with 17 elements";
    // With several keys absent, the first in table order is reported: materialName comes before
    // durability. A key given twice is an error even if both values are null. In the array form, 4
    // values let creatorName, prefix and title default and stop at durability, index 7; 9 values
    // default indexes 9 to 15 and stop at reconstructionConfidence, index 16. Whole numbers
    // written as 10.0 are still floating point and don't fit u32.
    const Case cases[] = {
        {t.without("reconstructionConfidence").text(), "missing field `reconstructionConfidence`"},
        {t.with("reconstructionConfidence", "0.5").text(), "invalid type: floating point `0.5`, expected a string"},
        {t.without("durability").without("materialName").text(), "missing field `materialName`"},
        {"{}", "missing field `equipmentType`"},
        {t.with("stats", "[]").text(), "ok"},
        {t.with("stats", "null").text(), "invalid type: null, expected a sequence"},
        {t.with("stats", "[]").plus("stats", "[]").text(), "duplicate field `stats`"},
        {t.with("creatorName", "null").plus("creatorName", "null").text(), "duplicate field `creatorName`"},
        {t.with("stats", "[" + stat + R"(,{"key":"k","displayName":"K","group":"base","value":1}])").text(),
         "missing field `unit`"},
        {t.with("resonance", "null").text(), "ok"},
        {t.with("resonance", "{}").text(), "missing field `pairedItemName`"},
        {t.with("resonance", "true").text(), "invalid type: boolean `true`, expected struct EquipmentResonanceDto"},
        {t.with("resonance", res).text(), "ok"},
        {t.with("bound", "null").text(), "invalid type: null, expected a boolean"},
        {t.with("starLevel", "null").text(), "invalid type: null, expected u32"},
        {t.with("requiredLevel", "-1").text(), "invalid value: integer `-1`, expected u32"},
        {t.with("requiredLevel", "4294967295").text(), "ok"},
        {t.with("requiredLevel", "10.0").text(), "invalid type: floating point `10.0`, expected u32"},
        {t.with("Stats", "[" + stat + "]").with("level", "3").text(), "ok"},
        {"[]", "invalid length 0" + expect},
        {f.array(3), "invalid length 3" + expect},
        {f.array(4), "invalid length 7" + expect},
        {f.array(7), "invalid length 7" + expect},
        {f.array(8), "invalid length 8" + expect},
        {f.array(9), "invalid length 16" + expect},
        {f.array(16), "invalid length 16" + expect},
        {f.array(17), "ok"},
        {f.with("x", "1").array(), "invalid length 18, expected 17 elements in sequence"},
        {"5", "invalid type: integer `5`, expected struct EquipmentTooltipDto"},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<EquipmentTooltipDto>(k.text), k.result) << k.text;
    // An empty string is a value and must not be turned into an empty optional.
    EXPECT_EQ(decode<EquipmentTooltipDto>(t.with("creatorName", q("")).text()).creator_name, std::string());
    // Keys are case sensitive: "Stats" counts as unknown, so its entry is dropped and the list
    // stays empty.
    EXPECT_TRUE(decode<EquipmentTooltipDto>(t.with("Stats", "[" + stat + "]").text()).stats.empty());
}

TEST(EquipmentStatAndResonance, FieldRules) {
    // The maximum is null and stands last, so this one fixture covers a null in the object form
    // and, through array(5), an absent value.
    const Obj s = {{"key", q("hp")}, {"displayName", q("HP")}, {"group", q("special")},
                   {"unit", q("flat")}, {"value", "-5"}, {"maximum", "null"}};
    // An enum with two variants words its error as "`a` or `b`", one with more as "one of" and a
    // list. The map form of a variant works for unit as it does for rarity.
    const Case stats[] = {
        {s.text(), "ok"},
        {s.with("unit", q("Percent")).text(), "unknown variant `Percent`, expected `flat` or `percent`"},
        {s.with("unit", R"({"flat":null})").text(), "ok"},
        {s.with("group", "5").text(), "invalid type: integer `5`, expected string or map"},
        {s.with("group", q("other")).text(),
         "unknown variant `other`, expected one of `base`, `attribute`, `bonus`, `elemental`, `divine`, `special`"},
        {s.array(5), "ok"},
        {s.array(4), "invalid length 4, expected struct EquipmentStatDto with 6 elements"},
        {s.with("x", "1").array(), "invalid length 7, expected 6 elements in sequence"},
        {"{}", "missing field `key`"},
        {"null", "invalid type: null, expected struct EquipmentStatDto"},
    };
    for (const auto& k : stats) EXPECT_EQ(outcome<EquipmentStatDto>(k.text), k.result) << k.text;
    const auto line = decode<EquipmentStatDto>(s.text());
    // Stat values are signed, while valuePercent in the resonance cases below refuses -1.
    EXPECT_EQ(line.value, -5);
    EXPECT_FALSE(line.maximum);
    EXPECT_EQ(line.group, EquipmentStatGroup::Special);

    const Obj r = {{"pairedItemName", q("P")}, {"requiredPrefix", q("R")}, {"effectKey", q("E")},
                   {"effectName", q("N")}, {"valuePercent", "5"}, {"active", "true"}};
    // The flag may be left out, by key or by stopping after 5 values, but null is refused.
    const Case resonances[] = {
        {r.without("active").text(), "ok"},
        {r.with("active", "null").text(), "invalid type: null, expected a boolean"},
        {r.with("valuePercent", "-1").text(), "invalid value: integer `-1`, expected u32"},
        {r.array(5), "ok"},
        {r.array(4), "invalid length 4, expected struct EquipmentResonanceDto with 6 elements"},
        {"{}", "missing field `pairedItemName`"},
    };
    for (const auto& k : resonances) EXPECT_EQ(outcome<EquipmentResonanceDto>(k.text), k.result) << k.text;
    // Both ways of leaving the flag out give false.
    EXPECT_FALSE(decode<EquipmentResonanceDto>(r.array(5)).active);
    EXPECT_FALSE(decode<EquipmentResonanceDto>(r.without("active").text()).active);
}

TEST(CharacterMountDto, FieldRules) {
    const Obj m = mount();
    const std::string expect = ", expected struct CharacterMountDto with 18 elements";
    // All 18 fields are required, so 17 values fail with length 17. 5000000000 is too large for
    // currentHp although the fixture's experience holds it. "1e2" is read as floating point and
    // reported as `100.0`, so it fails despite being a whole number. A repeated level is refused
    // even with the same value.
    const Case cases[] = {
        {m.text(), "ok"},
        {m.with("colour", q("red")).text(), "ok"},
        {m.without("magicDefense").text(), "missing field `magicDefense`"},
        {m.without("level").without("magicDefense").text(), "missing field `level`"},
        {"{}", "missing field `instanceId`"},
        {m.with("currentHp", "5000000000").text(), "invalid value: integer `5000000000`, expected u32"},
        {m.with("speed", "1.5").text(), "invalid type: floating point `1.5`, expected u32"},
        {m.with("speed", q("10")).text(), "invalid type: string \"10\", expected u32"},
        {m.with("gender", "1").text(), "invalid type: integer `1`, expected a string"},
        {m.with("name", "null").text(), "invalid type: null, expected a string"},
        {m.with("level", "1e2").text(), "invalid type: floating point `100.0`, expected u32"},
        {m.plus("level", "3").text(), "duplicate field `level`"},
        {m.array(), "ok"},
        {m.array(17), "invalid length 17" + expect},
    };
    for (const auto& k : cases) EXPECT_EQ(outcome<CharacterMountDto>(k.text), k.result) << k.text;
    const auto mt = decode<CharacterMountDto>(m.text());
    // Checks that the number survives whole; cut to 32 bits it would read 705032704.
    EXPECT_EQ(mt.experience, 5000000000u);
    EXPECT_EQ(mt.gender, "");
    // Array and object must give the same record, which holds only while the fixture order equals
    // the field order of the record.
    EXPECT_EQ(decode<CharacterMountDto>(m.array()), mt);
    // In object form, fields are found by key, so the reverse order changes nothing.
    EXPECT_EQ(decode<CharacterMountDto>(m.reversed().text()), mt);
    EXPECT_EQ(outcome<std::vector<CharacterMountDto>>("[]"), "ok");
    // The valid first mount doesn't save the list: the empty second one decides the result.
    EXPECT_EQ(outcome<std::vector<CharacterMountDto>>("[" + m.text() + ",{}]"), "missing field `instanceId`");
}

}  // namespace
