#pragma once
// One segment of a placed animated model becomes a child entity with a mesh
// and a material: its texture is resolved and decoded, it is sorted into one
// of six material kinds (shore, transparent water, additive, alpha-blended,
// opaque with or without a texture), given a legacy depth bias, skipped when
// a diagnostic list names its asset, drawn with a material shared by
// SegmentMaterialKey, given its material animations and parented under the
// node it is named after.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/render/image.hpp>
#include <engine/render/material.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_archive/catalog.hpp>

#include "scene/animated_scene_material.hpp"
#include "world_objects/animated_thing_emitters.hpp"
#include "world_objects/animated_segment_entries.hpp"
#include "world_objects/animated_spawn_report.hpp"

namespace yeln_client::animated_thing_spawner {

enum class SegmentMaterialKind : std::uint16_t {
    Shore = 0,
    TransparentWater = 1,
    Additive = 2,
    AlphaBlend = 3,
    OpaqueTextured = 4,
    OpaqueUntextured = 5,
};

struct SegmentMaterialKey {
    std::optional<std::string> texture_path;
    std::uint16_t kind = 0;
    std::uint16_t shore_tint = 0;  // 1600 or 1000 for shore segments
    std::int32_t depth_bias = 0;
    // (mesh path, segment name, occurrence): segments that must not share.
    std::optional<std::tuple<std::string, std::string, std::uint64_t>> unique;
    auto operator<=>(const SegmentMaterialKey&) const = default;
};

// The colour track's minimum alpha, else 1; at least 0.72 for the login fireflies.
float material_minimum_alpha_for_asset(std::string_view asset_name,
                                       const std::optional<DecodedThingMaterialAnimation>& animation);
// y = 0 for exactly "m_hbl006.obj" (any case, 12 bytes, no path); anything else unchanged.
std::array<float, 3> corrected_animated_thing_anchor(std::string_view model_name,
                                                     std::array<float, 3> anchor);

// Water facts of a segment name.
struct SegmentWater {
    bool body = false;  // M_W + digits, or a water particle
    bool transparent = false;
    bool shore = false;
    bool any() const { return body || transparent || shore; }
};
SegmentWater segment_water(std::string_view segment_name);

// The two depth-bias counters of one spawn call (all placements).
struct WaterBiasCounters {
    std::uint64_t water = 0;
    std::uint64_t shore = 0;
};

struct SegmentClassInput {
    std::string_view asset_name;
    std::optional<std::string_view> texture_name;
    const std::optional<DecodedThingMaterialAnimation>* animation = nullptr;
    std::optional<std::uint32_t> blend_code;
    bool article_category = false;  // the placement's model category is present and 1
    bool has_image = false;
    SegmentWater water;
};

struct SegmentClass {
    SegmentMaterialKind kind = SegmentMaterialKind::OpaqueUntextured;
    float bias = 0.0f;
    std::uint16_t shore_tint = 0;
    bool texture_animation = false;
    bool color_animation = false;
    bool special() const {
        return kind == SegmentMaterialKind::Shore || kind == SegmentMaterialKind::TransparentWater ||
               kind == SegmentMaterialKind::AlphaBlend;
    }
};

// The kind, bias and shore tint of a segment that is not skipped; advances
// the water counters for water segments.
SegmentClass classify_segment(const SegmentClassInput& in, WaterBiasCounters& counters);

// The standard material of a kind (unlit, fogged, no face culling).
engine::StandardMaterial segment_standard_material(const SegmentClass& c,
                                                   std::optional<engine::Handle<engine::Image>> image,
                                                   std::optional<std::string_view> texture_name,
                                                   bool firefly);

// ---- the per-segment step -----------------------------------------------------------

struct SegmentStores {
    engine::Assets<engine::StandardMaterial>& standard_materials;
    engine::Assets<animated_scene_material::AnimatedSceneMaterial>& animated_materials;
    engine::Assets<engine::Image>& images;
};

// Caches and counters of one spawn call.
struct SegmentMaterialCaches {
    std::map<std::string, std::optional<engine::Handle<engine::Image>>> default_textures;
    std::map<std::tuple<std::string, std::uint32_t, std::uint32_t>,
             std::optional<engine::Handle<engine::Image>>>
        addressed_textures;
    std::map<SegmentMaterialKey, engine::Handle<engine::StandardMaterial>> standard;
    std::map<SegmentMaterialKey, engine::Handle<animated_scene_material::AnimatedSceneMaterial>> animated;
    ParticleMaterialCache particles;  // both renderers
    WaterBiasCounters counters;
};

// What one placement hands its segments.
struct SegmentPlacement {
    std::string_view asset_name;
    std::string_view mesh_path;
    std::uint32_t texture_context = 0;
    bool article_category = false;
    const std::unordered_map<std::string, engine::Entity>* node_map = nullptr;
    engine::Entity default_parent{};
    std::unordered_map<std::string, std::uint64_t> occurrences;  // per placement
    // The nodes' matrices at time 0 inside the model, and the node of segments without their own.
    const std::unordered_map<std::string, glm::mat4>* node_matrices = nullptr;
    std::string_view default_node;
};

struct SegmentSettings;

// One spawned segment as the levels of detail see it.
struct SpawnedSegment {
    engine::EntityCommands& entity;
    const SegmentEntry& entry;
    const SegmentClass& segment_class;
    const SegmentPlacement& placement;
    const SegmentSettings& settings;
    const SegmentMaterialKey& key;
    std::optional<engine::Handle<engine::StandardMaterial>> standard_material;
    std::uint64_t occurrence = 0;
    bool water = false;
};

// Where the levels of detail join in (they fill these; empty here).
struct SegmentHooks {
    std::function<void(const SpawnedSegment&)> proxy_candidate;
    std::function<void(const SpawnedSegment&)> effect_lod;
};

struct SegmentSettings {
    bool skip_water = false;
    bool shared_animated_materials = true;
    float effect_distance = 100.0f;
    float effect_fade_range = 32.0f;
};

// Spawns the entity of one segment (or nothing when it is skipped); true when spawned.
bool spawn_segment(engine::Commands& commands, const yeln_archive::catalog::LpqCatalog& catalog,
                   SegmentStores stores, SegmentMaterialCaches& caches, SegmentPlacement& placement,
                   const SegmentEntry& entry, const SegmentSettings& settings, const SegmentHooks& hooks,
                   SpawnReport& report);

}  // namespace yeln_client::animated_thing_spawner
