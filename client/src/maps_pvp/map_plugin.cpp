/*
 * Hooks the map screens into the app in two steps: one function adds the radar map's material, the
 * other puts the shared resources in place and schedules the systems that use them. Within a
 * frame, control activations and form labels come first, then the map state, then the screens that
 * read it. Leaving the game state puts the world map's state back to its default.
 */
#include "maps_pvp/map_plugin.hpp"

#include "core/client_state.hpp"
#include "maps_pvp/radar_clock.hpp"
#include "maps_pvp/world_map.hpp"
#include "yeln_dfm_client/controller/activation.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"

namespace yeln_client::dfm_gameplay_map_ui {

namespace {

// A travel through portals belongs to the world session it started in.
void end_world_map_travel(engine::ResMut<DfmWorldMapUiState> state) { state.set_if_neq(DfmWorldMapUiState{}); }

}  // namespace

void material_plugin(engine::App& app) { app.add_plugins(engine::UiMaterialPlugin<RadarMapMaterial>{}); }

void plugin(engine::App& app) {
    namespace form_decoration = yeln_dfm_client::controller::form_decoration;
    app.init_resource<DfmGameplayMapTextureCache>();
    app.insert_resource(DfmRadarZoomState{.level = 2});
    app.init_resource<DfmWorldMapUiState>();
    app.init_resource<DfmWorldMapRoutes>();
    app.init_resource<RadarClockSource>();
    // One chain, so the map screens draw the map state and zoom of the same frame.
    app.add_systems(engine::Update,
                    engine::chain(update_gameplay_map_state, handle_radar_mode_buttons, tick_gameplay_map_ui,
                                  tick_gameplay_radar_clock_and_realm)
                        .after(yeln_dfm_client::controller::activation::dispatch_control_activations)
                        .after(form_decoration::tick_form_labels_on_open)
                        .after(form_decoration::tick_form_labels_on_language_change));
    app.add_systems(engine::OnExit{client_state::ClientState::InGame}, end_world_map_travel);
    // These two stand outside the chain: the markers wait for the map UI and the world map for the
    // map state, and no order is set between them.
    app.add_systems(engine::Update, engine::system(tick_gameplay_map_icon_markers).after(tick_gameplay_map_ui),
                    engine::system(tick_world_map_ui).after(update_gameplay_map_state));
}

}  // namespace yeln_client::dfm_gameplay_map_ui
