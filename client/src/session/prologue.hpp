#pragma once
// The picture story a new character sees before its first entry: five pages
// of a background and a rising line of story text, paged on with Space,
// Enter or a click, skipped with Escape; the last page ends by itself once
// its text has risen. At the end the world session is asked for and the
// client moves into the game behind the entry loading screen, with the last
// picture as that screen's cover.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "scene/loading_screen.hpp"
#include "scene/scene_state.hpp"
#include "session/character_flow.hpp"
#include "core/client_state.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::prologue {

inline constexpr std::string_view LOG_TARGET = "yeln_client::prologue";
inline constexpr std::uint32_t LAST_PAGE = 5;
inline constexpr float WORD_START_TOP = 72.0f;  // percent of the screen's height
inline constexpr float WORD_MIN_TOP = 10.0f;
inline constexpr float WORD_RISE_PER_SEC = 9.3f;
inline constexpr float WORD_END_TOP = 10.05f;
inline constexpr std::int32_t ROOT_Z = 5000;
inline constexpr std::int32_t WORD_Z = 5001;

struct PrologueState {
    std::optional<engine::Entity> root;
    std::optional<engine::Entity> word;
    std::uint32_t page = 0;
    float word_time = 0.0f;
    bool awaiting_connection = false;
    bool auto_finished = false;
    bool operator==(const PrologueState&) const = default;
};

// The two pictures of a page, its number zero-padded to four digits.
std::string background_path(std::uint32_t page);
std::string word_path(std::uint32_t page);

struct PrologueKeys {
    bool skip = false;     // Escape
    bool advance = false;  // Space, Enter, keypad Enter, or else the left button
};

enum class PrologueAction : std::uint8_t { None, NextPage, Finish };

struct PrologueStep {
    PrologueAction action = PrologueAction::None;
    std::optional<float> word_top;  // percent, when the page's text moved
};

// One frame of the story. NextPage has already counted the page on; the
// caller rebuilds the screen. The last page ends by itself only once, and
// only when it shows its story text.
PrologueStep advance_prologue(PrologueState& state, PrologueKeys keys, float delta_secs, bool has_word);

// The keys of this frame as the story reads them.
PrologueKeys read_keys(const engine::ButtonInput<engine::KeyCode>& keys,
                       const engine::ButtonInput<engine::MouseButton>& mouse);

struct PrologueAssets {
    engine::ResMutOpt<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMut<engine::Assets<engine::Image>> images;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
};

void spawn_prologue_screen(engine::Commands& commands, PrologueState& state, PrologueAssets& assets);

// What the end of the story touches.
struct PrologueFinish {
    engine::ResOpt<net::character_flow::CharacterSelectUiState> select;
    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session;
    engine::ResMut<scene_state::PendingSceneLoad> pending;
    engine::ResMut<loading_screen::GameplayEntryLoading> entry;
    engine::MessageWriter<yeln_net_client::WorldConnectRequested> connect;
    engine::ResMut<engine::NextState<client_state::ClientState>> next_state;
    engine::ResMut<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen;
};

// True when the world connection was asked for.
bool finish(PrologueState& state, PrologueFinish& out, float now);

void start_prologue(engine::Commands commands, engine::ResMut<PrologueState> state, PrologueAssets assets);
void tick_prologue(engine::Commands commands, engine::Res<engine::Time<>> time, engine::ResMut<PrologueState> state,
                   engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                   engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, PrologueAssets assets,
                   PrologueFinish out, engine::Query<engine::Mut<engine::Node>> nodes);
void prologue_connect_outcome(engine::Commands commands, engine::ResMut<PrologueState> state,
                              engine::MessageReader<yeln_net_client::WorldConnected> connected,
                              engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors,
                              engine::ResMut<engine::NextState<client_state::ClientState>> next_state,
                              engine::ResMut<loading_screen::GameplayEntryLoading> entry);
void cleanup_prologue(engine::Commands commands, engine::ResMut<PrologueState> state);

void plugin(engine::App& app);

}  // namespace yeln_client::prologue
