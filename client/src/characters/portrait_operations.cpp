/*
 * Works on whole model hierarchies for the portrait systems, recursing from a root entity through
 * its children. Despawning and layer changes are queued on a command buffer, while the pose and
 * the materials are written straight into the world. The walks see only children that already
 * exist, so a model has to be spawned and its commands applied before they can reach its parts.
 * Lighting is a pair of halves, a test and a write, which share one set of values. The rest is the
 * frame-counted retry delay, the blank render target and the builders that look up catalog and
 * asset stores on each call.
 */
#include "characters/portrait_operations.hpp"

#include <string>
#include <vector>

#include <engine/log/log.hpp>
#include <engine/render/material.hpp>
#include <engine/transform/transform.hpp>

#include "characters/player_animation.hpp"
#include "characters/stand_in_figure.hpp"
#include "core/runtime_thing_asset.hpp"
#include "scene/scene_state.hpp"
#include "world_objects/thing_gpu_animation_system.hpp"

namespace yeln_client::portrait_capture {

namespace {

// Equals 1 << 7, the largest shift `RetryBackoff::failed` allows; raising the limit means changing
// both numbers.
constexpr std::uint32_t MAX_RETRY_WAIT = 128;

using gpu_animated_thing_material::GpuAnimatedThingMaterial;
using scene_material_lighting::SceneMaterialLighting;
using scene_mesh_material::SceneMeshMaterial;

// Gives for example "{0, 3}". A size above 1 means a number already follows the brace, so a comma
// is due. Only layers 0 to 63 are looked at.
std::string layers_text(engine::RenderLayers layers) {
    std::string out = "{";
    for (std::uint32_t n = 0; n < 64; ++n)
        if (layers.contains(n)) out += (out.size() > 1 ? ", " : "") + std::to_string(n);
    return out + "}";
}

// Exact float comparison works here because `write_studio_lighting` stores these very constants.
// The two lists must stay in step: a value tested here but written differently there would make
// the test fail for good, and the material would be rewritten on every call.
bool lighting_in_studio_state(const SceneMaterialLighting& l, float fog_on) {
    return l.unlit == 1.0f && l.ambient == glm::vec3(1.0f) && l.diffuse == glm::vec3(0.0f) &&
           l.light_dir == glm::vec3(0.0f, -1.0f, 0.0f) && fog_on == 0.0f && l.scene_world_min == 0.0f &&
           l.scene_world_size == 0.0f && l.scene_point_light_grid == glm::vec4(0.0f);
}

// `fog_on` is a reference to the material's `fog_params.x`, so the other fog parameters keep their
// values.
void write_studio_lighting(SceneMaterialLighting& l, float& fog_on) {
    l.ambient = glm::vec3(1.0f);
    l.unlit = 1.0f;
    l.diffuse = glm::vec3(0.0f);
    l.light_dir = {0.0f, -1.0f, 0.0f};
    fog_on = 0.0f;
    l.scene_world_min = 0.0f;
    l.scene_world_size = 0.0f;
    l.scene_point_light_grid = glm::vec4(0.0f);
}

// Handles one material type on one entity, picking the test and the write by overload; a further
// material type needs both overloads and its own call in `studio_light_tree`. The change lands in
// the stored asset, so every entity holding the same handle shows it.
template <class M>
void studio_light(engine::World& world, engine::Entity entity) {
    const auto* handle = world.get<engine::MeshMaterial3d<M>>(entity);
    if (!handle) return;
    auto* store = world.get_resource_mut_untracked<engine::Assets<M>>();
    if (!store) return;
    const M* material = store->get(handle->handle.id());
    // The read-only look comes first, so `get_mut` is reached only when something differs.
    if (!material || in_studio_state(*material)) return;
    if (M* writable = store->get_mut(handle->handle.id())) write_studio_state(*writable);
}

void studio_light_tree(engine::World& world, engine::Entity entity) {
    if (!world.is_alive(entity)) return;
    studio_light<GpuAnimatedThingMaterial>(world, entity);
    studio_light<SceneMeshMaterial>(world, entity);
    // Copied because the recursion takes the world as mutable; the loop then does not depend on
    // the world's own child list.
    const std::vector<engine::Entity> children(world.children(entity).begin(), world.children(entity).end());
    for (engine::Entity child : children) studio_light_tree(world, child);
}

}  // namespace

void despawn_recursive(engine::Commands& commands, const engine::World& world, engine::Entity entity) {
    if (world.is_alive(entity))
        for (engine::Entity child : world.children(entity)) despawn_recursive(commands, world, child);
    // Queued even for an entity that is no longer alive, hence the `try_` form. The hierarchy
    // stays readable during the walk because nothing is removed until the queue is applied.
    commands.entity(entity).try_despawn();
}

void set_layers_recursive(engine::Commands& commands, const engine::World& world, engine::Entity entity,
                          engine::RenderLayers layers) {
    // Null both for a dead entity and for one without layers; either way the insert below is
    // queued.
    const auto* current = world.is_alive(entity) ? world.get<engine::RenderLayers>(entity) : nullptr;
    if (!current || !(*current == layers)) {
        const auto* name = world.is_alive(entity) ? world.get<engine::Name>(entity) : nullptr;
        engine::log::info(LOG_TARGET, "[PORTRAIT] Setting layer {} on entity {} ({})", layers_text(layers),
                          entity.to_string(), name ? name->name : std::string("Unnamed"));
        // Takes effect only when the commands are applied, so a second call before that logs and
        // queues the same change again.
        commands.entity(entity).try_insert(layers);
    }
    if (!world.is_alive(entity)) return;
    for (engine::Entity child : world.children(entity)) set_layers_recursive(commands, world, child, layers);
}

// The entity itself is not counted and `counter` is not reset, so the caller starts it at zero. A
// root with two children, one of which has three of its own, adds 5.
void count_children(const engine::World& world, engine::Entity entity, std::size_t& counter) {
    if (!world.is_alive(entity)) return;
    for (engine::Entity child : world.children(entity)) {
        ++counter;
        count_children(world, child, counter);
    }
}

void freeze_portrait_model_pose(engine::World& world, engine::Entity entity) {
    using namespace runtime_thing_asset;
    // Needs both the pose and the instance component; an entity lacking either is left untouched.
    if (!world.is_alive(entity) || !world.get<AnimatedThingPose>(entity)) return;
    auto instance = world.get_mut<AnimatedThingInstance>(entity);
    if (!instance) return;
    // Set before the asset is looked up, so playback is stopped even when the clip is not loaded
    // yet. A later call then solves the pose.
    instance.write().speed = 0.0f;
    instance.write().time = FROZEN_POSE_TIME;
    const auto* clips = world.get_resource<engine::Assets<RuntimeAnimatedThingAsset>>();
    const RuntimeAnimatedThingAsset* asset = clips ? clips->get(instance->asset.id()) : nullptr;
    auto* materials = world.get_resource_mut_untracked<engine::Assets<GpuAnimatedThingMaterial>>();
    if (!asset || !materials) return;
    // The instance's time counts from the start of the clip, while the solver takes a time that
    // includes `clip_start`: a clip starting at 2.0 is solved at 2.08.
    const float time = asset->clip_start + FROZEN_POSE_TIME;
    std::vector<glm::mat4> pose;
    thing_gpu_animation_system::resolve_gpu_pose(*asset, time, pose);
    // Stored as a copy, since the same matrices are passed on to the children below. Entity and
    // children thus hold the same moment of the clip.
    if (auto stored = world.get_mut<AnimatedThingPose>(entity)) stored.write().node_world_matrices = pose;
    thing_gpu_animation_system::WorkCounters counters;
    thing_gpu_animation_system::update_child_pose_recursive_legacy(world, entity, time, pose, *asset, *materials,
                                                                   false, counters);
}

// The shared values alone are not enough: a material that still holds any point light handle
// counts as not yet in the studio state.
bool in_studio_state(const GpuAnimatedThingMaterial& m) {
    return lighting_in_studio_state(m.uniform.lighting, m.uniform.fog_params.x) && !m.point_light_ambient &&
           !m.point_light_attenuation_spot && !m.point_light_color_falloff && !m.point_light_direction_spot &&
           !m.point_light_position_range;
}

bool in_studio_state(const SceneMeshMaterial& m) {
    return lighting_in_studio_state(m.uniform.lighting, m.uniform.fog_params.x) &&
           !m.scene_point_light_grid_ambient_texture && !m.scene_point_light_grid_attenuation_spot_texture &&
           !m.scene_point_light_grid_color_falloff_texture && !m.scene_point_light_grid_direction_spot_texture &&
           !m.scene_point_light_grid_position_range_texture;
}

// Must clear exactly the handles that the matching `in_studio_state` tests; one tested there but
// not cleared here would have the material rewritten on each call.
void write_studio_state(GpuAnimatedThingMaterial& m) {
    write_studio_lighting(m.uniform.lighting, m.uniform.fog_params.x);
    m.point_light_ambient.reset();
    m.point_light_attenuation_spot.reset();
    m.point_light_color_falloff.reset();
    m.point_light_direction_spot.reset();
    m.point_light_position_range.reset();
}

// The same pairing holds here, with the five grid textures of this material type.
void write_studio_state(SceneMeshMaterial& m) {
    write_studio_lighting(m.uniform.lighting, m.uniform.fog_params.x);
    m.scene_point_light_grid_ambient_texture.reset();
    m.scene_point_light_grid_attenuation_spot_texture.reset();
    m.scene_point_light_grid_color_falloff_texture.reset();
    m.scene_point_light_grid_direction_spot_texture.reset();
    m.scene_point_light_grid_position_range_texture.reset();
}

void apply_preview_studio_lighting_recursive(engine::World& world, engine::Entity entity) {
    studio_light_tree(world, entity);
}

// Meant to be called once per frame, since each call uses up one frame of the wait. After a wait
// of 2 it returns false twice, then true, and it stays true until `failed` sets a new wait.
bool RetryBackoff::due() {
    if (wait == 0) return true;
    --wait;
    return false;
}

bool RetryBackoff::failed() {
    ++failures;
    // The first failure waits 1, the third 4, the eighth and all later ones 128. Capping the
    // exponent at 7 also keeps the shift within the 32 bits of the type, however many failures add
    // up.
    wait = std::min<std::uint32_t>(MAX_RETRY_WAIT, 1u << std::min<std::uint32_t>(failures - 1, 7));
    return failures == 1;
}

engine::Image create_portrait_image(std::uint32_t n) {
    engine::Image image = engine::Image::new_target(n, n);
    image.format = engine::gpu::TextureFormat::Rgba8UnormSrgb;
    // Four bytes per pixel, matching the format set above; 256 x 256 takes 262144 bytes. The cast
    // comes first so that the product is computed in `size_t`.
    image.data.assign(static_cast<std::size_t>(n) * n * 4, 0);
    return image;
}

// The builders keep a pointer to the world and fetch its resources on each call, so they can be
// made before the catalog or the stores exist. The world must outlive them and stay at the same
// address.
PortraitSpawners PortraitSpawners::from_world(engine::World& world) {
    using runtime_thing_asset::RuntimeAnimatedThingAsset;
    // A pointer, because capturing the reference with `[=]` would copy the world itself.
    engine::World* w = &world;
    const auto catalog = [w]() -> const yeln_archive::catalog::LpqCatalog* {
        const auto* c = w->get_resource<scene_state::DurizIrirCatalog>();
        // Covers both a missing resource and one whose archives are not set yet.
        return c && c->archives ? c->archives.get() : nullptr;
    };
    const auto stores = [w]() -> std::optional<npc_spawner::MountStores> {
        auto* meshes = w->get_resource_mut<engine::Assets<engine::Mesh>>();
        auto* materials = w->get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>();
        auto* clips = w->get_resource_mut<engine::Assets<RuntimeAnimatedThingAsset>>();
        auto* images = w->get_resource_mut<engine::Assets<engine::Image>>();
        // All four stores or nothing, so no builder starts with a partial set.
        if (!meshes || !materials || !clips || !images) return std::nullopt;
        return npc_spawner::MountStores{*meshes, *materials, *clips, *images};
    };
    PortraitSpawners s;
    s.character = [=](engine::Commands& commands, const character_appearance::CharacterAppearanceRecipe& recipe,
                      const character_preview::PreviewPlacement& placement) -> std::optional<engine::Entity> {
        const auto* archives = catalog();
        auto st = stores();
        if (!archives || !st) return std::nullopt;
        const character_preview::AssetStores assets{st->meshes, st->materials, st->clips, st->images};
        return character_preview::spawn_character_from_recipe_with_equipment(commands, assets, *archives, recipe,
                                                                             placement, nullptr);
    };
    s.player_body = [=](engine::Commands& commands,
                        const npc_spawner::PlayerBodyRequest& request) -> std::optional<engine::Entity> {
        const auto* archives = catalog();
        auto st = stores();
        // The player body needs this store besides the four common ones, as its equipment uses the
        // scene mesh material.
        auto* equipment = w->get_resource_mut<engine::Assets<SceneMeshMaterial>>();
        if (!archives || !st || !equipment) return std::nullopt;
        return npc_spawner::spawn_npc_player_body(commands, npc_spawner::PlayerBodyStores{*st, *equipment},
                                                  *archives, request);
    };
    s.archetype = [=](engine::Commands& commands,
                      const npc_spawner::ArchetypeRequest& request) -> std::optional<engine::Entity> {
        const auto* archives = catalog();
        auto st = stores();
        if (!archives || !st) return std::nullopt;
        return npc_spawner::spawn_archetype_internal(commands, *st, *archives, request);
    };
    s.mob = [=](engine::Commands& commands, std::string_view stem, std::optional<std::string_view> texture,
                glm::vec3 position) -> std::optional<engine::Entity> {
        const auto* archives = catalog();
        auto st = stores();
        if (!archives || !st) return std::nullopt;
        return npc_spawner::spawn_mob_archetype(commands, *st, *archives, stem, texture, position, 0.0f,
                                                std::nullopt, false);
    };
    s.tooltip = [=](engine::Commands& commands, std::string_view model, std::string_view texture,
                    glm::vec3 position) -> std::optional<engine::Entity> {
        const auto* archives = catalog();
        // Fetched one by one instead of through `stores`, because this builder uses the scene mesh
        // material and needs no clips.
        auto* meshes = w->get_resource_mut<engine::Assets<engine::Mesh>>();
        auto* materials = w->get_resource_mut<engine::Assets<SceneMeshMaterial>>();
        auto* images = w->get_resource_mut<engine::Assets<engine::Image>>();
        if (!archives || !meshes || !materials || !images) return std::nullopt;
        return equipment::spawn_equipment_tooltip_preview(commands, *meshes, *materials, *images, *archives, model,
                                                          texture, position);
    };
    s.stand_in = [=](engine::Commands& commands, glm::vec3 position,
                     std::optional<glm::vec4> colour) -> std::optional<engine::Entity> {
        auto* meshes = w->get_resource_mut<engine::Assets<engine::Mesh>>();
        auto* materials = w->get_resource_mut<engine::Assets<SceneMeshMaterial>>();
        auto* images = w->get_resource_mut<engine::Assets<engine::Image>>();
        // Without the game data nothing is known to be missing.
        if (!catalog() || !meshes || !materials || !images) return std::nullopt;
        // The quaternion is the identity, with w first, so the figure stands unrotated at
        // `position`. The catalog is only checked above and not passed on.
        return stand_in_figure::spawn_stand_in_figure(commands, {*meshes, *materials, *images}, position,
                                                      glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                                      stand_in_figure::FIGURE_HEIGHT, "Portrait", colour);
    };
    return s;
}

}  // namespace yeln_client::portrait_capture
