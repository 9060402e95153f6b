/*
 * Turns four kinds of input into a walk: a left press on the ground, a press on the world map or
 * radar, a pending quest target, and coordinates typed into the map form. All of them end in
 * request_path_to, which puts the goal on walkable ground and replaces the route in
 * ClickToMoveState, or clears it when there is no way. For a press, handle_click_to_move tries the
 * map panels first, then gives way to the interface and to actors, and only then casts the ray
 * onto the terrain.
 */
#include "control/click_to_move.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/geometric.hpp>

namespace yeln_client::click_to_move {

namespace {

using client_state::ClientState;
using yeln_dfm_client::form::lifecycle::DfmFormRoot;

// The ray is sampled every 1200 / 128 = 9.375 units, and 16 halvings narrow a crossing to about
// 0.00015. A ridge thinner than one step can be passed over.
constexpr float MARCH_DISTANCE = 1200.0f;
constexpr int MARCH_STEPS = 128;
constexpr int REFINE_STEPS = 16;
// The radar's square starts this far from the panel's top left corner, in the units of the local
// point.
constexpr float RADAR_INSET = 24.0f;
constexpr float RADAR_SIZE = 153.0f;

// Folds only A to Z and compares other bytes exactly. The sizes are compared first because
// std::equal reads b for the length of a.
bool ascii_iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Only the text is lowered, so the needle has to be given in lower case.
bool contains_ascii_lower(std::string_view text, std::string_view needle) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find(needle) != std::string::npos;
}

float ground_at(const scene_loader::SceneTerrain& terrain, float x, float z) {
    return static_thing_placement::terrain_height_at_world_position(player_movement::terrain_ground(terrain), x, z);
}

// The point of the named control of a displayed form under the pointer, from
// its top left; none where the control does not show under the pointer (a
// hidden map, or one under a higher window).
std::optional<glm::vec2> control_point(std::string_view form_name, std::string_view control_name,
                                       const FormRootQuery& forms, const ControlQuery& controls,
                                       const engine::UiNodeHits& hits, glm::vec2* size,
                                       std::optional<engine::Entity>* found) {
    const auto cursor = hits.pointer();
    if (!cursor) return std::nullopt;
    for (auto [root, form, node] : forms) {
        // The form's object name ("FormMap"), not its file key ("FORMMAP.DFM").
        if (node.display == engine::Display::None || !ascii_iequals(form.object_name, form_name)) continue;
        for (auto [control_entity, control, owner] : controls) {
            if (owner.form_root != root || !ascii_iequals(control.name, control_name)) continue;
            // A control with the right name that is not under the pointer does not end the search;
            // another displayed form may still match.
            if (!hits.under_pointer(control_entity)) continue;
            const auto local = hits.local_point(control_entity, cursor->physical);
            if (!local) continue;
            *size = std::get<0>(*hits.nodes.get(control_entity)).size;
            // Like the size, it is written only on success, and a caller that does not need the
            // entity may pass null.
            if (found) *found = control_entity;
            return local;
        }
    }
    return std::nullopt;
}

}  // namespace

// Leaves a complete new route or a cleared state, never a mix of old and new. The target's height
// is ignored; heights come from the terrain.
void request_path_to(glm::vec3 target, glm::vec3 start, const scene_loader::SceneTerrain& terrain,
                     const scene_navigation::SceneNavigation* navigation, ClickToMoveState& state) {
    const auto [lo, hi] = player_movement::terrain_bounds(terrain);
    // A NaN target has nowhere to go.
    if (std::isnan(target.x) || std::isnan(target.z)) return state.clear();
    // Brings a goal beyond the edge back to the border. NaN had to be turned away first, since
    // clamp would pass it on.
    float x = std::clamp(target.x, lo, hi), z = std::clamp(target.z, lo, hi);
    std::vector<glm::vec3> path;
    if (navigation) {
        // A goal on blocked ground moves to the nearest walkable cell within GOAL_SNAP_CELLS. If
        // there is none, the old walk is stopped as well.
        if (!navigation->is_walkable(x, z, player_movement::WALK_RADIUS)) {
            const auto cell = navigation->nearest_walkable_world(x, z, GOAL_SNAP_CELLS);
            if (!cell) return state.clear();
            x = cell->x;
            z = cell->z;
        }
        auto found = navigation->find_world_path(start, {x, ground_at(terrain, x, z), z});
        if (!found || found->empty()) return state.clear();
        path = std::move(*found);
        // Leaves out the path's first point, so the walk heads straight for the one after it. A
        // path of a single point keeps it, or there would be nowhere to go.
        if (path.size() >= 2) path.erase(path.begin());
        // Ends the route on the exact goal, whatever point the search finished on.
        path.back().x = x;
        path.back().z = z;
    } else {
        // Without navigation data the route is one straight leg to the goal, with no regard for
        // obstacles.
        path = {{x, 0.0f, z}};
    }
    for (glm::vec3& p : path) p.y = ground_at(terrain, p.x, p.z);
    // The destination and the display path are copied before the path is moved into the waypoints.
    // The display path also holds the start, so it has one point more than the waypoints.
    state.destination = path.back();
    state.display_path.clear();
    state.display_path.push_back(start);
    state.display_path.insert(state.display_path.end(), path.begin(), path.end());
    state.waypoints = std::move(path);
    state.next_waypoint = 0;
}

// Finds the point of the segment nearest to the ray's line, then measures from the ray to it. The
// direction must have length 1. From the origin along +z, a segment from (1,0,5) to (1,2,5) gives
// u = 0, s = 5 and a distance of 1.
float ray_distance_to_segment(glm::vec3 origin, glm::vec3 direction, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 e = b - a, w = origin - a;
    const float bd = glm::dot(direction, e);
    // The floor keeps a segment of no length from giving zero here.
    const float den = std::max(glm::dot(e, e), 1e-6f) - bd * bd;
    // For a ray parallel to the segment the quotient has no meaning, so the end a is taken.
    float u = std::fabs(den) < 1e-6f ? 0.0f : (glm::dot(e, w) - bd * glm::dot(direction, w)) / den;
    u = std::isnan(u) ? 0.0f : std::clamp(u, 0.0f, 1.0f);
    const glm::vec3 p = a + u * e;
    const float s = glm::dot(p - origin, direction);
    // A point behind the origin, or a NaN, gets the largest float, so no radius test can pass.
    if (!(s > 0.0f)) return std::numeric_limits<float>::max();
    return glm::length(origin + direction * s - p);
}

bool is_dundory_npc(std::string_view display_name, std::string_view id) {
    return contains_ascii_lower(display_name, "dundory") || contains_ascii_lower(id, "dundory");
}

// Players and NPCs are tested as upright capsules, monsters as a sphere of radius 1 centred half a
// unit above the feet. Terrain in between is not considered, so an actor behind a hill still
// counts as hit.
bool ray_hits_actor(const engine::Ray3d& ray, const ActorTargets& actors) {
    const glm::vec3 o = ray.origin, d = ray.direction;
    for (const glm::vec3& t : actors.players)
        if (ray_distance_to_segment(o, d, t, t + glm::vec3(0, 1.8f, 0)) <= 0.5f) return true;
    for (const glm::vec3& t : actors.monsters) {
        const glm::vec3 c = t + glm::vec3(0, 0.5f, 0);
        const float s = glm::dot(c - o, d);
        if (s > 0.0f && glm::length(o + d * s - c) <= 1.0f) return true;
    }
    for (const ActorTargets::Npc& n : actors.npcs) {
        // Dundory comes before mounted: an NPC that is both is 6.0 high, not 4.5. The wider radius
        // is the same for both.
        const float height = n.dundory ? 6.0f : n.mounted ? 4.5f : 2.4f;
        const float radius = n.mounted || n.dundory ? 1.35f : 0.85f;
        if (ray_distance_to_segment(o, d, n.feet, n.feet + glm::vec3(0, height, 0)) <= radius) return true;
    }
    return false;
}

std::optional<glm::vec3> ray_ground_point(const engine::Ray3d& ray, const std::function<float(float, float)>& height) {
    const glm::vec3 o = ray.origin, d = ray.direction;
    const auto above = [&](float t) { return o.y + d.y * t - height(o.x + d.x * t, o.z + d.z * t); };
    // An origin on or under the ground is itself the answer; the march below needs to start above
    // it.
    if (!(o.y - height(o.x, o.z) > 0.0f)) return o;
    float previous = 0.0f;
    for (int i = 1; i <= MARCH_STEPS; ++i) {
        const float t = static_cast<float>(i) * MARCH_DISTANCE / MARCH_STEPS;
        if (above(t) <= 0.0f) {
            // Throughout the halving, lo stays above the ground and hi on or below it. Over flat
            // ground at 0, a ray straight down from height 10 is still above at 9.375 and below at
            // 18.75, and hi closes in on 10.
            float lo = previous, hi = t;
            for (int k = 0; k < REFINE_STEPS; ++k) {
                const float mid = (lo + hi) * 0.5f;
                if (above(mid) > 0.0f)
                    lo = mid;
                else
                    hi = mid;
            }
            const float x = o.x + d.x * hi, z = o.z + d.z * hi;
            return glm::vec3{x, height(x, z), z};
        }
        previous = t;
    }
    // Reached when no sample met the ground. The ray is then cut with a level plane at the terrain
    // height under the origin; a ray pointing upwards gives a negative t and so no point. The
    // threshold avoids dividing by almost zero.
    if (std::fabs(d.y) > 1.1920929e-7f) {
        const float ground = height(o.x, o.z);
        const float t = (ground - o.y) / d.y;
        if (t > 0.0f) return glm::vec3{o.x + d.x * t, ground, o.z + d.z * t};
    }
    return std::nullopt;
}

// Scales by the panel's current size, so a press at its middle gives half of MAP_SIZE on both
// axes. The panel's y becomes the world's z.
glm::vec3 world_map_point(glm::vec2 local, glm::vec2 size) {
    return {local.x / size.x * MAP_SIZE, 0.0f, local.y / size.y * MAP_SIZE};
}

// One unit on the radar is one world unit. A press at 100.5 lies 76.5 into the square, half of
// 153, and gives the centre itself; the rightmost point of the disc lies 76.5 further on.
std::optional<glm::vec3> radar_point(glm::vec2 local, std::array<double, 2> centre) {
    const glm::vec2 r = local - glm::vec2(RADAR_INSET);
    if (r.x < 0.0f || r.y < 0.0f || r.x > RADAR_SIZE || r.y > RADAR_SIZE) return std::nullopt;
    if (glm::length(r / RADAR_SIZE - glm::vec2(0.5f)) > 0.5f) return std::nullopt;  // the square's corners
    const auto axis = [](double c, float offset) {
        const double v = c - RADAR_SIZE / 2.0 + offset;
        // Near the map's border the radar shows ground outside it, so the result is held within
        // the map.
        return static_cast<float>(std::isnan(v) ? 0.0 : std::clamp(v, 0.0, double{MAP_SIZE}));
    };
    return glm::vec3{axis(centre[0], r.x), 0.0f, axis(centre[1], r.y)};
}

std::optional<float> parse_map_coordinate(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    // std::from_chars accepts a minus sign but no plus, so a plus is taken off by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be one number: "12a" is refused, and so are "inf" and "nan", which
    // from_chars itself would accept.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    // A readable number outside the map is moved to its edge, so "-5" becomes 0.
    return static_cast<float>(std::clamp(value, 0.0, double{MAP_SIZE}));
}

// The world map is asked before the radar. In the corners of the radar there is no target although
// the control has been filled in, so only the returned point tells whether the press counts.
std::optional<glm::vec3> map_click_target(std::array<double, 2> radar_centre, const FormRootQuery& forms,
                                          const ControlQuery& controls, const engine::UiNodeHits& hits,
                                          std::optional<engine::Entity>* control) {
    glm::vec2 size{0.0f};
    if (auto local = control_point("formmap", "panelmap", forms, controls, hits, &size, control))
        return world_map_point(*local, size);
    if (auto local = control_point("formradar", "panelradar", forms, controls, hits, &size, control))
        return radar_point(*local, radar_centre);
    return std::nullopt;
}

bool cursor_over_interactive_ui(const ButtonInteractionQuery& buttons, const HotkeySlotInteractionQuery& slots) {
    for (const engine::Interaction& i : buttons)
        if (i != engine::Interaction::None) return true;
    for (const engine::Interaction& i : slots)
        if (i != engine::Interaction::None) return true;
    return false;
}

bool cursor_over_visible_dfm_form(const engine::Window& window, const panel_covers::PanelCovers* covers) {
    return ui_press::cursor_over_visible_form(window, covers);
}

std::optional<engine::Ray3d> cursor_ray(const engine::Window& window, const engine::Projection& projection,
                                        const engine::GlobalTransform& camera) {
    const auto cursor = window.cursor_position();
    if (!cursor) return std::nullopt;
    return engine::viewport_to_world(projection, camera, {window.width(), window.height()}, *cursor);
}

// The order of the checks decides what becomes of a walk in progress: some cases stop it through
// clear(), while a plain return lets it go on.
void handle_click_to_move(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, ClickToMoveContext c) {
    // Read every frame, so that a press is never taken for a later frame's.
    const auto ui = ui_press::presses_taken_by_ui(c.ui);
    if (!mouse->just_pressed(engine::MouseButton::Left)) return;
    // Writes only if there is something to clear, so a press while standing still does not touch
    // the state.
    const auto clear = [&] {
        if (*c.click_to_move != ClickToMoveState{}) c.click_to_move.write().clear();
    };
    if (c.death->open) return clear();
    if (c.picker_state->open || c.keyboard_captured->captured) return;
    if (yeln_dfm_client::focus::text_input_has_focus(*c.focus, c.edits)) return;
    if (c.client_state->get() != ClientState::InGame) return;
    if (c.entry_loading && c.entry_loading->target) return;
    if (c.quest_ui->dialogue) return clear();
    if (!c.terrain) return;
    auto window = c.windows.single();
    auto camera = c.cameras.single();
    auto player = c.players.single();
    if (!window || !camera || !player) return;
    const engine::Window& win = **window;
    const auto& [projection, camera_transform] = *camera;
    const glm::vec3 start = (*player)->translation;
    const auto* navigation = c.navigation ? &c.navigation.get() : nullptr;

    // A map panel takes the press like any panel, and the press is its walk,
    // unless a panel above the map (a game master's editor) took it.
    std::optional<engine::Entity> map_control;
    // Has to come before the interface checks below, which would otherwise swallow a press on the
    // map as a press on a form.
    if (auto p = map_click_target(c.map_state->player_map_position, c.forms, c.controls, c.hits, &map_control))
        if (!ui.left_top || !map_control || c.hits.lies_in(*ui.left_top, *map_control))
            return request_path_to(*p, start, *c.terrain, navigation, c.click_to_move.write());
    if (ui.blocked(engine::MouseButton::Left)) return;
    // The map's own press walks (above); any other on a form is no walk.
    if (cursor_over_interactive_ui(c.buttons, c.hotkey_slots) || ui.over_form) return;
    const auto ray = cursor_ray(win, projection, camera_transform);
    if (!ray) return;
    ActorTargets actors;
    for (const engine::GlobalTransform& t : c.remote_players) actors.players.push_back(t.translation());
    if (c.mobs)
        for (const auto& [id, entity] : c.mobs->entities)
            if (auto t = c.transforms.get(entity)) actors.monsters.push_back((*t)->translation);
    for (auto [t, npc] : c.npcs)
        actors.npcs.push_back({t.translation, is_dundory_npc({}, npc.id), false});
    // A press on an actor is not a walk order, and it also stops the current walk.
    if (ray_hits_actor(*ray, actors)) return clear();
    const scene_loader::SceneTerrain& terrain = *c.terrain;
    // If the ray finds no ground, the current walk is kept.
    if (auto p = ray_ground_point(*ray, [&](float x, float z) { return ground_at(terrain, x, z); }))
        request_path_to(*p, start, terrain, navigation, c.click_to_move.write());
}

void walk_to_pending_quest_target(engine::ResMut<quest_walk::PendingQuestWalk> pending,
                                  engine::ResMut<ClickToMoveState> click_to_move,
                                  engine::Query<const engine::Transform&, engine::With<PlayerCharacter>> players,
                                  engine::ResOpt<scene_loader::SceneTerrain> terrain,
                                  engine::ResOpt<scene_navigation::SceneNavigation> navigation) {
    if (!pending->target) return;
    // The target is taken before the player and the terrain are checked, so a request that comes
    // while either is absent is used up, not kept for later.
    const glm::vec3 target = *std::exchange(pending.write().target, std::nullopt);
    auto player = players.single();
    if (!player || !terrain) return;
    request_path_to(target, (*player)->translation, *terrain, navigation ? &navigation.get() : nullptr,
                    click_to_move.write());
}

// Works in two passes: first it finds the displayed map form whose move button was pressed, then
// it reads the two boxes belonging to that same form.
void handle_map_coordinate_move(MapCoordinateMoveContext c) {
    if (c.client_state->get() != ClientState::InGame) return;
    std::optional<engine::Entity> form;
    for (auto [interaction, control, owner] : c.changed_controls) {
        if (interaction != engine::Interaction::Pressed || !ascii_iequals(control.name, "btnmove")) continue;
        auto root = c.forms.get(owner.form_root);
        if (!root) continue;
        const auto& [entity, root_form, node] = *root;
        if (!ascii_iequals(root_form.object_name, "formmap") || node.display == engine::Display::None) continue;
        form = owner.form_root;
        break;
    }
    if (!form) return;
    std::optional<float> x, y;
    bool x_box = false, y_box = false;
    for (auto [edit, control, owner] : c.edits) {
        if (owner.form_root != *form) continue;
        if (ascii_iequals(control.name, "editinputx")) x = parse_map_coordinate(edit->text), x_box = true;
        if (ascii_iequals(control.name, "editinputy")) y = parse_map_coordinate(edit->text), y_box = true;
    }
    // A form lacking either box is ignored silently; boxes that are there but hold no readable
    // number bring the message below.
    if (!x_box || !y_box) return;
    if (!x || !y) {
        c.messages.write().push(MAP_MOVE_NEEDS_COORDINATES);
        return;
    }
    if (!c.terrain) return;
    auto player = c.players.single();
    if (!player) return;
    // The typed Y is the world's z.
    request_path_to({*x, 0.0f, *y}, (*player)->translation, *c.terrain, c.navigation ? &c.navigation.get() : nullptr,
                    c.click_to_move.write());
    // Emptied only once the request has been made. After the message above the text stays, so the
    // player can correct it.
    for (auto [edit, control, owner] : c.edits) {
        if (owner.form_root != *form) continue;
        if (ascii_iequals(control.name, "editinputx") || ascii_iequals(control.name, "editinputy"))
            edit.write().text.clear();
    }
}

}  // namespace yeln_client::click_to_move
