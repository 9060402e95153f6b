#pragma once
// The game-master mesh editor and the scene-mesh overrides every client
// applies. A game master double right-clicks a placed scene mesh, nudges it
// from a small panel and saves the result to the server; every client keeps
// the overrides the server sends and lays them over the meshes the scene
// spawners placed (their identity and pick box live in core).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "core/client_state.hpp"
#include "core/game_master.hpp"
#include "core/scene_mesh_identity.hpp"
#include "core/ui_press.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/gizmos.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/window.hpp"
#include "gm/panel_place.hpp"
#include "scene/scene_markers.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/scene_mesh_override.hpp"

namespace yeln_client::gm_mesh_editor {

inline constexpr std::string_view LOG_TARGET = "yeln_client::gm_mesh_editor";

using game_master::GameMasterState;

// One mesh's override: offset in the parent's axes, X-Y-Z Euler degrees after
// the base rotation, and the hidden flag.
using SceneMeshOverrideEntry = yeln_protocol::scene_mesh_override::MeshOverride;

struct SceneMeshKey {
    std::uint32_t scene_id = 0;
    std::string mesh_id;
    auto operator<=>(const SceneMeshKey&) const = default;
    bool operator==(const SceneMeshKey&) const = default;
};

// The base transform with the entry laid on top: rotation = base × R(XYZ),
// translation = base + offset, scale kept. The hidden flag is not looked at.
engine::Transform overridden_transform(const engine::Transform& base, const SceneMeshOverrideEntry& entry);

// Every override this run has received or made, keyed by scene and mesh id.
// It is never persisted and outlives scenes, so a scene spawned again gets
// its overrides in the frame its meshes appear.
class SceneMeshOverrideCache {
public:
    // A scene's full list: that scene's entries are replaced. Keys it no
    // longer holds are remembered so their meshes go back to the base.
    void apply(const yeln_protocol::scene_mesh_override::SceneMeshOverridesEvent& event);
    void apply(const yeln_protocol::scene_mesh_override::SceneMeshOverrideChangedEvent& event);
    void apply(const yeln_protocol::scene_mesh_override::SceneMeshOverrideDeletedEvent& event);
    void put(SceneMeshKey key, SceneMeshOverrideEntry entry);

    const SceneMeshOverrideEntry* find(std::uint32_t scene_id, std::string_view mesh_id) const;
    std::size_t size() const { return size_; }
    // The keys dropped by lists since the last call, emptied by it.
    std::vector<SceneMeshKey> take_dropped();
    bool has_dropped() const { return !dropped_.empty(); }
    bool operator==(const SceneMeshOverrideCache&) const = default;

private:
    std::map<std::uint32_t, std::map<std::string, SceneMeshOverrideEntry, std::less<>>> scenes_;
    std::size_t size_ = 0;
    std::vector<SceneMeshKey> dropped_;
};

struct GmMeshEditorState {
    std::optional<engine::Transform> base_transform;
    std::optional<double> last_right_click;
    std::optional<SceneMeshEditable> selected;
    std::optional<glm::vec3> cycle_center;
    SceneMeshOverrideEntry pending;
    bool open = false;
    bool delete_armed = false;
    // Meshes the editor left with unsaved edits: they go back to their
    // cached override or their base transform.
    std::vector<SceneMeshKey> left_behind;
    bool operator==(const GmMeshEditorState&) const = default;
};

struct GmMeshEditorRoot {};
struct GmMeshEditorLabel {};
struct GmMeshEditorClose {};
struct GmMeshButton {
    std::uint8_t id = 0;
};

enum : std::uint8_t {
    BUTTON_TARGET_PREV = 0,
    BUTTON_TARGET_NEXT = 1,
    BUTTON_OFFSET_X_MINUS = 2,
    BUTTON_ROTATE_Z_PLUS = 13,
    BUTTON_RESET = 14,
    BUTTON_SAVE = 15,
    BUTTON_DELETE = 16,
};

// A mesh found by the pick or the Target cycling.
struct MeshCycleCandidate {
    SceneMeshEditable mesh;
    engine::Transform transform;
    glm::vec3 center{0.0f};
};
struct MeshPick {
    MeshCycleCandidate mesh;
    engine::Entity entity;
};

// --- rules ----------------------------------------------------------------

// A right press at `now`: true when it ends a double click (within 0.35 s of
// the previous press, which is then forgotten); otherwise it is remembered.
bool register_right_press(std::optional<double>& last_right_click, double now);

inline constexpr float PICK_RADIUS_ANIMATED = 3.5f;
inline constexpr float PICK_RADIUS_OTHER = 2.8f;
float pick_radius(std::string_view mesh_kind);

// The ray's distance to the box (entry distance, or exit distance from
// inside); none when the ray misses it.
std::optional<float> ray_box_distance(const engine::Ray3d& ray, glm::vec3 min, glm::vec3 max);
// The distance along the ray to the point nearest `center`, when that point
// is in front and within `radius`.
std::optional<float> ray_center_distance(const engine::Ray3d& ray, glm::vec3 center, float radius);

struct EditorSteps {
    float offset = 0.1f;
    float rotation_degrees = 5.0f;
};
// Shift wins over Control.
EditorSteps editor_steps(bool shift, bool control);

// Which candidate Target moves to: ordered by squared distance to the anchor,
// ties by mesh id; the step wraps. None with fewer than two candidates.
std::optional<std::size_t> cycle_target(const std::vector<MeshCycleCandidate>& candidates, glm::vec3 anchor,
                                        std::string_view selected_mesh_id, int direction);

std::string mesh_editor_status_text(const GmMeshEditorState& state);

// --- systems --------------------------------------------------------------

using MeshQuery = engine::Query<engine::Entity, const SceneMeshEditable&, const engine::Transform&,
                                const engine::GlobalTransform&, engine::Opt<const SceneMeshPickBounds&>>;
using WriteMeshQuery = engine::Query<const SceneMeshEditable&, const SceneMeshBaseTransform&,
                                     engine::Mut<engine::Transform>, engine::Mut<engine::Visibility>>;
using CameraQuery =
    engine::Query<const engine::Projection&, const engine::GlobalTransform&, engine::With<MainCamera>>;

// The world ray under the cursor of the one window through the one main
// camera; none without exactly one of each or with the cursor outside.
std::optional<engine::Ray3d> cursor_ray(const engine::Query<const engine::Window&>& windows,
                                        const CameraQuery& cameras);
std::optional<MeshPick> pick_mesh_at_cursor(const engine::Query<const engine::Window&>& windows,
                                            const CameraQuery& cameras, const MeshQuery& meshes);

// Makes the mesh the selection, its pending edit zero; a previous selection
// is left behind for restoring.
void select_mesh(GmMeshEditorState& state, MeshCycleCandidate mesh, std::optional<glm::vec3> center);

struct MeshEditorAccess {
    engine::Res<GameMasterState> game_master;
    engine::Res<engine::State<client_state::ClientState>> client_state;
    engine::Res<yeln_dfm_client::focus::DfmFocusTarget> focus;
    yeln_dfm_client::focus::EditQuery edits;
};

void spawn_gm_mesh_editor_ui(engine::Commands commands);
// Shown while open in the world, below the radar where the radar reaches
// lower than the panel's own top.
void sync_gm_mesh_editor_visibility(engine::Res<engine::State<client_state::ClientState>> client_state,
    engine::Res<GameMasterState> game_master, engine::Res<GmMeshEditorState> state,
    engine::Query<engine::Mut<engine::Node>, engine::With<GmMeshEditorRoot>> roots, gm_panel_place::FormBoxes forms,
    engine::Query<const engine::Window&> windows);
void handle_gm_mesh_right_click(MeshEditorAccess access, engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                engine::Res<engine::Time<>> time, engine::Query<const engine::Window&> windows,
                                CameraQuery cameras, MeshQuery meshes, engine::ResMut<GmMeshEditorState> state,
                                ui_press::UiPressCover ui);
void handle_gm_mesh_editor_clicks(
    engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
    engine::Query<const engine::Interaction&, engine::With<GmMeshEditorClose>, engine::Changed<engine::Interaction>>
        close,
    engine::Query<const engine::Interaction&, const GmMeshButton&, engine::Changed<engine::Interaction>> buttons,
    MeshQuery meshes, engine::ResMut<GmMeshEditorState> state, engine::ResMut<SceneMeshOverrideCache> cache,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send);
void apply_gm_mesh_editor_draft(engine::ResMut<GmMeshEditorState> state, engine::Res<SceneMeshOverrideCache> cache,
                                WriteMeshQuery meshes);
void draw_gm_mesh_selection_gizmo(engine::Res<GmMeshEditorState> state, MeshQuery meshes,
                                  engine::ResMut<engine::Gizmos> gizmos);
void apply_scene_mesh_overrides(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                                engine::ResMut<SceneMeshOverrideCache> cache,
                                engine::Query<engine::Entity, engine::Added<SceneMeshEditable>> added,
                                WriteMeshQuery meshes);
void sync_gm_mesh_editor_text(engine::Res<GmMeshEditorState> state,
                              engine::Query<engine::Mut<engine::Text>, engine::With<GmMeshEditorLabel>> labels);
// The selection and any pending edit end with the world session.
void reset_gm_mesh_editor(engine::ResMut<GmMeshEditorState> state);
void reset_gm_mesh_editor_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> lost,
                                        engine::ResMut<GmMeshEditorState> state);

void plugin(engine::App& app);

}  // namespace yeln_client::gm_mesh_editor
