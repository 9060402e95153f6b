/*
 * Keeps the seen keys in one process-wide set; the lock spans lookup and insert, so only one
 * caller gets true.
 */
#include "core/said_once.hpp"

#include <mutex>
#include <set>
#include <string>

namespace yeln_client::said_once {

bool first_time(std::string_view key) {
    static std::mutex guard;
    static std::set<std::string, std::less<>> said;
    const std::lock_guard lock(guard);
    if (said.contains(key)) return false;
    said.emplace(key);
    return true;
}

}  // namespace yeln_client::said_once
