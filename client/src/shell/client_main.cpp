#include "shell/client_main.hpp"

#include <utility>

#include "engine/app/app.hpp"
#include "engine/app/quit_signal.hpp"
#include "engine/json/writer.hpp"
#include "engine/log/log.hpp"
#include "platform/panic.hpp"
#include "platform/executable_path.hpp"
#include "diagnostics/renderer_selection.hpp"
#include "scene/scene_state.hpp"
#include "shell/app_assembly.hpp"
#include "shell/startup.hpp"
#include "shell/startup_log.hpp"
#include "shell/startup_notice.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"

namespace yeln_client {

namespace {
namespace option_plus = yeln_dfm_client::controller::option_plus;

std::string quote_text(std::string_view text) {
    std::string out;
    engine::json::append_string(out, text);
    return out;
}
}  // namespace

int run_client() {
    // First of all: a quit signal during the start-up is kept for the first
    // frame, which then ends the run cleanly.
    engine::install_quit_signal_handlers();
    engine::log::init_from_env();
    // What the load has to tell the player waits for the log, which the shell opens.
    const auto loaded = option_plus::load_saved_settings_telling();
    const auto& settings = loaded.settings;

    const auto renderer = renderer_selection::resolve([] { return option_plus::load_or_create_saved_settings().renderer; });
    const std::string requested_backends = renderer.backends.to_string();
    auto shell = open_shell(renderer.message, requested_backends);
    if (loaded.problem) tell_player_at_startup(shell.log_path, *loaded.problem);

    const auto game_dir = resolve_game_dir();
    engine::log::eprintln("Loading archives from " + display_path(game_dir) + " \u2026");
    auto catalog = scene_state::load_game_catalog(game_dir);
    if (!catalog) {
        // The panic keeps its report and back trace in the log; the player reads the sentence.
        tell_player_at_startup(shell.log_path, game_archives_sentence(display_path(game_dir), catalog.error()));
        panic::panic("Failed to open game archives \u2014 set YELN_GAME_DIR.: " + quote_text(catalog.error()));
    }
    engine::log::eprintln("DurizIrir: SDK decoder statically linked");
    engine::log::eprintln("Discovering MAP\\*.SCE entries \u2026");
    scene_state::AvailableScenes scenes{catalog->archives->discover_map_scene_paths()};
    engine::log::eprintln("Found " + std::to_string(scenes.scenes.size()) + " scene files.");
    const std::string initial_scene = scene_state::resolve_scene_path();
    append_startup_log(shell.log_path, "game_dir=" + display_path(game_dir) + " initial_scene=" + initial_scene +
                                           " requested_backends=" + requested_backends);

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
        (void)app.run();  // the exit status does not depend on the frame loop
    }
    // The crash session goes last: dropping it removes the run marker.
    shell.crash_session.reset();
    return 0;
}

}  // namespace yeln_client
