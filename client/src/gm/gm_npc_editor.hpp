#pragma once
// The game-master NPC editor: a game master targets an NPC and right-clicks
// it; the panel at the right edge steps its body, parts, textures, mount and
// facing and takes a new name; Apply sends the placement to the server and a
// confirmed Delete removes it. While a draft exists a preview body built from
// it stands in for the NPC.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <glm/glm.hpp>

#include "characters/npc_activation.hpp"
#include "characters/npc_spawner/archetype_bodies.hpp"
#include "characters/npc_spawner/player_bodies.hpp"
#include "core/client_state.hpp"
#include "core/dfm_system_message.hpp"
#include "core/game_master.hpp"
#include "core/remote_npc.hpp"
#include "core/selected_target.hpp"
#include "core/ui_press.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/node_hits.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/window.hpp"
#include "gm/panel_place.hpp"
#include "gm/gm_mesh_editor.hpp"
#include "gm/gm_npc_vocabulary.hpp"
#include "gm/npc_editor.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/client_message.hpp"

namespace yeln_client::gm_npc_editor {

inline constexpr std::string_view LOG_TARGET = "yeln_client::gm_npc_editor";
inline constexpr std::size_t NAME_LIMIT = 48;

using game_master::GameMasterState;
using net::server_event_apply::RemoteNpc;

struct GmNpcEditorRoot {};
// What stays in view at the panel's top: the title, the NPC, the actions and
// the answer of the last Apply.
struct GmNpcEditorHeader {};
// The rows under it, which scroll a whole row at a time.
struct GmNpcEditorRows {};
struct GmNpcEditorClose {};
struct GmNpcNameField {};
struct GmNpcButton {
    std::uint8_t code = 0;
};
struct GmNpcLabel {
    std::uint8_t kind = 0;
};
// The root of a preview body.
struct NpcPreviewMarker {};

enum : std::uint8_t { CODE_APPLY = 0, CODE_RESET = 1, CODE_DELETE = 2, CODE_MOUNT_TOGGLE = 43, CODE_ROTATION = 46,
                      CODE_WEAPON_TOGGLE = 47, CODE_MODE_TOGGLE = 48 };
// The Mode toggle's caption names the body mode the draft sends.
inline constexpr std::uint8_t LABEL_MODE = 25;
// The line under the actions that tells what became of the last Apply.
inline constexpr std::uint8_t LABEL_APPLY_ANSWER = 26;
// The Mount and Weapon toggles' captions say whether the draft rides and
// shows its weapon, as the Mode toggle names its body mode.
inline constexpr std::uint8_t LABEL_MOUNT_TOGGLE = 27;
inline constexpr std::uint8_t LABEL_WEAPON_TOGGLE = 28;
inline constexpr std::uint8_t LABEL_KIND_COUNT = 29;

// How long an Apply waits for the server's answer before the game master is
// told that none came.
inline constexpr double APPLY_ANSWER_SECONDS = 5.0;

enum class ApplyOutcome : std::uint8_t { Waiting, Saved, Refused, Unanswered };

// The last Apply of a placement and what the game master was told about it.
struct GmNpcApplyAnswer {
    std::string placement_id;
    std::string name;  // the NPC as the game master named it, else its placement id
    std::string text;
    std::optional<double> waiting_since;  // the Apply went then and has had no answer
    bool operator==(const GmNpcApplyAnswer&) const = default;
};

// --- rules ----------------------------------------------------------------

// The draft of an NPC as the world shows it.
GmNpcDraft draft_from_npc(const RemoteNpc& npc, std::uint32_t scene_id);
// "<" and ">" of an optional index: nothing steps to 0 either way.
void step_optional(std::optional<std::size_t>& index, bool forward, std::size_t max);
// One stepping or toggle code (3..48) on the draft; other codes do nothing.
void apply_step(GmNpcDraft& draft, std::uint8_t code);
// The text of one label kind.
std::string label_text(const GmNpcEditorState& state, std::uint8_t kind);
// The body and part stems and textures the draft names (the mount only when on).
yeln_protocol::npc::NpcBodyStems draft_stems(const GmNpcDraft& draft);
// The update Apply sends; the name is trimmed of white space in the draft too.
yeln_protocol::client_to_server::NpcPlacementUpdate placement_update(GmNpcDraft& draft);
// Appends a key's text to the name, dropping control characters and what
// does not fit in 48 characters.
void append_to_name(std::string& name, std::string_view text);
void erase_last_character(std::string& name);
// A digest of the appearance fields (not the name, id or scene).
std::uint64_t appearance_digest(const GmNpcDraft& draft);
// What the game master reads about an Apply; `server_words` is a refusal's text.
std::string apply_answer_text(ApplyOutcome outcome, std::string_view name, std::string_view server_words = {});

struct ArchetypePreview {
    std::string stem;
    bool show_weapon = false;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
};
// The body the draft shows at `position`; none for an index past its list.
std::variant<std::monostate, npc_spawner::PlayerBodyRequest, ArchetypePreview> preview_body(const GmNpcDraft& draft,
                                                                                           glm::vec3 position);

// --- systems --------------------------------------------------------------

// The two body builders; tests put in their own.
struct GmNpcPreviewSpawners {
    std::function<std::optional<engine::Entity>(engine::Commands&, const npc_spawner::PlayerBodyStores&,
                                                const yeln_archive::catalog::LpqCatalog*,
                                                const npc_spawner::PlayerBodyRequest&)>
        player_body;
    std::function<std::optional<engine::Entity>(engine::Commands&, const npc_spawner::PlayerBodyStores&,
                                                const yeln_archive::catalog::LpqCatalog*, const ArchetypePreview&)>
        archetype;
};
const GmNpcPreviewSpawners& standard_preview_spawners();

struct NpcEditorAccess {
    engine::Res<GameMasterState> game_master;
    engine::Res<engine::State<client_state::ClientState>> client_state;
    engine::Res<yeln_dfm_client::focus::DfmFocusTarget> focus;
    yeln_dfm_client::focus::EditQuery edits;
};

struct PreviewAssets {
    engine::ResMut<engine::Assets<engine::Mesh>> meshes;
    engine::ResMut<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>> materials;
    engine::ResMut<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>> clips;
    engine::ResMut<engine::Assets<engine::Image>> images;
    engine::ResMut<engine::Assets<scene_mesh_material::SceneMeshMaterial>> equipment_materials;
    engine::ResOpt<GmNpcPreviewSpawners> spawners;
};

using gm_mesh_editor::CameraQuery;
// The NPCs standing in the scene, which a right click can pick.
using ActiveNpcQuery =
    engine::Query<const RemoteNpc&, const engine::Transform&, engine::With<npc_activation::ActiveNpcVisual>>;
using NpcQuery = engine::Query<engine::Entity, const RemoteNpc&, const engine::Transform&,
                               engine::Opt<const npc_activation::ActiveNpcVisual&>>;

void spawn_gm_npc_editor_ui(engine::Commands commands);
// The height of the rows' view: the whole rows that fit in `room` logical
// pixels once the header has its own.
float rows_view_height(float room, float header);
// Shown while open in the world, below the radar where the radar reaches
// lower than the panel's own top, and above the bars below; the rows' view
// holds whole rows only, so no row shows cut at its top or foot.
void sync_gm_npc_editor_visibility(engine::Res<engine::State<client_state::ClientState>> client_state,
    engine::Res<GameMasterState> game_master, engine::Res<GmNpcEditorState> state,
    engine::Query<engine::Mut<engine::Node>, engine::With<GmNpcEditorRoot>> roots, gm_panel_place::FormBoxes forms,
    engine::Query<const engine::Window&> windows,
    engine::Query<const engine::ComputedNode&, engine::With<GmNpcEditorHeader>> headers,
    engine::Query<engine::Mut<engine::Node>, engine::With<GmNpcEditorRows>, engine::Without<GmNpcEditorRoot>> rows);
void tick_gm_npc_editor(engine::Res<GameMasterState> game_master, engine::Res<GmNpcEditorState> state,
                        engine::Res<GmNpcApplyAnswer> answer,
                        engine::Query<engine::Mut<engine::Text>, const GmNpcLabel&> labels);
void handle_gm_npc_name_input(
    engine::Res<GameMasterState> game_master, engine::ResMut<GmNpcEditorState> state,
    engine::Query<const engine::Interaction&, engine::With<GmNpcNameField>, engine::Changed<engine::Interaction>> field,
    engine::MessageReader<engine::KeyboardInput> keys,
    engine::ResMut<yeln_dfm_client::focus::DfmKeyboardCaptured> captured, engine::Local<bool> captured_by_us);
void handle_gm_npc_editor_clicks(
    engine::Res<GameMasterState> game_master, engine::ResMut<GmNpcEditorState> state,
    engine::Query<const engine::Interaction&, engine::With<GmNpcEditorClose>, engine::Changed<engine::Interaction>>
        close,
    engine::Query<const engine::Interaction&, const GmNpcButton&, engine::Changed<engine::Interaction>> buttons,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send, engine::Res<engine::Time<>> time,
    engine::ResMut<GmNpcApplyAnswer> answer);
// The server answers an Apply with the changed NPC, or refuses it in a game
// master message; without either within APPLY_ANSWER_SECONDS the game master
// is told that no answer came. Saved and unanswered go to the system
// messages as well, which already carry a refusal's words.
void watch_gm_npc_apply_answer(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                               engine::Res<engine::Time<>> time, engine::ResMut<GmNpcApplyAnswer> answer,
                               engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages);
void update_gm_npc_preview(engine::ResMut<GmNpcEditorState> state, engine::ResMut<GmNpcPreviewHash> hash,
                           engine::ResOpt<scene_state::DurizIrirCatalog> game, NpcQuery npcs,
                           engine::Query<engine::Entity, engine::With<NpcPreviewMarker>> previews, PreviewAssets assets,
                           engine::ResMutOpt<npc_activation::NpcActivationForcedPlacements> forced,
                           engine::Commands commands);
// The wheel over the panel scrolls its rows, which a 768-pixel window cannot
// hold, a whole row a line; the header stays.
void scroll_gm_npc_editor(engine::MessageReader<engine::MouseWheel> wheel,
                          engine::Query<engine::Entity, engine::With<GmNpcEditorRoot>> roots,
                          engine::Query<engine::Mut<engine::ScrollPosition>, engine::With<GmNpcEditorRows>> rows,
                          engine::UiNodeHits hits);
// Drafts end with the world session.
void reset_gm_npc_editor(engine::ResMut<GmNpcEditorState> state, engine::ResMut<GmNpcApplyAnswer> answer);
void reset_gm_npc_editor_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> lost,
                                       engine::ResMut<GmNpcEditorState> state,
                                       engine::ResMut<GmNpcApplyAnswer> answer);

void plugin(engine::App& app);

}  // namespace yeln_client::gm_npc_editor
