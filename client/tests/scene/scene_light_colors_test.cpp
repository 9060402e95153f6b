// The global light's colours as every scene material takes them: the
// animated things, the static things and trees (through the uniforms), the
// terrain, and the scene presentation all read the same channels.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_light_colors.hpp"
#include "scene/scene_lighting.hpp"
#include "scene/terrain_material.hpp"

namespace {

using yeln_sce::scene_global_light::SceneGlobalLightAsset;

void expect_near(glm::vec3 got, glm::vec3 want, const char* what, int row) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << what << " row " << row << " channel " << i;
}

}  // namespace

// "Colour samples hold four channels in the order level, blue, green, red; the
// level serves as intensity." "A light whose ambient intensity is 0 or
// negative uses level 1; one of 0.01 uses 0.05." "A sun scalar of 100 gives
// scale 4; of 0 gives 0.05." The sun sample's own level channel is not used.
TEST(GlobalLightColors, EveryMaterialReadsLevelBlueGreenRed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        std::array<float, 4> ambient;  // level, blue, green, red
        std::array<float, 4> sun;      // level, blue, green, red
        float sun_scalar;
        glm::vec3 ambient_rgb;
        glm::vec3 sun_rgb;
    };
    const Row rows[] = {
        {{0.0f, 0.3f, 0.2f, 0.1f}, {1.0f, 0.3f, 0.2f, 0.1f}, 5.0f, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},
        {{-2.0f, 0.3f, 0.2f, 0.1f}, {0.0f, 0.0f, 0.0f, 1.0f}, 100.0f, {0.1f, 0.2f, 0.3f}, {4.0f, 0.0f, 0.0f}},
        {{0.01f, 1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.5f, 0.25f}, 0.0f, {0.05f, 0.05f, 0.05f}, {0.0125f, 0.025f, 0.05f}},
        {{0.5f, 0.4f, 1.5f, 0.2f}, {0.2f, 0.3f, 0.2f, 0.1f}, 10.0f, {0.1f, 0.5f, 0.2f}, {0.2f, 0.4f, 0.6f}},
        {{1.0f, nan, -1.0f, 2.0f}, {1.0f, 0.5f, 0.5f, 0.5f}, nan, {1.0f, 0.0f, 0.0f}, {0.025f, 0.025f, 0.025f}},
    };
    testing::internal::CaptureStderr();
    int n = 0;
    for (const auto& r : rows) {
        SceneGlobalLightAsset light;
        light.ambient_color = r.ambient;
        light.sun_color = r.sun;
        light.sun_scalar = r.sun_scalar;
        light.sun_direction = {0.0f, -1.0f, 0.0f};
        const auto colors = yeln_client::scene_light_colors::global_light_colors(light);
        expect_near(colors.ambient, r.ambient_rgb, "shared ambient", n);
        expect_near(colors.sun, r.sun_rgb, "shared sun", n);

        const auto uniforms = yeln_client::gpu_animated_thing_material::scene_lighting_uniforms(&light);
        expect_near(uniforms.ambient, r.ambient_rgb, "animated ambient", n);
        expect_near(uniforms.diffuse, r.sun_rgb, "animated diffuse", n);

        const auto terrain = yeln_client::terrain_material::terrain_lighting_fields(light, std::nullopt);
        expect_near(glm::vec3(terrain.ambient_light_color), r.ambient_rgb, "terrain ambient", n);
        expect_near(glm::vec3(terrain.directional_light_color), r.sun_rgb, "terrain sun", n);

        const auto presentation = yeln_client::scene_lighting::scene_presentation(light, 0.0f, 1.0f, 1, std::nullopt);
        expect_near(presentation.ambient, r.ambient_rgb, "presentation ambient", n);
        expect_near(presentation.diffuse, r.sun_rgb, "presentation diffuse", n);
        ++n;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // The diagnostic shows the stored sample as red, green, blue and its level.
    EXPECT_NE(err.find("ambient_color=(0.100, 0.200, 0.300) intensity=0.000 => ambient=(0.100, 0.200, 0.300)"),
              std::string::npos)
        << err;
}
