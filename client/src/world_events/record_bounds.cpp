/*
 * Does the bookkeeping that limits how many server records are taken in and how many stay. A
 * counter per one-second window limits new arrivals, a queue with serial numbers finds the oldest
 * id, and a distance selection names the ids worth keeping. These parts do not call each other and
 * remove no entity themselves; they only answer the caller's questions. Breaches end in a warning
 * that is logged once for each pair of kind and breach.
 */
#include "world_events/record_bounds.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "world_events/resources.hpp"

namespace yeln_client::net::server_event_apply {

// Asking for room first also opens a new window when one is due, so the count raised here belongs
// to the window of `now`.
bool SpawnWindow::admit(double now, std::uint32_t per_second) {
    if (room(now, per_second) == 0) return false;
    ++count;
    return true;
}

// A window opened at 10.0 covers times up to, but not including, 11.0. The initial start of minus
// infinity makes the first call open one. Though it counts nothing, the call can reset the window.
std::uint32_t SpawnWindow::room(double now, std::uint32_t per_second) {
    // A clock that went back, or is not a number, starts a window as well.
    if (!(now >= started_at && now - started_at < 1.0)) {
        // A stored NaN would fail every later comparison and reopen the window on each call, so
        // zero stands in.
        started_at = std::isfinite(now) ? now : 0.0;
        count = 0;
    }
    // The comparison comes first because the count can exceed a smaller limit passed later, and
    // the unsigned subtraction would wrap.
    return count >= per_second ? 0 : per_second - count;
}

// An id noted again gets a new serial, and its earlier queue entry stays behind as stale. After A,
// B, A the queue holds 0, 1 and 2 while A maps to 2, so the oldest is B.
void ArrivalOrder::note(const std::string& id) {
    const std::uint64_t serial = next_++;
    serials_.insert_or_assign(id, serial);
    order_.emplace_back(serial, id);
    compact();
}

// Only the map entry goes; the queue entry is skipped or swept later, which avoids searching the
// queue.
void ArrivalOrder::forget(const std::string& id) {
    if (serials_.erase(id) > 0) compact();
}

std::optional<std::string> ArrivalOrder::take_oldest() {
    while (!order_.empty()) {
        auto [serial, id] = std::move(order_.front());
        order_.pop_front();
        const auto it = serials_.find(id);
        // An entry of an id that left, or arrived again later, is stale.
        if (it == serials_.end() || it->second != serial) continue;
        serials_.erase(it);
        return id;
    }
    return std::nullopt;
}

// Serials start from zero again, which is sound because no old entry is left to match them.
void ArrivalOrder::clear() { *this = ArrivalOrder{}; }

// With 100 live ids the sweep waits for more than 264 entries and leaves exactly 100, so its cost
// is spread over many calls. The extra 64 keeps small queues from being swept constantly.
void ArrivalOrder::compact() {
    // Stale entries may not outgrow the live ones, whatever the churn.
    if (order_.size() <= 2 * serials_.size() + 64) return;
    std::erase_if(order_, [&](const auto& entry) {
        const auto it = serials_.find(entry.second);
        return it == serials_.end() || it->second != entry.first;
    });
}

// Ids are compared without regard to ASCII case.
bool KeptOverArrivals::in_party(std::string_view character_id) const {
    return std::ranges::any_of(party, [&](const std::string& member) {
        return engine::text::ascii_iequals(member, character_id);
    });
}

// The id pointers must stay valid until the return; the ids themselves are copied into the result.
// Repeated ids collapse, so the set can be smaller than `keep`.
std::unordered_set<std::string> nearest_ids(std::vector<std::pair<const std::string*, glm::vec3>> candidates,
                                            glm::vec3 player, std::size_t keep) {
    struct Ranked {
        float distance;
        std::size_t order;
        const std::string* id;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(candidates.size());
    for (const auto& [id, at] : candidates) {
        const glm::vec3 d = at - player;
        // Squared distances rank the same as distances, without the root.
        const float squared = glm::dot(d, d);
        // A NaN would break the ordering the selection relies on.
        ranked.push_back({std::isnan(squared) ? std::numeric_limits<float>::infinity() : squared, ranked.size(), id});
    }
    const std::size_t kept = std::min(keep, ranked.size());
    const auto nearer = [](const Ranked& a, const Ranked& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
    };
    // Only membership matters, so a partition around the cut replaces a full sort.
    if (kept < ranked.size())
        std::nth_element(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end(), nearer);
    std::unordered_set<std::string> out;
    out.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) out.insert(*ranked[i].id);
    return out;
}

namespace {

// A zero marks a figure the kind does not have; fill it in before reporting that breach for the
// kind.
struct KindWords {
    std::string_view plural;
    std::size_t live_cap;
    std::uint32_t per_second;
};

KindWords words(BoundedRecord kind) {
    switch (kind) {
        case BoundedRecord::Mob: return {"monsters", MAX_REMOTE_MOBS, MAX_NEW_MOBS_PER_SECOND};
        case BoundedRecord::RemotePlayer: return {"other players", MAX_REMOTE_PLAYERS, MAX_NEW_PLAYERS_PER_SECOND};
        case BoundedRecord::Npc: return {"NPCs", MAX_REMOTE_NPCS, 0};
        case BoundedRecord::Effect: return {"combat effects", 0, MAX_NEW_EFFECTS_PER_SECOND};
        case BoundedRecord::PlayerAction: return {"player actions", MAX_PENDING_PLAYER_ACTIONS, 0};
        case BoundedRecord::BackpackItem: return {"backpack items", MAX_BACKPACK_ITEMS, 0};
    }
    return {"records", 0, 0};
}

// An id from the server may be of any length; the line shows its start.
std::string shown(std::string_view text) {
    constexpr std::size_t MAX_SHOWN_BYTES = 64;
    if (text.size() <= MAX_SHOWN_BYTES) return std::string(text);
    // Steps back over UTF-8 continuation bytes so that no character is split. If a three-byte
    // character fills bytes 63 to 65, the cut moves from 64 to 63 and drops it whole.
    std::size_t end = MAX_SHOWN_BYTES;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "\u2026";
}

}  // namespace

std::string bound_breach_text(BoundedRecord kind, BoundBreach breach, std::string_view given) {
    const KindWords w = words(kind);
    const std::string example = shown(given);
    switch (breach) {
        case BoundBreach::LiveCap:
            if (kind == BoundedRecord::Mob || kind == BoundedRecord::RemotePlayer)
                return fmt::format("The server sent more than {} {} at once (such as {}); the target, the party "
                                   "and the nearest are kept, the oldest of the others let go. Not reported again "
                                   "this session.",
                                   w.live_cap, w.plural, example);
            return fmt::format("The server sent more than {} {} at once (such as {}); the newest are kept, "
                               "the others let go. Not reported again this session.",
                               w.live_cap, w.plural, example);
        case BoundBreach::SpawnRate:
            return fmt::format("The server sent more than {} new {} within a second (such as {}); the rest "
                               "of that second are not shown. Not reported again this session.",
                               w.per_second, w.plural, example);
        case BoundBreach::Duplicate:
            if (kind == BoundedRecord::BackpackItem)
                return fmt::format("The server gave {} to two items of one backpack list; the later item takes "
                                   "it. Not reported again this session.",
                                   example);
            return fmt::format("The server listed {} twice in one list of {}; the later record updates the "
                               "first. Not reported again this session.",
                               example, w.plural);
        // The kind plays no part in this text, which speaks of backpack slots whatever is passed.
        case BoundBreach::OutOfRange:
            return fmt::format("The server put {} outside the {} slots there are; it is kept but not shown. "
                               "Not reported again this session.",
                               example, BACKPACK_SLOTS);
    }
    return {};
}

// The enum values index the table directly, so a new kind or breach needs its count constant
// raised too.
void WorldRecordBounds::warn_once(BoundedRecord kind, BoundBreach breach, std::string_view example) {
    bool& given = warned[static_cast<std::size_t>(kind)][static_cast<std::size_t>(breach)];
    if (given) return;
    given = true;
    engine::log::warn(LOG_TARGET, "{}", bound_breach_text(kind, breach, example));
}

}  // namespace yeln_client::net::server_event_apply
