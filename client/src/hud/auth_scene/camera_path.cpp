/*
 * Loads the key frames of a pre-game screen's camera path and moves the main camera along them.
 * The loader reads the screen's settings text, converts its keys from legacy to world space and
 * stores them in AuthCameraPlayback. The tick advances the elapsed time in that shared resource,
 * samples the path and places the camera, so loading has to run before it for a new path to start
 * in the same frame. While an active create view holds the camera, the path's clock stands still.
 */
#include "hud/auth_scene/camera_path.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "hud/auth_scene/settings.hpp"

namespace yeln_client::auth_scene {

using client_state::ClientState;

glm::vec3 LegacyToWorld::operator()(glm::vec3 legacy) const {
    // Only x is mirrored, after scaling: with scale 2 and mirror_x 100, legacy x 20 becomes 100 -
    // 10 = 90.
    return {mirror_x - legacy.x / scale, legacy.y / scale, legacy.z / scale};
}

LegacyToWorld legacy_to_world(const scene_loader::TerrainExtent& extent) {
    // A broken scale must not divide by zero; the fog reads it the same way.
    const float scale = std::isfinite(extent[0]) ? std::max(extent[0], 0.0001f) : 1.0f;
    return {scale, extent[1] + extent[2]};
}

std::vector<AuthCameraFrame> parse_auth_camera_frames(std::string_view text, DfmScreenState screen,
                                                      const LegacyToWorld& to_world) {
    // Server select counts as login here. The unit is taken off before the conversion, so at scale
    // 50 the target drops by 0.02 world units.
    const float lowered = presented_screen(screen) == DfmScreenState::Login ? 1.0f : 0.0f;
    const auto finite = [](glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    std::vector<AuthCameraFrame> frames;
    bool in_camera = false;
    for (const std::string_view line : auth_setting_lines(text)) {
        if (is_auth_section_header(line)) {
            in_camera = engine::text::ascii_iequals(line, "camera");
            continue;
        }
        if (!in_camera) continue;
        std::vector<float> n;
        for (const std::string_view word : words_of(line)) {
            const auto value = decimal(word);
            // Words that are no number are skipped, not counted as zero. The bound lies just under
            // the float maximum, so the cast cannot overflow.
            if (value && std::abs(*value) <= 3.0e38) n.push_back(static_cast<float>(*value));
        }
        // A short line ends the whole parse, and the keys read before it are kept. Numbers past
        // the eighth are ignored.
        if (n.size() < 8) break;
        AuthCameraFrame frame{n[0], n[1], to_world({n[2], n[3], n[4]}), to_world({n[5], n[6] - lowered, n[7]})};
        // A key that lands outside float range is as broken as a short one.
        if (!finite(frame.position) || !finite(frame.target)) break;
        frames.push_back(frame);
    }
    return frames;
}

// Interpolates linearly between the two keys around `elapsed` and holds the first or last key
// outside them. With keys at 2 s and 4 s and fields of view of 40 and 60, 3 s gives u = 0.5 and 50
// degrees.
std::optional<AuthCameraFrame> sample_auth_camera_path(std::span<const AuthCameraFrame> frames, float elapsed) {
    if (frames.empty()) return std::nullopt;
    if (frames.size() == 1 || elapsed <= frames.front().time) return frames.front();
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const AuthCameraFrame& a = frames[i - 1];
        const AuthCameraFrame& b = frames[i];
        if (!(elapsed <= b.time)) continue;
        // Earlier keys were ruled out, so `elapsed` lies past a.time and at or before b.time; the
        // floor keeps the divisor above zero.
        const float span = std::max(b.time - a.time, 1.1920929e-7f);
        const float u = std::clamp((elapsed - a.time) / span, 0.0f, 1.0f);
        AuthCameraFrame out;
        out.time = elapsed;
        out.fov_degrees = a.fov_degrees + (b.fov_degrees - a.fov_degrees) * u;
        out.position = a.position + (b.position - a.position) * u;
        out.target = a.target + (b.target - a.target) * u;
        return out;
    }
    return frames.back();
}

namespace {

// Puts the camera at `position` looking at `target` with +Y up; the fly
// camera's angles follow so it takes over from the same view.
void place_camera(AuthCameras::Item camera, glm::vec3 position, glm::vec3 target, float fov_degrees) {
    auto& [transform, projection, fly] = camera;
    engine::Transform placed;
    placed.translation = position;
    placed.rotation = transform->rotation;
    placed = placed.looking_at(target);
    transform.set_if_neq(placed);
    if (projection) {
        if (const auto* perspective = std::get_if<engine::PerspectiveProjection>(&projection->kind)) {
            const float fov = fov_degrees * 0.017453292f;
            if (perspective->fov != fov) std::get<engine::PerspectiveProjection>(projection.write().kind).fov = fov;
        }
    }
    const glm::vec3 offset = target - position;
    // With target and position equal there is no direction to normalise, so the angles stay. Yaw
    // is 0 along +Z and grows towards +X; the clamp keeps a rounding error past 1 from turning
    // asin into NaN.
    if (fly && glm::dot(offset, offset) > 0.0f) {
        const glm::vec3 direction = glm::normalize(offset);
        fly_camera::FlyCamera angles = *fly;
        angles.yaw = std::atan2(direction.x, direction.z);
        angles.pitch = std::asin(std::clamp(direction.y, -1.0f, 1.0f));
        fly.set_if_neq(angles);
    }
}

}  // namespace

void load_auth_camera_frames(engine::ResOpt<engine::State<ClientState>> state,
                             engine::ResOpt<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
                             engine::ResOpt<scene_loader::SceneTerrain> terrain,
                             engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                             engine::ResMut<AuthCameraPlayback> playback) {
    // Forgetting the screen here makes the next visit to the pre-game screens load its path again.
    if (!state || !is_pre_game(state->get())) {
        AuthCameraPlayback reset = *playback;
        reset.frames.clear();
        reset.finished = true;
        reset.screen.reset();
        reset.focus.reset();
        reset.scene_path.reset();
        playback.set_if_neq(std::move(reset));
        return;
    }
    if (!terrain || terrain->scene_path != LOGIN_SCENE || !screen || !catalog || !catalog->archives) return;
    const DfmScreenState current = screen->screen;
    if (current == DfmScreenState::Gameplay) return;
    // The screen is recorded even when its file gave no keys, so a missing file is not read again
    // each frame.
    if (playback->screen == current && playback->scene_path == LOGIN_SCENE) return;

    const std::string_view path = auth_settings_path(current);
    std::vector<AuthCameraFrame> frames;
    if (const auto text = read_text(*catalog->archives, path, "Missing auth camera setting file: "))
        frames = parse_auth_camera_frames(*text, current, legacy_to_world(terrain->extent));
    if (!frames.empty())
        engine::log::info(LOG_TARGET, "[AUTH SCENE] Camera path for {}: {} keys from {}",
                          yeln_dfm_client::controller::screen_state::to_string(current), frames.size(), path);
    if (current == DfmScreenState::CharacterCreate && !frames.empty()) {
        // The create screen holds still on the path's last key.
        AuthCameraFrame still = frames.back();
        // With time 0 the first path tick already reaches the end, so the camera is placed once
        // and playback finishes.
        still.time = 0.0f;
        frames = {still};
    }
    auto& next = playback.write();
    next.screen = current;
    next.scene_path = terrain->scene_path;
    next.elapsed = 0.0f;
    next.finished = frames.empty();
    next.focus = frames.empty() ? std::nullopt : std::optional<glm::vec3>(frames.back().target);
    next.frames = std::move(frames);
}

void tick_auth_camera_playback(engine::Res<engine::Time<>> time, engine::ResOpt<engine::State<ClientState>> state,
                               engine::Res<AuthCreateViewState> view, engine::ResMut<AuthCameraPlayback> playback,
                               AuthCameras cameras) {
    if (state && state->get() == ClientState::CharacterCreate && view->active) {
        const glm::vec3 v = view->position - view->target;
        const float d = glm::length(v);
        auto camera = cameras.single();
        // A view too close to its target gives no usable direction and falls through to the path.
        // With 10 units between them and a factor of 0.5 the camera stands 5 units off.
        if (d >= 0.001f && camera) {
            place_camera(*camera, view->target + v * view->distance_factor, view->target, view->fov_degrees);
            if (playback->focus != view->target) playback.write().focus = view->target;
            return;
        }
    }
    if (playback->finished || playback->frames.empty()) return;
    auto& p = playback.write();
    p.elapsed += time->delta_secs();
    const auto sample = sample_auth_camera_path(p.frames, p.elapsed);
    p.focus = sample->target;
    if (p.elapsed >= p.frames.back().time) p.finished = true;
    if (auto camera = cameras.single()) place_camera(*camera, sample->position, sample->target, sample->fov_degrees);
}

}  // namespace yeln_client::auth_scene
