/*
 * Keeps a failure count and a retry frame for each key; pauses are counted in next_frame calls,
 * and a success forgets the key, so its next failure is reported again.
 */
#include "inventory/load_backoff.hpp"

#include <algorithm>

namespace yeln_client::inventory_load_backoff {

bool LoadBackoff::may_try(std::string_view key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() || frame_ >= it->second.retry_at;
}

bool LoadBackoff::failed(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(std::string(key), Entry{}).first;
    Entry& e = it->second;
    // The first, second and third failures pause 1, 2 and 4 frames; from the ninth on the shift
    // stays at 8, which gives 256.
    const std::uint32_t shift = std::min<std::uint32_t>(e.failures, 8);
    e.retry_at = frame_ + std::min<std::uint64_t>(std::uint64_t{1} << shift, MAX_PAUSE_FRAMES);
    ++e.failures;
    return e.failures == 1;
}

void LoadBackoff::succeeded(std::string_view key) {
    if (const auto it = entries_.find(key); it != entries_.end()) entries_.erase(it);
}

}  // namespace yeln_client::inventory_load_backoff
