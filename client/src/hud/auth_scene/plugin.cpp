/*
 * Wires the pre-game screens into the app: it fills two hooks of the scene loader for the login
 * scene and adds four chained systems, so screen flow, presentation, path loading and camera
 * playback run in that order.
 */
#include "hud/auth_scene/plugin.hpp"

#include <optional>
#include <string>
#include <utility>

#include "engine/ecs/system_param.hpp"
#include "hud/auth_scene/camera_path.hpp"
#include "hud/auth_scene/screen_flow.hpp"
#include "hud/auth_scene/settings.hpp"
#include "scene/scene_loader.hpp"

namespace yeln_client::auth_scene {

void plugin(engine::App& app) {
    app.init_resource<scene_loader::SceneLoaderSeams>();
    auto& seams = *app.world().get_resource_mut<scene_loader::SceneLoaderSeams>();
    seams.read_auth_environment = read_auth_environment;
    // The hook hands on only the track's path; the bytes read with it are dropped.
    seams.load_auth_bgm_override = [](const Catalog& catalog, DfmScreenState screen) -> std::optional<std::string> {
        auto music = load_auth_bgm_override(catalog, screen);
        if (!music) return std::nullopt;
        return std::move(music->second);
    };
    app.add_systems(engine::Update, engine::chain(sync_auth_screen_flow, sync_auth_scene_presentation,
                                                  load_auth_camera_frames, tick_auth_camera_playback)
                                        .in_set<AuthCameraSystems>());
}

}  // namespace yeln_client::auth_scene
