/*
 * Converts character data into the values the HUD shows: hit points, mana, level, resource name
 * and experience progress. update_hud_from_player is the entry point and fills the hero and
 * experience states together, while target_hp_ratio serves as a separate helper.
 */
#include "yeln_dfm_client/controller/hud.hpp"

#include <algorithm>

#include "engine/app/app.hpp"

namespace yeln_dfm_client::controller::hud {

// Negative ids count as 0, and ids outside the listed ranges fall through to Rage.
std::string_view hero_resource_name(std::int32_t class_id) {
    const std::int32_t id = std::max(class_id, 0);
    if (id >= 211 && id <= 213) return "Vigor";
    if ((id >= 22 && id <= 23) || (id >= 220 && id <= 239)) return "Elemental Energy";
    if (id >= 322 && id <= 323) return "Divine Power";
    return "Rage";
}

double target_hp_ratio(double current, double maximum) {
    // Written as a negation so that a NaN maximum is rejected along with zero and negative ones.
    if (!(maximum >= 1.0)) return 0.0;
    const double ratio = current / maximum;
    return ratio >= 0.0 ? std::min(ratio, 1.0) : 0.0;  // NaN gives 0
}

DfmExpState exp_state_from(std::uint64_t experience, std::uint64_t experience_for_level,
                           std::optional<std::uint64_t> experience_for_next_level) {
    // In doubles, as the bar draws them; the differences may be negative before clamping.
    const double base = static_cast<double>(experience_for_level);
    const double next = static_cast<double>(experience_for_next_level.value_or(100));
    // The span is kept at 1 or more so it can serve as a divisor. Experience 1500 in a level
    // running from 1000 to 3000 gives 500 of 2000.
    return {std::max(static_cast<double>(experience) - base, 0.0), std::max(next - base, 1.0)};
}

void update_hud_from_player(DfmHeroHudState& hud, DfmExpState& exp,
                            const yeln_protocol::character::CharacterDto& character) {
    const auto& s = character.stats;
    hud.name = character.name;
    hud.secondary_text.reset();
    hud.hp = s.current_hp;
    hud.max_hp = s.max_hp;
    hud.mp = s.current_mp;
    hud.max_mp = s.max_mp;
    hud.level = character.level;
    hud.resource_name = std::string(hero_resource_name(character.class_id));
    exp = exp_state_from(character.experience, character.experience_for_level, character.experience_for_next_level);
}

void plugin(engine::App& app) {
    app.insert_resource(DfmTargetHudState{});
    app.insert_resource(DfmHeroHudState{});
    app.insert_resource(DfmExpState{});
}

}  // namespace yeln_dfm_client::controller::hud
