/*
 * Derives the ambient and sun colours from the global light: each sample is reordered to red,
 * green, blue, clamped, and multiplied by a separately limited brightness.
 */
#include "scene/scene_light_colors.hpp"

#include <algorithm>
#include <cmath>

namespace yeln_client::scene_light_colors {

namespace {
// NaN is tested first because std::clamp would hand it back unchanged.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

glm::vec3 sample_rgb(const std::array<float, 4>& c) { return {unit(c[3]), unit(c[2]), unit(c[1])}; }

float ambient_level(const SceneGlobalLightAsset& light) {
    const float level = light.ambient_color[0];
    // A NaN level fails the comparison and so becomes 1.
    return std::clamp(level > 0.0f ? level : 1.0f, 0.05f, 1.0f);
}

float sun_scale(const SceneGlobalLightAsset& light) {
    return std::isnan(light.sun_scalar) ? 0.05f : std::clamp(light.sun_scalar * 0.2f, 0.05f, 4.0f);
}

GlobalLightColors global_light_colors(const SceneGlobalLightAsset& light) {
    return {sample_rgb(light.ambient_color) * ambient_level(light), sample_rgb(light.sun_color) * sun_scale(light)};
}

}  // namespace yeln_client::scene_light_colors
