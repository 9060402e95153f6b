/*
 * Turns a scene's decoded light and fog data into engine lights, camera fog and material values.
 * Pure functions do the arithmetic and return plain structs; the systems and the spawn function
 * then write those results to entities. Local lights are spawned by the scene loader as a scene is
 * built, while the global ambient, key and fill lights are updated by a system that watches the
 * SceneTerrain resource. Where a scene carries no global light, fixed fallback values are used in
 * both the light setup and the material values, so the two have to be kept in step.
 */
#include "scene/scene_lighting.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <engine/core/env.hpp>
#include <engine/log/log.hpp>
#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <yeln_sce/scene_layout.hpp>

#include "scene/scene_light_colors.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_point_light_grid.hpp"

namespace yeln_client::scene_lighting {

namespace {

using yeln_sce::scene_global_light::SceneGlobalLightAsset;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A zero vector makes inv infinite and a NaN component makes it NaN; both fail the finite test and
// give zero. Callers can therefore compare the result with zero to detect a missing direction.
glm::vec3 normalized_or_zero(glm::vec3 v) {
    const float inv = 1.0f / std::sqrt(glm::dot(v, v));
    return std::isfinite(inv) && inv > 0.0f ? v * inv : glm::vec3(0.0f);
}

using scene_light_colors::ambient_level;
using scene_light_colors::sample_rgb;
using scene_light_colors::sun_scale;
engine::gpu::Color color_of(glm::vec3 c) { return {c.x, c.y, c.z, 1.0}; }

// Colours for a scene without a global light. scene_presentation holds the same ambient and key
// colours already multiplied by 0.35 and 0.65 (0.3803922 * 0.35 = 0.1331373), so a change here
// needs the matching change there.
constexpr glm::vec3 FALLBACK_AMBIENT{0.3803922f, 0.4470588f, 0.509804f};
constexpr glm::vec3 FALLBACK_KEY{0.9529412f, 0.8509804f, 0.6313726f};
constexpr glm::vec3 FALLBACK_FILL{0.4352941f, 0.6431373f, 1.0f};
// This vector is 240 long, the same distance from the origin that global_light_setup uses for
// lights read from a scene.
constexpr glm::vec3 FALLBACK_KEY_POSITION{137.92699f, 183.90265f, 68.96349f};

}  // namespace

// An unset variable counts as off, because the null test comes before the word is looked at.
bool local_lights_switch(std::optional<std::string_view> value) {
    return value && scene_point_light_grid::is_exact_on_word(*value);
}

LocalLightingState local_lighting_state_from_env() {
    // The string has to stay in this local, since the string_view passed on points into it. Only
    // the resulting bool outlives the call.
    const auto value = engine::env::var("YELN_SCENE_LOCAL_LIGHTS");
    return {local_lights_switch(value ? std::optional<std::string_view>(*value) : std::nullopt)};
}

std::optional<FogComputation> compute_scene_fog(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
    if (!terrain.environment) return std::nullopt;
    const auto& block = terrain.environment->block;
    // Colour and range fall back independently, so a scene may use its own colour with the
    // fallback range. No colour from either source means no fog.
    const auto packed = block.fog_color ? block.fog_color : block.fallback_fog_color;
    if (!packed) return std::nullopt;
    const auto range = block.fog_range ? block.fog_range : block.fallback_fog_range;
    // A range of 0 to 0 means no fog. When fog_range itself is 0 to 0 the fallback range is not
    // tried, because the choice was made on presence alone.
    if (!range || (range->start == 0 && range->end == 0)) return std::nullopt;
    // Converts file units to world units; the lower bound keeps a zero unit size from dividing by
    // zero.
    const float scale = 1.0f / std::max(terrain.world_config.units_per_world_unit, 0.0001f);
    // Scene 30400 keeps its full fog colour and a far longer fade. With range 1000 to 5000 and 100
    // units per world unit, fog starts at 9.5 and ends at 52.5 in other scenes, but at 125 in this
    // one.
    const bool bright_scene = yeln_sce::scene_layout::scene_file_stem(terrain.scene_path) == "30400";
    const float color_factor = bright_scene ? 1.0f : 0.84f;
    const float end_factor = bright_scene ? 2.5f : 1.05f;
    FogComputation out;
    out.packed_color = *packed;
    out.scale = scale;
    // Red, green and blue come from bits 16, 8 and 0 upwards. The top byte plays no part in the
    // colour and survives only in packed_color for the log line.
    out.fog.color = color_factor * glm::vec3(static_cast<float>(*packed >> 16 & 0xFF), static_cast<float>(*packed >> 8 & 0xFF),
                                             static_cast<float>(*packed & 0xFF)) /
                    255.0f;
    out.fog.start = 0.95f * static_cast<float>(range->start) * scale;
    // The lower bound keeps the end from landing before the start: a range of 1000 to 0 at scale
    // 0.01 gives 9.5 to 9.5001.
    out.fog.end = std::max(static_cast<float>(range->end) * scale * end_factor, out.fog.start + 0.0001f);
    return out;
}

std::string fog_line(const FogComputation& f) {
    return fmt::format("[FOG] argb=0x{:08x} color=({:.3f},{:.3f},{:.3f}) start={:.1f} end={:.1f} scale={:.4f}\n",
                       f.packed_color, f.fog.color.x, f.fog.color.y, f.fog.color.z, f.fog.start, f.fog.end, f.scale);
}

// Logs on every successful call, and the loader calls it from several stages, so one load can
// print the same line up to three times. Use compute_scene_fog where no output is wanted.
std::optional<FogSettings> scene_fog_settings(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
    const auto fog = compute_scene_fog(terrain);
    if (!fog) return std::nullopt;
    std::fputs(fog_line(*fog).c_str(), stderr);
    return fog->fog;
}

std::optional<engine::DistanceFog> scene_distance_fog(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
    const auto fog = scene_fog_settings(terrain);
    if (!fog) return std::nullopt;
    return engine::DistanceFog{.color = color_of(fog->color), .start = fog->start, .end = fog->end};
}

glm::vec4 scene_lio_diffuse_color(const yeln_sce::scene_light::SceneLightObject& light) {
    const auto d = scene_point_light_grid::scene_light_parameters(light).diffuse;
    const glm::vec3 c{clamp01(d[0]), clamp01(d[1]), clamp01(d[2])};
    const float peak = std::max({c.x, c.y, c.z});
    // The luminance weights add up to 1, so the brightest channel decides k and the hue of the
    // light does not dim it.
    const float k = clamp01(std::max(peak, 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z));
    // Three quarters of the result is a warm tint at the light's brightness and one quarter its
    // own colour. Pure blue (0, 0, 1) becomes (0.75, 0.69, 0.805), and black stays black.
    const glm::vec3 out = 0.75f * k * glm::vec3(1.0f, 0.92f, 0.74f) + 0.25f * c;
    return {out, 1.0f};
}

float scene_lio_light_intensity(const yeln_sce::scene_light::SceneLightObject& light) {
    const auto b = scene_point_light_grid::scene_light_parameters(light).brightness;
    // The larger of the two brightness values counts, at 170000 per unit. The clamp bounds the
    // result: brightness 0 still gives 8500, and anything from 4 upwards gives 680000.
    return std::clamp(std::max(b[0], b[1]), 0.05f, 4.0f) * 250000.0f * 0.68f;
}

LocalLightSpec local_light_spec(const yeln_sce::scene_light::SceneLightObject& light) {
    const auto p = scene_point_light_grid::scene_light_parameters(light);
    LocalLightSpec s;
    s.spot = p.spot;
    s.color = scene_lio_diffuse_color(light);
    s.intensity = scene_lio_light_intensity(light);
    s.range = std::max(p.range, 0.001f);
    s.position = {light.world_position[0], light.world_position[1], light.world_position[2]};
    const glm::vec3 dir = normalized_or_zero({-light.direction[0], light.direction[1], light.direction[2]});
    // A light without a usable direction points straight down, so the spawn code always has a
    // target away from the light's position.
    s.direction = dir == glm::vec3(0.0f) ? glm::vec3(0.0f, -1.0f, 0.0f) : dir;
    // The upper bound lies 0.001 below a right angle in radians. The outer angle must be settled
    // first because it limits the inner one: 2.0 outer and 1.8 inner both end at 1.5697963.
    s.outer_angle = std::clamp(p.outer_angle, 0.001f, 1.5697963f);
    s.inner_angle = std::min(s.outer_angle, std::max(p.inner_angle, 0.0f));
    return s;
}

// With the switch off no entities are created at all, rather than hidden ones.
void spawn_scene_local_lights(engine::Commands& commands,
                              std::span<const yeln_sce::scene_light::SceneLightObject> lights, bool enabled) {
    if (!enabled) {
        std::fputs(fmt::format("[LIGHTING] spawn_scene_local_lights: skipped count={} enabled=false\n", lights.size())
                       .c_str(),
                   stdout);
        return;
    }
    std::fputs(fmt::format("[LIGHTING] spawn_scene_local_lights: count={}, enabled={}\n", lights.size(), enabled).c_str(),
               stdout);
    // Lights beyond the first MAX_LOCAL_LIGHTS are dropped in list order, while the count logged
    // above is that of the full list.
    const std::size_t n = std::min(lights.size(), MAX_LOCAL_LIGHTS);
    for (std::size_t i = 0; i < n; ++i) {
        const LocalLightSpec s = local_light_spec(lights[i]);
        const engine::gpu::Color color{s.color.x, s.color.y, s.color.z, 1.0};
        if (!s.spot) {
            commands.spawn(SceneLocalLightRoot{}, engine::PointLight{color, s.intensity, s.range},
                           engine::Transform::from_translation(s.position), engine::Visibility::Inherited);
        } else {
            const auto transform =
                engine::Transform::from_translation(s.position).looking_at(s.position + s.direction, {0.0f, 1.0f, 0.0f});
            commands.spawn(SceneLocalLightRoot{},
                           engine::SpotLight{color, s.intensity, s.range, s.inner_angle, s.outer_angle}, transform,
                           engine::Visibility::Inherited);
        }
    }
}

void despawn_scene_local_lights(engine::Commands& commands,
                                engine::Query<engine::Entity, engine::With<SceneLocalLightRoot>> roots) {
    for (engine::Entity entity : roots) commands.entity(entity).try_despawn();
}

ScenePresentation scene_presentation(const std::optional<SceneGlobalLightAsset>& light, float world_min,
                                     float world_size, std::uint32_t grid_cells, const std::optional<FogSettings>& fog) {
    ScenePresentation p;
    if (light) {
        const auto colors = scene_light_colors::global_light_colors(*light);
        p.ambient = colors.ambient;
        p.diffuse = colors.sun;
        p.light_dir = normalized_or_zero({light->sun_direction[0], light->sun_direction[1], light->sun_direction[2]});
    } else {
        // The fallback ambient colour times 0.35 and the fallback key colour times 0.65, written
        // out as numbers.
        p.ambient = {0.1331373f, 0.1564706f, 0.1784314f};
        p.diffuse = {0.6194118f, 0.5531372f, 0.4103922f};
        p.light_dir = {0.5746958f, 0.766261f, 0.2873479f};
    }
    p.scene_world_min = world_min;
    p.scene_world_size = world_size;
    p.scene_point_light_grid = {static_cast<float>(grid_cells), static_cast<float>(scene_point_light_grid::SLOTS_PER_CELL),
                                0.0f, 0.0f};
    if (fog) {
        p.fog_color = {fog->color, 1.0f};
        // The first component is the fog switch. Without fog the default stays, with 0 there and
        // an end of 1.
        p.fog_params = {1.0f, fog->start, fog->end, 0.0f};
    }
    return p;
}

GlobalLightSetup global_light_setup(const std::optional<SceneGlobalLightAsset>& light) {
    GlobalLightSetup s;
    if (!light) {
        s.ambient = {color_of(FALLBACK_AMBIENT), 1.4f};
        s.key = {color_of(FALLBACK_KEY), 3250.0f};
        s.key_position = FALLBACK_KEY_POSITION;
        s.fill = {color_of(FALLBACK_FILL), 1100.0f};
        s.fill_position = -FALLBACK_KEY_POSITION;
        return s;
    }
    const glm::vec3 n = normalized_or_zero({light->sun_direction[0], light->sun_direction[1], light->sun_direction[2]});
    const float m = 4.0f * ambient_level(*light);
    const float o = sun_scale(*light);
    // Fill strength follows the ambient level up to a cap. A level of 0.5 gives m = 2 and v = 0.4,
    // so 2000 for the fill light; from level 1.25 upwards it stays at 5000.
    const float v = std::min(m * 0.2f, 1.0f);
    s.ambient = {color_of(sample_rgb(light->ambient_color)), m};
    s.key = {color_of(sample_rgb(light->sun_color)), o * 5000.0f};
    s.key_position = -240.0f * n;
    s.fill = {color_of(sample_rgb(light->ambient_color)), v * 5000.0f};
    // The fill light sits opposite the key light and takes the ambient colour, which lightens the
    // side the key light leaves dark.
    s.fill_position = 240.0f * n;
    return s;
}

// Runs every update but does its work only when the applied light differs from the scene's. The
// fill query excludes key light entities, so the two queries that write DirectionalLight and
// Transform cannot overlap.
void sync_scene_lighting(
    engine::ResOpt<scene_loader::SceneTerrain> scene,
    engine::Query<engine::Mut<engine::AmbientLight>, engine::With<SceneAmbientLightRoot>> ambient,
    engine::Query<engine::Mut<engine::DirectionalLight>, engine::Mut<engine::Transform>, engine::With<SceneKeyLightRoot>>
        key,
    engine::Query<engine::Mut<engine::DirectionalLight>, engine::Mut<engine::Transform>,
                  engine::With<SceneFillLightRoot>, engine::Without<SceneKeyLightRoot>>
        fill,
    engine::Local<AppliedSceneLight> applied) {
    if (!scene) return;
    const auto& light = scene->terrain.global_light;
    const std::optional<std::string> path = light ? std::optional<std::string>(light->path) : std::nullopt;
    // The outer optional tells "nothing applied yet" from "applied a scene without a light", so
    // the fallback too is applied once and not every frame. The screen is compared as well,
    // because a login environment can replace the global light.
    if (applied->path && *applied->path == path && applied->auth_screen == scene->auth_screen) return;
    std::fputs(fmt::format("[LIGHTING] sync_scene_lighting: path changed to {}, has_global_light={}\n",
                           path ? "\"" + *path + "\"" : std::string("None"), light.has_value())
                   .c_str(),
               stderr);
    // Recorded before the lights are written, so the three light entities must already exist when
    // a new scene arrives; the next update returns early.
    applied->path = path;
    applied->auth_screen = scene->auth_screen;
    if (!light) std::fputs("[LIGHTING] sync_scene_lighting: no scene global light, applying fallback\n", stderr);
    const GlobalLightSetup s = global_light_setup(light);
    if (auto a = ambient.single()) a->write() = s.ambient;
    const auto place = [](auto& query, const engine::DirectionalLight& value, glm::vec3 position) {
        if (auto one = query.single()) {
            auto& [l, transform] = *one;
            l.write() = value;
            transform.write() = engine::Transform::from_translation(position).looking_at(glm::vec3(0.0f));
        }
    };
    place(key, s.key, s.key_position);
    place(fill, s.fill, s.fill_position);
    if (light && !light->path.empty()) {
        // The array is read from index 3 down to 0 to match the r, g, b, a order of the label.
        const auto& a = light->ambient_color;
        const glm::vec3 key_color = sample_rgb(light->sun_color);
        std::fputs(fmt::format("[LIGHTING] sync_scene_lighting: path={}, ambient_rgba=({:.3f},{:.3f},{:.3f},{:.3f}) "
                               "ambient_brightness={:.3f}, key_color=({:.3f},{:.3f},{:.3f}) key_illuminance={:.3f}, "
                               "fill_illuminance={:.3f}, sun_scalar={:.3f}, dir=({:.3f},{:.3f},{:.3f})\n",
                               light->path, a[3], a[2], a[1], a[0], s.ambient.brightness, key_color.x, key_color.y,
                               key_color.z, s.key.illuminance, s.fill.illuminance, light->sun_scalar,
                               light->sun_direction[0], light->sun_direction[1], light->sun_direction[2])
                       .c_str(),
                   stderr);
    }
}

void sync_local_lighting_visibility(
    engine::Res<LocalLightingState> state,
    engine::Query<engine::Mut<engine::Visibility>, engine::With<SceneLocalLightRoot>> lights) {
    // Shows or hides lights that already exist. A scene loaded with the switch off has none, so
    // there is nothing here to reveal for it.
    if (!state.is_changed()) return;
    const auto v = state->enabled ? engine::Visibility::Inherited : engine::Visibility::Hidden;
    for (auto visibility : lights) visibility.set_if_neq(v);
}

// Runs every update to catch meshes spawned since the last one. The Without filters drop meshes
// that already carry the marker, and the two queries are separate because a mesh may have one
// marker and lack the other.
void disable_dynamic_shadows(
    engine::Commands commands,
    engine::Query<engine::Entity, engine::With<engine::Mesh3d>, engine::Without<engine::NotShadowCaster>> casters,
    engine::Query<engine::Entity, engine::With<engine::Mesh3d>, engine::Without<engine::NotShadowReceiver>> receivers) {
    for (engine::Entity entity : casters) commands.entity(entity).insert(engine::NotShadowCaster{});
    for (engine::Entity entity : receivers) commands.entity(entity).insert(engine::NotShadowReceiver{});
}

void plugin(engine::App& app) {
    // The environment is read once, when the plugin is added.
    app.insert_resource(local_lighting_state_from_env());
    app.add_systems(engine::Update, sync_scene_lighting, sync_local_lighting_visibility, disable_dynamic_shadows);
}

}  // namespace yeln_client::scene_lighting
