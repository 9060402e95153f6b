/*
 * Builds JSON text for the record tests and decodes it again. A fixture function returns an Obj
 * holding a valid record; a test derives variants from it, renders one as an object or an array,
 * and passes the text to outcome, decode or round_trips, which parse it and read a T. The editing
 * methods work on copies and each fixture call builds a new Obj, so tests share no state. Member
 * order matters, because the array form drops the keys and leaves position as the only link
 * between a value and its field.
 */
#pragma once

// Small JSON fixtures for the record tests, built in code.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/json/record.hpp"

namespace fixtures {

// An object as an ordered list of key and raw JSON value.
class Obj {
public:
    Obj() = default;
    // Not explicit, so a fixture can return a bare braced list of pairs. Keys aren't checked for
    // repeats.
    Obj(std::initializer_list<std::pair<std::string, std::string>> members) : members_(members) {}

    // Replaces the first member with this key where it stands, so its array position is kept; an
    // unknown key goes to the end. That is how with("x", "1") makes an array one element too long.
    Obj with(std::string_view key, std::string raw) const {
        Obj o = *this;
        for (auto& [k, v] : o.members_) {
            if (k == key) {
                v = std::move(raw);
                return o;
            }
        }
        o.members_.emplace_back(std::string(key), std::move(raw));
        return o;
    }
    // Drops every member with the key, and gives an equal copy if there is none. Later members
    // move up one place, which shifts them in the array form.
    Obj without(std::string_view key) const {
        Obj o;
        for (const auto& m : members_) {
            if (m.first != key) o.members_.push_back(m);
        }
        return o;
    }
    // Appends a member even when the key is there already.
    Obj plus(std::string_view key, std::string raw) const {
        // No lookup here, unlike with(): adding "level" to an object that has it renders the key
        // twice, which the duplicate field cases need.
        Obj o = *this;
        o.members_.emplace_back(std::string(key), std::move(raw));
        return o;
    }
    std::string text() const {
        std::string out = "{";
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (i) out += ",";
            // Key and value go in verbatim, with no escaping. Each value must already be valid
            // JSON, so strings have to come through q().
            out += "\"" + members_[i].first + "\":" + members_[i].second;
        }
        return out + "}";
    }
    // The first n values, in member order, as the array form.
    std::string array(std::size_t n) const {
        std::string out = "[";
        // Both bounds are needed: a larger n gives all values instead of reading past the end. For
        // tooltip_full, array(3) is ["sword",10,3].
        for (std::size_t i = 0; i < n && i < members_.size(); ++i) {
            if (i) out += ",";
            out += members_[i].second;
        }
        return out + "]";
    }
    std::string array() const { return array(members_.size()); }
    std::size_t size() const { return members_.size(); }
    Obj reversed() const {
        Obj o;
        o.members_.assign(members_.rbegin(), members_.rend());
        return o;
    }

private:
    std::vector<std::pair<std::string, std::string>> members_;
};

// Adds quotes but escapes nothing, so a backslash must arrive doubled: q("ICON\\\\1.DDS") puts
// ICON\\1.DDS in the JSON, which decodes to ICON\1.DDS.
inline std::string q(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Reads a T from a parsed value; "ok" or the error text.
template <class T>
std::string outcome(std::string_view text) {
    auto doc = engine::json::Document::parse(text);
    // The prefix tells broken JSON from a well-formed value that doesn't fit T, whose error text
    // is returned unchanged.
    if (!doc) return "parse: " + doc.error().message();
    auto r = engine::json::from_value<T>(doc->root());
    return r ? std::string("ok") : r.error().message();
}

// Like outcome, but throws on failure, for tests that go on to look at the fields. The parsed
// document is local, so the returned T must not keep views into it.
template <class T>
T decode(std::string_view text) {
    auto doc = engine::json::Document::parse(text);
    if (!doc) throw std::runtime_error("parse: " + doc.error().message());
    auto r = engine::json::from_value<T>(doc->root());
    if (!r) throw std::runtime_error(r.error().message() + " in " + std::string(text));
    return *r;
}

// A full object decodes; writing it and reading that back gives the same record.
template <class T>
bool round_trips(std::string_view text) {
    // Compares records rather than texts, so key order and number spelling in the input don't
    // count. T needs operator==, and a failed decode throws instead of returning false.
    const T first = decode<T>(text);
    const T second = decode<T>(engine::json::to_text(first));
    return first == second;
}

// Fixtures with every key of a record, in table order.

inline Obj tooltip_full() {
    // The two stats entries cover both encodings: the first is an object, the second an array of
    // five values that leaves out the trailing maximum.
    return {{"equipmentType", q("sword")},
            {"requiredLevel", "10"},
            {"materialLevel", "3"},
            {"materialName", q("iron")},
            {"creatorName", q("Smith")},
            {"prefix", q("Sharp")},
            {"title", q("of Dawn")},
            {"durability", "50"},
            {"maximumDurability", "60"},
            {"bound", "true"},
            {"starLevel", "2"},
            {"kingdomForgeCount", "4"},
            {"skyCrystalBound", "true"},
            {"flameLevel", "5"},
            {"stats", R"([{"key":"physical_attack","displayName":"Attack","group":"base","unit":"flat","value":10,"maximum":20},["hp","HP","bonus","percent",-5]])"},
            {"resonance", R"({"pairedItemName":"Shield","requiredPrefix":"Sharp","effectKey":"atk","effectName":"Might","valuePercent":7,"active":true})"},
            {"reconstructionConfidence", q("high")}};
}

inline Obj tooltip_min() {
    // Use this one in object form only. It skips optional keys in the middle of the table, so as
    // an array durability would land at index 4 instead of 7.
    return {{"equipmentType", q("sword")},     {"requiredLevel", "10"},    {"materialLevel", "3"},
            {"materialName", q("iron")},       {"durability", "50"},       {"maximumDurability", "60"},
            {"reconstructionConfidence", q("")}};
}

inline Obj equipped_item() {
    // The two stems come last, so array(8) is the record without them and array(9) has only the
    // first.
    return {{"instanceId", q("i1")},       {"templateId", q("t1")},        {"displayName", q("Blade")},
            {"description", q("sharp")},   {"iconPath", q("ICON\\\\1.DDS")}, {"slotKey", q("weapon")},
            {"rarity", q("green")},        {"equipment", tooltip_min().text()}, {"equipmentStem", q("W_01")},
            {"equipmentTextureStem", q("W_01T")}};
}

inline Obj stats() {
    // The plain numbers run from 1 to 32 without repeats, apart from 5.5 in place of 5, so two
    // swapped fields can't go unnoticed. The array form relies on this exact order.
    return {{"activityPoints", "1"},   {"adventureScore", "2"},   {"atk", "3"},
            {"battlePower", "4"},      {"blockRatePercent", "5.5"}, {"con", "6"},
            {"conBase", "7"},          {"criticalRatePercent", "8"}, {"currentHp", "9"},
            {"currentMp", "10"},       {"def", "11"},             {"dex", "12"},
            {"dexBase", "13"},         {"evasionRatePercent", "14"}, {"godPowerValuesByTag", R"({"sun":1})"},
            {"grace", "15"},           {"sinValue", "16"},        {"hitRatePercent", "17"},
            {"int", "18"},             {"intBase", "19"},         {"kar", "20"},
            {"karBase", "21"},         {"matk", "22"},            {"maxHp", "23"},
            {"maxMp", "24"},           {"mdef", "25"},            {"merit", "26"},
            {"remainingAttributePoints", "27"}, {"skillPoints", "28"}, {"sta", "29"},
            {"staBase", "30"},         {"str", "31"},             {"strBase", "32"}};
}

// Every key of a character, in table order.
inline Obj character_full() {
    // Mixes encodings on purpose of coverage: objects, positional arrays and nulls. The entry in
    // equippedItems has 8 values and so no stems, and skillLevels holds one object and one pair.
    return {{"id", q("0123abcd-45ef-6789-abcd-ef0123456789")},
            {"equippedArmor", equipped_item().text()},
            {"equippedGloves", "null"},
            {"equippedItems", "[" + equipped_item().array(8) + "]"},
            {"classIndex", "1"},
            {"classId", "2"},
            {"experience", "100"},
            {"experienceForLevel", "50"},
            {"experienceForNextLevel", "200"},
            {"genderIndex", "0"},
            {"hairColorIndex", "3"},
            {"hairIndex", "4"},
            {"isGameMaster", "true"},
            {"skillLevels", R"([{"skillId":7,"level":3},[8,1]])"},
            {"hotkeyAssignments", "[null,1203,null,5]"},
            {"hasSeenPrologue", "true"},
            {"lastZone", q("town")},
            {"level", "7"},
            {"name", q("Ayla")},
            {"rank", "0"},
            {"regionIndex", "1"},
            {"regionResId", "-1"},
            {"pvpEnabled", "true"},
            {"pvpMode", q("justice")},
            {"sceneId", "100"},
            {"scenePath", q("MAP\\\\100.SCE")},
            {"spawn", "[1,2,3,90]"},
            {"stats", stats().array()},
            {"style2Index", "5"},
            {"styleIndex", "6"}};
}

// Only the 20 required keys of a character, in table order.
inline Obj character_min() {
    // Removes 10 of the 30 members. The rest keep their order but not their index, so only the
    // object form still fits the table.
    Obj o = character_full();
    for (const char* key : {"equippedArmor", "equippedGloves", "equippedItems", "experienceForNextLevel",
                            "isGameMaster", "skillLevels", "hotkeyAssignments", "hasSeenPrologue", "pvpEnabled",
                            "pvpMode"})
        o = o.without(key);
    return o;
}

inline Obj mount() {
    // The experience value is above 4294967295, so it fits only a field wider than 32 bits.
    return {{"instanceId", q("m1")},     {"definitionId", q("d1")}, {"name", q("Swift")},
            {"mountType", q("horse")},   {"bodyStem", q("MOUNT_BODY010")}, {"bodyTextureStem", q("MOUNT_TEX010")},
            {"level", "3"},              {"speed", "12"},           {"currentHp", "90"},
            {"maxHp", "100"},            {"experience", "5000000000"}, {"gender", q("")},
            {"relationship", q("loyal")}, {"temperament", q("calm")}, {"physicalAttack", "1"},
            {"magicAttack", "2"},        {"physicalDefense", "3"},  {"magicDefense", "4"}};
}

}  // namespace fixtures
