#pragma once
// The login screen's side of the session: the login form's button (or Enter)
// becomes a login request, Tab moves between the two boxes, the remembered
// e-mail is filled in once per visit, the answers move the client on to
// character select or keep the error code, and the error or update notice is
// shown on the form in the interface language.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "form_controllers/ui_fonts.hpp"
#include "yeln_dfm_client/controller/login.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "session/login_messages.hpp"
#include "core/client_state.hpp"
#include "core/pregame_screen_state.hpp"
#include "yeln_dfm_client/controller/login.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/widget/edit_input.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::net::login_flow {

inline constexpr std::string_view LOG_TARGET = "yeln_client::net::login_flow";

using FocusTarget = yeln_dfm_client::focus::DfmFocusTarget;
using KeyboardCaptured = yeln_dfm_client::focus::DfmKeyboardCaptured;
using TabCycle = yeln_dfm_client::focus::DfmTabCycle;
using LoginFormState = yeln_dfm_client::controller::login::DfmLoginState;
using LoginRequestSent = yeln_dfm_client::controller::login::DfmLoginRequestSent;

// The error code to show on the login form; none: no error. A sentence of
// the client's own (the world connection lost) is shown as it is, before any code.
struct LoginError {
    std::optional<std::string> code;
    std::optional<std::string> text;
    bool operator==(const LoginError&) const = default;
};

// The last version check.
struct LoginVersionNotice {
    std::string version;
    bool update_available = false;
    bool update_required = false;
    bool operator==(const LoginVersionNotice&) const = default;
};

// The remembered e-mail and toggle are in the form for this visit.
struct LoginPrefillDone {
    bool done = false;
    bool operator==(const LoginPrefillDone&) const = default;
};

// The one text entity that shows the error or notice.
struct LoginErrorNode {};

// Component id 30, 503 or 1000, or the name BUTTONLOGIN or BUTTON_PLAY.
bool is_login_trigger(std::optional<std::uint32_t> component_id, std::string_view control_name);

using ClientStateRes = engine::ResOpt<engine::State<client_state::ClientState>>;
using FormRoots = engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&>;
using Edits = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmEdit&,
                            const yeln_dfm_client::widget::DfmControl&, const yeln_dfm_client::widget::DfmControlOwner&>;
using Buttons = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmButton&,
                              const yeln_dfm_client::widget::DfmControl&, const yeln_dfm_client::widget::DfmControlOwner&>;

struct LoginKeyboard {
    engine::Res<engine::ButtonInput<engine::KeyCode>> keys;
    engine::ResOpt<KeyboardCaptured> captured;
    engine::ResMut<TabCycle> cycle;
};

void login_keyboard_navigation(LoginKeyboard keyboard, ClientStateRes state,
                               engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                               FormRoots roots, Edits edits, Buttons buttons,
                               engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmControlActivated> activated);

struct LoginRequestOutputs {
    engine::ResMut<yeln_dfm_client::controller::login::DfmLoginPreferences> prefs;
    engine::ResMut<LoginError> error;
    engine::MessageWriter<yeln_net_client::LoginRequested> requests;
    engine::MessageWriter<LoginRequestSent> sent;
};

void login_activation_listener(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::Res<LoginFormState> login, Edits edits,
    engine::Res<LoginVersionNotice> notice, LoginRequestOutputs out);

struct LoginAnswers {
    engine::MessageReader<yeln_net_client::LoginSucceeded> succeeded;
    engine::MessageReader<yeln_net_client::SessionLoaded> restored;
    engine::MessageReader<yeln_net_client::LoginFailed> failed;
};

void login_state_event_drain(LoginAnswers answers,
                             engine::ResMut<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
                             engine::ResMut<engine::NextState<client_state::ClientState>> next_state,
                             engine::MessageWriter<yeln_net_client::CharacterListRequested> list,
                             engine::ResMut<LoginError> error,
                             engine::ResMutOpt<character_flow::CharacterSelectUiState> characters);

using PrefillControls =
    engine::Query<const yeln_dfm_client::widget::DfmControl&, const yeln_dfm_client::widget::DfmControlOwner&,
                  engine::Opt<engine::Mut<yeln_dfm_client::widget::DfmEdit>>,
                  engine::Opt<engine::Mut<yeln_dfm_client::widget::DfmButton>>>;

void prefill_remembered_email(engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                              FormRoots roots, PrefillControls controls,
                              engine::Res<yeln_dfm_client::controller::login::DfmLoginPreferences> prefs,
                              ClientStateRes state,
                              engine::ResMut<LoginFormState> login,
                              engine::ResMut<LoginPrefillDone> done);

void login_version_notice_listener(engine::MessageReader<yeln_net_client::ClientVersionStatusChanged> statuses,
                                   engine::ResMut<LoginVersionNotice> notice, engine::ResMut<LoginError> error);

// The text and colour to show; none: nothing to show.
struct LoginStatusText {
    std::string text;
    engine::gpu::Color color;
    bool operator==(const LoginStatusText&) const = default;
};
std::optional<LoginStatusText> login_status_text(const LoginMessageTexts& row, const LoginError& error,
                                                 const LoginVersionNotice& notice);

// Where the status text stands: in the box that holds the account field,
// under its lowest control (the box's frame kept clear), when the box has
// room for two lines there; else at the login panel's own place for it.
struct LoginErrorPlace {
    float left = 0, top = 0, width = 0, height = 0;
    bool operator==(const LoginErrorPlace&) const = default;
};
inline constexpr LoginErrorPlace LOGIN_PANEL_ERROR_PLACE{650, 690, 374, 52};
// `box` is the box's size; `lowest` the bottom edge of its lowest control.
std::optional<LoginErrorPlace> login_error_place_in_box(glm::vec2 box, float lowest);

struct LoginDisplayInputs {
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        controls;
    // The account field's box: its parent, its size and its children's places.
    engine::Query<const engine::ChildOf&, engine::Without<LoginErrorNode>> parents;
    engine::Query<const engine::Node&, engine::Without<LoginErrorNode>> nodes;
    engine::Query<const engine::Children&> children;
    engine::Res<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen;
    engine::Res<yeln_dfm_client::controller::login::DfmLoginPreferences> prefs;
    engine::Res<LoginError> error;
    engine::Res<LoginVersionNotice> notice;
    engine::ResOpt<ui_fonts::GameUiFonts> fonts;
};

void login_error_display(
    LoginDisplayInputs in,
    engine::Query<engine::Entity, engine::Mut<engine::Text>, engine::Mut<engine::Node>, engine::Opt<const engine::ChildOf&>,
                  engine::With<LoginErrorNode>>
        shown,
    engine::Commands commands);

void plugin(engine::App& app);

}  // namespace yeln_client::net::login_flow
