/*
 * Runs the client from start to exit: logging and settings first, then renderer choice and shell,
 * then the game archives, and finally the app that owns the loaded data. The order matters, since
 * the startup log needs the shell's path and the app needs an opened catalog. Teardown runs the
 * other way, with the crash session released last.
 */
#include "client_main.hpp"

#include <utility>

#include "engine/app/app.hpp"
#include "engine/app/core_plugins.hpp"
#include "engine/json/writer.hpp"
#include "engine/log/log.hpp"
#include "panic.hpp"
#include "renderer_selection.hpp"
#include "scene_state.hpp"
#include "startup.hpp"
#include "startup_log.hpp"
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
}  // namespace

int run_client() {
    engine::log::init_from_env();
    const auto settings = option_plus::load_or_create_saved_settings();
    const bool windowed = settings.display_toggles[0];

    const auto renderer = renderer_selection::resolve([] { return option_plus::load_or_create_saved_settings().renderer; });
    const std::string requested_backends = renderer.backends.to_string();
    auto shell = open_shell(renderer.message, requested_backends);

    const auto game_dir = resolve_game_dir();
    engine::log::eprintln("Loading archives from " + display_path(game_dir) + " \u2026");
    auto catalog = scene_state::load_game_catalog(game_dir);
    // Nothing after this works without a catalog, which is dereferenced below, so a failed load
    // ends the run here with the error quoted as a JSON string.
    if (!catalog) panic::panic("Failed to open game archives \u2014 set YELN_GAME_DIR.: " + quote_text(catalog.error()));
    engine::log::eprintln("DurizIrir: SDK decoder statically linked");
    engine::log::eprintln("Discovering MAP\\*.SCE entries \u2026");
    // The scene list must be taken now, because the catalog is moved into the app further down.
    scene_state::AvailableScenes scenes{catalog->archives->discover_map_scene_paths()};
    engine::log::eprintln("Found " + std::to_string(scenes.paths.size()) + " scene files.");
    const std::string initial_scene = scene_state::resolve_scene_path();
    append_startup_log(shell.log_path, "game_dir=" + display_path(game_dir) + " initial_scene=" + initial_scene +
                                           " requested_backends=" + requested_backends);

    // Stays 0, so a run that gets as far as the return reports success.
    int status = 0;
    {
        // Declared before app, so app is destroyed first when the block ends. The layer may be
        // null; id 0 is then a placeholder and is not removed.
        auto layer = yeln_file_log_layer();
        const auto layer_id = layer ? engine::log::add_layer(layer) : engine::log::LayerId{0};
        engine::App app;
        app.add_plugins(engine::core_plugins);
        app.add_plugins(yeln_net_client::YelnNetClientPlugin{});
        app.insert_resource(std::move(*catalog));
        app.insert_resource(std::move(scenes));
        engine::log::info("yeln_client", "[STARTUP] window \"YELN \u2014 {}\" ({})", initial_scene,
                          windowed ? "windowed" : "borderless full screen");
        (void)app.run();  // the exit status does not depend on the frame loop
        if (layer) engine::log::remove_layer(layer_id);
    }
    // The crash session goes last: dropping it removes the run marker.
    shell.crash_session.reset();
    return status;
}

}  // namespace yeln_client
