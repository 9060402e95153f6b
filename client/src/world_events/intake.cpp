/*
 * Decides for each server event whether it is applied now, held for a later frame or thrown away.
 * Once a frame the system joins the held queue with the new messages, puts each through the
 * readiness gate and passes the ready ones on, skill hits with a stagger time. Held events return
 * to a bounded queue that first merges superseded updates and only then drops entries. A count of
 * outstanding monster chunks and a rule for ride states keep the server's order intact across
 * frames, and a remembered gate signature spares the work when nothing has changed. The reset
 * functions bring the session's state back to its defaults.
 */
#include "world_events/intake.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <variant>

#include "core/game_keys.hpp"
#include "engine/core/text.hpp"
#include "world_events/equipment_visuals.hpp"

namespace yeln_client::net::server_event_apply {

namespace s2c = yeln_protocol::server_to_client;
using s2c::ServerKind;
using client_state::ClientState;

std::string normalize_scene_path(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
        else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// The returned view points into the event, so it must not be used once the event is moved or
// destroyed. Kinds that are not listed give nullopt, which the gate takes as belonging to no
// scene; a new kind with a scene path has to be added here to be held for its scene.
std::optional<std::string_view> event_scene_path(const s2c::ServerToClient& event) {
    return std::visit(
        [](const auto& e) -> std::optional<std::string_view> {
            using E = std::decay_t<decltype(e)>;
            namespace snap = yeln_protocol::snapshot;
            namespace pres = yeln_protocol::presence;
            namespace comb = yeln_protocol::combat;
            if constexpr (std::is_same_v<E, snap::SnapshotEvent> ||
                          std::is_same_v<E, yeln_protocol::social_state::ResurrectedEvent> ||
                          std::is_same_v<E, pres::CharacterUpdatedEvent>) {
                return e.self_player.scene_path;
            } else if constexpr (std::is_same_v<E, comb::MobHitEvent>) {
                // The player's record is optional in a monster hit. Without it the hit names no
                // scene, and the gate does not hold it back.
                if (!e.self_player) return std::nullopt;
                return e.self_player->scene_path;
            } else if constexpr (std::is_same_v<E, pres::PlayerJoinedEvent> ||
                                 std::is_same_v<E, pres::PlayerPositionEvent>) {
                return e.player.scene_path;
            } else if constexpr (std::is_same_v<E, pres::ObservedPlayerJoinedEvent>) {
                return e.player.scene_path;
            } else if constexpr (std::is_same_v<E, snap::MobSpawnedEvent>) {
                return e.mob.scene_path;
            } else if constexpr (std::is_same_v<E, snap::MobSnapshotEvent> ||
                                 std::is_same_v<E, snap::MobSnapshotChunkEvent> ||
                                 std::is_same_v<E, snap::MobDespawnedEvent> ||
                                 std::is_same_v<E, snap::MobTransformEvent> ||
                                 std::is_same_v<E, comb::MobVitalsEvent> ||
                                 std::is_same_v<E, pres::PlayerActionEvent> ||
                                 std::is_same_v<E, snap::PlayerSnapshotEvent> ||
                                 std::is_same_v<E, pres::PlayerTransformEvent> ||
                                 std::is_same_v<E, pres::ObservedPlayerAppearanceEvent> ||
                                 std::is_same_v<E, pres::ObservedTaxiStateEvent>) {
                return e.scene_path;
            } else {
                return std::nullopt;
            }
        },
        event.payload);
}

// Only events that carry the local player's own state may send the client to another scene. Events
// about monsters or other players can name a scene too, but they merely wait for it.
bool may_request_scene_load(ServerKind kind) {
    return kind == ServerKind::Snapshot || kind == ServerKind::Resurrected || kind == ServerKind::CharacterUpdated;
}

// The checks run from top to bottom and the first that fits decides. A scene request comes out
// only at the very end, when the scene is neither loaded, pending, covered by a running transition
// nor given up on. Nothing is changed here: the request and the log line are returned for the
// caller to act on.
ReadinessOutcome world_event_readiness(const s2c::ServerToClient& event, const ReadinessInputs& in) {
    const ServerKind kind = event.kind();
    const bool in_game = in.state == ClientState::InGame;
    // The equipment screens fill only in game, so these wait even without a scene.
    if (!in_game && (kind == ServerKind::CosmeticEquipmentSnapshot || kind == ServerKind::EquipmentSnapshot))
        return {Readiness::Defer, std::nullopt, std::nullopt};
    const auto scene = event_scene_path(event);
    if (!scene || scene->empty()) return {Readiness::Apply, std::nullopt, std::nullopt};
    // Tested before the state, so such an event is dropped outside the game as well and takes up
    // no room in the queue.
    if (scene_paths_match(*scene, game_keys::LOGIN_SCENE_PATH))
        return {Readiness::Drop, std::nullopt,
                ReadinessLog{engine::log::Level::Warn,
                             "Dropping gameplay world event for auth scene: " + std::string(*scene)}};
    if (!in_game) return {Readiness::Defer, std::nullopt, std::nullopt};
    if (in.loaded_scene && scene_paths_match(*in.loaded_scene, *scene)) {
        // Once another scene loads over it, what the loaded scene's events
        // would spawn lands in the next scene: they wait for a return.
        if (in.loading_scene && !scene_paths_match(*in.loading_scene, *in.loaded_scene))
            return {Readiness::Defer, std::nullopt,
                    ReadinessLog{engine::log::Level::Debug,
                                 "Deferring world event of a scene being left: " + std::string(*scene)}};
        return {Readiness::Apply, std::nullopt, std::nullopt};
    }
    // The scene has already been asked for. The caller refreshes this path before each event, so
    // events behind the one that made the request wait here without asking again.
    if (in.pending_scene && *in.pending_scene == *scene) return {Readiness::Defer, std::nullopt, std::nullopt};
    if (in.transition_in_progress)
        return {Readiness::Defer, std::nullopt,
                ReadinessLog{engine::log::Level::Info,
                             "Deferring world event during portal transition: " + std::string(*scene)}};
    // Given up on for this session: asking again would only fail again.
    if (in.unavailable && in.unavailable->contains(*scene)) return {Readiness::Defer, std::nullopt, std::nullopt};
    std::string line = "Deferring world event until gameplay scene is loaded: " + std::string(*scene);
    if (!may_request_scene_load(kind))
        // It waits for a scene only the server's own word about the player
        // may ask for; it comes round every frame, so quietly.
        return {Readiness::Defer, std::nullopt, ReadinessLog{engine::log::Level::Debug, std::move(line)}};
    return {Readiness::Defer, std::string(*scene), ReadinessLog{engine::log::Level::Info, std::move(line)}};
}

namespace {

// The entity whose older record a newer one of the same kind replaces.
std::optional<std::string> replaceable_key(const s2c::ServerToClient& event) {
    namespace snap = yeln_protocol::snapshot;
    namespace pres = yeln_protocol::presence;
    // The prefix keeps the kinds apart. For a monster with id 7, "mt:7" and "mv:7" are different
    // keys, so a newer transform never replaces a vitals update.
    if (const auto* e = std::get_if<snap::MobTransformEvent>(&event.payload)) return "mt:" + e->mob_id;
    if (const auto* e = std::get_if<yeln_protocol::combat::MobVitalsEvent>(&event.payload)) return "mv:" + e->mob_id;
    if (const auto* e = std::get_if<pres::PlayerTransformEvent>(&event.payload)) return "pt:" + e->character_id;
    if (const auto* e = std::get_if<pres::PlayerPositionEvent>(&event.payload)) return "pp:" + e->player.character.id;
    return std::nullopt;
}

const yeln_protocol::snapshot::MobSnapshotChunkEvent* snapshot_chunk(const s2c::ServerToClient& event) {
    return std::get_if<yeln_protocol::snapshot::MobSnapshotChunkEvent>(&event.payload);
}

}  // namespace

bool UnavailableScenes::contains(std::string_view path) const {
    // Only the argument is normalized, so entries of paths have to be stored in normalized form to
    // be found.
    return std::ranges::find(paths, normalize_scene_path(path)) != paths.end();
}

// Kinds listed here are the last to be dropped from a full queue. A new kind falls to the default
// and counts as droppable, so one the server will not repeat has to be added.
bool is_authoritative(ServerKind kind) {
    switch (kind) {
        case ServerKind::GuildSnapshot:
        case ServerKind::Snapshot:
        case ServerKind::MobSnapshot:
        case ServerKind::MobSnapshotChunk:
        case ServerKind::PlayerSnapshot:
        case ServerKind::InventorySnapshot:
        case ServerKind::CosmeticEquipmentSnapshot:
        case ServerKind::EquipmentSnapshot:
        case ServerKind::SceneTransitionAccepted:
        case ServerKind::SceneTransitionRejected:
        case ServerKind::LeaveWorldRejected:
        case ServerKind::WorldClosed:
        case ServerKind::CharacterUpdated:
        case ServerKind::Resurrected: return true;
        default: return false;
    }
}

// Takes out every held update that a later held event replaces, newest
// first so that each key's newest record is the one kept.
std::size_t DeferredWorldEvents::coalesce() {
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> restarted;  // scenes whose newest chunk set has begun
    std::vector<bool> keep(events.size(), true);
    std::size_t removed = 0;
    // With the queue "mt:7", "mv:7", "mt:7", the walk from the back stores the last key, then the
    // middle one, and finds the first already seen: one event is removed and two stay.
    for (std::size_t i = events.size(); i-- > 0;) {
        const auto& event = events[i];
        if (auto key = replaceable_key(event)) {
            if (!seen.insert(std::move(*key)).second) keep[i] = false;
        } else if (const auto* chunk = snapshot_chunk(event)) {
            // Going backwards, the first chunk 0 met marks where the scene's newest set begins,
            // and every chunk of that scene before it belongs to an older set. For chunks 0, 1, 0,
            // 1 the last two stay and the first two go. A newest set whose chunk 0 is not in the
            // queue replaces nothing.
            std::string scene = normalize_scene_path(chunk->scene_path);
            if (restarted.contains(scene)) keep[i] = false;
            else if (chunk->chunk_index == 0) restarted.insert(std::move(scene));
        }
        removed += keep[i] ? 0 : 1;
    }
    // The survivors are moved over from front to back, so they keep the order in which the server
    // sent them.
    std::deque<s2c::ServerToClient> kept;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (keep[i]) kept.push_back(std::move(events[i]));
    events = std::move(kept);
    replaceable_since_coalesce_ = 0;
    return removed;
}

DeferredWorldEvents::Trimmed DeferredWorldEvents::push_counted(s2c::ServerToClient event) {
    const ServerKind kind = event.kind();
    // Only these kinds can be replaced; without one since the last pass, a
    // new pass would find nothing.
    if (kind == ServerKind::MobTransform || kind == ServerKind::MobVitals || kind == ServerKind::PlayerTransform ||
        kind == ServerKind::PlayerPosition || kind == ServerKind::MobSnapshotChunk)
        ++replaceable_since_coalesce_;
    events.push_back(std::move(event));
    Trimmed trimmed;
    if (events.size() <= MAX_EVENTS) return trimmed;
    // Merging comes before dropping because it gives up only records that a later one replaces. If
    // it brings the queue back under the limit, the loop below drops nothing.
    if (replaceable_since_coalesce_ > 0) trimmed.coalesced = coalesce();
    while (events.size() > MAX_EVENTS) {
        // Nothing replaced is left: the oldest that the server would send
        // again goes, and only a queue of nothing else loses its oldest word.
        auto victim = std::ranges::find_if(events, [](const auto& e) { return !is_authoritative(e.kind()); });
        if (victim == events.end()) victim = events.begin();
        events.erase(victim);
        ++trimmed.dropped;
    }
    return trimmed;
}

std::deque<s2c::ServerToClient> DeferredWorldEvents::take() {
    std::deque<s2c::ServerToClient> out = std::move(events);
    // A moved-from deque is valid but its contents are unspecified, so it is emptied explicitly.
    clear();
    return out;
}

void DeferredWorldEvents::clear() { events.clear(); }

namespace {

// Both ride kinds yield the same sort of id, so a later event of either kind supersedes an earlier
// one of the same character. The pointer refers into the event; null means it is no ride event.
const std::string* ride_character_id(const s2c::ServerToClient& event) {
    if (const auto* e = std::get_if<yeln_protocol::presence::ObservedMountRideStateEvent>(&event.payload))
        return &e->character_id;
    if (const auto* e = std::get_if<yeln_protocol::presence::MountRideStateEvent>(&event.payload))
        return &e->character_id;
    return nullptr;
}

// Kinds whose player records carry a ride as the server saw it when it sent them.
bool carries_player_records(ServerKind kind) {
    switch (kind) {
        case ServerKind::Snapshot:
        case ServerKind::PlayerSnapshot:
        case ServerKind::PlayerJoined:
        case ServerKind::PlayerPosition:
        case ServerKind::ObservedPlayerJoined:
        case ServerKind::CharacterUpdated:
        case ServerKind::Resurrected: return true;
        default: return false;
    }
}

// Events about single monsters that must wait while snapshot chunks are outstanding, since the
// monster they name may be in a chunk still to come. The chunks themselves are not listed;
// otherwise the count could never go down.
bool holds_for_mob_snapshot(ServerKind kind) {
    return kind == ServerKind::MobSpawned || kind == ServerKind::MobDespawned || kind == ServerKind::MobTransform ||
           kind == ServerKind::MobVitals || kind == ServerKind::MobHit;
}

// The prefix keeps a player and a monster with the same id from being taken for one target. The
// last line relies on a target being one or the other, as std::get throws on anything else.
std::string hit_key(const yeln_protocol::combat::SkillHitTarget& target) {
    if (const auto* p = std::get_if<yeln_protocol::combat::SkillHitTarget::Player>(&target.value))
        return "player:" + p->character_id;
    return "mob:" + std::get<yeln_protocol::combat::SkillHitTarget::Mob>(target.value).mob_id;
}

// A skill without data, definition or cast time is spread over one second.
float cast_action_seconds(const yeln_dfm_client::skill_data::DfmSkillDataBundle* data, std::uint32_t skill_id) {
    if (!data) return 1.0f;
    const auto it = data->definitions.find(skill_id);
    if (it == data->definitions.end() || !it->second.cast_act_time) return 1.0f;
    const float d = *it->second.cast_act_time;
    // NaN and negative times both show the numbers at once.
    return d > 0.0f ? d : 0.0f;
}

}  // namespace

// Later indices overwrite earlier ones, which leaves the last ride event of each character. Every
// ride event in the batch has its character in the map, so the main loop can use at() without a
// check.
std::unordered_map<std::string, std::size_t> ride_state_indices(const std::vector<s2c::ServerToClient>& events) {
    std::unordered_map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (const auto* id = ride_character_id(events[i])) last[*id] = i;
    return last;
}

// Spreads the numbers of one skill evenly over its cast time. Each hit takes one slot plus one for
// each extra damage component. With the fallback of 1 second, a lead hit with one extra and two
// combo hits without any make 4 slots of 0.25 seconds, so the hits start at 0, 0.5 and 0.75. The
// result is keyed by index into events, whose order must not change before it is used.
std::unordered_map<std::size_t, StaggerOverride> skill_hit_stagger_overrides(
    const std::vector<s2c::ServerToClient>& events, const yeln_dfm_client::skill_data::DfmSkillDataBundle* skill_data) {
    using yeln_protocol::combat::DamageKind;
    using yeln_protocol::combat::SkillHitEvent;
    struct Hit {
        std::size_t index;
        const SkillHitEvent* event;
        std::string key;
    };
    std::vector<Hit> hits;
    // Only skill hits are collected, so other events lying between them do not split a group. The
    // stored pointers refer into events.
    for (std::size_t i = 0; i < events.size(); ++i)
        if (const auto* hit = std::get_if<SkillHitEvent>(&events[i].payload)) hits.push_back({i, hit, hit_key(hit->target)});

    std::unordered_map<std::size_t, StaggerOverride> overrides;
    std::size_t first = 0;
    while (first < hits.size()) {
        const Hit& lead = hits[first];
        std::size_t end = first + 1;
        // A group is a hit that is not ComboNumeric, followed by ComboNumeric ones with the same
        // skill, caster and target. A ComboNumeric hit that no such lead precedes forms a group of
        // its own and starts without delay.
        if (lead.event->damage_kind != DamageKind::ComboNumeric) {
            while (end < hits.size()) {
                const Hit& next = hits[end];
                if (next.event->damage_kind != DamageKind::ComboNumeric || next.event->skill_id != lead.event->skill_id ||
                    next.event->caster_character_id != lead.event->caster_character_id || next.key != lead.key)
                    break;
                ++end;
            }
        }
        std::uint64_t slots = 0;
        for (std::size_t h = first; h < end; ++h) slots += 1 + hits[h].event->extra_damage_components.size();
        slots = std::max<std::uint64_t>(slots, 1);
        const float step = cast_action_seconds(skill_data, lead.event->skill_id) / static_cast<float>(slots);
        std::uint64_t slot = 0;
        for (std::size_t h = first; h < end; ++h) {
            const Hit& hit = hits[h];
            const StaggerOverride value{static_cast<float>(slot) * step, step};
            overrides[hit.index] = value;
            const auto* mob = std::get_if<yeln_protocol::combat::SkillHitTarget::Mob>(&hit.event->target.value);
            // The monster hit the server sent just before belongs to this skill hit.
            for (std::size_t back = hit.index; mob && back-- > 0;) {
                const ServerKind kind = events[back].kind();
                // A monster hit that lies before an earlier skill hit goes with that one, so the
                // search ends here.
                if (kind == ServerKind::SkillHit) break;
                const auto* mob_hit = std::get_if<yeln_protocol::combat::MobHitEvent>(&events[back].payload);
                if (mob_hit && mob_hit->mob_id == mob->mob_id) {
                    // The nearest hit on the same monster gets the same timing as the skill hit,
                    // so the two stay in step.
                    overrides[back] = value;
                    break;
                }
            }
            slot += 1 + hit.event->extra_damage_components.size();
        }
        first = end;
    }
    return overrides;
}

namespace {

void emit(const std::optional<ReadinessLog>& log) {
    if (log) engine::log::emit(log->level, LOG_TARGET, log->text);
}

void report_overflow(const engine::ResMut<HeldEventOverflowWarning>& overflow, DeferredWorldEvents::Trimmed trimmed,
                     double now) {
    // Nothing was trimmed now and nothing waits to be reported. Counts left over from an earlier
    // run get past this line, so they are still reported when no further event is lost.
    if (trimmed.total() == 0 && overflow->unreported == 0 && overflow->unreported_coalesced == 0) return;
    HeldEventOverflowWarning next = *overflow;
    next.unreported += trimmed.dropped;
    next.unreported_coalesced += trimmed.coalesced;
    // Losses within the interval are added up and reported together by the first call after it
    // ends. The very first loss is reported at once.
    if (!next.last_warned_at || now - *next.last_warned_at >= HeldEventOverflowWarning::INTERVAL_SECONDS) {
        if (next.unreported_coalesced == 0) {
            engine::log::warn(LOG_TARGET, "Held world events exceeded {}; dropped the {} oldest",
                              DeferredWorldEvents::MAX_EVENTS, next.unreported);
        } else if (next.unreported == 0) {
            engine::log::warn(LOG_TARGET, "Held world events exceeded {}; coalesced {} superseded updates",
                              DeferredWorldEvents::MAX_EVENTS, next.unreported_coalesced);
        } else {
            engine::log::warn(LOG_TARGET,
                              "Held world events exceeded {}; coalesced {} superseded updates and dropped the {} oldest",
                              DeferredWorldEvents::MAX_EVENTS, next.unreported_coalesced, next.unreported);
        }
        next.unreported = 0;
        next.unreported_coalesced = 0;
        next.last_warned_at = now;
    }
    overflow.set_if_neq(next);
}

// The target, the party and where the player stands, as the run begins.
KeptOverArrivals kept_over_arrivals(const ServerEventUi& ui, const LocalPlayerRootQuery& local,
                                    const std::optional<std::string>& local_id) {
    KeptOverArrivals kept;
    if (ui.selected_target) {
        kept.target_mob = ui.selected_target->mob_id;
        kept.target_player = ui.selected_target->player_id;
    }
    // The player's own id is listed even without a party, and may appear twice if the member list
    // names it as well.
    if (local_id) kept.party.push_back(*local_id);
    if (ui.party && ui.party->party)
        for (const auto& member : ui.party->party->members) kept.party.push_back(member.character.id);
    // Only the first root counts. Without a root or a transform the position stays unset.
    for (auto [entity, transform, visual, taxi, recipe, name] : local) {
        if (transform) kept.player = transform->translation;
        break;
    }
    return kept;
}

}  // namespace

// The selected character and the pending player actions are for arms not
// built yet; they stay borrowed so the system still waits for them.
void server_event_apply_system(engine::Commands commands, engine::MessageReader<yeln_net_client::ServerWorldEvent> incoming,
                               engine::ResOpt<scene_state::DurizIrirCatalog> catalog, engine::ResMut<CameraMode> camera_mode,
                               engine::Res<yeln_net_client::SelectedCharacterSession> selected,
                               ServerEventQueries queries, ServerEventUi ui, ServerEventAssets assets, ClientStateRes state,
                               engine::ResOpt<scene_loader::SceneTerrain> terrain, ServerEventWorld world,
                               engine::ResMut<PendingPlayerActions> pending_player_actions, IntakeState intake,
                               engine::Local<HeldGate> gate) {
    // Collects what the gate reads apart from the event itself, together with the chunk count.
    // Anything new that the gate comes to depend on belongs here too, or a settled queue would not
    // be looked at again when it changes.
    const auto signature = [&] {
        GateSignature now;
        now.state = state ? state->get() : ClientState::Splash;
        if (terrain) now.loaded_scene = terrain->scene_path;
        now.pending_scene = world.pending_scene->path;
        now.transition_in_progress = world.transition->active();
        now.unavailable_scenes = intake.unavailable ? intake.unavailable->paths.size() : 0;
        now.pending_chunks = intake.chunks->remaining;
        if (intake.scene_load && intake.scene_load->active) now.loading_scene = intake.scene_load->scene_path;
        return now;
    };
    const GateSignature start = signature();
    // Nothing the gate reads has changed since every held event was deferred:
    // they would all wait again, so they stay in the queue untouched.
    const bool held_settled = gate->settled && *gate->settled == start;
    // Counts the events taken out of the queue in this run, so it is zero for a settled queue even
    // if that is not empty. Further down, an index below held marks an event that was already
    // waiting.
    const std::size_t held = held_settled ? 0 : world.deferred_events->events.size();
    if (held == 0 && incoming.is_empty()) return;

    // The queue is rebuilt from what waits again; it is marked changed only
    // when that differs from what it held.
    std::vector<s2c::ServerToClient> events;
    events.reserve(held + incoming.len());
    // Held events go in front of the new messages, because the server sent them earlier and the
    // ride and chunk rules depend on that order.
    if (!held_settled)
        for (auto& event : world.deferred_events.bypass_change_detection().take()) events.push_back(std::move(event));
    for (const auto& message : incoming.read()) events.push_back(message.message);
    bool deferred_first_chunk = false;
    bool gate_moved = false;  // the chunk count or the scene request changed during the run

    // This map and the stagger overrides are worked out on the full batch, before the loop moves
    // events away. Both hold indices into events, which is neither resized nor reordered from here
    // on.
    const auto ride_last = ride_state_indices(events);
    // A ride state waits behind every player record the server sent before it:
    // a record held back for its scene carries the ride as it was then, and
    // applied after the newer ride state it would take that ride back.
    bool holds_player_record =
        held_settled && std::ranges::any_of(world.deferred_events->events, [](const s2c::ServerToClient& e) {
            return carries_player_records(e.kind());
        });
    const auto staggers = skill_hit_stagger_overrides(events, world.skill_data ? &*world.skill_data : nullptr);
    const double now = world.time->elapsed_secs_f64();
    const std::optional<std::string> local_id =
        selected->character_id ? std::optional<std::string>(selected->character_id->to_string()) : std::nullopt;
    // Read only after the loop, so several equipment events in one run lead to a single rebuild of
    // the body, made from the final state.
    bool equipment_visuals_changed = false;
    NpcSpawnsThisRun npcs_spawned;
    KeptOverArrivals kept = kept_over_arrivals(ui, queries.local_body.roots, local_id);
    const DispatchParams dispatch{commands, catalog ? &*catalog : nullptr, camera_mode, queries, ui, assets, world,
                                  now, intake.level_ups, intake.immune_notices, local_id, pending_player_actions,
                                  terrain ? &*terrain : nullptr, equipment_visuals_changed, npcs_spawned,
                                  // Windows and warned flags are bookkeeping no system waits on.
                                  intake.bounds.bypass_change_detection(), kept};
    // Marks where the entries added by this run begin in each list, which
    // bound_new_combat_feedback needs to leave older ones alone.
    const CombatFeedbackLengths feedback_before = combat_feedback_lengths(*world.combat_feedback);

    // These inputs stay fixed for the whole run, except the pending scene, which is set again for
    // each event because an earlier one may have requested a load.
    ReadinessInputs inputs;
    inputs.state = state ? state->get() : ClientState::Splash;
    if (terrain) inputs.loaded_scene = terrain->scene_path;
    inputs.transition_in_progress = world.transition->active();
    if (intake.unavailable) inputs.unavailable = &*intake.unavailable;
    if (intake.scene_load && intake.scene_load->active && intake.scene_load->scene_path)
        inputs.loading_scene = *intake.scene_load->scene_path;

    std::size_t requeued_held = 0;
    bool queue_differs = false;
    DeferredWorldEvents::Trimmed trimmed;
    // Puts an event back into the queue and notes whether the queue will differ from before: a
    // returning event only raises requeued_held, a new arrival always makes a difference. The
    // event is moved from, so afterwards the loop may use only what it copied earlier, such as
    // kind.
    const auto defer = [&](std::size_t index, s2c::ServerToClient& event) {
        if (index < held) ++requeued_held;
        else queue_differs = true;
        if (const auto* c = std::get_if<yeln_protocol::snapshot::MobSnapshotChunkEvent>(&event.payload))
            deferred_first_chunk = deferred_first_chunk || c->chunk_index == 0;
        const auto t = world.deferred_events.bypass_change_detection().push_counted(std::move(event));
        trimmed.coalesced += t.coalesced;
        trimmed.dropped += t.dropped;
    };

    // The players this run spawns reach the world with its commands; a run
    // that stopped half-way left its own here, in the world by now.
    const auto forget_unapplied_players = [&] {
        if (!world.remote_player_registry->unapplied.empty())
            world.remote_player_registry.bypass_change_detection().unapplied.clear();
    };
    forget_unapplied_players();
    for (std::size_t i = 0; i < events.size(); ++i) {
        auto& event = events[i];
        const ServerKind kind = event.kind();
        // Comes before the readiness check, since even an event of the loaded scene must wait
        // until the outstanding chunks are in.
        if (intake.chunks->remaining > 0 && holds_for_mob_snapshot(kind)) {
            defer(i, event);
            continue;
        }
        if (const auto* id = ride_character_id(event)) {
            // A later ride change of the same character in this frame supersedes it.
            if (ride_last.at(*id) != i) continue;
            // Any held player record counts, whichever character it belongs to, so a ride state
            // may wait longer than strictly needed but never overtakes a record.
            if (holds_player_record) {
                defer(i, event);
                continue;
            }
        }
        const auto& pending_path = world.pending_scene->path;
        // The view refers into the pending scene resource, which may be replaced a few lines
        // below. It is used only by the readiness call that follows and is renewed for the next
        // event.
        inputs.pending_scene = pending_path ? std::optional<std::string_view>(*pending_path) : std::nullopt;
        ReadinessOutcome outcome = world_event_readiness(event, inputs);
        emit(outcome.log);

        const auto* chunk = std::get_if<yeln_protocol::snapshot::MobSnapshotChunkEvent>(&event.payload);
        // A first chunk that is thrown away starts nothing: counting it would
        // hold every monster event for chunks that never come.
        if (chunk && chunk->chunk_index == 0 && outcome.readiness != Readiness::Drop) {
            gate_moved = true;
            // A first chunk starts the count over. With a chunk_count of 3 it is set to 3, and
            // applying this same chunk lowers it to 2; if the chunk is deferred instead, it stays
            // at 3. A chunk_count of 0 is taken as 1, so the chunk itself is counted.
            intake.chunks.set_if_neq(PendingMobSnapshotChunks{std::max<std::uint32_t>(chunk->chunk_count, 1)});
        }
        if (outcome.scene_request) {
            gate_moved = true;
            // The request is made on a copy, so the resource is marked changed only if the result
            // differs.
            scene_state::PendingSceneLoad request = *world.pending_scene;
            scene_state::queue_initial_scene(request, std::move(*outcome.scene_request));
            world.pending_scene.set_if_neq(std::move(request));
        }

        switch (outcome.readiness) {
            case Readiness::Defer:
                defer(i, event);
                // Ride states later in this same run now have to wait as well.
                holds_player_record = holds_player_record || carries_player_records(kind);
                break;
            case Readiness::Drop: break;
            case Readiness::Apply: {
                const auto stagger = staggers.find(i);
                apply_server_world_event(event, dispatch,
                                         stagger == staggers.end() ? std::nullopt
                                                                   : std::optional<StaggerOverride>(stagger->second));
                // Only an applied chunk lowers the count, and one that arrives when nothing is
                // outstanding does not take it below zero.
                if (chunk && intake.chunks->remaining > 0) {
                    gate_moved = true;
                    intake.chunks.set_if_neq(PendingMobSnapshotChunks{intake.chunks->remaining - 1});
                }
                break;
            }
        }
    }
    forget_unapplied_players();
    if (combat_feedback_lengths(*world.combat_feedback) != feedback_before)
        bound_new_combat_feedback(world.combat_feedback.write(), feedback_before,
                                  intake.bounds.bypass_change_detection(), now);
    if (pending_player_actions->actions.size() > MAX_PENDING_PLAYER_ACTIONS) {
        auto& actions = pending_player_actions.write().actions;
        // Must come before the erase, while the oldest action, whose name it reports, is still at
        // the front.
        intake.bounds.bypass_change_detection().warn_once(BoundedRecord::PlayerAction, BoundBreach::LiveCap,
                                                          actions.front().action_name);
        actions.erase(actions.begin(),
                      actions.begin() + static_cast<std::ptrdiff_t>(actions.size() - MAX_PENDING_PLAYER_ACTIONS));
    }
    if (equipment_visuals_changed && catalog && catalog->archives)
        respawn_local_player_from_equipment_state(commands, queries.local_body, assets, *catalog->archives,
                                                  *ui.cosmetics, *ui.equipment, *ui.options, *ui.pets);
    // The queue counts as changed if a new event joined it, something was trimmed, or fewer events
    // came back than were taken out. Five taken and the same five returned leave it unmarked, and
    // so does a settled queue, where both numbers are 0.
    if (queue_differs || trimmed.total() > 0 || requeued_held != held) world.deferred_events.set_changed();
    // A held first chunk sets the chunk count again each time it is looked
    // at, so a queue holding one is looked at every run.
    const GateSignature end = signature();
    // Equal signatures alone are not enough: a snapshot of one chunk moves the count from 0 to 1
    // and back to 0 within a run. Such a run may have held events that would pass now, and
    // gate_moved makes the next run look at them again.
    if (start == end && !gate_moved && !deferred_first_chunk) gate->settled = end;
    else gate->settled.reset();
    report_overflow(intake.overflow, trimmed, now);
}

// The values are matched by position, so their order has to follow that of CombatFeedbackLengths.
CombatFeedbackLengths combat_feedback_lengths(const combat_feedback::PendingCombatFeedback& f) {
    return {f.damage.size(), f.skill_casts.size(), f.delayed_impacts.size(), f.generic_projectiles.size(),
            f.buff_pulses.size()};
}

// Limits how many new effects are let in, with one allowance shared by all five lists in the order
// of the calls below. With room for 10, 6 new damage entries and 7 new casts, all 6 and the newest
// 4 are kept, the 3 oldest new casts go, and nothing is left for the other lists. Entries from
// before the run are neither counted nor removed. Returns the number left out.
std::size_t bound_new_combat_feedback(combat_feedback::PendingCombatFeedback& f, const CombatFeedbackLengths& before,
                                      WorldRecordBounds& bounds, double now) {
    SpawnWindow& window = bounds.window(BoundedRecord::Effect);
    std::uint32_t room = window.room(now, MAX_NEW_EFFECTS_PER_SECOND);
    std::size_t left_out = 0;
    // Of each list's new entries the newest stay, as far as the share goes.
    const auto keep_newest = [&](auto& list, std::size_t length_before) {
        // A list that did not grow, or even got shorter, has no new entries to judge.
        if (list.size() <= length_before) return;
        const std::size_t added = list.size() - length_before;
        const std::size_t kept = std::min<std::size_t>(added, room);
        const auto first = list.begin() + static_cast<std::ptrdiff_t>(length_before);
        list.erase(first, first + static_cast<std::ptrdiff_t>(added - kept));
        left_out += added - kept;
        room -= static_cast<std::uint32_t>(kept);
        // The window is charged only for entries that stay, not for those left out.
        window.count += static_cast<std::uint32_t>(kept);
    };
    keep_newest(f.damage, before.damage);
    keep_newest(f.skill_casts, before.skill_casts);
    keep_newest(f.delayed_impacts, before.delayed_impacts);
    keep_newest(f.generic_projectiles, before.generic_projectiles);
    keep_newest(f.buff_pulses, before.buff_pulses);
    if (left_out > 0) bounds.warn_once(BoundedRecord::Effect, BoundBreach::SpawnRate, "damage numbers and casts");
    return left_out;
}

namespace {
// Assigns only when the value differs from the default, so resetting an untouched resource does
// not mark it as changed.
template <class T>
void reset_to_default(const engine::ResMut<T>& resource) {
    resource.set_if_neq(T{});
}
}  // namespace

// Each step writes only if there is something to clear, so a second reset in a row wakes no system
// that waits for changes. State added for a session has to be reset here too, or it carries over
// to the next character. The unavailable scenes and the chat are optional and are skipped when
// absent.
void reset_server_event_session(const SessionResources& s) {
    if (!s.deferred->events.empty()) s.deferred.write().clear();
    reset_to_default(s.chunks);
    reset_to_default(s.overflow);
    reset_to_default(s.visual_swaps);
    reset_to_default(s.observed_statuses);
    if (!s.players->entities.empty() || !s.players->missing_bodies.empty()) s.players.write().clear();
    reset_to_default(s.mobs);
    reset_to_default(s.local_taxi);
    reset_to_default(s.missing_mobs);
    reset_to_default(s.actions);
    reset_to_default(s.level);
    if (s.unavailable && !s.unavailable->paths.empty()) s.unavailable.write().paths.clear();
    reset_to_default(s.bounds);
    if (s.chat && !s.chat->messages.empty()) s.chat.write().clear_messages();
}

void reset_session_on_connect_disconnect_or_character_change(
    engine::MessageReader<yeln_net_client::WorldConnected> connected,
    engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
    engine::Res<yeln_net_client::SelectedCharacterSession> selected, engine::Local<SeenCharacter> seen,
    SessionResources session) {
    // A session that ends while the next one is already opening says nothing,
    // so its last lines are only known to be old when the next one starts.
    const bool bound = !connected.is_empty() || !disconnected.is_empty();
    // The messages are consumed only after bound has been taken from them, since both readers
    // would look empty afterwards. Consuming them also keeps one message from causing a reset in
    // the next run.
    connected.mark_all_read();
    disconnected.mark_all_read();
    // Compares with the id seen in the previous run. A reconnect and a change of character in the
    // same run share one reset.
    const bool character_changed = seen->id != selected->character_id;
    seen->id = selected->character_id;
    if (bound || character_changed) reset_server_event_session(session);
}

void reset_session_on_leaving_game(SessionResources session) { reset_server_event_session(session); }

// The session reset does not touch these lines, so they outlast a disconnect and stay until this
// runs.
void reset_system_lines_on_login(engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> lines) {
    if (lines && !lines->lines.empty()) lines.write().clear();
}

}  // namespace yeln_client::net::server_event_apply
