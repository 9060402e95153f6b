#pragma once
// Failures of game files that every spawn or rebuild would meet again (a
// missing model, a missing effect) are said once a run: the file does not
// turn up while the client runs.

#include <string_view>

namespace yeln_client::said_once {

// True the first time `key` is given in this run, false after; safe from any thread.
bool first_time(std::string_view key);

}  // namespace yeln_client::said_once
