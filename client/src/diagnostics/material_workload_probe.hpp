#pragma once
// Which scene assets cost the most material work on screen: every few seconds
// the standard-material meshes are grouped by the name of the asset they
// belong to, classified by alpha mode and weighted into a pass-cost score,
// with each asset's peak over the run. Switched on by
// YELN_MATERIAL_WORKLOAD_PROBE, else by YELN_FPS_PROBE.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "world_objects/anim_validation.hpp"
#include "world_objects/thing_particle.hpp"

namespace yeln_client::material_workload_probe {

enum class MaterialCategory : std::uint8_t { Anim, Particle, Unclassified };
std::string_view to_string(MaterialCategory category);

struct AssetWorkload {
    std::string name;
    MaterialCategory category = MaterialCategory::Anim;
    std::uint64_t total = 0, visible = 0;
    std::uint64_t opaque = 0, mask = 0, blend = 0, add = 0, other = 0;
    std::set<engine::Entity> placements;
    std::set<engine::AssetId<engine::StandardMaterial>> uniq_mat;
    std::set<engine::AssetId<engine::Image>> uniq_tex;
    std::uint64_t score() const;
};

struct AssetWorkloadPeak {
    std::string name;
    std::uint64_t score = 0, visible = 0, mask = 0, blend = 0, add = 0, uniq_mat = 0, uniq_tex = 0;
    MaterialCategory category = MaterialCategory::Unclassified;
};

struct MaterialWorkloadState {
    std::vector<AssetWorkloadPeak> peaks;  // one per asset name ever seen, in order of first sight
    double last_report_secs = 0.0;
    bool reported = false;
};

// One mesh entity as the probe sees it.
struct MeshSample {
    std::string name;  // "?" without a name tag
    std::optional<engine::Entity> named;
    bool particle = false;
    bool visible = false;
    // Present once the material is loaded.
    std::optional<engine::AlphaMode> alpha_mode;
    std::optional<engine::AssetId<engine::StandardMaterial>> material;
    std::optional<engine::AssetId<engine::Image>> texture;
};

struct ReportTotals {
    std::uint64_t visible = 0, opaque = 0, mask = 0, blend = 0, add = 0, other = 0;
};

// On for exactly "1", "on", "yes", "YES", "true" or "TRUE", untrimmed.
bool switch_word(const std::optional<std::string>& value);
// Trimmed, lower-cased, empty pieces dropped; the built-in list when unset.
std::vector<std::string> parse_targets(const std::optional<std::string>& value);
bool report_due(const MaterialWorkloadState& state, double now);

// Grouped by name, sorted by visible meshes (most first, ties in order of first sight).
std::vector<AssetWorkload> aggregate(std::span<const MeshSample> meshes, ReportTotals& totals);
// Raises a peak only when an asset's score rises strictly above it.
void update_peaks(std::vector<AssetWorkloadPeak>& peaks, const std::vector<AssetWorkload>& assets);
std::vector<std::string> report_lines(const std::vector<AssetWorkload>& assets, const ReportTotals& totals,
                                      std::span<const std::string> targets,
                                      const std::vector<AssetWorkloadPeak>& peaks);

inline constexpr std::size_t NAME_SEARCH_LIMIT = 32;

void tick_material_workload_probe(
    engine::Res<engine::Time<>> time, engine::ResMut<MaterialWorkloadState> state,
    engine::Query<engine::Entity, const engine::MeshMaterial3d<engine::StandardMaterial>&,
                  engine::Opt<const engine::InheritedVisibility&>, engine::With<engine::Mesh3d>>
        meshes,
    engine::ResOpt<engine::Assets<engine::StandardMaterial>> materials,
    engine::Query<const engine::ChildOf&> parents, engine::Query<const anim_validation::MeshNameTag&> tags,
    engine::Query<engine::Entity, engine::With<thing_particle::ThingParticleEmitterBinding>> particles);

void plugin(engine::App& app);

}  // namespace yeln_client::material_workload_probe
