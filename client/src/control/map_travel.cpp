/*
 * Turns presses on the world map form into a walk towards another scene, carries that walk on, and
 * draws its path as dots. The press handler stores the final scene and the scene a path was
 * requested in, both in DfmWorldMapUiState; the automatic travel tick works from these two fields.
 * Both ask click-to-move for the actual path, and the dots are drawn from its state. The interface
 * state is edited as a copy and stored only if it differs, so a press or tick that alters nothing
 * does not write it.
 */
#include "control/map_travel.hpp"

namespace yeln_client::dfm_gameplay_map_ui {

namespace lifecycle = yeln_dfm_client::form::lifecycle;

namespace {

std::optional<glm::vec3> single_player(const PlayerTransforms& players) {
    if (const auto one = players.single()) return (*one)->translation;
    return std::nullopt;
}

}  // namespace

void tick_world_map_travel_controls(engine::Commands commands, TravelControlParams p) {
    const GameFileReader read = catalog_reader(p.catalog ? p.catalog->archives.get() : nullptr);
    for (const auto& a : p.activations.read()) {
        if (!equals_ignore_case(a.form_name, "FORMWORLDMAP") || !a.component_id) continue;
        switch (*a.component_id) {
            case 100:
            case 500:
                // The tag carries the scene number; a press without one keeps the earlier
                // selection.
                if (a.tag) {
                    DfmWorldMapUiState next = *p.ui;
                    next.selected_scene = *a.tag;
                    p.ui.set_if_neq(next);
                }
                break;
            case 13: {
                DfmWorldMapUiState next = *p.ui;
                next.selected_scene.reset();
                p.ui.set_if_neq(next);
                if (const auto panel = find_owned_control(a.owner, "PanelMap", p.controls))
                    if (auto node = p.nodes.get(*panel); node && (*node)->display != engine::Display::None)
                        node->write().display = engine::Display::None;
                break;
            }
            case 12: {
                if (!p.ui->selected_scene) break;
                const std::uint32_t s = *p.ui->selected_scene, c = p.map_state->scene_id;
                // No route is looked up when the selected scene is the current one. The route
                // resource is borrowed mutably without being flagged as changed.
                const auto hop = s == c ? std::nullopt : next_world_map_route_hop(p.routes.bypass_change_detection(), read, c, s);
                const TravelPress press = travel_press(s, c, p.portals->portals, hop);
                // Cancels the automatic travel but keeps selected_scene, so the choice is still
                // there afterwards.
                if (press.kind == TravelPress::Kind::StopAndClose) {
                    DfmWorldMapUiState next = *p.ui;
                    next.auto_travel_target.reset();
                    next.path_requested_scene.reset();
                    p.ui.set_if_neq(next);
                    close_world_map_form(a.owner, p.nodes, p.closed);
                    break;
                }
                // The form stays open to show the message, and a travel already under way keeps
                // its target.
                if (press.kind == TravelPress::Kind::NoRoute) {
                    update_label_caption(commands, a.owner, "InfoMessage",
                                         no_route_text(resolve_scene_display_name(*p.shared, s)), p.controls,
                                         p.children, p.captions);
                    break;
                }
                const auto player = single_player(p.players);
                // Without terrain or a single player the press has no effect: no target is stored
                // and the form stays open.
                if (!p.terrain || !player) break;
                click_to_move::request_path_to(press.portal, *player, *p.terrain, p.navigation ? &p.navigation.get() : nullptr,
                                               p.click_to_move.write());
                DfmWorldMapUiState next = *p.ui;
                // The target is the final scene, while the path just requested only leads to a
                // portal in this one. Going from scene 3 to 9 stores target 9 and requested scene
                // 3.
                next.auto_travel_target = s;
                next.path_requested_scene = c;
                p.ui.set_if_neq(next);
                close_world_map_form(a.owner, p.nodes, p.closed);
                break;
            }
            default:
                break;
        }
    }
}

void tick_world_map_auto_travel(AutoTravelParams p) {
    if (!p.ui->auto_travel_target) return;
    const GameFileReader read = catalog_reader(p.catalog ? p.catalog->archives.get() : nullptr);
    const auto player = single_player(p.players);
    // The last argument says whether a path can be requested at all. The block below dereferences
    // player and terrain without its own check, so it depends on walk_to being empty when that
    // argument is false.
    const auto step = auto_travel_step(
        *p.ui, p.map_state->scene_id, p.portals->portals,
        [&](std::uint32_t from, std::uint32_t to) { return next_world_map_route_hop(p.routes.bypass_change_detection(), read, from, to); },
        p.terrain && player);
    if (step.walk_to)
        click_to_move::request_path_to(*step.walk_to, *player, *p.terrain, p.navigation ? &p.navigation.get() : nullptr, p.click_to_move.write());
    p.ui.set_if_neq(step.state);
}

void tick_gameplay_map_path_dots(engine::Commands commands, PathDotParams p) {
    const auto& walk = *p.click_to_move;
    // An index at or past the end means no walk is in progress: 2 of 3 is active, 3 of 3 is not,
    // nor is 0 of an empty list.
    const bool active = walk.next_waypoint < walk.waypoints.size();
    for (const auto& [container, area_map] : map_containers(p.roots, p.nodes, p.controls, p.children, p.markers))
        sync_map_path_dots(commands, container, area_map, p.map_state->player_map_position, p.zoom->level, active,
                           walk.display_path, p.children, p.markers, p.nodes);
}

void add_map_walk_systems(engine::App& app) {
    // The chain lets the automatic tick see a target set by a press in the same frame. Running
    // after the click handler means a path requested here is written later than that frame's
    // click.
    app.add_systems(engine::Update,
                    engine::chain(tick_world_map_travel_controls, tick_world_map_auto_travel)
                        .after(click_to_move::handle_click_to_move)
                        .after(engine::pending_system("yeln_client::dfm_gameplay_map_ui::update_gameplay_map_state")));
    // Placed after the automatic travel so that a path requested in this frame is already the one
    // drawn.
    app.add_systems(engine::Update, engine::system(tick_gameplay_map_path_dots)
                                        .after(click_to_move::handle_click_to_move)
                                        .after(tick_world_map_auto_travel)
                                        .after(engine::pending_system(
                                            "yeln_client::dfm_gameplay_map_ui::tick_gameplay_map_ui")));
}

}  // namespace yeln_client::dfm_gameplay_map_ui
