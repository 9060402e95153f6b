#pragma once
// Two small text panels over the game: the developer performance overlay
// (YELN_PERF_OVERLAY) and the player's FPS readout (the saved option, shown
// only while the developer overlay is off). The plugin also sets up the
// engine's diagnostics that these panels and the FPS probe read.

#include <cstdint>
#include <optional>
#include <string>

#include "diagnostics/frame_limiter.hpp"
#include "engine/app/app.hpp"
#include "engine/diagnostics/diagnostics.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/text.hpp"
#include "scene/scene_roots.hpp"
#include "characters/npc_activation.hpp"
#include "core/runtime_thing_asset.hpp"

namespace yeln_client::perf_overlay {

using frame_limiter::DfmOptionPlusState;
using frame_limiter::FrameLimitMode;

struct PerfOverlayState {
    bool enabled = false;  // the switch at start-up
};
struct PerfOverlayRoot {};
struct PerfOverlayText {};
struct FpsOnlyOverlayRoot {};
struct FpsOnlyOverlayText {};

inline constexpr std::size_t DIAGNOSTIC_HISTORY = 120;
inline constexpr double FRAME_TIME_SMOOTHING = 2.0 / 121.0;

// Trimmed; exactly "1", "on", "yes" or "true".
bool overlay_switch(const std::optional<std::string>& value);
// Trimmed; those words and "YES" and "TRUE".
bool fps_probe_switch(const std::optional<std::string>& value);

// Which of the engine's optional diagnostics the switches ask for.
struct DiagnosticsPlan {
    bool entity_count = false;
    bool render = false;
    bool operator==(const DiagnosticsPlan&) const = default;
};
DiagnosticsPlan diagnostics_plan(bool overlay, bool fps_probe);

struct OverlayValues {
    double fps = 0.0;
    double frame_time_ms = 0.0;
    double entities = 0.0;
    std::uint64_t branches = 0, fronds = 0, mesh_leaves = 0, card_leaves = 0, tree_parts_visible = 0;
    std::uint64_t npc_active = 0, npc_known = 0;
    std::uint64_t skeletons_visible = 0, skeletons_total = 0;
    double elapsed_secs = 0.0;
};
std::string overlay_text(const OverlayValues& values);
// "FPS: 59.8 (60 cap)"; without the cap unless it is a fixed one.
std::string fps_only_text(double fps, const FrameLimitMode& mode);
// A diagnostic's smoothed value; 0 when missing or not measured yet.
double smoothed(const engine::DiagnosticsStore* store, std::string_view path);

template <class Marker>
using TreeParts = engine::Query<engine::Opt<const engine::ViewVisibility&>, engine::With<Marker>>;

struct OverlayScene {
    TreeParts<DurizIrirBranchInstance> branches;
    TreeParts<DurizIrirFrondInstance> fronds;
    TreeParts<DurizIrirMeshLeafInstance> mesh_leaves;
    TreeParts<DurizIrirCardLeafInstance> card_leaves;
    engine::Query<engine::Opt<const engine::InheritedVisibility&>,
                  engine::With<runtime_thing_asset::AnimatedThingInstance>>
        skeletons;
    engine::ResOpt<npc_activation::NpcActivationMetrics> npc_metrics;
};

void spawn_overlay(engine::Commands commands, engine::Res<PerfOverlayState> state);
void spawn_fps_only_overlay(engine::Commands commands);
void update_overlay(engine::Res<PerfOverlayState> state, engine::ResOpt<engine::DiagnosticsStore> diagnostics,
                    engine::Res<engine::Time<>> time,
                    engine::Query<engine::Mut<engine::Text>, engine::With<PerfOverlayText>> texts, OverlayScene scene);
void update_fps_only_overlay(
    engine::Res<PerfOverlayState> state, engine::ResOpt<DfmOptionPlusState> options,
    engine::ResOpt<engine::DiagnosticsStore> diagnostics,
    engine::Query<engine::Mut<engine::Visibility>, engine::With<FpsOnlyOverlayRoot>> roots,
    engine::Query<engine::Mut<engine::Text>, engine::With<FpsOnlyOverlayText>> texts);

void plugin(engine::App& app);

}  // namespace yeln_client::perf_overlay
