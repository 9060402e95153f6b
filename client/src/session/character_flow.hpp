#pragma once
// The character screens' side of the session: the account's characters as
// the server last sent them with the selected slot, the create screen's
// choices and its pending request, and the clicks of the select and create
// screens and of the delete confirmation box, turned into state and requests.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_protocol/character.hpp>
#include <yeln_types/character_id.hpp>

#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "core/client_state.hpp"
#include "core/pregame_screen_state.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::forbidden_names {
struct ForbiddenNameTerms;
}
namespace yeln_client::scene_state {
struct PendingSceneLoad;
}
namespace yeln_client::character_preview {
struct CharacterPreviewState;
}
namespace yeln_client::auth_scene {
struct AuthCreateViewState;
}

namespace yeln_client::net::character_flow {

inline constexpr std::string_view LOG_TARGET = "yeln_client::net::character_flow";
// The delete confirmation's name as holder of the shared message box.
inline constexpr std::string_view DELETE_BOX_OWNER = "character_delete";
// The notice's name as holder of the shared message box.
inline constexpr std::string_view NOTICE_BOX_OWNER = "character_select_notice";
// The failed character list's name as holder of the shared message box.
inline constexpr std::string_view LIST_FAILURE_BOX_OWNER = "character_list_failure";
// The failure box's two buttons.
inline constexpr std::string_view TRY_AGAIN_LABEL = "Try again";
inline constexpr std::string_view BACK_LABEL = "Back";
inline constexpr std::string_view LIST_FULL_MESSAGE = "Character list is full.";
// More than this many characters and the create button refuses.
inline constexpr std::size_t MAX_CHARACTERS_BEFORE_CREATE = 2;

// ---- Rules ----

// At most the last index of a list of `count`, and 0 for an empty one.
std::size_t clamp_selection(std::size_t selected, std::size_t count);
// The region resource id a creation carries.
std::uint32_t region_res_id(std::uint32_t region_index);
// One step (-1 or +1) of the arrow with this component id; false for an id
// that cycles nothing. The gender arrow also puts the hair and both styles
// back to their first values.
bool cycle_choice(CharacterCreateState& state, std::uint32_t component_id, int step);
// The slot rank of a clicked tag among the sorted tags; a tag that is not
// among them counts as its own value.
std::size_t slot_index_of_tag(std::span<const std::uint32_t> sorted_tags, std::uint32_t tag);
// The experience bar of a character about to play.
yeln_dfm_client::controller::hud::DfmExpState experience_bar(const yeln_protocol::character::CharacterDto& c);
// The confirmation line for the character waiting to be deleted.
std::string delete_confirmation_text(const CharacterSelectUiState& state);
// The player's sentence when `network_error` tells of a character list that
// could not be read; none for any other error.
std::optional<std::string> list_failure_sentence(std::string_view network_error);

// ---- Systems ----

void character_list_drain(engine::MessageReader<yeln_net_client::CharacterListLoaded> lists,
                          engine::ResMut<CharacterSelectUiState> select, engine::ResMut<CharacterCreateUiState> create);

struct CreateScreenReset {
    engine::ResMut<CharacterCreateState> choices;
    engine::ResMutOpt<character_preview::CharacterPreviewState> preview;
    engine::ResMutOpt<auth_scene::AuthCreateViewState> view;
};

struct ScreenChange {
    engine::ResMut<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen;
    engine::ResMut<engine::NextState<client_state::ClientState>> next_state;
};

// A request for the list that failed: the screen says so instead of showing
// an empty list. A list in the same frame still wins (the drain runs after).
void character_list_failure_listener(engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors,
                                     engine::ResMut<CharacterSelectUiState> select);

void character_created_handler(engine::MessageReader<yeln_net_client::CharacterCreated> created,
                               engine::ResMut<CharacterSelectUiState> select,
                               engine::ResMut<CharacterCreateUiState> create, CreateScreenReset reset,
                               ScreenChange change);

void character_create_error_listener(engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors,
                                     engine::ResOpt<engine::State<client_state::ClientState>> state,
                                     engine::ResMut<CharacterCreateUiState> create);

struct ActivationParams {
    engine::Res<engine::Time<>> time;
    engine::MessageWriter<yeln_net_client::CharacterCreateRequested> create_reqs;
    engine::ResMutOpt<scene_state::PendingSceneLoad> pending;
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations;
    engine::MessageWriter<yeln_net_client::CharacterDeleteRequested> delete_reqs;
    engine::MessageWriter<yeln_net_client::WorldConnectRequested> world_connect;
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles;
    engine::MessageWriter<CharacterPlayRequested> play;
    engine::MessageWriter<yeln_net_client::CharacterListRequested> list_reqs;
};

struct CharacterScreens {
    engine::ResMut<yeln_net_client::SelectedCharacterSession> session;
    engine::ResMut<CharacterSelectUiState> select;
    engine::ResMut<CharacterCreateUiState> create_ui;
    engine::ResMutOpt<yeln_dfm_client::controller::hud::DfmExpState> exp;
    engine::ResOpt<forbidden_names::ForbiddenNameTerms> forbidden;
    engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog;
};

using EditControls = engine::Query<const yeln_dfm_client::widget::DfmEdit&, const yeln_dfm_client::widget::DfmControl&,
                                   const yeln_dfm_client::widget::DfmControlOwner&>;
using OwnedControls = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                    const yeln_dfm_client::widget::DfmControlOwner&>;

void character_activation_listener(ActivationParams params, CharacterScreens screens, CreateScreenReset reset,
                                   ScreenChange change, EditControls edits, OwnedControls controls);

struct ConfirmationQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    engine::Query<engine::Entity, engine::Mut<engine::Node>> nodes;
    yeln_dfm_client::controller::form_decoration::ChildLists children;
    engine::Query<const yeln_dfm_client::widget::DfmControl&> controls;
    yeln_dfm_client::controller::form_decoration::CaptionEntities captions;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> caption_values;
};

void character_delete_confirmation(engine::ResMut<CharacterSelectUiState> select,
                                   engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                                   ConfirmationQueries q, engine::Commands commands);

// Shows the screen's notice in the message box once the box is free, with
// one button; a close of the box without it dismisses the notice too.
void character_select_notice(engine::ResMut<CharacterSelectUiState> select,
                             engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                             engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
                             ConfirmationQueries q, engine::Commands commands);

// While the list has failed on the character select screen: the message box
// says why, with Try again (asks anew) and Back (to the login screen). A box
// shut without an answer is a Back.
void character_list_failure_box(
    engine::ResMut<CharacterSelectUiState> select, engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles, ScreenChange change,
    ConfirmationQueries q, engine::Commands commands);

void plugin(engine::App& app);

}  // namespace yeln_client::net::character_flow
