/*
 * Copies a character as sent by the server into the profile the forms read, and registers that
 * profile as a resource. Most fields are taken over directly; a few are turned into optionals,
 * saturated or parsed from text tags.
 */
#include "yeln_dfm_client/controller/player_profile.hpp"

#include "engine/app/app.hpp"
#include "engine/core/num.hpp"
#include "engine/core/text.hpp"

namespace yeln_dfm_client::controller::player_profile {

// Slots without a usable tag stay 0. Both "3" and "+3" fill slot 3; the map is walked in key order
// and '+' sorts before the digits, so "3" wins if both are present.
std::array<std::int32_t, 8> god_power_slots(const std::map<std::string, std::int32_t>& values_by_tag) {
    std::array<std::int32_t, 8> slots{};
    for (const auto& [tag, value] : values_by_tag) {
        std::string_view digits = tag;
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        // Digits only: no second sign, no blank.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
        const auto slot = engine::text::parse_int<std::uint32_t>(digits);
        // There are eight slots, so a tag of "8" or above is dropped.
        if (!slot || *slot >= slots.size()) continue;
        slots[*slot] = value;
    }
    return slots;
}

void update_profile_from_dto(DfmPlayerProfile& profile, const yeln_protocol::character::CharacterDto& character) {
    // Must run before the name is overwritten below, because a changed name is how another
    // character is recognised. For the same character the home region stays at its first value
    // while region_index follows every update.
    if (!profile.home_region_index || !engine::text::ascii_iequals(profile.name, character.name)) {
        profile.home_region_index = character.region_index;
    }
    const auto& s = character.stats;
    profile.experience_for_next_level = character.experience_for_next_level;
    profile.name = character.name;
    // Zero or a negative rank means none, and the region resource id below is treated the same
    // way.
    profile.rank = character.rank > 0 ? std::optional<std::int32_t>(character.rank) : std::nullopt;
    profile.region_res_id =
        character.region_res_id > 0 ? std::optional<std::int32_t>(character.region_res_id) : std::nullopt;
    profile.god_powers = god_power_slots(s.god_power_values_by_tag);
    profile.experience = character.experience;
    profile.experience_for_level = character.experience_for_level;
    profile.class_id = character.class_id;
    // A level that does not fit the signed field is held at the limit instead of wrapping.
    profile.level = engine::saturating_int_cast<std::int32_t>(character.level);
    profile.region_index = character.region_index;
    profile.strength = s.str;
    profile.dexterity = s.dex;
    profile.intelligence = s.int_;
    profile.stamina = s.sta;
    profile.willpower = s.con;
    profile.luck = s.kar;
    profile.remaining_attribute_points = s.remaining_attribute_points;
    profile.physical_attack = s.atk;
    profile.physical_defense = s.def;
    profile.magic_attack = s.matk;
    profile.magic_defense = s.mdef;
    profile.adventure_score = s.adventure_score;
    profile.grace = s.grace;
    profile.sin_value = s.sin_value;
    profile.merit = s.merit;
    profile.activity_points = s.activity_points;
    profile.battle_power = s.battle_power;
    profile.critical_rate = s.critical_rate_percent;
    profile.hit_rate = s.hit_rate_percent;
    profile.evasion_rate = s.evasion_rate_percent;
    profile.block_rate = s.block_rate_percent;
    profile.pvp_enabled = character.pvp_enabled;
    profile.pvp_mode = static_cast<std::uint8_t>(character.pvp_mode);
}

// Inserts a default profile, so readers find the resource before the first character arrives.
void plugin(engine::App& app) {
    app.insert_resource(DfmPlayerProfile{});
}

}  // namespace yeln_dfm_client::controller::player_profile
