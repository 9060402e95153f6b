/*
 * Opens the log path and crash session that the rest of start-up runs on, and finds the folder of
 * the game's archives. open_shell hands path and session back in one ShellStartup, and run_client
 * drops the session last of all. The panic hook goes in early, so the steps after it run with the
 * hook in place.
 */
#include "shell/startup.hpp"

#include "engine/core/env.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "platform/executable_path.hpp"
#include "shell/startup_log.hpp"
#include "yeln_net_client/config.hpp"

namespace yeln_client {

std::string display_path(const std::filesystem::path& path) {
    return engine::text::to_valid_utf8_lossy(path.string());
}

ShellStartup open_shell(std::string_view renderer_summary, std::string requested_backends) {
    ShellStartup shell;
    shell.log_path = resolve_log_path();
    // The session is built on the log path, so the path has to be resolved first.
    shell.crash_session.emplace(crash_reporting::CrashSession::initialize(shell.log_path, std::move(requested_backends)));
    shell.crash_session->install_panic_hook();
    const auto config = yeln_net_client::NetClientConfig::from_env();
    shell.crash_session->upload_pending_in_background(config.game_server_url);
    append_startup_log(shell.log_path, "YELN client starting");
    append_startup_log(shell.log_path, renderer_summary);
    engine::log::eprintln(renderer_summary);
    engine::log::eprintln("Writing client log to " + display_path(shell.log_path));
    return shell;
}

std::filesystem::path resolve_game_dir() {
    if (auto dir = engine::env::var("YELN_GAME_DIR")) return std::filesystem::path(*dir);
    return platform::executable_dir_or_dot();
}

}  // namespace yeln_client
