/*
 * Turns the counters of a finished spawn into text and leaves both the printing and the counters
 * to others. The headline and two lines of totals come first, then one line per model from a
 * shortened ranking, then lines that depend on the collision count and the level-of-detail
 * switches. An empty report with default settings gives five lines: the three fixed ones and the
 * two for the levels of detail.
 */
#include "world_objects/animated_spawn_report.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace yeln_client::animated_thing_spawner {

std::vector<std::string> spawn_report_lines(const SpawnReport& r, const ReportSettings& s) {
    std::vector<std::string> lines;
    std::string first = fmt::format(
        "Animated Things: {} spawned, {} unique meshes, {} shared segment materials ({} GPU-buffered), {} "
        "shared "
        "particle materials",
        r.placements_spawned, r.unique_meshes, r.shared_segment_materials, r.gpu_buffered,
        r.shared_particle_materials);
    // One switch is enough to show both: skip_water alone gives "(water skip: true, particle skip:
    // false)". The line break is added afterwards, so this stays on the headline.
    if (s.skip_water || s.skip_particles)
        first += fmt::format(" (water skip: {}, particle skip: {})", s.skip_water, s.skip_particles);
    lines.push_back(first + "\n");
    lines.push_back(fmt::format(
        "[ANIM-DIAG] placements={} mesh_entities={} segment_entities={} source_segments={} "
        "merged_removed={} segment_materials={} particle_layers={} particle_materials={}\n",
        r.legacy_placements, r.mesh_entities, r.segment_entities, r.source_segments, r.merged_removed,
        r.shared_segment_materials, r.particle_layers, r.shared_particle_materials));
    lines.push_back(
        fmt::format("[ANIM-DIAG] alpha={} additive={} uv_anim={} color_anim={} water={} shadow_casters={}\n",
                    r.alpha, r.additive, r.texture_animated, r.color_animated, r.water, r.shadow_casters));
    std::vector<std::pair<std::string, AssetSpawnStats>> busiest(r.assets.begin(), r.assets.end());
    // The copy starts in the map's name order and a stable sort keeps it for ties: a=5, b=5, c=7
    // comes out as c, a, b.
    std::stable_sort(busiest.begin(), busiest.end(),
                     [](const auto& a, const auto& b) { return a.second.placements > b.second.placements; });
    // The size test matters because resize would pad a shorter list with empty entries.
    if (busiest.size() > 12) busiest.resize(12);
    for (const auto& [name, a] : busiest)
        lines.push_back(
            fmt::format("[ANIM-DIAG] asset={} placements={} mesh_entities={} segments={}/{} "
                        "merged_removed={} alpha={} additive={} uv_anim={} color_anim={} particles={} "
                        "shadows={}\n",
                        name, a.placements, a.mesh_entities, a.segments, a.source_segments, a.merged_removed,
                        a.alpha, a.additive, a.texture_animated, a.color_animated, a.particles, a.shadows));
    if (r.collision_triangles > 0)
        lines.push_back(fmt::format("Animated Collision Platforms: {} m_hd triangles collected\n",
                                    r.collision_triangles));
    // Printed whenever the switch is on, so a spawn without proxies shows zeros instead of no
    // line.
    if (s.proxy_lod)
        lines.push_back(
            fmt::format("[ANIM-LOD] proxy_distance={:.1f} proxy_mesh_entities={} "
                        "replaceable_full_segments={}\n",
                        s.proxy_distance, r.proxy_mesh_entities, r.replaceable_full_segments));
    if (s.effect_lod)
        lines.push_back(
            fmt::format("[ANIM-LOD] effect_distance={:.1f} effect_fade_range={:.1f} effect_segments={} "
                        "default_assets=STAGE.OBJ\n",
                        s.effect_distance, s.effect_fade_range, r.effect_segments));
    return lines;
}

}  // namespace yeln_client::animated_thing_spawner
