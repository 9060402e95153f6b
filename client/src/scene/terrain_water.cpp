/*
 * Builds and runs the water of a loaded terrain: a textured quad, optional strips along the shore,
 * and a second camera that renders the mirrored scene into a texture the water samples. plugin
 * hooks spawn_terrain_water into the scene loader and registers the per-frame systems. The surface
 * and the reflection camera hold the handle of one shared TerrainWaterMaterial: tick_terrain_water
 * writes its clock and current frame, then sync_terrain_water_reflection writes its quality and
 * mirror matrix. All spawned entities carry TerrainWaterRoot, the tag despawn_terrain_water finds
 * them by.
 */
#include "scene/terrain_water.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/log/log.hpp>
#include <engine/render/frustum.hpp>

#include "scene/animated_scene_material.hpp"
#include "scene/base_scene_shaders.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scrolling_uv.hpp"
#include "core/render_layers.hpp"

namespace yeln_client::terrain_water {

namespace {

using engine::gpu::AddressMode;
using engine::gpu::TextureFormat;
using yeln_dfm_client::controller::screen_state::DfmScreenState;

constexpr std::string_view LOG = "yeln_client::terrain_water";
constexpr glm::vec3 DEFAULT_TINT{144.0f / 255.0f, 166.0f / 255.0f, 176.0f / 255.0f};
// Offset to each side of the shore line, so a strip is 10 units wide.
constexpr float SHORE_HALF_WIDTH = 5.0f;
// Distance along the shore that one repeat of the texture covers.
constexpr float SHORE_UV_LENGTH = 24.0f;
// Wrap the clock well before single precision stops resolving a frame.
constexpr float CLOCK_WRAP_AFTER = 3600.0f;

// Joins two hex digits of either case into a byte, or gives nullopt if one is not a hex digit: 'a'
// and '6' give 10 * 16 + 6 = 166.
std::optional<std::uint8_t> hex_byte(char hi, char lo) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const int h = digit(hi), l = digit(lo);
    if (h < 0 || l < 0) return std::nullopt;
    return static_cast<std::uint8_t>(h * 16 + l);
}

bool has_pixels(const yeln_dds::DecodedDdsImage& image) {
    // Widening to 64 bits first matters: 65536 x 65536 x 4 is 0 in 32 bits, and then any buffer
    // would seem large enough.
    return image.width > 0 && image.height > 0 && image.rgba.size() >= std::uint64_t{image.width} * image.height * 4;
}

}  // namespace

// Accepts exactly "#rrggbb" with optional white space around it; a missing text, another length or
// a bad digit gives DEFAULT_TINT. "#90a6b0" gives 144, 166 and 176, each divided by 255.
glm::vec3 water_tint(const std::optional<std::string>& text) {
    if (!text) return DEFAULT_TINT;
    std::string_view t = *text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    if (t.size() != 7 || t[0] != '#') return DEFAULT_TINT;
    const auto r = hex_byte(t[1], t[2]), g = hex_byte(t[3], t[4]), b = hex_byte(t[5], t[6]);
    if (!r || !g || !b) return DEFAULT_TINT;
    return glm::vec3(*r, *g, *b) / 255.0f;
}

// Maps 0-32 to 0, 33-66 to 1 and 67 upwards to 2. The result selects the pipeline in properties(),
// and only 2 lets the reflection camera render.
std::uint32_t reflection_quality(std::uint8_t reflectivity) {
    if (reflectivity < 33) return 0;
    if (reflectivity <= 66) return 1;
    return 2;
}

// Picks the frame from the clock rather than by counting ticks, so a slow tick skips frames and
// the speed stays right. With 16 frames at 12 per second, 2.5 s is frame 30, and 30 mod 16 gives
// 14. With fewer than two frames, or a rate that is zero, negative or NaN, the current index is
// kept.
std::uint32_t water_frame_index(float elapsed, float frames_per_second, std::size_t frame_count, std::uint32_t current) {
    if (frame_count < 2 || !(frames_per_second > 0.0f)) return current;
    const double frame = std::floor(double{elapsed} * frames_per_second);
    // The negated test also catches NaN, which must not reach the cast to an integer.
    if (!(frame > 0.0)) return 0;
    return static_cast<std::uint32_t>(std::fmod(frame, static_cast<double>(frame_count)));
}

// Expects the rate and count that water_frame_index gets, or the frame sequence would jump at the
// wrap.
float wrap_water_clock(float elapsed, float frames_per_second, std::size_t frame_count) {
    if (!(elapsed >= CLOCK_WRAP_AFTER)) return elapsed;
    // Without frames to cycle, an hour is a whole number of bump scroll
    // periods (both speeds repeat within 100 s). With frames, a whole number
    // of frame cycles keeps the frame sequence; the faint shimmer may jump
    // once an hour.
    double period = CLOCK_WRAP_AFTER;
    if (frame_count >= 2 && frames_per_second > 0.0f) {
        const double cycle = static_cast<double>(frame_count) / frames_per_second;
        // Rounds the hour up to whole cycles. Seven frames at 8 per second take 0.875 s, 3600 /
        // 0.875 rounds up to 4115 cycles, and the period is 3600.625 s. The clock may therefore
        // run slightly past the hour before it falls back.
        period = cycle * std::max(1.0, std::ceil(CLOCK_WRAP_AFTER / cycle));
    }
    return static_cast<float>(std::fmod(double{elapsed}, period));
}

// A flat square centred on its own origin, so the spawning code has to move it to the middle of
// the world. The UVs run from 0 to 1 over the whole square, u along x and v along z.
engine::Mesh water_quad_mesh(float extent_size) {
    const float s = extent_size / 2.0f;
    engine::Mesh mesh;
    mesh.insert_positions({{-s, 0, -s}, {s, 0, -s}, {s, 0, s}, {-s, 0, s}});
    mesh.insert_normals(std::vector<glm::vec3>(4, glm::vec3(0.0f, 1.0f, 0.0f)));
    mesh.insert_uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Both triangles wind counter-clockwise seen from above, matching the upward normals.
    mesh.set_indices({0, 2, 1, 0, 3, 2});
    return mesh;
}

// Turns a polyline on the ground into a ribbon, with one pair of vertices per usable point.
// Returns nullopt when fewer than two points yield a pair, so callers never get a mesh without
// triangles.
std::optional<engine::Mesh> shore_strip_mesh(const yeln_sce::terrain_shore::TerrainShoreStrip& strip) {
    const auto& p = strip.points;
    if (p.size() < 2) return std::nullopt;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;
    float length = 0.0f;
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Added up before the skip below, so a point that is left out still counts towards the
        // distance and the texture does not shift.
        if (i > 0) length += std::hypot(p[i][0] - p[i - 1][0], p[i][1] - p[i - 1][1]);
        // The direction at a point runs from its previous to its next neighbour, which smooths the
        // corners. At the two ends the point stands in for the neighbour it lacks.
        const auto& next = p[std::min(i + 1, p.size() - 1)];
        const auto& prev = p[i == 0 ? 0 : i - 1];
        const glm::vec2 d{next[0] - prev[0], next[1] - prev[1]};
        const float len = std::hypot(d.x, d.y);
        // Without a direction there is no perpendicular, and the division by len would blow up.
        // This happens with repeated points or where the line doubles straight back; the next pair
        // then joins to the last one emitted.
        if (!(len > 0.0001f)) continue;
        const glm::vec2 o = glm::vec2(-d.y, d.x) * SHORE_HALF_WIDTH / len;
        positions.emplace_back(p[i][0] + o.x, 0.0f, p[i][1] + o.y);
        positions.emplace_back(p[i][0] - o.x, 0.0f, p[i][1] - o.y);
        // Points at distances 0, 12 and 24 get u = 0, 0.5 and 1, while v runs from 0 to 1 across
        // the strip.
        uvs.emplace_back(length / SHORE_UV_LENGTH, 0.0f);
        uvs.emplace_back(length / SHORE_UV_LENGTH, 1.0f);
        if (positions.size() >= 4) {
            // k is the first vertex of the pair just added, and k - 2 that of the pair before. The
            // second pair has k = 2 and gives the triangles 0, 1, 2 and 1, 3, 2.
            const auto k = static_cast<std::uint32_t>(positions.size() - 2);
            indices.insert(indices.end(), {k - 2, k - 1, k, k - 1, k + 1, k});
        }
    }
    if (indices.empty()) return std::nullopt;
    engine::Mesh mesh;
    mesh.insert_normals(std::vector<glm::vec3>(positions.size(), glm::vec3(0.0f, 1.0f, 0.0f)));
    mesh.insert_positions(positions);
    mesh.insert_uvs(uvs);
    mesh.set_indices(std::move(indices));
    return mesh;
}

// Copies a decoded picture into an engine image with linear filtering. Bytes beyond width x height
// x 4 are left out, and a picture with too few bytes becomes one transparent texel, so the caller
// always gets an image it can bind.
engine::Image rgba_image(const yeln_dds::DecodedDdsImage& image, AddressMode address, TextureFormat format) {
    const std::uint64_t bytes = std::uint64_t{image.width} * image.height * 4;
    engine::Image out;
    if (has_pixels(image)) {
        out = engine::Image::from_rgba8(image.width, image.height,
                                        std::vector<std::uint8_t>(image.rgba.begin(), image.rgba.begin() + static_cast<std::ptrdiff_t>(bytes)),
                                        format == TextureFormat::Rgba8UnormSrgb);
    } else {
        engine::log::warn(LOG, "water image of {}x{} holds {} bytes; a clear texel stands in", image.width,
                          image.height, image.rgba.size());
        out = engine::Image::from_rgba8(1, 1, {0, 0, 0, 0}, format == TextureFormat::Rgba8UnormSrgb);
    }
    out.sampler = engine::gpu::SamplerDescriptor{.label = "terrain_water",
                                                 .address_mode_u = address,
                                                 .address_mode_v = address,
                                                 .mag_filter = engine::gpu::FilterMode::Linear,
                                                 .min_filter = engine::gpu::FilterMode::Linear,
                                                 .mipmap_filter = engine::gpu::FilterMode::Linear};
    return out;
}

engine::MaterialInfo TerrainWaterMaterial::info() {
    using engine::MaterialBinding;
    engine::MaterialInfo i;
    i.name = "TerrainWaterMaterial";
    i.fragment_module = "yeln::terrain_water";
    i.modules = {{"yeln::terrain_water", base_scene_shaders::shader_source("terrain_water.glsl")}};
    i.bindings.push_back(MaterialBinding::uniform(0, sizeof(TerrainWaterSettingsUniform)));
    // Textures sit at 1, 3, 5 and 7, each with its sampler at the next number. bind() uses the
    // same texture numbers, so the two must change together.
    for (std::uint32_t b = 1; b <= 7; b += 2) {
        i.bindings.push_back(MaterialBinding::texture(b, true));
        i.bindings.push_back(MaterialBinding::sampler(b + 1));
    }
    return i;
}

void TerrainWaterMaterial::bind(engine::MaterialValues& v) const {
    v.uniform(0, settings);
    v.texture(1, water_frame);
    v.texture(3, water_mask);
    v.texture(5, reflection);
    v.texture(7, water_bump);
}

engine::MaterialProperties TerrainWaterMaterial::properties() const {
    engine::MaterialProperties p;
    p.alpha_mode = engine::AlphaMode::Blend;
    // One pipeline per quality: a software rasteriser would run all three
    // of the shader's paths under a branch on the uniform.
    if (settings.reflection_quality < 0.5f) p.shader_defs.push_back({"WATER_FLAT", ""});
    else if (settings.reflection_quality < 1.5f) p.shader_defs.push_back({"WATER_FRAMES", ""});
    return p;
}

// Reflects the camera's world matrix in the horizontal plane: y becomes 2 * plane_height - y. With
// water at 3, a camera at height 10 lands at -4.
glm::mat4 mirrored_world_from_camera(const glm::mat4& world_from_main, float plane_height) {
    glm::mat4 mirror(1.0f);
    mirror[1][1] = -1.0f;
    mirror[3][1] = 2.0f * plane_height;
    return mirror * world_from_main;
}

// The water plane in the mirrored camera's view space, positive for points above the water. The
// mirror is already folded in, which is why the unmirrored matrix goes in and the normal starts
// out pointing down. For a level camera at 10 and water at 3 the plane is (0, -1, 0, -7); a world
// point at height 5 has view y = -9 and gives 9 - 7 = 2, its height above the water. The camera
// must have no scale, because w is not rescaled along with the normal.
glm::vec4 reflection_clip_plane(const glm::mat4& world_from_main, float plane_height) {
    const glm::mat3 m(world_from_main);
    const glm::vec3 n = glm::normalize(glm::inverse(m) * glm::vec3(0.0f, -1.0f, 0.0f));
    return {n, plane_height - world_from_main[3][1]};
}

// Keeps the main camera's field of view and aspect ratio, although the target is square. The
// oblique near plane is there to cut away what lies below the water, which would otherwise block
// the mirrored view. Other kinds of projection are returned unchanged.
engine::Projection reflection_projection(const engine::Projection& main, const glm::mat4& world_from_main,
                                         float plane_height) {
    engine::Projection out = main;
    if (std::holds_alternative<engine::PerspectiveProjection>(main.kind)) {
        out.fixed_aspect = true;
        out.oblique_near_plane = reflection_clip_plane(world_from_main, plane_height);
    }
    return out;
}

// Tests the water square as a box of zero height against the view frustum. An unusable world size
// or origin counts as visible, so bad bounds cost a render pass and not the reflection.
bool water_surface_in_view(const glm::mat4& clip_from_world, float plane_height, float world_min, float world_size) {
    if (!(world_size > 0.0f) || !std::isfinite(world_size) || !std::isfinite(world_min)) return true;
    const float half = world_size / 2.0f;
    const engine::Aabb square{{world_min + half, plane_height, world_min + half}, {half, 0.0f, half}};
    return engine::aabb_visible(engine::frustum_planes(clip_from_world), glm::mat4(1.0f), square);
}

namespace {

engine::Transform decompose_mirrored(const glm::mat4& m) {
    // The mirror across y flips handedness: write it as a rotation and a
    // negative x scale.
    glm::vec3 x(m[0]), y(m[1]), z(m[2]);
    engine::Transform t;
    t.translation = glm::vec3(m[3]);
    const float sx = glm::length(x), sy = glm::length(y), sz = glm::length(z);
    // A quaternion can't hold a reflection, so the x axis is negated to make this a proper
    // rotation. The negative x scale below undoes that: (-x / sx) * -sx is x again. The axes must
    // not have zero length.
    glm::mat3 r(-x / sx, y / sy, z / sz);
    t.rotation = glm::normalize(glm::quat_cast(r));
    t.scale = {-sx, sy, sz};
    return t;
}

}  // namespace

// Returns the surface entity, or nullopt without spawning anything when there is no water or it
// has no frames. The reflection camera and the strips are not returned and are reached through
// their components.
std::optional<engine::Entity> spawn_terrain_water(engine::World& world,
                                                  const std::optional<yeln_sce::terrain_water::TerrainWaterAssets>& water,
                                                  float world_min, float world_size) {
    if (!water || water->frames.empty()) return std::nullopt;
    auto& images = *world.get_resource_mut<engine::Assets<engine::Image>>();
    std::vector<engine::Handle<engine::Image>> frames;
    for (const auto& frame : water->frames)
        frames.push_back(images.add(rgba_image(frame, AddressMode::Repeat, TextureFormat::Rgba8UnormSrgb)));
    auto mask = images.add(rgba_image(water->mask, AddressMode::ClampToEdge, TextureFormat::Rgba8Unorm));
    // Without a bump picture the first frame is bound in its place, so the binding is never left
    // empty.
    auto bump = water->bump ? images.add(rgba_image(*water->bump, AddressMode::Repeat, TextureFormat::Rgba8Unorm))
                            : frames.front();
    engine::Image target = engine::Image::new_target(REFLECTION_SIZE, REFLECTION_SIZE);
    target.sampler = engine::gpu::SamplerDescriptor{.label = "water_reflection",
                                                    .mag_filter = engine::gpu::FilterMode::Linear,
                                                    .min_filter = engine::gpu::FilterMode::Linear,
                                                    .mipmap_filter = engine::gpu::FilterMode::Linear};
    auto reflection = images.add(std::move(target));

    const glm::vec3 tint = water_tint(water->tint_hex);
    TerrainWaterMaterial material;
    material.settings.scene_world_min = world_min;
    material.settings.scene_world_size = world_size;
    // One repeat per 32 world units: a world 256 units wide gives 8.
    material.settings.water_tile_repeat = world_size * 0.03125f;
    material.settings.water_tint = {tint * 0.3f, 1.0f};
    material.water_frame = frames.front();
    material.water_mask = mask;
    material.reflection = reflection;
    material.water_bump = bump;
    auto material_handle = world.get_resource_mut<engine::Assets<TerrainWaterMaterial>>()->add(material);

    const float height = water->surface_height + WATER_SURFACE_LIFT;
    auto quad = world.get_resource_mut<engine::Assets<engine::Mesh>>()->add(water_quad_mesh(world_size));
    // frames is moved into the animator here, so whatever reads the list must come earlier. Frame
    // index 0 matches the water_frame set above; tick_terrain_water only swaps the texture when
    // the index changes.
    const engine::Entity surface = world.spawn(
        TerrainWaterRoot{},
        TerrainWaterAnimator{std::move(frames), material_handle, 0, water->frame_rate, 0.0f}, engine::Mesh3d{quad},
        engine::MeshMaterial3d<TerrainWaterMaterial>{material_handle},
        engine::Transform::from_xyz(world_min + world_size / 2.0f, height, world_min + world_size / 2.0f),
        engine::Visibility::Inherited, engine::RenderLayers::layer(render_layers::WATER_SURFACE),
        engine::NotShadowCaster{}, engine::NotShadowReceiver{});

    engine::Camera camera;
    camera.order = -2;
    // Starts switched off; sync_terrain_water_reflection turns it on when the quality calls for it
    // and the water is in view.
    camera.is_active = false;
    camera.target = engine::RenderTarget::to_image(reflection);
    // Mirroring reverses the winding of triangles on screen, so without this the camera would draw
    // back faces and drop front faces.
    camera.invert_culling = true;
    // The same colour as the material's water_tint, so where nothing is reflected the target
    // blends in with the water.
    const glm::vec3 clear = tint * 0.3f;
    camera.clear_color = engine::ClearColorConfig::custom({clear.x, clear.y, clear.z, 1.0});
    // Placeholder values: the sync system replaces the projection and transform with ones derived
    // from the main camera.
    engine::Projection projection;
    projection.kind = engine::PerspectiveProjection{.fov = 0.7853982f, .aspect_ratio = 1.0f, .near = 0.1f, .far = 1000.0f};
    world.spawn(TerrainWaterRoot{}, TerrainWaterReflectionCamera{material_handle, height, world_min, world_size}, camera,
                engine::Camera3d{}, projection, engine::Transform{},
                engine::RenderLayers::layer(render_layers::WATER_REFLECTION));

    if (water->coast && !water->coast->textures.empty()) {
        engine::StandardMaterial shore;
        shore.base_color = {217.0f / 255.0f, 228.0f / 255.0f, 232.0f / 255.0f, 0.55f};
        shore.base_color_texture =
            images.add(rgba_image(water->coast->textures.front(), AddressMode::Repeat, TextureFormat::Rgba8UnormSrgb));
        shore.alpha_mode = engine::AlphaMode::Blend;
        shore.unlit = true;
        shore.fog_enabled = false;
        // The strip triangles wind clockwise seen from above, the reverse of the water quad, so
        // back-face culling would hide them from a camera over the water.
        shore.cull_mode = engine::gpu::CullMode::None;
        shore.depth_bias = animated_scene_material::legacy_depth_bias(-2.0f);
        auto shore_handle = world.get_resource_mut<engine::Assets<engine::StandardMaterial>>()->add(shore);
        for (const auto& strip : water->coast->strips.strips) {
            auto mesh = shore_strip_mesh(strip);
            // A strip too short or degenerate for a mesh is left out; the others still appear,
            // sharing one material.
            if (!mesh) continue;
            auto mesh_handle = world.get_resource_mut<engine::Assets<engine::Mesh>>()->add(std::move(*mesh));
            world.spawn(TerrainWaterRoot{}, engine::Mesh3d{mesh_handle},
                        engine::MeshMaterial3d<engine::StandardMaterial>{shore_handle},
                        engine::Transform::from_xyz(0.0f, water->surface_height + SHORE_LIFT, 0.0f),
                        engine::Visibility::Inherited, engine::RenderLayers::layer(render_layers::WATER_SURFACE),
                        engine::NotShadowCaster{}, engine::NotShadowReceiver{},
                        scrolling_uv::ScrollingUv{{0.0f, water->coast->uv_scroll[1]}, {0.0f, 0.0f}});
        }
    }
    return surface;
}

void despawn_terrain_water(engine::Commands& commands,
                           engine::Query<engine::Entity, engine::With<TerrainWaterRoot>> roots) {
    for (engine::Entity entity : roots) commands.entity(entity).try_despawn();
}

// Advances the clock of each water surface and shows the frame that belongs to it.
void tick_terrain_water(engine::Res<engine::Time<>> time, engine::Query<engine::Mut<TerrainWaterAnimator>> animators,
                        engine::ResMut<engine::Assets<TerrainWaterMaterial>> materials) {
    for (auto animator : animators) {
        const std::size_t count = animator->frames.size();
        const float elapsed =
            wrap_water_clock(animator->elapsed_seconds + time->delta_secs(), animator->frames_per_second, count);
        const std::uint32_t index =
            water_frame_index(elapsed, animator->frames_per_second, count, animator->frame_index);
        // Compared before the write below, which overwrites the old index.
        const bool changed = index != animator->frame_index;
        auto& a = animator.write();
        a.elapsed_seconds = elapsed;
        a.frame_index = index;
        auto* material = materials.write().get_mut(a.material.id());
        // The clock has already moved on by now, so a missing material only skips the shader
        // update.
        if (!material) continue;
        material->settings.bump_time_seconds = elapsed;
        if (changed && index < count) material->water_frame = a.frames[index];
    }
}

// Sets up the mirrored view from the main camera's current transform. The Without filters keep the
// two camera queries apart, since one reads the Transform and Projection components that the other
// writes.
void sync_terrain_water_reflection(
    engine::ResOpt<yeln_dfm_client::controller::option_plus::DfmOptionPlusState> options,
    engine::ResOpt<scene_loader::SceneTerrain> scene,
    engine::Query<const engine::Transform&, const engine::Projection&, engine::With<MainCamera>,
                  engine::Without<TerrainWaterReflectionCamera>>
        main,
    engine::Query<const TerrainWaterReflectionCamera&, engine::Mut<engine::Camera>, engine::Mut<engine::Transform>,
                  engine::Mut<engine::Projection>, engine::Mut<engine::RenderLayers>, engine::Without<MainCamera>>
        reflections,
    engine::Query<engine::Mut<engine::Visibility>, engine::With<WaterReflectionOnly>> reflection_only,
    engine::ResMut<engine::Assets<TerrainWaterMaterial>> materials) {
    const auto camera = main.single();
    // With no single main camera there is nothing to mirror, and everything keeps its last state.
    if (!camera) return;
    const auto& [main_transform, main_projection] = *camera;
    std::uint32_t quality = 0;
    bool active = false;
    if (scene && scene->auth_screen == DfmScreenState::CharacterSelect) {
        // Character select is fixed at the frame-based quality whatever the option says, and
        // active stays false, so no mirror pass runs there.
        quality = 1;
    } else {
        // Without an options resource the value 55 gives quality 1, which also leaves the mirror
        // pass off.
        quality = reflection_quality(options ? options->settings.reflectivity : 55);
        active = quality == 2;
    }
    const glm::mat4 world_from_main = main_transform.compute_matrix();
    const glm::mat4 main_clip_from_world = main_projection.clip_from_view() * glm::inverse(world_from_main);
    for (auto [reflection, cam, transform, projection, layers] : reflections) {
        // Nobody samples the mirror image of water out of view.
        const bool draw = active && water_surface_in_view(main_clip_from_world, reflection.plane_height,
                                                          reflection.world_min, reflection.world_size);
        // Written only on a real change, so the camera is not touched on each run.
        if (cam->is_active != draw) cam.write().is_active = draw;
        layers.set_if_neq(engine::RenderLayers::layer(render_layers::WATER_REFLECTION));
        const glm::mat4 mirrored = mirrored_world_from_camera(world_from_main, reflection.plane_height);
        transform.set_if_neq(decompose_mirrored(mirrored));
        engine::Projection next = reflection_projection(main_projection, world_from_main, reflection.plane_height);
        // The matrix the water uses to look up the reflection must match what the mirrored camera
        // renders with, so it is built from the same projection and mirrored matrix. It has to
        // come before the next line, which moves the projection away.
        const glm::mat4 clip_from_world = next.clip_from_view() * glm::inverse(mirrored);
        projection.write() = std::move(next);
        if (auto* material = materials.write().get_mut(reflection.material.id())) {
            material->settings.reflection_quality = static_cast<float>(quality);
            material->settings.reflection_clip_from_world = clip_from_world;
        }
    }
    // Follows the quality alone and not the view test, so these entities don't toggle as the water
    // enters or leaves the view.
    const auto visibility = active ? engine::Visibility::Inherited : engine::Visibility::Hidden;
    for (auto v : reflection_only) v.set_if_neq(visibility);
}

// Walks down from players whose PlayerCharacter was just added and puts the meshes found below
// them, or on them, on the reflection layer too.
void tag_new_player_meshes_for_water_reflection(
    engine::Commands commands, engine::Query<engine::Entity, engine::Added<PlayerCharacter>> players,
    engine::Query<const engine::Children&> children, engine::Query<engine::Entity, engine::With<engine::Mesh3d>> meshes) {
    std::vector<engine::Entity> stack;
    for (engine::Entity player : players) stack.push_back(player);
    // An explicit stack: a deep or cyclic hierarchy cannot exhaust the call stack.
    std::size_t visited = 0;
    // In a cyclic hierarchy the stack would never run empty, so the visit count is what ends the
    // loop.
    while (!stack.empty() && visited < 100000) {
        const engine::Entity e = stack.back();
        stack.pop_back();
        ++visited;
        // The inserted value names the full set of layers. WORLD has to stay in it, or the player
        // would be on the reflection layer alone.
        if (meshes.contains(e))
            commands.entity(e).insert(
                engine::RenderLayers::of({render_layers::WORLD, render_layers::WATER_REFLECTION}));
        if (auto kids = children.get(e))
            for (engine::Entity child : **kids) stack.push_back(child);
    }
}

void plugin(engine::App& app) {
    app.add_plugins(engine::MaterialPlugin<TerrainWaterMaterial>{});
    // Must come before the pointer below is dereferenced, so the resource exists even if the
    // loader has not been set up yet.
    app.init_resource<scene_loader::SceneLoaderSeams>();
    auto& seams = *app.world().get_resource_mut<scene_loader::SceneLoaderSeams>();
    // The load outlives its queued commands: they are applied before the loader's
    // next stage, and the load is kept until its finish stage.
    seams.spawn_terrain_water = [](engine::Commands& commands, const scene_loader::PreparedSceneLoad& load) {
        commands.queue([load = &load](engine::World& world) {
            const auto& frame = load->terrain.world_config;
            spawn_terrain_water(world, load->terrain.water, frame.world_min, frame.world_size);
        });
    };
    // The chain runs the clock before the reflection sync. The tagging system shares no data with
    // them and needs no fixed place.
    app.add_systems(engine::Update, engine::chain(tick_terrain_water, sync_terrain_water_reflection),
                    tag_new_player_meshes_for_water_reflection);
}

}  // namespace yeln_client::terrain_water
