#include "world_events/dispatcher.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "engine/core/num.hpp"
#include "engine/log/log.hpp"
#include "world_events/equipment_visuals.hpp"
#include "world_events/hero_hud.hpp"

namespace yeln_client::net::server_event_apply {

namespace s2c = yeln_protocol::server_to_client;
using s2c::ServerKind;
using yeln_protocol::world::WorldPlayerDto;

bool is_local_character(const std::optional<std::string>& local_character_id, const std::string& character_id) {
    return local_character_id && *local_character_id == character_id;
}

bool has_arm(ServerKind kind) {
    switch (kind) {
        case ServerKind::Snapshot:
        case ServerKind::Resurrected:
        case ServerKind::CharacterUpdated:
        case ServerKind::RageState: return true;
        default: return false;
    }
}

void despawn_entity_tree(engine::Commands& commands, const ChildrenQuery& children, engine::Entity entity) {
    // Children first, in child order, then the entity itself.
    struct Frame {
        engine::Entity entity;
        std::size_t next_child = 0;
    };
    std::vector<Frame> stack{{entity}};
    std::unordered_set<engine::Entity> visited{entity};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto kids = children.get(top.entity);
        if (kids && top.next_child < (*kids)->size()) {
            const engine::Entity child = (**kids)[top.next_child++];
            if (visited.insert(child).second) stack.push_back({child});
            continue;
        }
        commands.entity(top.entity).try_despawn();
        stack.pop_back();
    }
}

void refresh_skills_and_hotkeys(const engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState>& skill,
                                const engine::ResMut<yeln_dfm_client::controller::hotkey::DfmHotkeyState>& hotkeys,
                                const yeln_protocol::character::CharacterDto& character) {
    auto next = *skill;
    next.class_id = static_cast<std::uint32_t>(std::max(character.class_id, 0));
    next.level = character.level;
    next.learned_levels.clear();
    for (const auto& learned : character.skill_levels) next.learned_levels[learned.skill_id] = learned.level;
    skill.set_if_neq(std::move(next));
    if (hotkeys->slots != character.hotkey_assignments) hotkeys.write().slots = character.hotkey_assignments;
}

namespace {

// The HUD, the profile and, for a full refresh, the skill window and the
// hotkeys follow the character record.
void refresh_local_character(DispatchContext& ctx, const WorldPlayerDto& record, bool full) {
    const auto& character = record.character;
    update_hud_from_player(ctx.ui.hero_hud, ctx.ui.exp, character);
    // The active mount follows the record once the remote-player registry lands.
    update_profile_from_dto(ctx.world.player_profile, character);
    if (ctx.world.player_profile->organization != record.organization)
        ctx.world.player_profile.write().organization = record.organization;
    if (!full) return;

    refresh_skills_and_hotkeys(ctx.ui.skill, ctx.ui.hotkeys, character);
}

void update_local_body(DispatchContext& ctx, const WorldPlayerDto& record) {
    if (!ctx.catalog || !ctx.catalog->archives) {
        engine::log::debug(LOG_TARGET, "No game archives open; the local body is not built.");
        return;
    }
    update_or_spawn_local_player_from_dto(ctx.commands, ctx.queries.local_body, ctx.assets, *ctx.catalog->archives,
                                          record, ctx.ui.cosmetics->items, ctx.ui.equipment->items, costume_mode_of(*ctx.ui.options),
                                          ctx.world.local_taxi_visual, ctx.now);
}

template <class T>
std::string debug_count(const std::optional<std::vector<T>>& list) {
    return list ? "Some(" + std::to_string(list->size()) + ")" : std::string("None");
}

void apply_snapshot(const yeln_protocol::snapshot::SnapshotEvent& snapshot, DispatchContext& ctx) {
    engine::log::info(LOG_TARGET, "Received authoritative Snapshot. Players: {}, Mobs: {}, NPCs: {}",
                      snapshot.players.size(), debug_count(snapshot.mobs), debug_count(snapshot.npcs));
    ctx.camera_mode.set_if_neq(CameraMode{1});
    // The predicted local actions start over here once local prediction lands.
    // An empty sink keeps its generation: nothing for the window to redo.
    if (!ctx.ui.system_messages->lines.empty()) ctx.ui.system_messages.write().clear();
    const bool is_game_master = snapshot.self_player.character.is_game_master;
    ctx.ui.game_master.set_if_neq(game_master::GameMasterState{
        is_game_master, is_game_master && ctx.ui.game_master->teleport_panel_open});
    update_local_body(ctx, snapshot.self_player);
    // Seeded so that a snapshot never counts as a level-up.
    ctx.world.level_state.set_if_neq([&] {
        AuthoritativeLevelState seeded = *ctx.world.level_state;
        seeded.reseed(snapshot.self_player.character);
        return seeded;
    }());
    refresh_local_character(ctx, snapshot.self_player, true);

    // A mob list, even an empty one, replaces every monster; none keeps them.
    if (snapshot.mobs && !ctx.world.remote_mob_registry->entities.empty()) {
        for (const auto& [id, entity] : ctx.world.remote_mob_registry->entities)
            despawn_entity_tree(ctx.commands, ctx.queries.children, entity);
        ctx.world.remote_mob_registry.write().entities.clear();
    }

    std::unordered_set<std::string> listed;
    if (snapshot.npcs)
        for (const auto& npc : *snapshot.npcs) listed.insert(npc.id);
    for (auto [entity, npc] : ctx.queries.remote_npcs)
        if (!listed.contains(npc.placement_id)) despawn_entity_tree(ctx.commands, ctx.queries.children, entity);
}

void apply_character_updated(const yeln_protocol::presence::CharacterUpdatedEvent& update, DispatchContext& ctx) {
    engine::log::info(LOG_TARGET, "Authoritative character stats updated.");
    const auto& hud = *ctx.ui.hero_hud;
    const auto previous_max_hp = engine::saturating_cast<std::int32_t>(hud.max_hp);
    const auto previous_max_mp = engine::saturating_cast<std::int32_t>(hud.max_mp);
    AuthoritativeLevelState level = *ctx.world.level_state;
    const bool leveled_up = level.observe_increase(update.self_player.character);
    ctx.world.level_state.set_if_neq(std::move(level));
    if (leveled_up) {
        LocalLevelUp up{update.self_player, previous_max_hp, previous_max_mp, std::nullopt, std::nullopt};
        for (auto [entity, transform, visual, taxi, recipe, name] : ctx.queries.local_body.roots) {
            up.local_player = entity;
            if (transform) up.local_position = transform->translation;
            break;
        }
        ctx.level_ups.write(std::move(up));
    }
    refresh_local_character(ctx, update.self_player, true);
}

void apply_resurrected(const yeln_protocol::social_state::ResurrectedEvent& resurrected, DispatchContext& ctx) {
    engine::log::info(LOG_TARGET, "Authoritative resurrection completed. mode={}", resurrected.mode);
    update_local_body(ctx, resurrected.self_player);
    refresh_local_character(ctx, resurrected.self_player, false);
}

void apply_rage(const yeln_protocol::social_state::RageStateEvent& rage, DispatchContext& ctx) {
    auto hud = *ctx.ui.hero_hud;
    hud.rage = static_cast<double>(std::max(rage.current, 0));
    hud.max_rage = static_cast<double>(std::max(rage.maximum, 0));
    hud.focus = rage.focus_active;
    ctx.ui.hero_hud.set_if_neq(std::move(hud));
}

}  // namespace

void apply_server_world_event(const s2c::ServerToClient& event, DispatchContext& ctx,
                              std::optional<StaggerOverride> stagger) {
    (void)stagger;  // read by the hit arms
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, yeln_protocol::snapshot::SnapshotEvent>) apply_snapshot(e, ctx);
            else if constexpr (std::is_same_v<E, yeln_protocol::presence::CharacterUpdatedEvent>)
                apply_character_updated(e, ctx);
            else if constexpr (std::is_same_v<E, yeln_protocol::social_state::ResurrectedEvent>)
                apply_resurrected(e, ctx);
            else if constexpr (std::is_same_v<E, yeln_protocol::social_state::RageStateEvent>)
                apply_rage(e, ctx);
        },
        event.payload);
}

}  // namespace yeln_client::net::server_event_apply
