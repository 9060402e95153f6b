/*
 * Chooses the model and texture names for an ordinary piece of equipment from its type name,
 * level, body type and class family, and reads the grade back from a helmet model name. Level
 * becomes one of five bands and class family one of three rows, and the two index the code and
 * texture tables. Weapons match by full name, most other types by a word found in the name, so the
 * order of the tests decides names that contain several such words.
 */
#include "yeln_content/equipment_visuals.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "engine/core/text.hpp"

namespace yeln_content::equipment_visuals {

namespace {

using Slot = EquipmentVisualSlot;
using Bands = std::array<std::uint16_t, 5>;
using Families = std::array<Bands, 3>;

// One code per level band, lowest band first; a name must be trimmed and in lower case to be
// found.
struct WeaponCodes {
    std::string_view name;
    std::array<std::string_view, 5> codes;
};
constexpr WeaponCodes WEAPONS[] = {
    {"magic sword", {"23C111", "23C112", "23C114", "23C116", "23C120"}},
    {"long sword", {"05C109", "05C105", "05C112", "05C114", "05C115"}},
    {"axe", {"09B204", "09B205", "09B206", "09B207", "09B208"}},
    {"cleric's hammer", {"11B203", "11B206", "11B217", "11B233", "11B207"}},
    {"cleric hammer", {"11B203", "11B206", "11B217", "11B233", "11B207"}},
    {"lance", {"13A101", "13A103", "13A105", "13A118", "13A102"}},
    {"magic wand", {"11D127", "11D130", "11D129", "11D101", "11D109"}},
    {"long bow", {"21C006", "21C008", "21C010", "21C016", "21C024"}},
    {"bow", {"21C006", "21C008", "21C010", "21C016", "21C024"}},
};

// Armour codes by class family and band.
constexpr Families BODY_CODES = {{{1001, 1004, 1005, 1006, 1007}, {2001, 2002, 2003, 2004, 2005}, {3001, 3002, 3003, 3004, 3005}}};
// The third family shares the second's codes, so at level 60 both get the same cloak model but
// textures ending in 02 and 01.
constexpr Families CLOAK_CODES = {{{1001, 1004, 1005, 1006, 1007}, {2001, 2002, 2003, 2004, 2005}, {2001, 2002, 2003, 2004, 2005}}};
// No code occurs twice, which lets helmet_model_grade work back from a code to a single grade.
constexpr Families HELMET_CODES = {{{1001, 1004, 1005, 9041, 9042}, {2001, 2002, 2003, 9044, 9046}, {3001, 3002, 3003, 9047, 9048}}};
constexpr Families SHOULDER_CODES = {{{1001, 1004, 1005, 1033, 1034}, {2001, 2002, 2003, 2006, 2007}, {3001, 3002, 3003, 3006, 3007}}};
// Two-digit texture numbers.
constexpr Families BODY_TEXTURES = {{{3, 4, 3, 2, 2}, {2, 2, 1, 1, 1}, {2, 1, 1, 1, 1}}};
// Used for helmets and shoulders; differs from BODY_TEXTURES only in the first family's last two
// bands.
constexpr Families HEAD_TEXTURES = {{{3, 4, 3, 1, 1}, {2, 2, 1, 1, 1}, {2, 1, 1, 1, 1}}};

constexpr std::string_view SHIELD_MODELS[] = {"W20E220", "W20E221", "W20E222", "W20E223", "W20E224"};

// The bands are 0 to 54, 55 to 104, 105 to 154, 155 to 204, and 205 upwards. The result is always
// a valid index into the five-entry rows.
std::size_t level_band(std::uint32_t level) {
    if (level < 55) return 0;
    if (level <= 104) return 1;
    if (level <= 154) return 2;
    if (level <= 204) return 3;
    return 4;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

}  // namespace

// Gives nullopt both for types known to have no visual and for names that match nothing.
std::optional<EquipmentVisual> ordinary_equipment_visual(std::string_view type_name, std::uint32_t level,
                                                         bool second_body_type, std::int32_t class_family) {
    const std::string name = engine::text::ascii_lower(engine::text::trim(type_name));
    const std::size_t band = level_band(level);
    // The remainder of a negative number is negative in C++, so 3 is added before the second
    // remainder: -1 gives 2, and 4 gives 1.
    const std::size_t family = static_cast<std::size_t>(((class_family % 3) + 3) % 3);
    const char g = second_body_type ? '2' : '1';

    for (const auto& w : WEAPONS) {
        if (w.name == name) {
            // A long sword at level 60 is in band 1 with code 05C105, giving model "W05C105" and
            // texture "M05C10500".
            const std::string_view code = w.codes[band];
            return EquipmentVisual{fmt::format("W{}", code), fmt::format("M{}00", code), Slot::Weapon};
        }
    }
    if (name == "gathering pick") return EquipmentVisual{"W01B001", "M01B001", Slot::Weapon};
    if (name == "gathering axe") return EquipmentVisual{"W09A002", "M09A002", Slot::Weapon};
    // Must come before the word tests, since "gathering gloves" would otherwise match "glove" and
    // get a hand model.
    if (name == "skinning knife" || name == "gathering tool" || name == "gathering gloves") return std::nullopt;

    if (contains(name, "shield") || contains(name, "buckler")) {
        const std::string_view model = SHIELD_MODELS[band];
        return EquipmentVisual{std::string(model), fmt::format("M{}00", model.substr(1)), Slot::Shield};
    }

    // With no texture prefix the texture is the model name plus two digits: a first-family helmet
    // in band 3 gives "H19041" and "H1904101". Hands and feet pass one because their textures lack
    // the model's final A: "M_HANDA22001" goes with "M_HAND2200102".
    const auto armour = [&](std::string_view model_prefix, const Families& codes, const Families& textures,
                            std::string_view texture_prefix, Slot slot) {
        const std::uint16_t code = codes[family][band];
        std::string model = fmt::format("{}{}{}", model_prefix, g, code);
        std::string texture = texture_prefix.empty()
                                  ? fmt::format("{}{:02}", model, textures[family][band])
                                  : fmt::format("{}{}{}{:02}", texture_prefix, g, code, textures[family][band]);
        return EquipmentVisual{std::move(model), std::move(texture), slot};
    };

    if (contains(name, "helmet") || contains(name, "helm"))
        return armour("H", HELMET_CODES, HEAD_TEXTURES, {}, Slot::Helmet);
    if (contains(name, "shoulder")) return armour("S", SHOULDER_CODES, HEAD_TEXTURES, {}, Slot::Shoulder);
    // Stops knee pieces here, so that "knee armor" does not reach the armour test below.
    if (contains(name, "knee")) return std::nullopt;
    if (contains(name, "glove")) return armour("M_HANDA", BODY_CODES, BODY_TEXTURES, "M_HAND", Slot::Hand);
    if (contains(name, "boot") || contains(name, "shoe"))
        return armour("M_FOOTA", BODY_CODES, BODY_TEXTURES, "M_FOOT", Slot::Foot);
    if (contains(name, "belt")) return armour("M_PANTS", BODY_CODES, BODY_TEXTURES, {}, Slot::Pants);
    if (contains(name, "cape") || contains(name, "cloak")) {
        const std::uint16_t code = CLOAK_CODES[family][band];
        // The texture keeps only the code's last three digits, padded to four: code 1004 gives
        // model "M_CLOAK11004" and texture "M_CLOAK1000404".
        return EquipmentVisual{fmt::format("M_CLOAK{}{}", g, code),
                               fmt::format("M_CLOAK{}{:04}{:02}", g, code % 1000, BODY_TEXTURES[family][band]),
                               Slot::Cloak};
    }
    // Comes last because "armor" is the broadest word; "shoulder armor", for example, has already
    // been taken as a shoulder.
    if (contains(name, "armor") || contains(name, "armour") || contains(name, "robe") || contains(name, "light plate"))
        return armour("M_BODY", BODY_CODES, BODY_TEXTURES, {}, Slot::Body);
    return std::nullopt;
}

// Reverses the helmet naming above: H, a body digit of 1 or 2, then a four-digit code. The grade
// is the band index from 0 to 4, so " h19044 " gives 3 after trimming and upper-casing. A
// well-formed stem whose code is not in the table gives nullopt.
std::optional<std::uint8_t> helmet_model_grade(std::string_view helmet_stem) {
    const std::string stem = engine::text::ascii_upper(engine::text::trim(helmet_stem));
    if (stem.size() != 6 || stem[0] != 'H' || (stem[1] != '1' && stem[1] != '2')) return std::nullopt;
    const auto code = engine::text::parse_int<std::uint32_t>(std::string_view(stem).substr(2));
    if (!code) return std::nullopt;
    for (std::uint8_t grade = 0; grade < 5; ++grade) {
        for (std::size_t family = 0; family < 3; ++family) {
            if (HELMET_CODES[family][grade] == *code) return grade;
        }
    }
    return std::nullopt;
}

}  // namespace yeln_content::equipment_visuals
