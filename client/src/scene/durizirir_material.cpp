/*
 * Builds the tree materials and keeps their wind moving. The variant constructors all go through
 * textured_material(), which turns the texture into an image, fills the uniform block from the
 * render context and puts the material in the store. info(), bind() and properties() describe that
 * material to the engine and must agree on the binding numbers. After plugin() has registered the
 * update system, it rewrites amplitude and time in the stored uniforms, working from the
 * configured strength each material keeps.
 */
#include "scene/durizirir_material.hpp"

#include <cmath>
#include <utility>

#include <engine/log/log.hpp>
#include <fmt/format.h>

#include "scene/base_scene_shaders.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_material_lighting.hpp"

namespace yeln_client::durizirir_material {

namespace {

constexpr std::string_view VERTEX_MODULE = "yeln::durizirir_vertex";
constexpr std::string_view FRAGMENT_MODULE = "yeln::durizirir";
constexpr float EPSILON = 1.1920929e-7f;
constexpr double CLOCK_STEP = 0.01;

// Copies the decoded mip chain into a new image asset. A null texture, a zero width or height, or
// a byte count that does not fit the levels ends in one opaque white pixel, whose alpha lies above
// ALPHA_CUTOFF.
engine::Handle<engine::Image> tree_image(ImageStore& images, const yeln_dds::DecodedDdsMipChain* texture, bool repeat) {
    engine::Image image;
    if (texture && texture->width > 0 && texture->height > 0) {
        image.width = texture->width;
        image.height = texture->height;
        // A chain that reports zero mips still has its base level, so the count is raised to 1.
        image.mip_level_count = std::max(texture->mip_count, 1u);
        image.data = texture->rgba;
    }
    // A chain whose bytes do not match its levels would read past the copy on upload.
    if (image.data.empty() || image.data.size() != image.expected_size()) {
        image = engine::Image::from_rgba8(1, 1, {0xFF, 0xFF, 0xFF, 0xFF}, true);
    } else {
        const auto address = repeat ? engine::gpu::AddressMode::Repeat : engine::gpu::AddressMode::ClampToEdge;
        engine::gpu::SamplerDescriptor s;
        s.label = "durizirir";
        s.address_mode_u = s.address_mode_v = address;
        s.address_mode_w = engine::gpu::AddressMode::ClampToEdge;
        s.mag_filter = s.min_filter = s.mipmap_filter = engine::gpu::FilterMode::Linear;
        s.lod_min_clamp = 0.0f;
        s.lod_max_clamp = 32.0f;
        s.anisotropy_clamp = 16;
        image.sampler = s;
    }
    image.format = engine::gpu::TextureFormat::Rgba8UnormSrgb;
    image.render_world_only = true;
    return images.add(std::move(image));
}

// Without the options resource the wind counts as switched on.
bool wind_switch(const yeln_dfm_client::controller::option_plus::DfmOptionPlusState* options) {
    return options == nullptr || options->settings.display_toggles[5];
}

// Tells whether a material needs the running clock: it must be a MeshLeaf or CardLeaf with a
// nonzero configured strength. The configured value is tested, not the uniform's, because the
// switch sets the uniform's to zero and the material would then never count as animated again.
bool animated(const DurizIrirMaterial& m) {
    return m.configured_wind_strength > EPSILON && (m.uniform.foliage_mesh == 1 || m.uniform.foliage_mesh == 2);
}

}  // namespace

engine::MaterialInfo DurizIrirMaterial::info() {
    using engine::MaterialBinding;
    engine::MaterialInfo i;
    i.name = "DurizIrirMaterial";
    i.vertex_module = std::string(VERTEX_MODULE);
    i.fragment_module = std::string(FRAGMENT_MODULE);
    i.modules = base_scene_shaders::scene_modules(FRAGMENT_MODULE, "durizirir.glsl");
    // The same file serves both stages. The define has to stand before the text so that the
    // preprocessor sees it while reading the vertex copy.
    i.modules.emplace_back(std::string(VERTEX_MODULE),
                           "#define DURIZIRIR_VERTEX\n" + base_scene_shaders::shader_source("durizirir.glsl"));
    i.bindings = {MaterialBinding::uniform(0, sizeof(DurizIrirMaterialUniform)), MaterialBinding::texture(1, true),
                  MaterialBinding::sampler(2)};
    scene_material_lighting::add_point_light_grid_bindings(i.bindings, 3);
    // Runs after the grid bindings are appended, so they get the same visibility as the first
    // three.
    for (auto& b : i.bindings) b.visibility = engine::gpu::ShaderStages::VertexFragment;
    return i;
}

// The numbers 0, 1 and 3 repeat the layout in info(); moving a binding there means moving it here
// too.
void DurizIrirMaterial::bind(engine::MaterialValues& v) const {
    v.uniform(0, uniform);
    v.texture(1, color_texture);
    scene_material_lighting::bind_point_light_grid(v, *this, 3);
}

engine::MaterialProperties DurizIrirMaterial::properties() const {
    engine::MaterialProperties p;
    p.alpha_mode = engine::AlphaMode::Mask;
    // The shader cuts at its own cutoff; the engine's mask pass cuts by the same value.
    p.alpha_cutoff = ALPHA_CUTOFF;
    p.cull_mode = cull_back_faces ? engine::gpu::CullMode::Back : engine::gpu::CullMode::None;
    scene_material_lighting::add_lighting_defs(p.shader_defs, uniform.scene_point_light_grid);
    return p;
}

DurizIrirSceneLighting DurizIrirSceneLighting::defaults() {
    return {scene_material_lighting::DEFAULT_AMBIENT, scene_material_lighting::DEFAULT_DIFFUSE,
            scene_lighting::DURIZIRIR_DEFAULT_SUN_DIRECTION};
}

DurizIrirSceneLighting DurizIrirSceneLighting::from_scene_global_light(
    const yeln_sce::scene_global_light::SceneGlobalLightAsset* light) {
    // The null case is caught here because scene_lighting_uniforms() would fall back to its own
    // default direction instead of the one for trees, and would log the fallback.
    if (!light) return defaults();
    const auto l = gpu_animated_thing_material::scene_lighting_uniforms(light);
    return {l.ambient, l.diffuse, l.light_dir};
}

engine::Handle<DurizIrirMaterial> textured_material(ImageStore& images, MaterialStore& materials,
                                                    const yeln_dds::DecodedDdsMipChain* texture, FoliageMesh kind,
                                                    bool repeat, const DurizIrirRenderContext& context,
                                                    float wind_strength) {
    DurizIrirMaterial m;
    m.color_texture = tree_image(images, texture, repeat);
    auto& u = m.uniform;
    u.ambient = context.lighting.ambient;
    u.diffuse = context.lighting.diffuse;
    const glm::vec3 d = context.lighting.light_dir;
    const float len = std::sqrt(glm::dot(d, d));
    // The direction is scaled to unit length, so (0, -2, 0) becomes (0, -1, 0). A zero vector or
    // one with a NaN or infinite component cannot be scaled and is replaced by the default sun.
    u.light_dir = std::isfinite(len) && len > 0.0f ? d / len : scene_lighting::DURIZIRIR_DEFAULT_SUN_DIRECTION;
    u.alpha_cutoff = ALPHA_CUTOFF;
    u.foliage_mesh = static_cast<std::uint32_t>(kind);
    u.wind_strength = wind_strength;
    // The first component of fog_params is 1 with fog. Without fog the block keeps its initial
    // values, where that component is 0.
    if (context.fog) {
        u.fog_color = {context.fog->color, 1.0f};
        u.fog_params = {1.0f, context.fog->start, context.fog->end, 0.0f};
    }
    u.scene_world_min = context.scene_world_min;
    u.scene_world_size = context.scene_world_size;
    if (const auto& grid = context.point_light_grid) {
        u.scene_point_light_grid = {static_cast<float>(grid->grid_size),
                                    static_cast<float>(scene_point_light_grid::SLOTS_PER_CELL), 0.0f, 0.0f};
        scene_material_lighting::set_point_light_grid(m, *grid);
    } else {
        // A grid size of 0 marks the absence of a grid, and the grid textures stay unset.
        // properties() passes this same vector on when it picks the shader defines.
        u.scene_point_light_grid = {0.0f, static_cast<float>(scene_point_light_grid::SLOTS_PER_CELL), 0.0f, 0.0f};
    }
    // Kept apart from the uniform because the update system overwrites the uniform's amplitude;
    // this copy is what lets the wind come back after being switched off.
    m.configured_wind_strength = wind_strength;
    return materials.add(std::move(m));
}

// The kind argument is substituted after FoliageMesh::, so it must be a bare enumerator name. The
// fronds alone use repeat addressing. The baked leaves are Plain, so animated() is false for them:
// they carry the 0.35 amplitude, but their time is not advanced.
#define YELN_TREE_VARIANT(name, kind, repeat, wind)                                                         \
    engine::Handle<DurizIrirMaterial> name(ImageStore& images, MaterialStore& materials,                  \
                                           const yeln_dds::DecodedDdsMipChain* texture,                     \
                                           const DurizIrirRenderContext& context) {                         \
        return textured_material(images, materials, texture, FoliageMesh::kind, repeat, context, wind);     \
    }
YELN_TREE_VARIANT(frond_material, Plain, true, WIND_STRENGTH)
YELN_TREE_VARIANT(frond_material_no_wind, Plain, true, 0.0f)
YELN_TREE_VARIANT(mesh_leaf_material, MeshLeaf, false, WIND_STRENGTH)
YELN_TREE_VARIANT(mesh_leaf_material_no_wind, MeshLeaf, false, 0.0f)
YELN_TREE_VARIANT(card_leaf_material, CardLeaf, false, WIND_STRENGTH)
YELN_TREE_VARIANT(card_leaf_material_no_wind, CardLeaf, false, 0.0f)
YELN_TREE_VARIANT(baked_mesh_leaf_material, Plain, false, WIND_STRENGTH)
YELN_TREE_VARIANT(baked_mesh_leaf_material_no_wind, Plain, false, 0.0f)
#undef YELN_TREE_VARIANT

void update_durizirir_materials(engine::Res<engine::Time<>> time,
                                engine::ResOpt<yeln_dfm_client::controller::option_plus::DfmOptionPlusState> options,
                                engine::ResMut<MaterialStore> materials, engine::Local<WindClock> clock) {
    const double now = time->elapsed_secs_f64();
    const bool wind = wind_switch(options ? &*options : nullptr);
    // The clock is written on the first run with wind and then once at least 0.01 s has passed.
    // With frames 4 ms apart, a write at 0 is followed by one at 12 ms, since 4 and 8 ms are too
    // early.
    const bool due = wind && (!clock->last_written || std::abs(now - *clock->last_written) >= CLOCK_STEP);
    // Converted once, so all materials written in this pass get the same time and sway in step.
    const float now_f = static_cast<float>(now);
    std::size_t animated_count = 0, total = 0;
    for (const auto id : materials->ids()) {
        const DurizIrirMaterial* m = materials->get(id);
        if (!m) continue;
        ++total;
        if (animated(*m)) ++animated_count;
        const float target = wind ? m->configured_wind_strength : 0.0f;
        const bool wind_differs = std::abs(m->uniform.wind_strength - target) > EPSILON;
        const bool time_differs = std::abs(m->uniform.time - now_f) > EPSILON;
        // Animated materials take amplitude and time together when the clock is due. The rest, and
        // all of them between clock steps or with the wind off, go to the other branch, which
        // touches the amplitude alone and only when it differs. A flipped switch therefore shows
        // on the same run, and with the wind off each material is written once and then left
        // alone.
        if (due && animated(*m)) {
            if (!wind_differs && !time_differs) continue;
            auto& w = *materials.write().get_mut(id);
            w.uniform.wind_strength = target;
            if (time_differs) w.uniform.time = now_f;
        } else if (wind_differs) {
            materials.write().get_mut(id)->uniform.wind_strength = target;
        }
    }
    // Set after the loop, and only when due; setting it on every run would keep restarting the
    // interval, and short frames would never reach the step.
    if (due) clock->last_written = now;
    // An empty optional differs from both true and false, so the first run prints as well.
    if (clock->last_printed_switch != wind) {
        engine::log::eprintln(fmt::format("[DURIZIRIR-WIND] enabled={} animated_materials={} total_materials={}", wind,
                                          animated_count, total));
        clock->last_printed_switch = wind;
    }
}

void plugin(engine::App& app) {
    app.add_plugins(engine::MaterialPlugin<DurizIrirMaterial>{});
    app.add_systems(engine::Update, update_durizirir_materials);
}

}  // namespace yeln_client::durizirir_material
