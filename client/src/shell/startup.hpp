#pragma once
// The shell's share of start-up: the client log, crash reporting with its
// upload, the banners, and the game directory.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "crash_reporting/crash_session.hpp"

namespace yeln_client {

struct ShellStartup {
    std::filesystem::path log_path;
    std::optional<crash_reporting::CrashSession> crash_session;
};

// Resolves the log path, opens the crash-reporting session and installs its
// hook, starts the upload of pending reports to the game server, writes the
// banners and tells standard error where the log goes.
ShellStartup open_shell(std::string_view renderer_summary, std::string requested_backends);

// YELN_GAME_DIR taken exactly as given, else the executable's directory, else ".".
std::filesystem::path resolve_game_dir();

// A path as shown in messages (anything unprintable becomes U+FFFD).
std::string display_path(const std::filesystem::path& path);

}  // namespace yeln_client
