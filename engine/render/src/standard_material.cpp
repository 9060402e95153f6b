// The engine's standard material: its bindings and uniform block (the
// shader is "engine::standard_material" in shaders.hpp).

#include "engine/render/material.hpp"

#include <vector>

namespace engine {

MaterialInfo StandardMaterial::info() {
    MaterialInfo i;
    i.name = "engine::StandardMaterial";
    i.fragment_module = "engine::standard_material";
    // The block is five vec4s of 16 bytes, 80 in all, and bind() must append exactly that. The
    // test::boost shader in render_test.cpp declares the same five in the same order, so a changed
    // layout has to change there too.
    i.bindings = {MaterialBinding::uniform(0, 5 * 16), MaterialBinding::texture(1), MaterialBinding::sampler(2)};
    return i;
}

void StandardMaterial::bind(MaterialValues& values) const {
    std::vector<std::byte> out;
    append_bytes(out, base_color);
    append_bytes(out, glm::vec4(emissive, 0.0f));
    // Rows of the affine part: uv' = (row0 · (u,v,1), row1 · (u,v,1)).
    append_bytes(out, glm::vec4(uv_transform[0][0], uv_transform[1][0], uv_transform[2][0], 0.0f));
    // glm indexes the column first, so [0][1], [1][1], [2][1] walk along row 1.
    append_bytes(out, glm::vec4(uv_transform[0][1], uv_transform[1][1], uv_transform[2][1], 0.0f));
    append_bytes(out, glm::vec4(unlit ? 1.0f : 0.0f, fog_enabled ? 1.0f : 0.0f, alpha_cutoff, 0.0f));
    values.uniform_bytes(0, out);
    values.texture(1, base_color_texture);
}

MaterialProperties StandardMaterial::properties() const {
    MaterialProperties p;
    p.alpha_mode = alpha_mode;
    p.alpha_cutoff = alpha_cutoff;
    // A cull_mode set on the material wins; only an empty one lets double_sided choose.
    p.cull_mode = cull_mode.value_or(double_sided ? gpu::CullMode::None : gpu::CullMode::Back);
    p.depth_bias = depth_bias;
    // An absent def compiles the branch out, so toggling either flag asks for a different
    // pipeline.
    if (unlit) p.shader_defs.push_back({"STANDARD_UNLIT", ""});
    if (fog_enabled) p.shader_defs.push_back({"STANDARD_FOG", ""});
    return p;
}

}  // namespace engine
