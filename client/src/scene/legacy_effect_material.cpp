/*
 * Builds the material for unlit effect geometry and the pipeline state that goes with it. The
 * blend key chosen in make takes two routes: into the uniform's additive flag, which the shader
 * reads, and through the specialization key into specialize, which sets the target's blend. Both
 * must describe the same mode, or the stage's output and the blend equation no longer fit
 * together. Binding numbers in info and bind have to match the GLSL source.
 */
#include "scene/legacy_effect_material.hpp"

#include "core/srgb_color.hpp"
#include "scene/base_scene_shaders.hpp"

namespace yeln_client::legacy_effect_material {

namespace {
constexpr const char* FRAGMENT_MODULE = "yeln::legacy_effect";
}

LegacyEffectMaterial LegacyEffectMaterial::make(engine::Handle<engine::Image> texture, glm::vec4 color_srgb,
                                                engine::AlphaMode alpha_mode,
                                                std::optional<std::uint8_t> blend, UvAffine uv) {
    LegacyEffectMaterial m;
    m.color_texture = std::move(texture);
    m.alpha_mode = alpha_mode;
    m.blend_key = blend.value_or(0);
    m.uniform.base_color = srgb_color::srgb_to_linear(color_srgb);
    // The axes are stored by row, so each output coordinate is one dot product. With x_axis (2,
    // 0), y_axis (0, 1) and translation (0.5, 0), row 0 is (2, 0, 0.5, 0), and u = 0.25 becomes
    // 1.0.
    m.uniform.uv_transform_row0 = {uv.x_axis.x, uv.y_axis.x, uv.translation.x, 0.0f};
    m.uniform.uv_transform_row1 = {uv.x_axis.y, uv.y_axis.y, uv.translation.y, 0.0f};
    // The additive flag is derived from the key only here; code that changes blend_key afterwards
    // has to update y too.
    m.uniform.render_params = {ALPHA_TEST_REFERENCE, m.blend_key == BLEND_ADDITIVE ? 1.0f : 0.0f, 0.0f, 0.0f};
    return m;
}

void LegacyEffectMaterial::set_base_color(glm::vec4 color_srgb) {
    uniform.base_color = srgb_color::srgb_to_linear(color_srgb);
}

std::string legacy_effect_shader_source() {
    return base_scene_shaders::shader_source("legacy_effect.glsl");
}

engine::MaterialInfo LegacyEffectMaterial::info() {
    using engine::MaterialBinding;
    engine::MaterialInfo i;
    i.name = "LegacyEffectMaterial";
    i.fragment_module = FRAGMENT_MODULE;
    i.modules.emplace_back(base_scene_shaders::LEGACY_EFFECT_COLOR_MODULE,
                           base_scene_shaders::shader_source("legacy_effect_color.glsl"));
    i.modules.emplace_back(FRAGMENT_MODULE, legacy_effect_shader_source());
    i.bindings = {MaterialBinding::uniform(0, sizeof(LegacyEffectUniform)), MaterialBinding::texture(1, true),
                  MaterialBinding::sampler(2)};
    // Index 0 is the position in the list above, not the binding number, so the uniform block must
    // stay first there.
    i.bindings[0].visibility = engine::gpu::ShaderStages::VertexFragment;
    return i;
}

void LegacyEffectMaterial::bind(engine::MaterialValues& values) const {
    values.uniform(0, uniform);
    values.texture(1, color_texture);
}

engine::MaterialProperties LegacyEffectMaterial::properties() const {
    engine::MaterialProperties p;
    p.alpha_mode = alpha_mode;
    p.cull_mode = engine::gpu::CullMode::None;
    return p;
}

void LegacyEffectMaterial::specialize(engine::gpu::RenderPipelineDescriptor& descriptor,
                                      const engine::MaterialPipelineKey& key, SpecializationKey blend_key) {
    using engine::gpu::BlendState;
    descriptor.primitive.cull_mode = engine::gpu::CullMode::None;
    // Culling is set before this return so that pipelines without a colour target also draw both
    // faces.
    if (!descriptor.fragment || descriptor.fragment->targets.empty()) return;
    auto& target = descriptor.fragment->targets.front();
    switch (blend_key) {
        case BLEND_MULTIPLY:
            target.blend = BlendState::multiply();
            break;
        case BLEND_INVERSE_MULTIPLY:
            target.blend = BlendState::inverse_multiply();
            break;
        case BLEND_ADDITIVE:
            // The stage writes (rgb × a, 0): over premultiplied blending that adds rgb × a and keeps
            // the destination's alpha, whatever blending the alpha mode would bring; a lightening
            // layer keeps the engine's blend, which shows the brighter of rgb × a and the destination.
            if (engine::is_transparent(key.alpha_mode) && key.alpha_mode != engine::AlphaMode::Lighten)
                target.blend = BlendState::premultiplied_alpha_blending();
            break;
        default:
            break;
    }
}

}  // namespace yeln_client::legacy_effect_material
