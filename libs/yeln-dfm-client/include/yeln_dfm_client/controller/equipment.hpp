#pragma once
// The equipment form's state, built from the player profile, and the
// controller that edits it on the player's clicks: attribute points, titles
// and outfits. The equipment screen reads it; the tab panel writes `page`.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/system_param.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_dfm_client::controller::equipment {

struct DfmEquipState {
    std::string name;
    std::string title;  // empty: none
    std::string realm_name;
    std::string kingdom_name, legion_name, guild_name;
    std::string faith;
    std::string pvp_mode_label;
    std::string peerage;
    std::string ranking;
    std::vector<std::string> outfits;
    std::vector<std::string> title_categories;
    std::vector<std::vector<std::string>> titles;  // one list per category
    std::optional<std::size_t> selected_title;
    std::array<std::uint32_t, 8> god_powers{};
    std::uint32_t class_id = 0, level = 0;
    std::uint32_t strength = 0, dexterity = 0, intelligence = 0, stamina = 0, willpower = 0, luck = 0;
    std::uint32_t remaining_points = 0;
    std::uint32_t physical_attack = 0, physical_defense = 0, magic_attack = 0, magic_defense = 0;
    std::uint32_t adventure_score = 0, merit = 0, activity_points = 0, battle_power = 0;
    std::int32_t grace = 0, sin_value = 0;  // signed as the server sends them; shown with their sign
    float critical_rate = 0, hit_rate = 0, evasion_rate = 0, block_rate = 0;
    std::uint32_t title_category = 0;
    std::uint32_t outfit_index = 0;
    std::uint32_t page = 0;  // the form's tab page
    bool title_shown = false;

    DfmEquipState();  // the one built from the default profile
    static DfmEquipState from_profile(const player_profile::DfmPlayerProfile& profile);
    // Rebuilds from the profile, keeping what the player chose. Without
    // `reset` the attributes and points spent here but not yet confirmed
    // survive too.
    void refresh_from_profile(const player_profile::DfmPlayerProfile& profile, std::uint32_t fallback_class_id,
                              bool reset);
    bool operator==(const DfmEquipState&) const = default;

private:
    void fill(const player_profile::DfmPlayerProfile& profile);
};

// "Peace" unless PvP is on with a known mode 1..8.
std::string pvp_mode_label(bool pvp_enabled, std::uint8_t mode);

void tick_equip_interactions(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                             engine::ResMut<DfmEquipState> equip,
                             engine::Query<engine::Mut<widget::DfmComboBox>> combos);

// Registers this module's resources and systems; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::equipment
