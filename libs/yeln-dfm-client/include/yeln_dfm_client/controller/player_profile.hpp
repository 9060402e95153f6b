#pragma once
// The local character as the forms show it, and how the character record
// fills it. Plain data: the world events and the skill tree write it; the
// equipment, skill, nameplate and map screens read it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "yeln_protocol/character.hpp"
#include "yeln_protocol/guild.hpp"

namespace engine {
class App;
}

namespace yeln_dfm_client::controller::player_profile {

// Start values stand in until the first record arrives.
struct DfmPlayerProfile {
    std::optional<std::uint64_t> experience_for_next_level = 100;
    std::string name = "Adventurer";
    yeln_protocol::guild::PlayerOrganizationDto organization;
    std::optional<std::int32_t> rank = 128;
    // Taken once per character (see update_profile_from_dto).
    std::optional<std::int32_t> home_region_index;
    std::optional<std::int32_t> region_res_id = 1;
    std::array<std::int32_t, 8> god_powers{0, 12, 8, 15, 6, 3, 9, 0};
    std::uint64_t experience = 0;
    std::uint64_t experience_for_level = 0;
    std::int32_t class_id = 11;
    std::int32_t level = 42;
    std::int32_t region_index = 0;
    std::int32_t strength = 86;
    std::int32_t dexterity = 72;
    std::int32_t intelligence = 64;
    std::int32_t stamina = 78;
    std::int32_t willpower = 55;
    std::int32_t luck = 48;
    std::int32_t remaining_attribute_points = 5;
    std::int32_t physical_attack = 412;
    std::int32_t physical_defense = 318;
    std::int32_t magic_attack = 287;
    std::int32_t magic_defense = 264;
    std::int32_t adventure_score = 12450;
    std::int32_t grace = 320;
    std::int32_t sin_value = 0;
    std::int32_t merit = 890;
    std::int32_t activity_points = 45;
    std::int32_t battle_power = 5820;
    float critical_rate = 12.5f;
    float hit_rate = 94.0f;
    float evasion_rate = 18.0f;
    float block_rate = 6.0f;
    bool pvp_enabled = false;
    std::uint8_t pvp_mode = 0;
    bool operator==(const DfmPlayerProfile&) const = default;
};

// Eight slots, all 0, then each entry whose key is a decimal number 0..7
// (one leading "+" allowed) sets its slot; other keys are ignored.
std::array<std::int32_t, 8> god_power_slots(const std::map<std::string, std::int32_t>& values_by_tag);

// Overwrites the profile from the record. The home region is taken when the
// profile has none or the record names another character (names compared
// ignoring ASCII case), so it survives later region changes of the same
// character. The organization is not in this record; the caller copies it.
void update_profile_from_dto(DfmPlayerProfile& profile, const yeln_protocol::character::CharacterDto& character);

// Registers this module's resources; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::player_profile
