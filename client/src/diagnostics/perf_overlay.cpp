/*
 * Spawns two text panels at start-up and refreshes their labels from the engine's diagnostics and
 * the scene. The plugin reads its switches once, retunes the frame-time diagnostics, stores the
 * overlay switch in PerfOverlayState and registers the systems. That flag decides between the
 * panels: the developer overlay gets its visibility for good when spawned, while the FPS readout
 * is shown or hidden on each update and gives way to it. The update systems find their panels
 * through marker types and go through helpers that write only when a value differs.
 */
#include "diagnostics/perf_overlay.hpp"

#include <fmt/format.h>

#include "core/env_switch.hpp"
#include "diagnostics/probe_io.hpp"
#include "engine/core/env.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::perf_overlay {

namespace {

constexpr float PANEL_TOP = 4.0f;
constexpr float OVERLAY_LEFT = 4.0f;
constexpr float FPS_ONLY_LEFT = 252.0f;

// `Root` marks the panel node, which carries the visibility, and `Label` marks its text child, so
// a system can hide a panel or rewrite its text separately. The update systems expect a single
// entity for each marker, so spawn each pair only once.
template <class Root, class Label>
void spawn_panel(engine::Commands& commands, float left, std::string text, engine::Visibility visibility) {
    commands
        .spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                            .left = engine::px(left),
                            .top = engine::px(PANEL_TOP),
                            .padding = engine::UiRect::all(engine::px(8.0f))},
               engine::BackgroundColor{engine::gpu::Color{0.0, 0.0, 0.0, 0.7}}, visibility,
               // Over the HUD forms: the readout stands where the faceplate may reach.
               engine::GlobalZIndex{yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z}, Root{})
        .with_children([&](auto& children) {
            engine::Text label(std::move(text));
            label.font_size = 13.0f;
            label.color = engine::gpu::Color{0.85, 0.9, 0.85, 1.0};
            children.spawn(std::move(label), engine::Node{}, Label{});
        });
}

// Adds to both counters instead of setting them, which lets the four kinds of tree part share one
// visible count while each keeps its own total. An entity without the visibility component counts
// as existing but not visible.
template <class Marker>
void count_parts(const TreeParts<Marker>& parts, std::uint64_t& all, std::uint64_t& visible) {
    for (const auto* seen : parts) {
        ++all;
        if (seen && seen->visible) ++visible;
    }
}

// Compares through read access first, so an unchanged label isn't written to.
void set_text(engine::Mut<engine::Text>& text, std::string value) {
    if (text->text != value) text.write().text = std::move(value);
}

void set_visibility(engine::Mut<engine::Visibility>& visibility, engine::Visibility value) {
    visibility.set_if_neq(value);
}

}  // namespace

bool overlay_switch(const std::optional<std::string>& value) {
    return env_switch::switch_in(value, true, {"1", "on", "yes", "true"});
}

bool fps_probe_switch(const std::optional<std::string>& value) {
    return env_switch::switch_in(value, true, {"1", "on", "yes", "YES", "true", "TRUE"});
}

// The entity count is needed only by the developer overlay, render diagnostics by the FPS probe as
// well: overlay off and probe on gives render alone.
DiagnosticsPlan diagnostics_plan(bool overlay, bool fps_probe) {
    return DiagnosticsPlan{.entity_count = overlay, .render = overlay || fps_probe};
}

// The tree total is the sum of the four kinds: 10 branches, 5 fronds, 20 mesh leaves and 15 card
// leaves with 30 visible print "Trees: 30/50 visible (B:10 F:5 L:20 C:15)". The arguments must
// stay in the order of the placeholders.
std::string overlay_text(const OverlayValues& v) {
    const std::uint64_t parts = v.branches + v.fronds + v.mesh_leaves + v.card_leaves;
    return fmt::format(
        "FPS: {:.1f}  |  Frame: {:.2f}ms  |  Entities: {:.0f}\n"
        "Trees: {}/{} visible (B:{} F:{} L:{} C:{})\n"
        "NPC visuals: {}/{}  |  Animated skeletons: {}/{}\n"
        "Time: {:.1f}s",
        v.fps, v.frame_time_ms, v.entities, v.tree_parts_visible, parts, v.branches, v.fronds, v.mesh_leaves,
        v.card_leaves, v.npc_active, v.npc_known, v.skeletons_visible, v.skeletons_total, v.elapsed_secs);
}

// The cap is rounded to a whole number, so 59.94 reads "60 cap". It is the mode's own cap, not the
// one lowered while the window has no focus.
std::string fps_only_text(double fps, const FrameLimitMode& mode) {
    if (mode.kind == FrameLimitMode::Kind::Capped) return fmt::format("FPS: {:.1f} ({:.0f} cap)", fps, mode.cap_hz);
    return fmt::format("FPS: {:.1f}", fps);
}

double smoothed(const engine::DiagnosticsStore* store, std::string_view path) {
    if (!store) return 0.0;
    const auto* diagnostic = store->get(path);
    return diagnostic ? diagnostic->smoothed().value_or(0.0) : 0.0;
}

// The panel is spawned even when switched off, only hidden; its text is a placeholder until the
// first update.
void spawn_overlay(engine::Commands commands, engine::Res<PerfOverlayState> state) {
    spawn_panel<PerfOverlayRoot, PerfOverlayText>(
        commands, OVERLAY_LEFT, "Performance overlay",
        state->enabled ? engine::Visibility::Inherited : engine::Visibility::Hidden);
}

// Starts hidden, so the placeholder doesn't show before update_fps_only_overlay has looked at the
// option.
void spawn_fps_only_overlay(engine::Commands commands) {
    spawn_panel<FpsOnlyOverlayRoot, FpsOnlyOverlayText>(commands, FPS_ONLY_LEFT, "FPS: 0.0",
                                                        engine::Visibility::Hidden);
}

void update_overlay(engine::Res<PerfOverlayState> state, engine::ResOpt<engine::DiagnosticsStore> diagnostics,
                    engine::Res<engine::Time<>> time,
                    engine::Query<engine::Mut<engine::Text>, engine::With<PerfOverlayText>> texts, OverlayScene scene) {
    // Saves walking the tree parts and skeletons for a panel nobody sees.
    if (!state->enabled) return;
    auto text = texts.single();
    if (!text) return;
    const engine::DiagnosticsStore* store = diagnostics ? &*diagnostics : nullptr;
    OverlayValues v;
    v.fps = smoothed(store, engine::FPS);
    v.frame_time_ms = smoothed(store, engine::FRAME_TIME);
    v.entities = smoothed(store, engine::ENTITY_COUNT);
    count_parts(scene.branches, v.branches, v.tree_parts_visible);
    count_parts(scene.fronds, v.fronds, v.tree_parts_visible);
    count_parts(scene.mesh_leaves, v.mesh_leaves, v.tree_parts_visible);
    count_parts(scene.card_leaves, v.card_leaves, v.tree_parts_visible);
    // Judged by inherited visibility, whereas the tree parts above use view visibility, so the two
    // visible counts don't measure the same thing.
    for (const auto* inherited : scene.skeletons) {
        ++v.skeletons_total;
        if (inherited && inherited->visible) ++v.skeletons_visible;
    }
    // Without the metrics resource both figures stay 0 and the line reads "0/0".
    if (scene.npc_metrics) {
        v.npc_active = scene.npc_metrics->active_visuals;
        v.npc_known = scene.npc_metrics->indexed_npcs;
    }
    v.elapsed_secs = time->elapsed_secs_f64();
    set_text(*text, overlay_text(v));
}

void update_fps_only_overlay(
    engine::Res<PerfOverlayState> state, engine::ResOpt<DfmOptionPlusState> options,
    engine::ResOpt<engine::DiagnosticsStore> diagnostics,
    engine::Query<engine::Mut<engine::Visibility>, engine::With<FpsOnlyOverlayRoot>> roots,
    engine::Query<engine::Mut<engine::Text>, engine::With<FpsOnlyOverlayText>> texts) {
    auto root = roots.single();
    if (!root) return;
    // The options are tested for presence before they are read, and getting past the check below
    // guarantees them for the dereference at the end.
    const bool show = !state->enabled && options && options->settings.show_fps_overlay;
    if (!show) {
        set_visibility(*root, engine::Visibility::Hidden);
        return;
    }
    set_visibility(*root, engine::Visibility::Inherited);
    auto text = texts.single();
    if (!text) return;
    const double fps = smoothed(diagnostics ? &*diagnostics : nullptr, engine::FPS);
    // Takes the configured mode, so a cap from YELN_FPS_CAP shows here in place of the saved one.
    set_text(*text, fps_only_text(fps, frame_limiter::configured_mode(&*options)));
}

void plugin(engine::App& app) {
    const bool overlay = overlay_switch(engine::env::var("YELN_PERF_OVERLAY"));
    const bool probe = fps_probe_switch(engine::env::var("YELN_FPS_PROBE"));
    // Has to come first: the next line dereferences the diagnostics store without a check.
    app.add_plugins(engine::frame_time_diagnostics_plugin);
    auto& store = *app.world().get_resource_mut<engine::DiagnosticsStore>();
    // Each diagnostic is rebuilt under its own path and suffix to get the longer history.
    // Smoothing is set afterwards because the assignment replaces the whole object; a path that
    // isn't registered is skipped.
    for (const auto path : {engine::FRAME_TIME, engine::FPS}) {
        if (auto* diagnostic = store.get(path)) {
            *diagnostic = engine::Diagnostic(diagnostic->path(), diagnostic->suffix(), DIAGNOSTIC_HISTORY);
            // 2 / (120 + 1), about 0.0165, is the usual exponential-average factor for a window of
            // 120 samples, so it should change along with DIAGNOSTIC_HISTORY.
            diagnostic->set_smoothing(FRAME_TIME_SMOOTHING);
        }
    }
    // The spawn and update systems take this as a required resource.
    app.insert_resource(PerfOverlayState{.enabled = overlay});
    app.add_systems(engine::Startup, spawn_overlay, spawn_fps_only_overlay);
    app.add_systems(engine::Update, update_overlay, update_fps_only_overlay);
    const auto plan = diagnostics_plan(overlay, probe);
    if (plan.entity_count) {
        app.add_plugins(engine::entity_count_diagnostics_plugin);
        app.world().get_resource_mut<engine::DiagnosticsStore>()->add(std::string(engine::ENTITY_COUNT));
    }
    if (plan.render) app.add_plugins(engine::render_diagnostics_plugin);
}

}  // namespace yeln_client::perf_overlay
