#include "shell/client_main.hpp"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "engine/app/app.hpp"
#include "engine/app/quit_signal.hpp"
#include "engine/json/writer.hpp"
#include "engine/log/log.hpp"
#include "platform/panic.hpp"
#include "platform/executable_path.hpp"
#include "platform/session_bus.hpp"
#include "diagnostics/renderer_selection.hpp"
#include "scene/scene_state.hpp"
#include "shell/app_assembly.hpp"
#include "shell/startup.hpp"
#include "shell/startup_log.hpp"
#include "shell/startup_notice.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client {

namespace {
namespace option_plus = yeln_dfm_client::controller::option_plus;

std::string quote_text(std::string_view text) {
    std::string out;
    engine::json::append_string(out, text);
    return out;
}

// Until the frame loop runs, a quit signal ends the process at once: the
// start-up's steps (the archives, a message box) may take long, and nothing
// but the run marker needs an orderly end. The handler only reads the
// marker's path, and only once it is written out whole.
char g_run_marker[4096];
std::atomic<bool> g_run_marker_known{false};

void remove_run_marker_now() noexcept {
#if !defined(_WIN32)
    if (g_run_marker_known.load()) (void)::unlink(g_run_marker);
#endif
}

void end_start_up_at_once_on_quit(const std::filesystem::path& run_marker) {
#if !defined(_WIN32)
    const std::string path = run_marker.string();
    if (path.empty() || path.size() >= sizeof g_run_marker) return;  // the frame loop's way then
    std::memcpy(g_run_marker, path.c_str(), path.size() + 1);
    g_run_marker_known.store(true);
    engine::set_quit_at_once(&remove_run_marker_now);
#else
    (void)run_marker;
#endif
}
}  // namespace

int run_client() {
    // First of all the quit handlers: a quit signal before the shell is open
    // is kept and ends the start-up at its next step; from then until the
    // frame loop it ends the process at once; in the frame loop, in order.
    engine::install_quit_signal_handlers();
    // Before any thread starts: it sets the environment.
    platform::refuse_session_bus_launch();
    engine::log::init_from_env();
    // What the load has to tell the player waits for the log, which the shell opens.
    const auto loaded = option_plus::load_saved_settings_telling();
    const auto& settings = loaded.settings;
    if (engine::quit_signal_pending()) return 0;  // nothing opened yet, nothing to undo

    const auto renderer = renderer_selection::resolve([] { return option_plus::load_or_create_saved_settings().renderer; });
    const std::string requested_backends = renderer.backends.to_string();
    auto shell = open_shell(renderer.message, requested_backends);
    end_start_up_at_once_on_quit(shell.crash_session->marker_path());
    // A quit that came before (or where the process cannot end at once): the
    // steps left are skipped; dropping the crash session removes the run
    // marker, so the run counts as ended cleanly.
    const auto quit_before = [&](std::string_view step) {
        if (!engine::quit_signal_pending()) return false;
        append_startup_log(shell.log_path, "Quit asked for during start-up; ending before " + std::string(step));
        return true;
    };
    const auto quit_at = [&](std::string_view step) {
        if (!quit_before(step)) return false;
        shell.crash_session.reset();
        return true;
    };
    if (quit_at("the settings notice")) return 0;
    if (loaded.problem) tell_player_at_startup(shell.log_path, *loaded.problem);
    if (quit_at("the game archives open")) return 0;

    const auto game_dir = resolve_game_dir();
    engine::log::eprintln("Loading archives from " + display_path(game_dir) + " \u2026");
    auto catalog = scene_state::load_game_catalog(game_dir);
    if (!catalog) {
        // The failure is recorded whatever the player does with its box: a
        // quit now closes the box, and the panic follows.
        engine::set_quit_at_once(nullptr);
        // The panic keeps its report and back trace in the log; the player reads the sentence.
        tell_player_at_startup(shell.log_path, game_archives_sentence(display_path(game_dir), catalog.error()));
        panic::panic("Failed to open game archives \u2014 set YELN_GAME_DIR.: " + quote_text(catalog.error()));
    }
    if (quit_at("the scenes are listed")) return 0;
    engine::log::eprintln("DurizIrir: SDK decoder statically linked");
    engine::log::eprintln("Discovering MAP\\*.SCE entries \u2026");
    scene_state::AvailableScenes scenes{catalog->archives->discover_map_scene_paths()};
    engine::log::eprintln("Found " + std::to_string(scenes.scenes.size()) + " scene files.");
    const std::string initial_scene = scene_state::resolve_scene_path();
    append_startup_log(shell.log_path, "game_dir=" + display_path(game_dir) + " initial_scene=" + initial_scene +
                                           " requested_backends=" + requested_backends);
    if (quit_at("the engine is built")) return 0;

    // The network says its goodbyes (bounded) beside the rest of the
    // teardown, not after it.
    std::thread goodbyes;
    {
        engine::App app;
        app_assembly::assemble(
            app, app_assembly::Assembly{
                     .engine = {.windowed = settings.display_toggles[0],
                                .initial_scene = initial_scene,
                                .backends = renderer.backends,
                                .file_log_layer = yeln_file_log_layer(),
                                .asset_root = display_path(platform::executable_dir_or_dot())},
                     .options = settings,
                     .catalog = std::move(*catalog),
                     .scenes = std::move(scenes),
                 });
        // From the first frame on, a quit goes through the frame loop, which
        // says the network's goodbyes. The exit status does not depend on it.
        engine::set_quit_at_once(nullptr);
        if (!quit_before("the first frame")) (void)app.run();
        if (auto network = app.world().remove_resource<yeln_net_client::NetClientRuntime>()) {
            auto owned = std::make_unique<yeln_net_client::NetClientRuntime>(std::move(*network));
            try {
                goodbyes = std::thread([owned = std::move(owned)]() mutable { owned.reset(); });
            } catch (const std::system_error&) {
                // No thread to spare: the goodbyes run here (the lambda took the runtime with it).
            }
        }
    }
    if (goodbyes.joinable()) goodbyes.join();
    // The crash session goes last: dropping it removes the run marker.
    shell.crash_session.reset();
    return 0;
}

}  // namespace yeln_client
