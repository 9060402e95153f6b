#pragma once
// The closing report of one animated-thing spawn: how many things were
// placed and materials shared, the legacy renderer's entities and segment
// kinds, the twelve busiest models, the collision platforms found and the
// level-of-detail settings in force. Printed to standard error.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace yeln_client::animated_thing_spawner {

struct AssetSpawnStats {
    std::uint64_t placements = 0;  // legacy placements
    std::uint64_t mesh_entities = 0;
    std::uint64_t segments = 0;
    std::uint64_t source_segments = 0;
    std::uint64_t particles = 0;
    std::uint64_t alpha = 0;
    std::uint64_t additive = 0;
    std::uint64_t texture_animated = 0;
    std::uint64_t color_animated = 0;
    std::uint64_t water = 0;
    std::uint64_t shadows = 0;  // every segment is spawned without shadows: stays 0
    std::uint64_t merged_removed = 0;
};

struct SpawnReport {
    std::uint64_t placements_spawned = 0;
    std::uint64_t unique_meshes = 0;
    std::uint64_t shared_segment_materials = 0;  // standard plus animated scene materials
    std::uint64_t gpu_buffered = 0;              // animated scene materials
    std::uint64_t shared_particle_materials = 0;
    std::uint64_t legacy_placements = 0;
    std::uint64_t mesh_entities = 0;
    std::uint64_t segment_entities = 0;
    std::uint64_t source_segments = 0;
    std::uint64_t merged_removed = 0;
    std::uint64_t particle_layers = 0;
    std::uint64_t alpha = 0;
    std::uint64_t additive = 0;
    std::uint64_t texture_animated = 0;
    std::uint64_t color_animated = 0;
    std::uint64_t water = 0;
    std::uint64_t shadow_casters = 0;
    std::uint64_t collision_triangles = 0;
    std::uint64_t proxy_mesh_entities = 0;
    std::uint64_t replaceable_full_segments = 0;
    std::uint64_t effect_segments = 0;
    // By asset name; ordered, so equal placement counts keep the name order.
    std::map<std::string, AssetSpawnStats> assets;
};

// What the report says about the switches in force.
struct ReportSettings {
    bool skip_water = false;
    bool skip_particles = false;
    bool proxy_lod = true;
    float proxy_distance = 120.0f;
    bool effect_lod = true;
    float effect_distance = 100.0f;
    float effect_fade_range = 32.0f;
};

// The report's lines, each with its line break, in print order.
std::vector<std::string> spawn_report_lines(const SpawnReport& report, const ReportSettings& settings);

}  // namespace yeln_client::animated_thing_spawner
