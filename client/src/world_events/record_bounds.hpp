#pragma once
// How much the server's records can make the client hold. A hostile or broken
// server may list or spawn far more monsters, players, NPCs and effects than
// any scene has; each kind has a cap on what lives at once and on what is new
// within one second, well above a crowded real scene, so memory and frame
// time stay bounded whatever arrives. Beyond a bound the nearest or newest are
// kept, and each kind of breach is warned about once per world session.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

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
