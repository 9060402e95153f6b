/*
 * Takes in a new record of the player's own character: it notes the maxima shown so far, lets the
 * level tracker judge whether the level rose, sends a level-up message if so, and then refreshes
 * the screens. The refresh must stay last, since it overwrites the maxima the message carries.
 */
#include "world_events/arms/character_update.hpp"

#include <utility>

#include "engine/core/num.hpp"
#include "engine/log/log.hpp"

namespace yeln_client::net::server_event_apply {

void apply_character_updated(const yeln_protocol::presence::CharacterUpdatedEvent& update,
                             const CharacterUpdateContext& ctx) {
    engine::log::info(LOG_TARGET, "Authoritative character stats updated.");
    const auto& hud = *ctx.screens.hero_hud;
    const auto previous_max_hp = engine::saturating_cast<std::int32_t>(hud.max_hp);
    const auto previous_max_mp = engine::saturating_cast<std::int32_t>(hud.max_mp);
    AuthoritativeLevelState level = *ctx.level_state;
    const bool leveled_up = level.observe_increase(update.self_player.character);
    ctx.level_state.set_if_neq(std::move(level));
    if (leveled_up) {
        LocalLevelUp up{update.self_player, previous_max_hp, previous_max_mp, std::nullopt, std::nullopt};
        // The first local root supplies the entity and position; without one the message still
        // goes out, with both left empty.
        for (auto [entity, transform, visual, taxi, recipe, name] : ctx.local_roots) {
            up.local_player = entity;
            if (transform) up.local_position = transform->translation;
            break;
        }
        ctx.level_ups.write(std::move(up));
    }
    refresh_local_character_fully(ctx.screens, ctx.skills, update.self_player);
}

}  // namespace yeln_client::net::server_event_apply
