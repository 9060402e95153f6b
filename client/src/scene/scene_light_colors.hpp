#pragma once
// The colours every scene material and the scene's engine lights take from
// the scene's global light. Its colour samples hold four channels in the
// order level, blue, green, red; the ambient sample's level is its
// intensity, the sun's brightness comes from the light's sun level instead.

#include <array>

#include <glm/vec3.hpp>
#include <yeln_sce/scene_global_light.hpp>

namespace yeln_client::scene_light_colors {

using yeln_sce::scene_global_light::SceneGlobalLightAsset;

// Red, green and blue of a colour sample, in that order, each clamped to 0..1
// (NaN counts as 0).
glm::vec3 sample_rgb(const std::array<float, 4>& level_blue_green_red);
// The ambient sample's level: 1 when it is not above 0, then clamped to 0.05..1.
float ambient_level(const SceneGlobalLightAsset& light);
// The sun level × 0.2, clamped to 0.05..4 (a NaN sun level gives 0.05).
float sun_scale(const SceneGlobalLightAsset& light);

struct GlobalLightColors {
    glm::vec3 ambient{0.0f};  // red, green, blue
    glm::vec3 sun{0.0f};      // red, green, blue
};
// ambient = sample_rgb(ambient) × ambient_level; sun = sample_rgb(sun) ×
// sun_scale (the sun sample's own level is not used).
GlobalLightColors global_light_colors(const SceneGlobalLightAsset& light);

}  // namespace yeln_client::scene_light_colors
