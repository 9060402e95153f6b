/*
 * Lets a game master move, turn or delete single meshes of a scene from inside the world. A right
 * double click casts a ray and selects the nearest mesh; the panel's buttons then change a draft,
 * which is laid over the mesh's base transform while the panel is open. Save and a confirmed
 * Delete write the override cache at once and send the matching request. The server's events feed
 * the same cache, from which overrides are put on the scene's meshes. A mesh that loses the
 * selection goes through the left_behind list, and the draft system returns it to its cached or
 * base placement.
 */
#include "gm/gm_mesh_editor.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "engine/log/log.hpp"
#include "gm/panel_text.hpp"
#include "core/client_panel.hpp"

namespace yeln_client::gm_mesh_editor {

namespace smo = yeln_protocol::scene_mesh_override;
namespace c2s = yeln_protocol::client_to_server;

// --- the transform rule and the cache -------------------------------------

engine::Transform overridden_transform(const engine::Transform& base, const SceneMeshOverrideEntry& entry) {
    // The placement is worked out as if the entry were not deleted. Hiding a deleted mesh is a
    // matter of visibility, which place() handles.
    SceneMeshOverrideEntry shown = entry;
    shown.is_deleted = false;
    const auto placed = smo::apply_override({base.translation, base.rotation, base.scale}, shown);
    // Starting from the base keeps its scale: the position and the rotation are taken from the
    // result, nothing else.
    engine::Transform out = base;
    out.translation = placed.transform.position;
    out.rotation = placed.transform.rotation;
    return out;
}

// The event is the full list for its scene, so the scene's old entries are thrown away first and
// their keys remembered. With A and B cached and B and C in the event, the cache ends with B and
// C, and A goes to dropped_ so that its mesh can be put back.
void SceneMeshOverrideCache::apply(const smo::SceneMeshOverridesEvent& event) {
    std::vector<SceneMeshKey> removed;
    if (const auto scene = scenes_.find(event.scene_id); scene != scenes_.end()) {
        for (const auto& [mesh_id, entry] : scene->second) removed.push_back({event.scene_id, mesh_id});
        // The count has to be lowered before the erase, while the scene's map still exists; put()
        // then counts the new entries again.
        size_ -= scene->second.size();
        scenes_.erase(scene);
    }
    for (const auto& dto : event.overrides) put({dto.scene_id, dto.mesh_id}, smo::kept_part(dto));
    // Tested after the new entries are in, otherwise a key that is merely refreshed would count as
    // dropped. An empty list drops what the scene had.
    for (auto& key : removed)
        if (!find(key.scene_id, key.mesh_id)) dropped_.push_back(std::move(key));
}

// Touches one entry; the scene's other overrides stay, unlike with the full list.
void SceneMeshOverrideCache::apply(const smo::SceneMeshOverrideChangedEvent& event) {
    const auto& dto = event.override_data;
    put({dto.scene_id, dto.mesh_id}, smo::kept_part(dto));
}

// A deletion is kept as an entry with its flag set, not erased: find() must return it for place()
// to hide the mesh. Without an entry the mesh would count as having no override.
void SceneMeshOverrideCache::apply(const smo::SceneMeshOverrideDeletedEvent& event) {
    put({event.scene_id, event.mesh_id}, SceneMeshOverrideEntry{{}, {}, true});
}

void SceneMeshOverrideCache::put(SceneMeshKey key, SceneMeshOverrideEntry entry) {
    // A key that has an entry again must not stay listed as dropped. This comes before the mesh id
    // is moved out of the key below.
    std::erase(dropped_, key);
    auto& scene = scenes_[key.scene_id];
    const auto [it, inserted] = scene.insert_or_assign(std::move(key.mesh_id), entry);
    (void)it;
    // Overwriting an entry leaves the count alone; a mesh id new to its scene raises it by one.
    size_ += inserted ? 1 : 0;
}

// Null means no override at all, while a deleted mesh gives an entry with is_deleted set. The
// pointer leads into the cache, so it must not be held across an apply() that replaces the scene's
// list.
const SceneMeshOverrideEntry* SceneMeshOverrideCache::find(std::uint32_t scene_id, std::string_view mesh_id) const {
    const auto scene = scenes_.find(scene_id);
    if (scene == scenes_.end()) return nullptr;
    const auto it = scene->second.find(mesh_id);
    return it == scene->second.end() ? nullptr : &it->second;
}

// Hands the list over and leaves it empty, so a dropped mesh is put back once and not on each
// later pass.
std::vector<SceneMeshKey> SceneMeshOverrideCache::take_dropped() { return std::exchange(dropped_, {}); }

// --- rules ----------------------------------------------------------------

namespace {
constexpr double DOUBLE_CLICK_SECONDS = 0.35;
// The panel's column at the window's right edge.
constexpr float MESH_PANEL_RIGHT = 18.0f, MESH_PANEL_WIDTH = 310.0f;
// A ray direction component no larger than this counts as parallel to the box's faces, which
// avoids dividing by almost nothing.
constexpr float FLOAT_EPSILON = 1.1920929e-7f;
constexpr glm::vec4 HIGHLIGHT{1.0f, 0.92f, 0.1f, 1.0f};

// The pair of ids makes the identity, not the entity, so a selection still matches when the same
// mesh is held by another entity.
bool same_mesh(const SceneMeshEditable& a, const SceneMeshEditable& b) {
    return a.scene_id == b.scene_id && a.mesh_id == b.mesh_id;
}
}  // namespace

// Returns true on the second press of a pair. Presses at 10.0, 10.3 and 10.5 give false, true,
// false; presses at 10.0, 10.5 and 10.7 give false, false, true, as the late second press becomes
// the first of a new pair.
bool register_right_press(std::optional<double>& last_right_click, double now) {
    if (!last_right_click) {
        last_right_click = now;
        return false;
    }
    const double gap = now - *last_right_click;
    last_right_click = now;
    if (!(gap <= DOUBLE_CLICK_SECONDS)) return false;  // also a NaN gap
    // Forgetting the time keeps a quick third press from making a second double click with this
    // one.
    last_right_click.reset();
    return true;
}

float pick_radius(std::string_view mesh_kind) {
    return mesh_kind == "animated" ? PICK_RADIUS_ANIMATED : PICK_RADIUS_OTHER;
}

// Cuts the ray with the box's pair of planes on each axis and keeps the span common to the three.
// From the origin along +Z, a box with X and Y from -1 to 1 and Z from 4 to 6 passes the X and Y
// range tests and gives 4 to 6, so the result is 4.
std::optional<float> ray_box_distance(const engine::Ray3d& ray, glm::vec3 min, glm::vec3 max) {
    // Starting at zero drops the part of the line behind the origin: a box wholly behind has a
    // negative far end and fails the near/far test.
    float t_near = 0.0f;
    float t_far = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        const float o = ray.origin[i];
        const float d = ray.direction[i];
        if (std::abs(d) > FLOAT_EPSILON) {
            const float t1 = (min[i] - o) / d;
            const float t2 = (max[i] - o) / d;
            const float lo = std::min(t1, t2);
            const float hi = std::max(t1, t2);
            if (lo > t_near) t_near = lo;  // a NaN keeps the previous bound
            if (hi < t_far) t_far = hi;
            if (t_near > t_far) return std::nullopt;
        } else if (o < min[i] || o > max[i]) {
            return std::nullopt;
        }
    }
    // A near end still at zero means the ray starts inside the box or on its surface; the distance
    // to the way out is returned then.
    return t_near > 0.0f ? t_near : t_far;
}

// Finds the point of the ray closest to the centre and accepts it within the radius. The direction
// must have unit length for t to be a distance. The result is that closest point, not the entry
// into the sphere: a centre at (0.5, 0, 10) seen along +Z from the origin gives 10 for a radius of
// 1.
std::optional<float> ray_center_distance(const engine::Ray3d& ray, glm::vec3 center, float radius) {
    const float t = glm::dot(center - ray.origin, ray.direction);
    // Written as negated comparisons, here and below, so that a NaN is turned away as well as a
    // centre behind the ray.
    if (!(t >= 0.0f)) return std::nullopt;
    if (!(glm::length(ray.origin + ray.direction * t - center) <= radius)) return std::nullopt;
    return t;
}

// The first number is the offset step, the second the rotation step in degrees. Shift is tested
// first, so it wins when both keys are held.
EditorSteps editor_steps(bool shift, bool control) {
    if (shift) return {1.0f, 15.0f};
    if (control) return {0.01f, 1.0f};
    return {0.1f, 5.0f};
}

// Sorts the candidates by distance from the anchor and steps from the selected one, wrapping at
// both ends. The result is an index into candidates, not a place in the sorted order. With order
// {2, 0, 1}, candidate 2 selected and direction -1, place 0 wraps to place 2, which is candidate
// 1.
std::optional<std::size_t> cycle_target(const std::vector<MeshCycleCandidate>& candidates, glm::vec3 anchor,
                                        std::string_view selected_mesh_id, int direction) {
    if (candidates.size() < 2) return std::nullopt;
    std::vector<std::size_t> order(candidates.size());
    std::vector<float> distance(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        order[i] = i;
        const glm::vec3 d = candidates[i].center - anchor;
        // The squared distance sorts the same way as the distance and saves the root.
        distance[i] = glm::dot(d, d);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // The total order of floats keeps a NaN distance from breaking the sort.
        const auto weight = [](float f) {
            std::int32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            // Read as integers, the bits of non-negative floats already rise with their value.
            // Negative ones are turned round, so that -0.0 gives -1, just below the 0 of +0.0; a
            // NaN without the sign bit lands after infinity.
            return bits < 0 ? ~(bits & 0x7fffffff) : bits;
        };
        const auto wa = weight(distance[a]);
        const auto wb = weight(distance[b]);
        if (wa != wb) return wa < wb;
        // Meshes at equal distance are ordered by id, so the steps do not depend on the order in
        // which the query yields them.
        return candidates[a].mesh.mesh_id < candidates[b].mesh.mesh_id;
    });
    // A selected id that is not among the candidates leaves the start at the nearest one.
    std::size_t j = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (candidates[order[i]].mesh.mesh_id == selected_mesh_id) {
            j = i;
            break;
        }
    const auto n = static_cast<std::int64_t>(order.size());
    // The remainder takes the sign of the dividend, so -1 % 3 is -1; adding n and taking it again
    // gives 2.
    const auto k = ((static_cast<std::int64_t>(j) + direction) % n + n) % n;
    return order[static_cast<std::size_t>(k)];
}

// Gives two lines for a selection and a third while Delete is armed, the most the panel's label
// has room for. Signs are written out: an offset of 0.5 reads +0.50, a turn of 15 degrees +15.
std::string mesh_editor_status_text(const GmMeshEditorState& state) {
    if (!state.selected) return "No mesh selected";
    const auto& o = state.pending.offset;
    const auto& r = state.pending.rotation_degrees;
    std::string text = fmt::format("{} [{}]\nOffset {:+.2f}, {:+.2f}, {:+.2f} | Rot {:+.0f}, {:+.0f}, {:+.0f}",
                                   state.selected->mesh_name, state.selected->mesh_kind, o.x, o.y, o.z, r.x, r.y, r.z);
    if (state.delete_armed) text += "\nPress Delete again to confirm.";
    return text;
}

// --- picking and selection ------------------------------------------------

std::optional<engine::Ray3d> cursor_ray(const engine::Query<const engine::Window&>& windows,
                                        const CameraQuery& cameras) {
    const auto window = windows.single();
    const auto camera = cameras.single();
    if (!window || !camera) return std::nullopt;
    const auto physical = (*window)->physical_cursor_position();
    // The cursor is checked in physical pixels, with the right and bottom edges counted as
    // outside. It is divided by the scale factor further down to match the window's logical size:
    // at a factor of 2, (800, 600) becomes (400, 300).
    if (!physical || physical->x < 0.0f || physical->y < 0.0f ||
        physical->x >= static_cast<float>((*window)->physical_width()) ||
        physical->y >= static_cast<float>((*window)->physical_height()))
        return std::nullopt;
    const auto& [projection, camera_transform] = *camera;
    return engine::viewport_to_world(projection, camera_transform, {(*window)->width(), (*window)->height()},
                                     *physical / (*window)->scale_factor());
}

std::optional<MeshPick> pick_mesh_at_cursor(const engine::Query<const engine::Window&>& windows,
                                            const CameraQuery& cameras, const MeshQuery& meshes) {
    const auto ray = cursor_ray(windows, cameras);
    if (!ray) return std::nullopt;
    std::optional<MeshPick> best;
    float best_t = 0.0f;
    for (auto [entity, mesh, transform, global, bounds] : meshes) {
        // The box and its centre straight from the world matrix (translation ×
        // rotation × scale): the same as mapping the eight corners, without
        // decomposing every mesh's transform.
        const glm::mat4& m = global.matrix;
        // A mesh without bounds is represented by its own origin, the last column of its world
        // matrix.
        const glm::vec3 center = bounds ? glm::vec3(m * glm::vec4(bounds->center, 1.0f)) : glm::vec3(m[3]);
        std::optional<float> t;
        if (bounds) {
            const glm::mat3 linear(m);
            // With the signs removed from the matrix, the product below gives the half size of the
            // upright world box that encloses the turned one. Half extents (2, 1, 0.5) turned by
            // 90 degrees about Y become (0.5, 1, 2).
            const glm::mat3 reach(glm::abs(linear[0]), glm::abs(linear[1]), glm::abs(linear[2]));
            const glm::vec3 extent = reach * bounds->half_extents;
            t = ray_box_distance(*ray, center - extent, center + extent);
        }
        // A ray that misses the box may still pass near enough to the centre, which keeps thin or
        // small meshes within reach. Meshes without bounds have this test alone.
        if (!t) t = ray_center_distance(*ray, center, pick_radius(mesh.mesh_kind));
        if (!t) continue;
        // The nearest hit wins; at an equal distance the mesh found first stays.
        if (best && !(*t < best_t)) continue;
        best_t = *t;
        best = MeshPick{{mesh, transform, center}, entity};
    }
    return best;
}

// Both the double click and cycling select through here, so that the mesh given up is queued for
// its proper placement before the selection is overwritten. An unsaved draft is lost, since the
// pending entry starts afresh.
void select_mesh(GmMeshEditorState& state, MeshCycleCandidate mesh, std::optional<glm::vec3> center) {
    if (state.selected) state.left_behind.push_back({state.selected->scene_id, state.selected->mesh_id});
    state.open = true;
    state.delete_armed = false;
    state.base_transform = mesh.transform;
    state.pending = {};
    // Cycling passes its anchor on, which keeps the order by distance the same from step to step.
    // With the new mesh's centre as anchor, that mesh would be first again and repeated steps
    // could swing between two neighbours. A click starts from the mesh's own centre.
    state.cycle_center = center ? *center : mesh.center;
    state.selected = std::move(mesh.mesh);
}

namespace {

// Gates the selecting right click: game master rights, being in the world, and no text field that
// holds the input focus.
bool editor_reachable(const MeshEditorAccess& a) {
    return a.game_master->game_master && a.client_state->get() == client_state::ClientState::InGame &&
           !yeln_dfm_client::focus::text_input_has_focus(*a.focus, a.edits);
}

// Leaves the selection's mesh to its cached override or its base transform.
void close_editor(GmMeshEditorState& s) {
    // The open test keeps a second close from queuing the mesh again. The selection itself is not
    // cleared, which is why the systems below ask for open as well as selected.
    if (s.open && s.selected) s.left_behind.push_back({s.selected->scene_id, s.selected->mesh_id});
    s.open = false;
    s.delete_armed = false;
    s.cycle_center.reset();
}

// Needs a selection: it is dereferenced without a test, which the click handler makes before
// calling.
void cycle(GmMeshEditorState& s, const MeshQuery& meshes, int direction) {
    glm::vec3 anchor{0.0f};
    if (s.cycle_center) {
        // The stored centre is preferred to the mesh's present one, because the draft may have
        // moved the mesh since it was selected.
        anchor = *s.cycle_center;
    } else {
        for (auto [e, mesh, transform, global, bounds] : meshes)
            if (same_mesh(mesh, *s.selected)) {
                anchor = mesh_selection_center(global, bounds);
                break;
            }
    }
    // Candidates come from the selected mesh's scene alone. With fewer than two of them
    // cycle_target gives none, and the selection and its draft stay.
    std::vector<MeshCycleCandidate> candidates;
    for (auto [e, mesh, transform, global, bounds] : meshes)
        if (mesh.scene_id == s.selected->scene_id)
            candidates.push_back({mesh, transform, mesh_selection_center(global, bounds)});
    const auto k = cycle_target(candidates, anchor, s.selected->mesh_id, direction);
    if (k) select_mesh(s, std::move(candidates[*k]), anchor);
}

// The common rule for a mesh outside the draft: a deleted entry hides it, another entry is laid
// over its base transform, and no entry gives the bare base. Starting from the base, not the
// present transform, keeps repeated calls from adding the offset up.
void place(const SceneMeshBaseTransform& base, const SceneMeshOverrideEntry* entry, engine::Mut<engine::Transform>& t,
           engine::Mut<engine::Visibility>& v) {
    const auto visibility = entry && entry->is_deleted ? engine::Visibility::Hidden : engine::Visibility::Inherited;
    v.set_if_neq(visibility);
    // A hidden mesh keeps its transform; it is worked out anew when a later entry shows it.
    if (entry && entry->is_deleted) return;
    t.set_if_neq(entry ? overridden_transform(base.transform, *entry) : base.transform);
}

}  // namespace

// --- systems --------------------------------------------------------------

void sync_gm_mesh_editor_visibility(engine::Res<engine::State<client_state::ClientState>> client_state,
    engine::Res<GameMasterState> game_master, engine::Res<GmMeshEditorState> state,
    engine::Query<engine::Mut<engine::Node>, engine::With<GmMeshEditorRoot>> roots, gm_panel_place::FormBoxes forms,
    engine::Query<const engine::Window&> windows) {
    const bool shown =
        game_master->game_master && state->open && client_state->get() == client_state::ClientState::InGame;
    // The room beside the forms is worked out only for a shown panel, since place_panel is not
    // called for a hidden one.
    const auto room = shown ? gm_panel_place::panel_room(forms, windows, MESH_PANEL_RIGHT, MESH_PANEL_WIDTH) : gm_panel_place::PanelRoom{};
    for (auto node : roots) {
        // The changes are made on a copy and written back only if they differ, so an unchanged
        // panel is not marked as changed each frame.
        engine::Node next = *node;
        next.display = shown ? engine::Display::Flex : engine::Display::None;
        if (shown) gm_panel_place::place_panel(next, 140.0f, room);
        if (next != *node) node.write() = next;
    }
}

void handle_gm_mesh_right_click(MeshEditorAccess access, engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                engine::Res<engine::Time<>> time, engine::Query<const engine::Window&> windows,
                                CameraQuery cameras, MeshQuery meshes, engine::ResMut<GmMeshEditorState> state,
                                ui_press::UiPressCover ui) {
    // A press on a panel or a form is not half of a double click on the world.
    const bool taken_by_ui = ui_press::presses_taken_by_ui(ui).taken(engine::MouseButton::Right);
    // These tests come before the press is registered, so a press that fails them does not count
    // towards a double click.
    if (!editor_reachable(access) || !mouse->just_pressed(engine::MouseButton::Right) || taken_by_ui) return;
    auto& s = state.write();
    if (!register_right_press(s.last_right_click, time->elapsed_secs_f64())) return;
    auto pick = pick_mesh_at_cursor(windows, cameras, meshes);
    // A double click that hits no mesh leaves the present selection and the panel as they are.
    if (!pick) return;
    engine::log::info(LOG_TARGET, "GM mesh editor selected entity {}", pick->entity);
    select_mesh(s, std::move(pick->mesh), std::nullopt);
}

void handle_gm_mesh_editor_clicks(
    engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
    engine::Query<const engine::Interaction&, engine::With<GmMeshEditorClose>, engine::Changed<engine::Interaction>>
        close,
    engine::Query<const engine::Interaction&, const GmMeshButton&, engine::Changed<engine::Interaction>> buttons,
    MeshQuery meshes, engine::ResMut<GmMeshEditorState> state, engine::ResMut<SceneMeshOverrideCache> cache,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send) {
    // The close button has its own marker and query, so it works without a selection, unlike the
    // buttons below.
    for (const engine::Interaction& interaction : close)
        if (interaction == engine::Interaction::Pressed) close_editor(state.write());
    const bool shift = keys->pressed(engine::KeyCode::ShiftLeft) || keys->pressed(engine::KeyCode::ShiftRight);
    const bool control = keys->pressed(engine::KeyCode::ControlLeft) || keys->pressed(engine::KeyCode::ControlRight);
    const auto step = editor_steps(shift, control);
    for (auto [interaction, button] : buttons) {
        // The query yields changed interactions only, so holding a button down does not repeat its
        // step.
        if (interaction != engine::Interaction::Pressed || !state->selected) continue;
        auto& s = state.write();
        const SceneMeshKey key{s.selected->scene_id, s.selected->mesh_id};
        if (button.id == BUTTON_DELETE) {
            // The first press arms Delete and the second carries it out. Another panel button
            // pressed in between disarms it below, and so does selecting a mesh or closing the
            // panel.
            if (!s.delete_armed) {
                s.delete_armed = true;
                continue;
            }
            // The cache is written without waiting for the server. Closing the editor then queues
            // the mesh, and the draft system finds this entry and hides it.
            cache.write().put(key, SceneMeshOverrideEntry{{}, {}, true});
            send.write(yeln_net_client::SendWorldMessage{c2s::SceneMeshOverrideDeleteRequest{key.scene_id, key.mesh_id}});
            close_editor(s);
            continue;
        }
        s.delete_armed = false;
        // Relies on the twelve ids being consecutive: offsets before rotations, X, Y, Z within
        // each, minus before plus. Index 9 is a rotation, axis (9 % 6) / 2 = 1, so Y, and odd, so
        // plus: without a modifier key it adds 5 degrees.
        if (button.id >= BUTTON_OFFSET_X_MINUS && button.id <= BUTTON_ROTATE_Z_PLUS) {
            const int index = button.id - BUTTON_OFFSET_X_MINUS;  // 0..11: offset X-, X+, Y-, ...
            const bool rotation = index >= 6;
            const int axis = (index % 6) / 2;
            const float sign = index % 2 == 0 ? -1.0f : 1.0f;
            auto& component = rotation ? s.pending.rotation_degrees : s.pending.offset;
            component[axis] += sign * (rotation ? step.rotation_degrees : step.offset);
        } else if (button.id == BUTTON_RESET) {
            // Clears the draft alone, which shows the mesh at its base transform; the cache and
            // the server keep the old override until Save is pressed.
            s.pending = {};
        } else if (button.id == BUTTON_SAVE) {
            // The draft replaces the cached entry and is not added to it. The panel stays open
            // with the same draft, so further steps build on the saved values.
            cache.write().put(key, s.pending);
            const auto& o = s.pending.offset;
            const auto& r = s.pending.rotation_degrees;
            send.write(yeln_net_client::SendWorldMessage{c2s::SceneMeshOverrideUpdateRequest{
                key.scene_id, key.mesh_id, s.selected->mesh_name, s.selected->mesh_kind, o.x, o.y, o.z, r.x, r.y,
                r.z}});
        } else if (button.id == BUTTON_TARGET_PREV || button.id == BUTTON_TARGET_NEXT) {
            cycle(s, meshes, button.id == BUTTON_TARGET_PREV ? -1 : 1);
        }
    }
}

void apply_gm_mesh_editor_draft(engine::ResMut<GmMeshEditorState> state, engine::Res<SceneMeshOverrideCache> cache,
                                WriteMeshQuery meshes) {
    // Queued meshes come before the draft: when the same mesh is selected again it is in the queue
    // too, and its draft has to be written last. The test for an empty list avoids a write that
    // would mark the state as changed.
    if (!state->left_behind.empty()) {
        const auto left = std::exchange(state.write().left_behind, {});
        for (auto [mesh, base, transform, visibility] : meshes)
            for (const auto& key : left)
                if (mesh.scene_id == key.scene_id && mesh.mesh_id == key.mesh_id)
                    place(base, cache->find(key.scene_id, key.mesh_id), transform, visibility);
    }
    const auto& s = *state;
    if (!s.open || !s.selected || !s.base_transform) return;
    for (auto [mesh, base, transform, visibility] : meshes) {
        if (!same_mesh(mesh, *s.selected)) continue;
        // The selected mesh is shown while it is edited, even if its cached entry hides it. Should
        // apply_scene_mesh_overrides put a cached placement on it, the next run here brings the
        // draft back.
        visibility.set_if_neq(engine::Visibility::Inherited);
        transform.set_if_neq(overridden_transform(*s.base_transform, s.pending));
        return;
    }
}

void draw_gm_mesh_selection_gizmo(engine::Res<GmMeshEditorState> state, MeshQuery meshes,
                                  engine::ResMut<engine::Gizmos> gizmos) {
    if (!state->open || !state->selected) return;
    for (auto [entity, mesh, transform, global, bounds] : meshes) {
        if (!same_mesh(mesh, *state->selected)) continue;
        auto& g = gizmos.write();
        if (bounds) {
            const auto [lo, hi] = world_aabb_for_bounds(global, *bounds);
            // The three bits of the number choose low or high for X, Y and Z: corner 5 is high X,
            // low Y, high Z. Joining a corner only to those with one more bit set draws the twelve
            // edges once each.
            const auto corner = [&](int i) {
                return glm::vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
            };
            // Bottom, top and vertical edges: corners that differ in one bit.
            for (int a = 0; a < 8; ++a)
                for (int bit = 1; bit < 8; bit <<= 1)
                    if (!(a & bit)) g.line(corner(a), corner(a | bit), HIGHLIGHT);
        } else {
            // The sphere has the radius that picking uses for a mesh without bounds, so what is
            // drawn is what the cursor can hit.
            const float radius = pick_radius(mesh.mesh_kind);
            const glm::vec3 at = global.translation();
            g.sphere(at, radius, HIGHLIGHT, 32);
            for (int axis = 0; axis < 3; ++axis) {
                glm::vec3 reach{0.0f};
                // The cross reaches past the sphere to stay visible: 2.8 for a radius of 2.
                reach[axis] = 1.4f * radius;
                g.line(at - reach, at + reach, HIGHLIGHT);
            }
        }
        return;
    }
}

void apply_scene_mesh_overrides(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                                engine::ResMut<SceneMeshOverrideCache> cache,
                                engine::Query<engine::Entity, engine::Added<SceneMeshEditable>> added,
                                WriteMeshQuery meshes) {
    // Besides server events, two things call for a pass: a cache written elsewhere, as by Save,
    // and meshes that appear after their overrides have arrived.
    bool triggered = cache.is_changed() || added.begin() != added.end();
    for (const auto& event : events.read()) {
        const auto& payload = event.message.payload;
        if (const auto* list = std::get_if<smo::SceneMeshOverridesEvent>(&payload)) {
            cache.write().apply(*list);
        } else if (const auto* changed = std::get_if<smo::SceneMeshOverrideChangedEvent>(&payload)) {
            cache.write().apply(*changed);
        } else if (const auto* deleted = std::get_if<smo::SceneMeshOverrideDeletedEvent>(&payload)) {
            cache.write().apply(*deleted);
        } else {
            continue;
        }
        triggered = true;
    }
    if (!triggered) return;
    // Asking first spares the cache a write, and with it a change mark, when nothing was dropped.
    // The list is sorted next because the lookup below is a binary search.
    auto dropped = cache->has_dropped() ? cache.write().take_dropped() : std::vector<SceneMeshKey>{};
    std::sort(dropped.begin(), dropped.end());
    for (auto [mesh, base, transform, visibility] : meshes) {
        if (const auto* entry = cache->find(mesh.scene_id, mesh.mesh_id)) {
            place(base, entry, transform, visibility);
        } else if (!dropped.empty() &&
                   std::binary_search(dropped.begin(), dropped.end(), SceneMeshKey{mesh.scene_id, mesh.mesh_id})) {
            // An override the server no longer keeps: back to where the scene put it.
            place(base, nullptr, transform, visibility);
        }
    }
}

void sync_gm_mesh_editor_text(engine::Res<GmMeshEditorState> state,
                              engine::Query<engine::Mut<engine::Text>, engine::With<GmMeshEditorLabel>> labels) {
    // The text depends on the editor state alone, so an unchanged state needs no new text. The
    // comparison below also spares the label a write when the text comes out the same.
    if (!state.is_changed()) return;
    auto label = labels.single();
    if (!label) return;
    auto text = mesh_editor_status_text(*state);
    if ((*label)->text != text) label->write().text = std::move(text);
}

void reset_gm_mesh_editor(engine::ResMut<GmMeshEditorState> state) {
    // A state that is already fresh is left alone, so that it is not marked as changed for
    // nothing.
    if (*state == GmMeshEditorState{}) return;
    GmMeshEditorState fresh;
    // The selected mesh is carried over into the new state's queue; otherwise it would keep the
    // unsaved draft's placement after the reset.
    if (state->selected) fresh.left_behind.push_back({state->selected->scene_id, state->selected->mesh_id});
    state.write() = std::move(fresh);
}

void reset_gm_mesh_editor_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> lost,
                                        engine::ResMut<GmMeshEditorState> state) {
    // Several disconnect messages in one run lead to a single reset.
    if (!lost.read().is_empty()) reset_gm_mesh_editor(std::move(state));
}

// --- the panel ------------------------------------------------------------

namespace {

using gm_panel_text::srgb;
using gm_panel_text::text_of;

constexpr float STATUS_LINE_HEIGHT = 16.0f;

// The id stored in GmMeshButton is what the click handler acts on; the label is a separate child
// node and plays no part in it.
engine::Entity button(engine::Commands& commands, engine::Entity parent, std::uint8_t id, std::string label,
                      float width) {
    const auto b = commands
                       .spawn(engine::Node{.width = engine::px(width),
                                           .height = engine::px(24),
                                           .align_items = engine::AlignItems::Center,
                                           .justify_content = engine::JustifyContent::Center},
                              engine::Interaction::None, engine::BackgroundColor{srgb(0.28, 0.08, 0.06, 0.95)},
                              engine::BorderColor{srgb(0.62, 0.43, 0.22, 1.0)}, GmMeshButton{id})
                       .id();
    const auto t = commands.spawn(engine::Node{}, text_of(std::move(label), 12, srgb(1, 1, 1, 1))).id();
    commands.entity(b).add_child(t);
    commands.entity(parent).add_child(b);
    return b;
}

void row(engine::Commands& commands, engine::Entity parent, std::string label, std::uint8_t minus, std::uint8_t plus) {
    const auto r = commands
                       .spawn(engine::Node{.width = engine::percent(100),
                                           .height = engine::px(26),
                                           .align_items = engine::AlignItems::Center,
                                           .flex_direction = engine::FlexDirection::Row,
                                           .column_gap = engine::px(8)})
                       .id();
    const auto caption = commands
                             .spawn(engine::Node{.width = engine::px(86)},
                                    text_of(std::move(label), 12, srgb(0.88, 0.88, 0.82, 1.0)))
                             .id();
    commands.entity(r).add_child(caption);
    button(commands, r, minus, "-", 42);
    button(commands, r, plus, "+", 42);
    commands.entity(parent).add_child(r);
}

}  // namespace

// Builds the panel once, hidden; sync_gm_mesh_editor_visibility shows and places it later.
// Children are added from top to bottom: header, status, rows, footer.
void spawn_gm_mesh_editor_ui(engine::Commands commands) {
    // An opaque backing: blended in linear light, even a few per cent of
    // what lies under the panel (the system buttons' words, a bright sky)
    // shows through a dark backing.
    const auto root = commands
                          .spawn(engine::Node{.display = engine::Display::None,
                                              .position_type = engine::PositionType::Absolute,
                                              .right = engine::px(MESH_PANEL_RIGHT),
                                              .top = engine::px(140),
                                              .width = engine::px(MESH_PANEL_WIDTH),
                                              .padding = engine::UiRect::all(engine::px(8)),
                                              .border = engine::UiRect::all(engine::px(1)),
                                              .flex_direction = engine::FlexDirection::Column,
                                              .row_gap = engine::px(6)},
                                 engine::BackgroundColor{srgb(0.04, 0.045, 0.055, 1.0)},
                                 engine::BorderColor{srgb(0.75, 0.62, 0.24, 1.0)}, engine::ZIndex{25000},
                                 engine::FocusPolicy::Block, GmMeshEditorRoot{}, client_panel::ClientPanel{})
                          .id();
    const auto header = commands
                            .spawn(engine::Node{.width = engine::percent(100),
                                                .height = engine::px(26),
                                                .align_items = engine::AlignItems::Center,
                                                .justify_content = engine::JustifyContent::SpaceBetween,
                                                .flex_direction = engine::FlexDirection::Row})
                            .id();
    const auto title = commands.spawn(engine::Node{}, text_of("Mesh Editor", 16, srgb(1.0, 0.86, 0.35, 1.0))).id();
    commands.entity(header).add_child(title);
    button(commands, header, BUTTON_RESET, "Reset", 54);
    const auto close = commands
                           .spawn(engine::Node{.width = engine::px(24),
                                               .height = engine::px(24),
                                               .align_items = engine::AlignItems::Center,
                                               .justify_content = engine::JustifyContent::Center},
                                  engine::Interaction::None, engine::BackgroundColor{srgb(0.24, 0.1, 0.08, 0.95)},
                                  GmMeshEditorClose{})
                           .id();
    commands.entity(close).add_child(commands.spawn(engine::Node{}, text_of("x", 14, srgb(1, 1, 1, 1))).id());
    commands.entity(header).add_child(close);
    // Room for the status's three lines from the start: the armed Delete's
    // extra line must not push the buttons down under the confirming click.
    auto status_text = text_of("No mesh selected", 12, srgb(0.82, 0.9, 1.0, 1.0));
    status_text.line_height = STATUS_LINE_HEIGHT;
    const auto status = commands
                            .spawn(engine::Node{.height = engine::px(3 * STATUS_LINE_HEIGHT)}, std::move(status_text),
                                   GmMeshEditorLabel{})
                            .id();
    commands.entity(root).add_child(header).add_child(status);
    // The number is the id of a row's minus button, and its plus button takes the next one: Offset
    // X has 2 and 3. These have to agree with the BUTTON_ constants the click handler compares
    // with, Target's pair being the previous and next mesh.
    static constexpr std::pair<const char*, std::uint8_t> ROWS[] = {
        {"Target", 0},   {"Offset X", 2}, {"Offset Y", 4},  {"Offset Z", 6},
        {"Rotate X", 8}, {"Rotate Y", 10}, {"Rotate Z", 12},
    };
    for (const auto& [label, minus] : ROWS) row(commands, root, label, minus, static_cast<std::uint8_t>(minus + 1));
    const auto footer = commands
                            .spawn(engine::Node{.width = engine::percent(100),
                                                .height = engine::px(28),
                                                .align_items = engine::AlignItems::Center,
                                                .flex_direction = engine::FlexDirection::Row,
                                                .column_gap = engine::px(8)})
                            .id();
    button(commands, footer, BUTTON_SAVE, "Save", 118);
    button(commands, footer, BUTTON_DELETE, "Delete", 118);
    commands.entity(root).add_child(footer);
}

void plugin(engine::App& app) {
    app.init_resource<GmMeshEditorState>();
    app.init_resource<SceneMeshOverrideCache>();
    app.add_systems(engine::Startup, spawn_gm_mesh_editor_ui);
    app.add_systems(engine::Update, sync_gm_mesh_editor_visibility, handle_gm_mesh_right_click,
                    handle_gm_mesh_editor_clicks, apply_gm_mesh_editor_draft, draw_gm_mesh_selection_gizmo,
                    apply_scene_mesh_overrides, sync_gm_mesh_editor_text, reset_gm_mesh_editor_on_disconnect);
    // Leaving the world drops the selection and the draft however it comes about; the disconnect
    // system above does the same on a lost connection.
    app.add_systems(engine::OnExit{client_state::ClientState::InGame}, reset_gm_mesh_editor);
}

}  // namespace yeln_client::gm_mesh_editor
