#pragma once
// The unlit material of legacy effect geometry (cards, glows): a texture
// times a colour and the mesh's vertex colours, an affine UV transform, the
// legacy alpha test at 1/255, and four blend behaviours chosen by a pipeline
// key: the alpha mode's own blending, additive (1), multiply (3) and inverse
// multiply (4). An additive layer whose alpha mode is the engine's Lighten
// shows the brighter of its light and what lies behind instead, so any
// number of them laid over one spot shows no more than the brightest.

#include <cstdint>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include <engine/render/image.hpp>
#include <engine/render/material.hpp>

namespace yeln_client::legacy_effect_material {

inline constexpr std::uint8_t BLEND_ADDITIVE = 1;
inline constexpr std::uint8_t BLEND_MULTIPLY = 3;
inline constexpr std::uint8_t BLEND_INVERSE_MULTIPLY = 4;
inline constexpr float ALPHA_TEST_REFERENCE = 1.0f / 255.0f;

// std140 block at binding 0.
struct LegacyEffectUniform {
    glm::vec4 base_color{1.0f};  // linear RGBA
    glm::vec4 uv_transform_row0{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 uv_transform_row1{0.0f, 1.0f, 0.0f, 0.0f};
    // x alpha-test reference (negative: none), y > 0.5 additive, z and w 0
    glm::vec4 render_params{ALPHA_TEST_REFERENCE, 0.0f, 0.0f, 0.0f};
    bool operator==(const LegacyEffectUniform&) const = default;
};
static_assert(sizeof(LegacyEffectUniform) == 64);

// A 2-D affine UV transform: u' = x.x·u + y.x·v + t.x, v' = x.y·u + y.y·v + t.y.
struct UvAffine {
    glm::vec2 x_axis{1.0f, 0.0f};
    glm::vec2 y_axis{0.0f, 1.0f};
    glm::vec2 translation{0.0f};
};

struct LegacyEffectMaterial {
    LegacyEffectUniform uniform;
    engine::Handle<engine::Image> color_texture;
    engine::AlphaMode alpha_mode = engine::AlphaMode::Blend;
    std::uint8_t blend_key = 0;

    // `color_srgb` is the effect's colour in sRGB; the uniform keeps it linear.
    static LegacyEffectMaterial make(engine::Handle<engine::Image> texture, glm::vec4 color_srgb,
                                     engine::AlphaMode alpha_mode,
                                     std::optional<std::uint8_t> blend = std::nullopt, UvAffine uv = {});
    void set_base_color(glm::vec4 color_srgb);

    using SpecializationKey = std::uint8_t;
    SpecializationKey specialization_key() const { return blend_key; }

    static engine::MaterialInfo info();
    void bind(engine::MaterialValues& values) const;
    engine::MaterialProperties properties() const;
    static void specialize(engine::gpu::RenderPipelineDescriptor& descriptor,
                           const engine::MaterialPipelineKey& key, SpecializationKey blend_key);
};

// The GLSL of the fragment stage.
std::string legacy_effect_shader_source();

}  // namespace yeln_client::legacy_effect_material
