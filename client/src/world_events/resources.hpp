#pragma once
// The server-event module's resources and components: the held-back world
// events, the monster-snapshot chunk count, the registries and queues the
// dispatcher's arms fill, the local taxi seat memory and the last confirmed
// level. All of them belong to one world session and are reset with it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "characters/character_appearance.hpp"
#include "core/remote_mob.hpp"
#include "core/remote_npc.hpp"
#include "core/scene_transition.hpp"
#include "engine/ecs/entity.hpp"
#include "world_events/record_bounds.hpp"
#include "yeln_protocol/character.hpp"
#include "yeln_protocol/presence.hpp"
#include "yeln_protocol/server_message.hpp"
#include "yeln_protocol/world.hpp"
#include "core/remote_player.hpp"

namespace yeln_client::net::server_event_apply {

inline constexpr std::string_view LOG_TARGET = "yeln_client::net::server_event_apply";

// Events that name a scene the client is not in yet, oldest first. At the
// bound the updates that a later held event replaces go first (an older
// position or vitals record of the same entity, a chunk of a monster snapshot
// that a newer one restarted); then the oldest events the server may repeat;
// the server's authoritative word (snapshots, transitions and their answers,
// the world's close, character and resurrection records) only when nothing
// else is left.
struct DeferredWorldEvents {
    static constexpr std::size_t MAX_EVENTS = 8192;
    std::deque<yeln_protocol::server_to_client::ServerToClient> events;

    struct Trimmed {
        std::size_t coalesced = 0;  // superseded updates taken out
        std::size_t dropped = 0;    // events lost for good
        std::size_t total() const { return coalesced + dropped; }
    };

    // Appends and keeps the queue within the bound; how many left it.
    std::size_t push(yeln_protocol::server_to_client::ServerToClient event) { return push_counted(std::move(event)).total(); }
    Trimmed push_counted(yeln_protocol::server_to_client::ServerToClient event);
    // Empties the queue, handing its events over in order.
    std::deque<yeln_protocol::server_to_client::ServerToClient> take();
    void clear();

private:
    std::size_t coalesce();
    std::size_t replaceable_since_coalesce_ = 0;
};

// What the bound never throws away while anything else is held.
bool is_authoritative(yeln_protocol::server_to_client::ServerKind kind);

// Scenes of this world session that the client has given up on (not in the
// game data, or failing to load again and again): events for them wait
// without asking for the scene once more, until the session ends.
struct UnavailableScenes {
    std::vector<std::string> paths;  // normalised
    bool contains(std::string_view path) const;
    bool operator==(const UnavailableScenes&) const = default;
};

// While above 0 a chunked monster snapshot is arriving and single-monster
// events wait for it.
struct PendingMobSnapshotChunks {
    std::uint32_t remaining = 0;
    bool operator==(const PendingMobSnapshotChunks&) const = default;
};

// Overflow of the held queue is reported, but at most once per interval so a
// scene that never loads cannot flood the log.
struct HeldEventOverflowWarning {
    static constexpr double INTERVAL_SECONDS = 5.0;
    std::uint64_t unreported = 0;
    std::uint64_t unreported_coalesced = 0;
    std::optional<double> last_warned_at;
    bool operator==(const HeldEventOverflowWarning&) const = default;
};

// The taxi seat the local body was last built for.
struct LocalTaxiVisualState {
    struct Record {
        std::optional<std::string> host_character_id;
        double recorded_at = 0.0;
        std::optional<std::uint8_t> seat_index;
        bool operator==(const Record&) const = default;
    };
    static constexpr double REBUILD_THROTTLE_SECONDS = 0.25;
    static constexpr double REBUILD_BACKOFF_MAX_SECONDS = 8.0;
    std::optional<Record> record;
    // Builds that failed in a row, and when the next may be tried: a body whose
    // files are missing is retried with back-off, not on every record.
    std::uint32_t failed_rebuilds = 0;
    double retry_at = 0.0;

    bool rebuild_is_backing_off(double now) const { return failed_rebuilds > 0 && now < retry_at; }
    void rebuild_failed(double now) {
        if (failed_rebuilds < 64) ++failed_rebuilds;
        const auto doublings = std::min<std::uint32_t>(failed_rebuilds - 1, 10);
        const double delay = REBUILD_THROTTLE_SECONDS * static_cast<double>(std::uint64_t{1} << doublings);
        retry_at = now + std::min(delay, REBUILD_BACKOFF_MAX_SECONDS);
    }

    // A rebuild for the same host and seat within the throttle is redundant.
    bool rebuild_is_redundant(const std::optional<std::string>& host, std::optional<std::uint8_t> seat,
                              double now) const {
        return record && record->host_character_id == host && record->seat_index == seat &&
               now - record->recorded_at < REBUILD_THROTTLE_SECONDS;
    }
    bool operator==(const LocalTaxiVisualState&) const = default;
};

// The last server-confirmed (character id, level).
struct AuthoritativeLevelState {
    std::optional<std::string> character_id;
    std::uint32_t level = 0;

    void reseed(const yeln_protocol::character::CharacterDto& character) {
        character_id = character.id;
        level = character.level;
    }
    // True only for a higher level of the same character; another character
    // re-seeds without counting as an increase.
    bool observe_increase(const yeln_protocol::character::CharacterDto& character) {
        if (character_id != character.id) {
            reseed(character);
            return false;
        }
        if (character.level <= level) return false;
        level = character.level;
        return true;
    }
    bool operator==(const AuthoritativeLevelState&) const = default;
};

// Everything a remote player's rebuilt entity is made from.
struct PendingVisualSwap {
    RemotePlayer player;  // what the new entity's component receives
    character_appearance::CharacterAppearanceRecipe recipe;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    double time = 0.0;  // stamped on the new entity's first pose sample
    bool operator==(const PendingVisualSwap&) const = default;
};

// Character id to the remote player's root entity.
struct RemotePlayerRegistry {
    std::unordered_map<std::string, engine::Entity> entities;
    // The entities spawned during the current run of the intake, with what
    // each is built from: their components reach the world only after the
    // run, so a later record of the same run goes to these values instead of
    // taking the player for gone (and building him twice, or dropping his
    // mount). Emptied once the run is over.
    std::unordered_map<engine::Entity, PendingVisualSwap> unapplied;
    // When each character's entity was first spawned: the oldest goes first
    // when there are too many.
    ArrivalOrder arrivals;
    // The body files found missing this session, each said once.
    std::unordered_set<std::string> missing_bodies;
    // Forgets every entry, keeping the map's storage; despawns nothing.
    void clear() {
        entities.clear();
        unapplied.clear();
        arrivals.clear();
        missing_bodies.clear();
    }
    bool operator==(const RemotePlayerRegistry&) const = default;
};

// Monster id to the monster's root entity.
struct RemoteMobRegistry {
    std::unordered_map<std::string, engine::Entity> entities;
    // Registered entities spawned during the current run of the intake, whose
    // components reach the world only after it: not yet found is not gone.
    // Each keeps the component it is given, so later records of the same run
    // (a burst of positions after the spawn) update it instead of being lost.
    std::unordered_map<engine::Entity, RemoteMob> unapplied;
    // When each monster was spawned: the oldest goes first when there are too many.
    ArrivalOrder arrivals;
    // The player's target, kept through a chunked set that has not named it
    // yet: it goes at the set's last chunk unless a chunk names it.
    std::optional<std::string> target_awaiting_set;
    bool operator==(const RemoteMobRegistry&) const = default;
};

// Monster body stems that failed to spawn: their monsters are shown by a
// stand-in without asking the archives again, and the failure is said once,
// until the next scene or session tries them again.
struct MissingMobSpawns {
    std::unordered_set<std::string> body_stems;
    bool operator==(const MissingMobSpawns&) const = default;
};

// At most one queued body rebuild per remote character; a newer one replaces it.
struct PendingVisualSwaps {
    std::unordered_map<std::string, PendingVisualSwap> by_character;
    bool operator==(const PendingVisualSwaps&) const = default;
};

// Observed players' combat statuses waiting for the transform-body system;
// a newer list for a character replaces the older one whole.
struct PendingObservedPlayerStatuses {
    std::unordered_map<std::string, std::vector<yeln_protocol::world::ObservedCombatStatusDto>> by_character;
    bool operator==(const PendingObservedPlayerStatuses&) const = default;
};

// Server-requested actions waiting to be played.
struct PendingPlayerActions {
    std::vector<yeln_protocol::presence::PlayerActionEvent> actions;
    bool operator==(const PendingPlayerActions&) const = default;
};

// A played server action holds its last frame: the clip stops just before
// `end_time` (seconds of clip time).
struct FreezePlayerActionAtEnd {
    float end_time = 0.0f;
    bool operator==(const FreezePlayerActionAtEnd&) const = default;
};

// A broken mining node stays shown for `remaining` seconds more.
struct MiningBreakPresentation {
    float remaining = 0.0f;
    bool operator==(const MiningBreakPresentation&) const = default;
};

// One strike on a mining node, on an entity of its own: the strike sound
// once `sound_delay` has run out, then the impact effect, then it is gone.
struct PendingMiningImpact {
    glm::vec3 position{0.0f};  // the node's ground position
    float sound_delay = 0.0f;
    float impact_delay = 0.0f;
    bool sound_played = false;
    bool operator==(const PendingMiningImpact&) const = default;
};

}  // namespace yeln_client::net::server_event_apply
