/*
 * Builds the sky as one root entity with a textured dome per drawable layer, and sets the frame's
 * clear colour from the same environment. Spawning is queued as a command through the loader's
 * seam; each layer's slot and pixels decide its mesh, sampler and blend mode. Three update systems
 * then work on the result: one copies the main camera's transform and projection to the
 * environment cameras, one keeps the root at the camera's position but 20 units lower, and one
 * scrolls the textures of layers that have a projection code.
 */
#include "scene/scene_environment.hpp"

#include <cmath>
#include <numbers>

#include <engine/log/log.hpp>
#include <engine/render/backdrop.hpp>

#include "scene/scene_loader.hpp"
#include "core/render_layers.hpp"

namespace yeln_client::scene_environment {

namespace {

using yeln_sce::scene_environment::SceneEnvironmentLayerAsset;
using yeln_sce::scene_environment::SceneEnvironmentLayerCategory;

constexpr std::string_view LOG = "yeln_client::scene_environment";
constexpr float DOME_RADIUS = 200.0f;
constexpr float DOME_HEIGHT = 60.0f;
constexpr float SKIRT_DROP = 250.0f;
constexpr float SCROLL_STEP = 0.0001f;

// `phi` runs from 0 at the top to pi/2 at the rim and `theta` goes round the vertical axis: `phi`
// 0 gives (0, 60, 0), and `phi` pi/2 with `theta` 0 gives about (200, 0, 0).
glm::vec3 dome_point(float theta, float phi) {
    return {DOME_RADIUS * std::sin(phi) * std::cos(theta), DOME_HEIGHT * std::cos(phi),
            DOME_RADIUS * std::sin(phi) * std::sin(theta)};
}

// Guards the pixel copy made when a layer is spawned. Widening before the multiplication keeps a
// large width times height from wrapping at 32 bits.
bool whole_pixels(const SceneEnvironmentLayerAsset& layer) {
    const auto& image = layer.image;
    return image.width > 0 && image.height > 0 &&
           image.rgba.size() >= std::uint64_t{image.width} * image.height * 4;
}

std::uint64_t pixel_count(const SceneEnvironmentLayerAsset& layer) {
    return std::uint64_t{layer.image.width} * layer.image.height;
}

// An alpha of 250 or more counts as opaque. The scan stops at the pixels really present, because
// the clear colour asks this without testing whole_pixels first; a layer with no pixels counts as
// opaque.
bool all_opaque(const SceneEnvironmentLayerAsset& layer) {
    const auto& px = layer.image.rgba;
    const std::uint64_t n = std::min<std::uint64_t>(pixel_count(layer), px.size() / 4);
    for (std::uint64_t i = 0; i < n; ++i)
        if (px[i * 4 + 3] < 250) return false;
    return true;
}

// Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7, and higher bits are ignored:
// 0xFF8000 gives about (1, 0.5, 0).
glm::vec3 unpack(std::uint32_t packed) {
    return {static_cast<float>((packed >> 16) & 0xFF) / 255.0f, static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
            static_cast<float>(packed & 0xFF) / 255.0f};
}

// Mean colour weighted by alpha, so faint pixels count for little. An opaque pixel with red 200
// and one with alpha 51 (0.2) and red 80 give (200 + 16) / 1.2 = 180, returned as about 0.71.
glm::vec3 average_color(const SceneEnvironmentLayerAsset& layer) {
    const auto& px = layer.image.rgba;
    const std::uint64_t n = std::min<std::uint64_t>(pixel_count(layer), px.size() / 4);
    double r = 0, g = 0, b = 0, weight = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const double a = px[i * 4 + 3] / 255.0;
        if (a <= 0.01) continue;
        r += a * px[i * 4];
        g += a * px[i * 4 + 1];
        b += a * px[i * 4 + 2];
        weight += a;
    }
    // With no visible pixel the weight is 0; a fixed dark colour is returned instead of dividing
    // by it.
    if (weight <= 0.0001) return {13.0f / 255.0f, 18.0f / 255.0f, 25.0f / 255.0f};
    return {static_cast<float>(r / weight / 255.0), static_cast<float>(g / weight / 255.0),
            static_cast<float>(b / weight / 255.0)};
}

}  // namespace

engine::MaterialInfo SceneEnvironmentMaterialExtension::info() {
    engine::MaterialInfo i;
    i.name = "SceneEnvironmentMaterial";
    i.vertex_module.clear();
    // The size must match the vec4 that bind() writes to this same binding.
    i.bindings = {engine::MaterialBinding::uniform(RESERVED_BINDING, sizeof(glm::vec4))};
    i.bindings.back().visibility = engine::gpu::ShaderStages::VertexFragment;
    return i;
}

// The code steers the rest of the layer's setup: 2 selects the fading dome, 1 a panorama without a
// skirt, 0 or none a panorama with one. Having any code also turns on texture repeat and
// scrolling.
std::optional<std::uint32_t> projection_code(const SceneEnvironmentLayerAsset& layer) {
    if (layer.slot_index && *layer.slot_index <= 2) return static_cast<std::uint32_t>(*layer.slot_index);
    return std::nullopt;
}

DomeGeometry layer_geometry(std::optional<std::uint32_t> projection) {
    DomeGeometry g;
    const float half_pi = std::numbers::pi_v<float> / 2.0f;
    if (projection == 2u) {
        // These 16 columns need no duplicate at the seam, since the texture coordinates come from
        // sine and cosine and meet again after a full turn.
        for (std::uint32_t i = 0; i < 16; ++i) {
            const float theta = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 16.0f;
            for (std::uint32_t j = 0; j <= 16; ++j) {
                const float phi = half_pi * static_cast<float>(j) / 16.0f;
                g.positions.push_back(dome_point(theta, phi));
                // Projects the texture flat from above: the top of the dome lands on (1, 1) and
                // the rim on a circle of radius 1 around it. Coordinates thus span 0 to 2, which
                // relies on the repeating sampler.
                g.uvs.emplace_back(1.0f + std::sin(phi) * std::cos(theta), 1.0f + std::sin(phi) * std::sin(theta));
                // Vertex alpha falls from 1 at the top through 0.25 at j = 8 to 0 at the rim, so
                // the layer has no hard edge at the horizon.
                const float fade = 1.0f - static_cast<float>(j) / 16.0f;
                g.colors.emplace_back(1.0f, 1.0f, 1.0f, fade * fade);
            }
        }
        for (std::uint32_t i = 0; i < 16; ++i)
            for (std::uint32_t j = 0; j < 16; ++j) {
                // Each column holds 17 vertices, and the modulo joins the last column to the
                // first: for i = 15, j = 0, a is 255 and b is 0.
                const std::uint32_t a = i * 17 + j, b = ((i + 1) % 16) * 17 + j;
                g.indices.insert(g.indices.end(), {a, a + 1, b, b, a + 1, b + 1});
            }
        return g;
    }
    const std::uint32_t rows = projection == 1u ? 17 : 18;
    // The 17th column repeats the first one's positions with u = 1. Sharing vertices instead would
    // squeeze the whole texture backwards into the last segment, from u = 15/16 to 0.
    for (std::uint32_t k = 0; k <= 16; ++k) {
        const float theta = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / 16.0f;
        // Exact values for a full turn make the closing column coincide with the first; rounding
        // in sine and cosine could leave a crack.
        const float cos_t = k == 16 ? 1.0f : std::cos(theta), sin_t = k == 16 ? 0.0f : std::sin(theta);
        for (std::uint32_t l = 0; l < rows; ++l) {
            const float ring = static_cast<float>(std::min(l, 16u)) / 16.0f;
            const float phi = half_pi * ring;
            glm::vec3 p{DOME_RADIUS * std::sin(phi) * cos_t, DOME_HEIGHT * std::cos(phi),
                        DOME_RADIUS * std::sin(phi) * sin_t};
            // Row 17 has the same ring value as the rim, row 16, and only moves down, which forms
            // a vertical wall 250 units deep below the horizon. Both rows have v = 1, so the wall
            // shows no further part of the texture.
            if (l == 17) p.y -= SKIRT_DROP;
            g.positions.push_back(p);
            g.uvs.emplace_back(static_cast<float>(k) / 16.0f, ring);
        }
    }
    for (std::uint32_t k = 0; k < 16; ++k)
        for (std::uint32_t l = 0; l + 1 < rows; ++l) {
            const std::uint32_t a = k * rows + l, b = (k + 1) * rows + l;
            g.indices.insert(g.indices.end(), {b, a, b + 1, b + 1, a, a + 1});
        }
    return g;
}

// All normals point up as a filler, since the sky material is unlit. A null `colors` leaves the
// vertex colours out of the mesh.
engine::Mesh mesh_from_positions(const std::vector<glm::vec3>& positions, const std::vector<glm::vec2>& uvs,
                                 const std::vector<glm::vec4>* colors, const std::vector<std::uint32_t>& indices) {
    engine::Mesh mesh;
    mesh.insert_positions(positions);
    mesh.insert_normals(std::vector<glm::vec3>(positions.size(), glm::vec3(0.0f, 1.0f, 0.0f)));
    mesh.insert_uvs(uvs);
    if (colors) mesh.insert_colors(*colors);
    mesh.set_indices(indices);
    return mesh;
}

// Tries the block's fog colour, then its fallback, then the average of a layer. The first opaque
// layer is preferred; if none is opaque, the first layer is used.
std::optional<glm::vec3> environment_clear_color(const yeln_sce::scene_environment::SceneEnvironmentAssets& environment) {
    if (environment.block.fog_color) return unpack(*environment.block.fog_color);
    if (environment.block.fallback_fog_color) return unpack(*environment.block.fallback_fog_color);
    const auto layers = environment.renderable_layers();
    if (layers.empty()) return std::nullopt;
    const SceneEnvironmentLayerAsset* chosen = &layers.front().get();
    for (const auto& layer : layers)
        if (all_opaque(layer.get())) {
            chosen = &layer.get();
            break;
        }
    return average_color(*chosen);
}

// Spawns nothing and returns nothing when there is no environment or no clear colour can be found;
// otherwise the root is returned even if no layer could be drawn.
std::optional<engine::Entity> spawn_scene_environment(
    engine::World& world, const std::optional<yeln_sce::scene_environment::SceneEnvironmentAssets>& environment,
    float terrain_origin, float terrain_side) {
    if (!environment) return std::nullopt;
    const auto clear = environment_clear_color(*environment);
    if (!clear) return std::nullopt;
    world.insert_resource(engine::ClearColor{engine::gpu::Color{clear->x, clear->y, clear->z, 1.0}});
    // Centre of the square terrain, used for both x and z: origin 0 and side 512 give 256.
    // follow_scene_environment_camera moves the root from there.
    const float c = terrain_origin + terrain_side * 0.5f;
    const engine::Entity root =
        world.spawn(SceneEnvironmentRoot{}, engine::Transform::from_xyz(c, -20.0f, c), engine::Visibility::Inherited,
                    engine::RenderLayers::layer(render_layers::SCENE_ENVIRONMENT));
    std::size_t short_layers = 0;
    for (const auto& ref : environment->renderable_layers()) {
        const auto& layer = ref.get();
        const auto projection = projection_code(layer);
        // Layers of the other categories are drawn even without a projection code.
        if (layer.category == SceneEnvironmentLayerCategory::Other && !projection) continue;
        if (!whole_pixels(layer)) {
            ++short_layers;
            continue;
        }
        // Copies exactly width × height × 4 bytes, dropping surplus data at the end.
        std::vector<std::uint8_t> pixels(layer.image.rgba.begin(),
                                         layer.image.rgba.begin() + static_cast<std::ptrdiff_t>(pixel_count(layer) * 4));
        engine::Image image = engine::Image::from_rgba8(layer.image.width, layer.image.height, std::move(pixels), true);
        // Scrolling and the flat projection both read outside 0 to 1, so layers with a code must
        // repeat; the rest never scroll and clamp at their edges.
        const auto address = projection ? engine::gpu::AddressMode::Repeat : engine::gpu::AddressMode::ClampToEdge;
        image.sampler = engine::gpu::SamplerDescriptor{.label = "scene_environment",
                                                       .address_mode_u = address,
                                                       .address_mode_v = address,
                                                       .mag_filter = engine::gpu::FilterMode::Linear,
                                                       .min_filter = engine::gpu::FilterMode::Linear,
                                                       .mipmap_filter = engine::gpu::FilterMode::Linear};
        SceneEnvironmentMaterial material;
        material.base.base_color = glm::vec4(1.0f);
        material.base.base_color_texture = world.get_resource_mut<engine::Assets<engine::Image>>()->add(std::move(image));
        material.base.unlit = true;
        material.base.fog_enabled = false;
        material.base.cull_mode = engine::gpu::CullMode::None;
        // Code 2 blends even when its texture is opaque, because its fade lives in the vertex
        // alpha.
        material.base.alpha_mode =
            (!all_opaque(layer) || projection == 2u) ? engine::AlphaMode::Blend : engine::AlphaMode::Opaque;
        auto material_handle = world.get_resource_mut<engine::Assets<SceneEnvironmentMaterial>>()->add(material);
        const DomeGeometry geometry = layer_geometry(projection);
        auto mesh = world.get_resource_mut<engine::Assets<engine::Mesh>>()->add(mesh_from_positions(
            geometry.positions, geometry.uvs, geometry.colors.empty() ? nullptr : &geometry.colors, geometry.indices));
        const engine::Entity entity =
            world.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d<SceneEnvironmentMaterial>{material_handle},
                        engine::Transform{}, engine::Visibility::Inherited,
                        engine::RenderLayers::layer(render_layers::SCENE_ENVIRONMENT), engine::NotShadowCaster{},
                        engine::NotShadowReceiver{}, engine::ChildOf{root});
        // Every layer has its own material, so moving one texture leaves the others still.
        if (projection) world.insert(entity, SceneEnvironmentTextureScroll{material_handle, 0.0f});
    }
    if (short_layers > 0)
        engine::log::warn(LOG, "{} sky layer(s) hold fewer pixels than their size; they are not drawn", short_layers);
    return root;
}

void SceneEnvironmentMaterialExtension::adjust(engine::MaterialProperties& properties) const {
    properties.shader_defs.push_back({std::string(engine::BACKDROP_SHADER_DEF), ""});
    // The layers lie on domes of the same size, so depth written by one could reject the next.
    properties.depth_write = false;
}

void despawn_scene_environment(engine::Commands& commands,
                               engine::Query<engine::Entity, engine::With<SceneEnvironmentRoot>> roots) {
    for (engine::Entity entity : roots) commands.entity(entity).try_despawn();
}

// The Without filters keep the two queries apart, as one reads transforms while the other writes
// them.
void follow_scene_environment_camera(
    engine::Query<const engine::Transform&, engine::With<MainCamera>, engine::Without<SceneEnvironmentRoot>> cameras,
    engine::Query<engine::Mut<engine::Transform>, engine::With<SceneEnvironmentRoot>, engine::Without<MainCamera>> roots) {
    const auto camera = cameras.single();
    if (!camera) return;
    const glm::vec3 t = (*camera)->translation;
    for (auto root : roots) {
        const glm::vec3 want{t.x, t.y - 20.0f, t.z};
        // Comparing first means a camera at rest causes no write to the root's transform.
        if (root->translation != want) root.write().translation = want;
    }
}

void sync_scene_environment_camera(
    engine::Query<const engine::Transform&, const engine::Projection&, engine::With<MainCamera>,
                  engine::Without<SceneEnvironmentCamera>>
        main,
    engine::Query<engine::Mut<engine::Transform>, engine::Mut<engine::Projection>, engine::With<SceneEnvironmentCamera>,
                  engine::Without<MainCamera>>
        environment) {
    const auto camera = main.single();
    if (!camera) return;
    const auto& [transform, projection] = *camera;
    for (auto [t, p] : environment) {
        t.set_if_neq(transform);
        // Unlike the transform, the projection is written on every run, changed or not.
        p.write() = projection;
    }
}

void tick_scene_environment_textures(engine::Query<engine::Mut<SceneEnvironmentTextureScroll>> scrolls,
                                     engine::ResMut<engine::Assets<SceneEnvironmentMaterial>> materials) {
    for (auto scroll : scrolls) {
        // The texture repeats, so a whole texture width changes nothing:
        // wrapping keeps the step exact however long the program runs.
        float offset = scroll->offset + SCROLL_STEP;
        // At 0.0001 a run, the offset comes round after about 10,000 runs.
        if (offset >= 1.0f) offset -= 1.0f;
        scroll.write().offset = offset;
        auto* material = materials.write().get_mut(scroll->material.id());
        if (!material) continue;
        material->base.uv_transform = glm::mat3(1.0f);
        // Column 2 of the matrix holds the translation. An offset of 0.25 makes a vertex with u =
        // 0.5 sample at 0.25, so the picture drifts towards larger u.
        material->base.uv_transform[2] = glm::vec3(-offset, 0.0f, 1.0f);
    }
}

void plugin(engine::App& app) {
    app.add_plugins(engine::MaterialPlugin<SceneEnvironmentMaterial>{});
    // The seams must exist before the next line dereferences the pointer to them.
    app.init_resource<scene_loader::SceneLoaderSeams>();
    auto& seams = *app.world().get_resource_mut<scene_loader::SceneLoaderSeams>();
    // The load outlives its queued commands: they are applied before the loader's
    // next stage, and the load is kept until its finish stage.
    seams.spawn_scene_environment = [](engine::Commands& commands, const scene_loader::PreparedSceneLoad& load) {
        commands.queue([load = &load](engine::World& world) {
            spawn_scene_environment(world, load->terrain.environment, load->extent[1], load->extent[3]);
        });
    };
    app.add_systems(engine::Update, sync_scene_environment_camera, follow_scene_environment_camera,
                    tick_scene_environment_textures);
}

}  // namespace yeln_client::scene_environment
