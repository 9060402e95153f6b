#pragma once
// The keyboard and mouse turned into targeting and the basic attack: Tab,
// Escape, left and right clicks on the world, and 1 or F to attack the
// selected monster. Skills are cast by the skill cast, right after this.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "characters/npc_activation.hpp"
#include "control/click_to_move.hpp"
#include "control/targeting.hpp"
#include "core/buff_status.hpp"
#include "core/dfm_system_message.hpp"
#include "core/local_skill_combat_state.hpp"
#include "core/party_ui_state.hpp"
#include "core/realm_invasion_ui_state.hpp"
#include "core/remote_mob.hpp"
#include "core/remote_npc.hpp"
#include "core/remote_player.hpp"
#include "engine/input/input.hpp"
#include "engine/time/time.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_navigation.hpp"
#include "scene/scene_state.hpp"
#include "world_events/taxi_passenger.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::net::combat_sync {

inline constexpr float BASIC_ATTACK_RANGE = 5.0f;

// Whether the chat's edit control has keyboard focus; game keys wait while it does.
struct ChatFocusState {
    bool focused = false;
    bool operator==(const ChatFocusState&) const = default;
};

using MobQuery = engine::Query<const engine::Transform&, const server_event_apply::RemoteMob&>;
using RemotePlayerQuery = engine::Query<const engine::GlobalTransform&, const server_event_apply::RemotePlayer&>;
using NpcQuery = engine::Query<const engine::Transform&, const server_event_apply::RemoteNpc&,
                               engine::With<npc_activation::ActiveNpcVisual>,
                               engine::Without<server_event_apply::RemoteMob>,
                               engine::Without<server_event_apply::RemotePlayer>>;
using LocalPlayerQuery = engine::Query<const engine::Transform&, engine::With<PlayerCharacter>>;
using LocalTaxiQuery = engine::Query<engine::Entity, engine::With<PlayerCharacter>,
                                     engine::With<taxi::TaxiPassenger>>;

// The views the rules read, gathered once per frame in query order.
std::vector<MobView> mob_views(const MobQuery& mobs);
std::vector<PlayerView> player_views(const RemotePlayerQuery& players);
std::vector<NpcView> npc_views(const NpcQuery& npcs);
std::optional<glm::vec3> local_player_position(const LocalPlayerQuery& players);

// The edges of the combat input, in the order the systems test them.
bool game_keys_blocked(const scene_state::ScenePickerState& picker,
                       const yeln_dfm_client::focus::DfmKeyboardCaptured& captured, bool text_focus, bool in_game,
                       bool chat_focus);

struct ClientCombatInputGuards {
    engine::Res<engine::Time<>> time;
    engine::Res<engine::State<client_state::ClientState>> client_state;
    engine::Res<ChatFocusState> chat_focus;
    engine::Res<scene_state::ScenePickerState> picker;
    engine::Res<yeln_dfm_client::focus::DfmKeyboardCaptured> keyboard_captured;
    engine::Res<yeln_dfm_client::focus::DfmFocusTarget> focus;
    yeln_dfm_client::focus::EditQuery edits;
    engine::Res<LocalSkillCombatState> combat;
    engine::Res<yeln_dfm_client::skill_data::DfmSkillDataBundle> skill_data;
    engine::Res<dfm_buff_status_ui::DfmBuffStatusState> buff_status;
    LocalTaxiQuery taxi;
    // The interface under the pointer: a press it took is no world click.
    ui_press::UiPressCover ui;
};

struct MiningApproachContext {
    engine::ResMut<player_movement::ClickToMoveState> click_to_move;
    engine::ResMut<PendingMiningApproach> pending;
    engine::ResOpt<scene_navigation::SceneNavigation> navigation;
    engine::ResOpt<scene_loader::SceneTerrain> terrain;
};

struct CombatWorldQueries {
    LocalPlayerQuery local_player;
    MobQuery mobs;
    RemotePlayerQuery remote_players;
    NpcQuery npcs;
    click_to_move::CameraRayQuery cameras;
    click_to_move::WindowQuery windows;
    click_to_move::ButtonInteractionQuery buttons;
    click_to_move::HotkeySlotInteractionQuery hotkey_slots;
};

void client_combat_input_system(engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                                engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                engine::ResMut<SelectedTarget> selected, ClientCombatInputGuards guards,
                                CombatWorldQueries world,
                                engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                                MiningApproachContext mining, engine::ResMut<party_ui::PartyUiState> party,
                                engine::ResMut<realm_invasion_ui::RealmInvasionUiState> realm_invasion,
                                engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages);

// A key the world refuses: the line the log keeps, and the player's words
// for it on screen.
struct Refusal {
    std::string log_line;
    std::string_view words;
    bool operator==(const Refusal&) const = default;
};
inline constexpr std::string_view NO_TARGET_WORDS = "No target.";
inline constexpr std::string_view NO_TARGET_NEARBY_WORDS = "No target nearby.";
inline constexpr std::string_view TARGET_LOST_WORDS = "Target lost.";
inline constexpr std::string_view TOO_FAR_WORDS = "Too far away.";

// The basic attack's decision on a selected monster at `distance`; none when it sends.
std::optional<Refusal> basic_attack_refusal(float distance);

}  // namespace yeln_client::net::combat_sync
