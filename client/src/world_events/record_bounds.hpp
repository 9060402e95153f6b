#pragma once
// How much the server's records can make the client hold. A hostile or broken
// server may list or spawn far more monsters, players, NPCs and effects than
// any scene has; each kind has a cap on what lives at once and on what is new
// within one second, well above a crowded real scene, so memory and frame
// time stay bounded whatever arrives. Beyond a bound what the player cares
// about is kept (the target, the party and what stands nearest) and the
// oldest of the rest goes; each kind of breach is warned about once per
// world session.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/ecs/entity.hpp"

namespace yeln_client::net::server_event_apply {

// A busy scene shows a few hundred monsters at once (the herd the frame
// benchmarks move is 500); twice that and more is no scene the server means.
inline constexpr std::size_t MAX_REMOTE_MOBS = 1024;
// Two full monster lists a second (a scene's list and a repeat of it).
inline constexpr std::uint32_t MAX_NEW_MOBS_PER_SECOND = 2048;
// A crowded town holds a couple of hundred other players.
inline constexpr std::size_t MAX_REMOTE_PLAYERS = 512;
inline constexpr std::uint32_t MAX_NEW_PLAYERS_PER_SECOND = 1024;
// A scene places some dozens of NPCs.
inline constexpr std::size_t MAX_REMOTE_NPCS = 1024;
// Damage numbers, casts, impacts and pulses that server events add: a large
// fight with area hits on thirty targets gives some hundreds a second.
inline constexpr std::uint32_t MAX_NEW_EFFECTS_PER_SECOND = 1024;
// A full bound keeps this many of those nearest the player whatever their
// age: a flood far off does not take what the player stands among.
inline constexpr std::size_t NEAREST_KEPT = 128;
// Server-requested actions waiting to be played; the newest are kept.
inline constexpr std::size_t MAX_PENDING_PLAYER_ACTIONS = 256;
// The backpack shows three pages of 40 slots.
inline constexpr std::uint32_t BACKPACK_SLOTS = 120;
// Items of one inventory list, far above the slots there are.
inline constexpr std::size_t MAX_BACKPACK_ITEMS = 4096;

enum class BoundedRecord : std::uint8_t { Mob, RemotePlayer, Npc, Effect, PlayerAction, BackpackItem };
inline constexpr std::size_t BOUNDED_RECORD_KINDS = 6;

enum class BoundBreach : std::uint8_t {
    LiveCap,       // more at once than the cap: the oldest or farthest went
    SpawnRate,     // more new ones within a second than the cap: the rest waited out
    Duplicate,     // one id (or slot) twice in one list
    OutOfRange,    // a slot the screens do not have
};
inline constexpr std::size_t BOUND_BREACH_KINDS = 4;

// New arrivals within fixed one-second windows.
struct SpawnWindow {
    double started_at = -std::numeric_limits<double>::infinity();
    std::uint32_t count = 0;

    // True when one more fits into the window of `now`, and counts it.
    bool admit(double now, std::uint32_t per_second);
    // How many more fit into the window of `now`, counting none.
    std::uint32_t room(double now, std::uint32_t per_second);
    bool operator==(const SpawnWindow&) const = default;
};

// The order in which ids arrived, to let the oldest go first.
class ArrivalOrder {
public:
    // The id arrived now: it is the newest.
    void note(const std::string& id);
    void forget(const std::string& id);
    // The oldest id still noted, taken out of the order; none when empty.
    std::optional<std::string> take_oldest();
    // The oldest id that `kept` lets go, taken out of the order. The kept ones
    // passed over go to the back as if they had just arrived, so the next call
    // does not pass them again. None when every id is kept.
    template <class Kept>
    std::optional<std::string> take_oldest_unkept(Kept kept) {
        for (std::size_t passed = 0, live = size(); passed < live; ++passed) {
            auto oldest = take_oldest();
            if (!oldest || !kept(*oldest)) return oldest;
            note(*oldest);
        }
        return std::nullopt;
    }
    std::size_t size() const { return serials_.size(); }
    // Forgets every id that `keep` turns down.
    template <class Keep>
    void retain(Keep keep) {
        std::erase_if(serials_, [&](const auto& entry) { return !keep(entry.first); });
        compact();
    }
    void clear();
    bool operator==(const ArrivalOrder&) const = default;

private:
    void compact();
    std::deque<std::pair<std::uint64_t, std::string>> order_;
    std::unordered_map<std::string, std::uint64_t> serials_;
    std::uint64_t next_ = 0;
};

// What a full bound keeps over the newest arrivals, gathered once per run of
// the intake: the player's target, the player's party and the summons of its
// members and of the player, and what stands nearest the player.
struct KeptOverArrivals {
    std::optional<std::string> target_mob;
    std::optional<std::string> target_player;
    // The local character's id and the party members' ids.
    std::vector<std::string> party;
    std::optional<glm::vec3> player;
    // The ids of the NEAREST_KEPT nearest the player; worked out once, at a
    // run's first eviction of each kind.
    std::optional<std::unordered_set<std::string>> nearest_mobs;
    std::optional<std::unordered_set<std::string>> nearest_players;
    // Where the players spawned in this run stand: their entities reach the world after it.
    std::unordered_map<std::string, glm::vec3> players_spawned;
    // The players taken down in this run: their entities leave the world after it,
    // so a record behind it finds none of them and spawns the player anew.
    std::unordered_set<engine::Entity> players_despawned;

    bool in_party(std::string_view character_id) const;
};

// The ids of the `keep` nearest of (id, position) to `player`, ties broken by
// the order given; a distance that is not a number counts as farthest.
std::unordered_set<std::string> nearest_ids(std::vector<std::pair<const std::string*, glm::vec3>> candidates,
                                            glm::vec3 player, std::size_t keep);

// The spawn windows and the warnings given in one world session.
struct WorldRecordBounds {
    std::array<SpawnWindow, BOUNDED_RECORD_KINDS> windows{};
    std::array<std::array<bool, BOUND_BREACH_KINDS>, BOUNDED_RECORD_KINDS> warned{};

    SpawnWindow& window(BoundedRecord kind) { return windows[static_cast<std::size_t>(kind)]; }
    // Logs the breach's one warning of the session; later ones stay quiet.
    void warn_once(BoundedRecord kind, BoundBreach breach, std::string_view example);
    bool operator==(const WorldRecordBounds&) const = default;
};

// The line a breach is reported with.
std::string bound_breach_text(BoundedRecord kind, BoundBreach breach, std::string_view example);

}  // namespace yeln_client::net::server_event_apply
