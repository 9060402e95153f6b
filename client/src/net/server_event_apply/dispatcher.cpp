/*
 * Applies one server message to the client's state by visiting its payload; a full snapshot, a
 * character update, a resurrection and a rage change have an effect, and other payloads do
 * nothing. The first three end in the same refresh, which carries the character record into the
 * profile and, when full, into skills and hotkeys. The handlers share the DispatchContext, mostly
 * copying a resource, editing the copy and storing it only if it differs. A snapshot seeds the
 * level state that later character updates are compared with to detect a level-up.
 */
#include "net/server_event_apply/dispatcher.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "engine/core/num.hpp"
#include "engine/log/log.hpp"

namespace yeln_client::net::server_event_apply {

namespace s2c = yeln_protocol::server_to_client;
using s2c::ServerKind;
using yeln_protocol::world::WorldPlayerDto;

// With no local id known the answer is false for every character, even one whose id is empty.
bool is_local_character(const std::optional<std::string>& local_character_id, const std::string& character_id) {
    return local_character_id && *local_character_id == character_id;
}

// Names by kind what apply_server_world_event handles by payload type. Nothing ties the two lists
// together, so an arm added to one has to be added to the other.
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
    // An explicit stack replaces recursion, so a deep hierarchy cannot exhaust the call stack. For
    // A with children B and C, and D under B, the order is D, B, C, A.
    std::vector<Frame> stack{{entity}};
    // Holds the root from the start, so an entity reached twice, or a cycle back to the root, is
    // neither walked again nor despawned twice.
    std::unordered_set<engine::Entity> visited{entity};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto kids = children.get(top.entity);
        if (kids && top.next_child < (*kids)->size()) {
            const engine::Entity child = (**kids)[top.next_child++];
            // The push may move the stack's storage and leave `top` dangling, so the index was
            // advanced before it and the loop restarts right after it.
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
    // A negative class id becomes 0 before the cast, which would otherwise wrap it to a huge
    // unsigned number.
    next.class_id = static_cast<std::uint32_t>(std::max(character.class_id, 0));
    next.level = character.level;
    // Emptied first so that skills missing from the new record do not linger; if a skill id is
    // listed twice, the last level wins.
    next.learned_levels.clear();
    for (const auto& learned : character.skill_levels) next.learned_levels[learned.skill_id] = learned.level;
    skill.set_if_neq(std::move(next));
    // Write access is taken only when the slots differ, so an identical record leaves the hotkeys
    // untouched.
    if (hotkeys->slots != character.hotkey_assignments) hotkeys.write().slots = character.hotkey_assignments;
}

namespace {

// The HUD, the profile and, for a full refresh, the skill window and the
// hotkeys follow the character record.
void refresh_local_character(DispatchContext& ctx, const WorldPlayerDto& record, bool full) {
    const auto& character = record.character;
    // The faceplate and the active mount follow the record once the local
    // HUD and the remote-player registry provide their updates.
    auto profile = *ctx.world.player_profile;
    // Works on a copy of the current profile, so whatever the update does not set carries over.
    // The organization sits on the world record, not on the character, and is copied separately.
    yeln_dfm_client::controller::player_profile::update_profile_from_dto(profile, character);
    profile.organization = record.organization;
    ctx.world.player_profile.set_if_neq(std::move(profile));
    // A resurrection stops here and keeps skills and hotkeys as they are; snapshots and character
    // updates go on.
    if (!full) return;

    refresh_skills_and_hotkeys(ctx.ui.skill, ctx.ui.hotkeys, character);
}

template <class T>
std::string debug_count(const std::optional<std::vector<T>>& list) {
    // Keeps an absent list ("None") apart from an empty one ("Some(0)"), a difference that decides
    // below whether the monsters are cleared.
    return list ? "Some(" + std::to_string(list->size()) + ")" : std::string("None");
}

void apply_snapshot(const yeln_protocol::snapshot::SnapshotEvent& snapshot, DispatchContext& ctx) {
    engine::log::info(LOG_TARGET, "Received authoritative Snapshot. Players: {}, Mobs: {}, NPCs: {}",
                      snapshot.players.size(), debug_count(snapshot.mobs), debug_count(snapshot.npcs));
    ctx.camera_mode.set_if_neq(CameraMode{1});
    // The local body follows with the local player's spawn; the level seed
    // comes first so a snapshot never counts as a level-up.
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
        // Cleared only after the loop, which is still walking this same map.
        ctx.world.remote_mob_registry.write().entities.clear();
    }

    // Unlike the monsters, an absent NPC list acts as an empty one: `listed` stays empty and every
    // remote NPC is despawned. With "a" and "b" listed, an NPC whose placement id is "c" goes and
    // the other two stay.
    std::unordered_set<std::string> listed;
    if (snapshot.npcs)
        for (const auto& npc : *snapshot.npcs) listed.insert(npc.id);
    for (auto [entity, npc] : ctx.queries.remote_npcs)
        if (!listed.contains(npc.placement_id)) despawn_entity_tree(ctx.commands, ctx.queries.children, entity);
}

void apply_character_updated(const yeln_protocol::presence::CharacterUpdatedEvent& update, DispatchContext& ctx) {
    engine::log::info(LOG_TARGET, "Authoritative character stats updated.");
    const auto& hud = *ctx.ui.hero_hud;
    // The maxima are read from the HUD before anything is refreshed, so the level-up message
    // carries the old values. Out-of-range numbers are held at the 32-bit limits.
    const auto previous_max_hp = engine::saturating_cast<std::int32_t>(hud.max_hp);
    const auto previous_max_mp = engine::saturating_cast<std::int32_t>(hud.max_mp);
    AuthoritativeLevelState level = *ctx.world.level_state;
    const bool leveled_up = level.observe_increase(update.self_player.character);
    // Stored whether or not an increase was seen, so the next update is compared with the state
    // this one left.
    ctx.world.level_state.set_if_neq(std::move(level));
    if (leveled_up) {
        // Entity and position start empty and stay so when no local player exists; the message is
        // written all the same.
        LocalLevelUp up{update.self_player, previous_max_hp, previous_max_mp, std::nullopt, std::nullopt};
        for (auto [entity, transform] : ctx.queries.local_player) {
            up.local_player = entity;
            up.local_position = transform.translation;
            // The first match is enough; further ones are ignored.
            break;
        }
        ctx.level_ups.write(std::move(up));
    }
    refresh_local_character(ctx, update.self_player, true);
}

void apply_resurrected(const yeln_protocol::social_state::ResurrectedEvent& resurrected, DispatchContext& ctx) {
    engine::log::info(LOG_TARGET, "Authoritative resurrection completed. mode={}", resurrected.mode);
    refresh_local_character(ctx, resurrected.self_player, false);
}

void apply_rage(const yeln_protocol::social_state::RageStateEvent& rage, DispatchContext& ctx) {
    auto hud = *ctx.ui.hero_hud;
    // Negative values become 0, so current -5 of maximum 100 is stored as 0 of 100. The current
    // value is not capped at the maximum.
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
            // The branch is chosen at compile time for each payload type. There is no final else,
            // so a type not named here compiles to an empty visit.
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
