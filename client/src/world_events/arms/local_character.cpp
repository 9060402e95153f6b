/*
 * Spreads one record of the local character over the client: the HUD, pets and profile first,
 * then, in the full refresh, the skill window and hotkeys. The body is a separate path that the
 * callers take on their own, and it needs open game archives. State that is compared here is
 * copied or read first and written on a difference.
 */
#include "world_events/arms/local_character.hpp"

#include <algorithm>
#include <utility>

#include "engine/log/log.hpp"
#include "world_events/equipment_visuals.hpp"
#include "world_events/hero_hud.hpp"
#include "world_events/remote_registry.hpp"

namespace yeln_client::net::server_event_apply {

void refresh_skills_and_hotkeys(const engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState>& skill,
                                const engine::ResMut<yeln_dfm_client::controller::hotkey::DfmHotkeyState>& hotkeys,
                                const yeln_protocol::character::CharacterDto& character) {
    auto next = *skill;
    // A new class also moves the skill tree to it, as the tree's own copy from
    // the profile does; the tree sees no change once this has written the class.
    if (const std::int32_t cls = std::max(character.class_id, 0); cls != next.character_class) {
        // A negative class id counts as 0. The selected skill belonged to the old class, so it is
        // dropped with the change.
        next.character_class = cls;
        next.active_class = cls;
        next.selected_skill.reset();
    }
    // Capped before the cast so that a huge level cannot turn negative: 3000000000 becomes
    // 2147483647.
    next.character_level = static_cast<std::int32_t>(std::min<std::uint32_t>(character.level, INT32_MAX));
    // Emptied first, or a skill missing from the new record would keep its old level. If a skill
    // is listed twice, the later entry wins.
    next.learned_levels.clear();
    for (const auto& learned : character.skill_levels) next.learned_levels[learned.skill_id] = learned.level;
    ++next.records_applied;
    skill.set_if_neq(std::move(next));
    // Compared through the read side; write() is taken only on a difference.
    if (hotkeys->slots != character.hotkey_assignments) hotkeys.write().slots = character.hotkey_assignments;
}

void refresh_local_character(const LocalCharacterScreens& screens, const yeln_protocol::world::WorldPlayerDto& record) {
    const auto& character = record.character;
    update_hud_from_player(screens.hero_hud, screens.exp, character);
    sync_pet_active_mount_from_player(screens.pets, record);
    update_profile_from_dto(screens.player_profile, character);
    if (screens.player_profile->organization != record.organization)
        screens.player_profile.write().organization = record.organization;
}

void refresh_local_character_fully(const LocalCharacterScreens& screens, const SkillScreens& skills,
                                   const yeln_protocol::world::WorldPlayerDto& record) {
    refresh_local_character(screens, record);
    refresh_skills_and_hotkeys(skills.skill, skills.hotkeys, record.character);
}

void update_local_body(const LocalBodyContext& body, const yeln_protocol::world::WorldPlayerDto& record) {
    // Both the catalog pointer and its archives may be absent, and both are dereferenced below.
    if (!body.catalog || !body.catalog->archives) {
        engine::log::debug(LOG_TARGET, "No game archives open; the local body is not built.");
        return;
    }
    update_or_spawn_local_player_from_dto(body.commands, body.queries, body.assets, *body.catalog->archives, record,
                                          body.cosmetics.items, body.equipment.items, costume_mode_of(body.options),
                                          body.local_taxi_visual, body.now);
}

}  // namespace yeln_client::net::server_event_apply
