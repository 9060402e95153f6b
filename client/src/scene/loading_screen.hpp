#pragma once
// The loading screen shown while the player enters a scene: the loading form
// with the destination's background picture, the spinning emblem, the
// destination's name and a progress figure that never goes down. It ends
// once the scene is on screen, the player's model is posed and has stood
// still a moment, or early on a cancel, a failed or refused load, a lost
// world session or a time-out.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "core/local_body_status.hpp"
#include "core/dfm_system_message.hpp"
#include "core/scene_transition.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_portals.hpp"
#include "scene/scene_state.hpp"
#include "core/runtime_thing_asset.hpp"
#include "yeln_dfm_client/controller/loading.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::loading_screen {

inline constexpr std::string_view LOG_TARGET = "yeln_client::loading_screen";
inline constexpr std::string_view STATUS_TEXT = "Reading data. Please wait.";
inline constexpr std::uint32_t GRACE_FRAMES = 5;
inline constexpr float LOAD_DELAY_SECS = 1.2f;
inline constexpr float SETTLE_SECS = 0.25f;
inline constexpr float POSTLOAD_SECS = 0.35f;
inline constexpr double END_PERCENT = 98.5;
// A screen that has not ended by then gives up: nothing it waits for is coming.
inline constexpr float TIMEOUT_SECS = 90.0f;
inline constexpr float POSE_EPSILON = 1.1920929e-7f;

// A world entry from the character screens or the prologue.
struct GameplayEntryLoading {
    std::optional<std::string> target;
    std::optional<float> loaded_at;
    std::optional<float> settled_at;
    float started_at = 0.0f;
    std::uint32_t grace_frames = 0;
    bool load_requested = false;
    std::optional<engine::Entity> cover;

    void begin(std::string target_path, float now);
    void begin_with_cover(std::string target_path, float now, engine::Entity cover_entity);
    void cancel();
    bool targets_scene(std::string_view path) const;
    bool operator==(const GameplayEntryLoading&) const = default;
};

enum class LoadingKind : std::uint8_t { Portal, GameplayEntry };
std::string_view to_string(LoadingKind kind);

// The scene number of a path: its file stem read as an unsigned 32-bit
// decimal (one leading "+" allowed), else none.
std::optional<std::uint32_t> scene_number_from_path(std::string_view path);

// The name a player knows a scene by: its name in the game's texts, else
// "Scene N" for a numbered scene, else the path as given.
std::string scene_display_name(std::string_view path, const yeln_dfm_client::form::DfmResources* resources);

// The background picture's number for a scene: a fixed hash into 1..35, 0 for scene 0.
std::uint32_t background_number(std::uint32_t scene_number);

struct GoalInputs {
    LoadingKind kind = LoadingKind::GameplayEntry;
    bool load_requested = false;
    bool target_loaded = false;
    bool player_spawned = false;
    bool player_ready = false;
    bool player_settled = false;
    float elapsed = 0.0f;
    float load_fraction = 0.0f;
};
double progress_goal(const GoalInputs& in);

// The figure after one frame of easing towards `goal`: never down, at most 99.
double ease_displayed_percent(double stored, double goal, float delta_secs);

// A posed model root: its clip has started, its pose holds a non-identity
// matrix and it has children.
bool is_posed_model(const runtime_thing_asset::AnimatedThingInstance& instance,
                    const runtime_thing_asset::AnimatedThingPose& pose, std::size_t child_count);

struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width × height × 4
    bool operator==(const RgbaPicture&) const = default;
};

// Left and right halves side by side on transparent black, each at its own height.
RgbaPicture compose_side_by_side(const RgbaPicture& left, const RgbaPicture& right);

struct EmblemCut {
    std::uint32_t frame_width = 1;
    std::uint32_t frame_height = 1;
    RgbaPicture still;
    std::array<RgbaPicture, 4> frames;
};
// The four quarters of the emblem sheet and the still emblem made from them.
// `pixels` must hold width × height × 4 bytes; otherwise none.
std::optional<EmblemCut> cut_emblem(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels);

// RGBA8 sRGB, nearest filtering, clamped edges.
engine::Image build_loading_rgba_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba);

using NodeQuery = engine::Query<engine::Mut<engine::Node>>;
bool set_loading_visible(NodeQuery& nodes, const yeln_dfm_client::form::lifecycle::DfmFormRegistry& registry,
                         bool visible);

using AtlasCache = yeln_dfm_client::skin::atlas_cache::DfmAtlasCache;
struct LoadedPart {
    std::string path;
    engine::Handle<engine::Image> image;
};
std::optional<LoadedPart> load_loading_background_part(std::string_view name, std::string_view number,
                                                       AtlasCache& atlas,
                                                       const yeln_archive::catalog::LpqCatalog& catalog,
                                                       engine::Assets<engine::Image>& images);

struct LoadingTransitionParams {
    engine::ResMut<scene_state::PendingSceneLoad> pending_scene;
    // A portal or server-ordered transition, shown before a world entry.
    engine::ResMutOpt<scene_portals::ScenePortals> portals;
    engine::ResMut<GameplayEntryLoading> entry_loading;
    engine::ResOpt<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> current_screen;
    engine::ResOpt<scene_loader::SceneLoadProgress> scene_load_progress;
    engine::Query<engine::Entity, engine::With<PlayerCharacter>> players;
    engine::Query<const runtime_thing_asset::AnimatedThingInstance&, const runtime_thing_asset::AnimatedThingPose&,
                  const engine::Children&>
        models;
    engine::Query<const engine::Children&> children;
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
    engine::ResOpt<local_body_status::LocalBodyUnavailable> body_unavailable;
};

struct LoadingAssets {
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<engine::Assets<engine::Image>> images;
    engine::ResMutOpt<AtlasCache> atlas;
    engine::ResOpt<yeln_dfm_client::form::DfmSkinConfig> skin;
    engine::ResOpt<yeln_dfm_client::form::DfmResources> resources;
};

struct LoadingNet {
    engine::ResOpt<yeln_net_client::NetConnectionState> connection;
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send;
    engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected;
    // Where an aborted entry tells the player why.
    engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages;
};

// What the screen remembers between frames.
struct ViewKey {
    LoadingKind kind = LoadingKind::GameplayEntry;
    std::string target;
    double started_at = 0.0;
    bool operator==(const ViewKey&) const = default;
};
struct LoadingScreenMemory {
    std::uint32_t frame_counter = 0;
    std::optional<ViewKey> view;
    // Asked for once per view: the missing form, the background of a scene
    // number and the emblem, so missing game data costs one try, not one a frame.
    bool form_requested = false;
    std::optional<std::uint32_t> background_tried;
    bool emblem_tried = false;
};

void sync_scene_loading_screen(engine::Commands commands, engine::Res<engine::Time<>> time,
                               LoadingTransitionParams params,
                               engine::ResMut<yeln_dfm_client::controller::loading::DfmLoadingState> loading,
                               engine::ResMut<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                               LoadingAssets assets,
                               engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormOpened> opened,
                               engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggled,
                               LoadingNet net, NodeQuery nodes, engine::Local<LoadingScreenMemory> memory);

// World events that name a scene wait while the entry view is up.
void mirror_entry_loading_into_transition(
    engine::Res<GameplayEntryLoading> entry,
    engine::ResMut<net::server_event_apply::SceneTransitionInProgress> transition);

void apply_gameplay_entry_scene_load(engine::Res<engine::Time<>> time,
                                     engine::ResMut<GameplayEntryLoading> entry,
                                     engine::ResMut<scene_state::PendingSceneLoad> pending,
                                     engine::Local<std::optional<float>> warned_for);

// Inserts GameplayEntryLoading (when absent) and the screen's two systems, in order.
void plugin(engine::App& app);

}  // namespace yeln_client::loading_screen
