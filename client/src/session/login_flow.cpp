/*
 * Turns activations of the login form into login requests and the server's answers into a move to
 * character select or an error on the form. An Enter press is written as a control activation, so
 * it takes the same path through login_activation_listener as an activation from elsewhere.
 * LoginError and LoginVersionNotice are the shared state: the request, answer and version systems
 * write them, and login_error_display reads them each frame to update, spawn or remove one text
 * entity. The forms and boxes are looked up again on each run, because the form can be spawned
 * late or anew.
 */
#include "session/login_flow.hpp"

#include "core/game_keys.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "form_controllers/login_prefs_save.hpp"

namespace yeln_client::net::login_flow {

using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;
using yeln_dfm_client::form::lifecycle::DfmFormRegistry;

namespace {

// Error red and notice yellow, sRGB.
constexpr engine::gpu::Color ERROR_RED{1.0, 72.0 / 255.0, 72.0 / 255.0, 1.0};
constexpr engine::gpu::Color NOTICE_YELLOW{1.0, 220.0 / 255.0, 96.0 / 255.0, 1.0};
constexpr engine::gpu::Color LOGIN_ERROR_BACKING{0.03, 0.02, 0.02, 0.9};

// The state resource is optional; without it the client counts as not being on the login screen.
bool in_login_screen(const ClientStateRes& state) { return state && state->get() == ClientState::LoginScreen; }

bool is_login_form(std::string_view form_name) {
    return game_keys::same_form(form_name, game_keys::LOGIN_FORM);
}

// The identifier and password boxes owned by the instance; the last match wins.
struct LoginBoxes {
    std::optional<engine::Entity> identifier;
    std::optional<engine::Entity> password;
    // Set together with the entities above and null when the box was not found. They point at the
    // queried components, so use them within the same system run and do not store them.
    const yeln_dfm_client::widget::DfmEdit* identifier_edit = nullptr;
    const yeln_dfm_client::widget::DfmEdit* password_edit = nullptr;
};

// Owners are compared with the form instance, so a box of the same name on another form is not
// picked up. Either result may be missing; callers have to handle one box without the other.
LoginBoxes find_boxes(const Edits& edits, engine::Entity instance) {
    LoginBoxes boxes;
    for (auto [entity, edit, control, owner] : edits) {
        if (owner.form_root != instance) continue;
        if (engine::text::ascii_iequals(control.name, "editid")) {
            boxes.identifier = entity;
            boxes.identifier_edit = &edit;
        } else if (engine::text::ascii_iequals(control.name, "editpassword")) {
            boxes.password = entity;
            boxes.password_edit = &edit;
        }
    }
    return boxes;
}

}  // namespace

// The id is tested first, and a missing id equals none of the three, so such a control can still
// match by name. The name must match whole, in any ASCII case: "ButtonLogin" passes,
// "ButtonLogin2" does not.
bool is_login_trigger(std::optional<std::uint32_t> component_id, std::string_view control_name) {
    if (component_id == 30u || component_id == 503u || component_id == 1000u) return true;
    const std::string upper = engine::text::ascii_upper(control_name);
    return upper == "BUTTONLOGIN" || upper == "BUTTON_PLAY";
}

// Publishes the Tab order for the login form and turns Enter into an activation of its login
// button. It sends no request itself; plugin() runs it before login_activation_listener, so that
// listener can read the activation in the same frame.
void login_keyboard_navigation(LoginKeyboard keyboard, ClientStateRes state, engine::Res<DfmFormRegistry> registry,
                               FormRoots roots, Edits edits, Buttons buttons,
                               engine::MessageWriter<DfmControlActivated> activated) {
    // While something else has captured the keyboard, nothing below runs and the Tab cycle keeps
    // its last value.
    if (keyboard.captured && keyboard.captured->captured) return;
    // Each lookup depends on the one before: off the login screen, or with no live form root, the
    // boxes stay empty and so does the cycle.
    const auto instance = in_login_screen(state) ? registry->get_instance(game_keys::LOGIN_FORM) : std::nullopt;
    const auto root = instance ? roots.get(*instance) : std::nullopt;
    const auto boxes = root ? find_boxes(edits, *instance) : LoginBoxes{};
    // Tab itself is applied by the edit boxes, in order with the keys typed
    // around it in the same frame; this screen names the boxes it walks.
    TabCycle cycle;
    if (boxes.identifier && boxes.password) cycle.boxes = {*boxes.identifier, *boxes.password};
    // Written before the early return on purpose: away from the login form this stores an empty
    // cycle, so Tab no longer walks boxes of a form that is gone.
    keyboard.cycle.set_if_neq(std::move(cycle));
    if (!root) return;

    const bool tab = keyboard.keys->just_pressed(engine::KeyCode::Tab);
    const bool enter = keyboard.keys->just_pressed(engine::KeyCode::Enter) ||
                       keyboard.keys->just_pressed(engine::KeyCode::NumpadEnter);
    // Without both boxes Tab has nowhere to go, and an Enter of the same
    // frame is dropped with it.
    if (tab && (!boxes.identifier || !boxes.password)) return;
    if (!enter) return;
    std::optional<engine::Entity> target;
    const yeln_dfm_client::widget::DfmControl* target_control = nullptr;
    for (auto [entity, button, control, owner] : buttons) {
        (void)button;
        if (owner.form_root != *instance || !engine::text::ascii_iequals(control.name, "buttonlogin")) continue;
        // The first match is taken, and only a button with id 30 can replace one without it. With
        // matching buttons of ids 7, 30 and 30 in that order, the second one wins. target_control
        // is read only once target is set, so it is not null here.
        if (!target || (control.component_id == 30u && target_control->component_id != 30u)) {
            target = entity;
            target_control = &control;
        }
    }
    if (!target) return;
    // The owner field carries the form instance, which the listener uses to find the boxes; the
    // form name comes from the root, since the listener filters on it.
    activated.write(DfmControlActivated{(*root)->object_name, target_control->class_name, target_control->name,
                                        target_control->component_id, target_control->tag, *instance, *target});
}

// Handles each login activation in turn: refuses it if an update is required, otherwise reads the
// credentials, stores the preferences and writes the request. The steps depend on their order, as
// the identifier is moved away at the end.
void login_activation_listener(engine::MessageReader<DfmControlActivated> activations,
                               engine::Res<LoginFormState> login, Edits edits,
                               engine::Res<LoginVersionNotice> notice, LoginRequestOutputs out) {
    for (const auto& activation : activations.read()) {
        if (!is_login_form(activation.form_name)) continue;
        if (!is_login_trigger(activation.component_id, activation.control_name)) continue;
        // A required update blocks the login before anything is read or saved; the activation is
        // used up and the error code is set again.
        if (notice->update_required) {
            out.error.set_if_neq(LoginError{.code = std::string("update_required")});
            continue;
        }
        // Drops the code and the text of an earlier try, so an old error does not stand beside the
        // new request.
        out.error.set_if_neq(LoginError{});
        const auto boxes = find_boxes(edits, activation.owner);
        std::string identifier;
        std::string password;
        // The form state is used only when neither box exists. With just one box found, the other
        // value stays an empty string and is not taken from the form state.
        if (!boxes.identifier && !boxes.password) {
            identifier = login->email;
            password = std::string(login->password.reveal());
        } else {
            if (boxes.identifier_edit) identifier = boxes.identifier_edit->text;
            if (boxes.password_edit) password = boxes.password_edit->text;
        }
        // Only the identifier is trimmed. The password goes out exactly as typed, since spaces may
        // belong to it.
        identifier = std::string(engine::text::trim(identifier));
        engine::log::info(LOG_TARGET, "UI triggered login request.");

        // Edited as a copy and put back with set_if_neq, so unchanged preferences are not
        // replaced. With the toggle off, the stored e-mail is cleared as well.
        auto prefs = *out.prefs;
        prefs.remember_account = login->remember_account;
        prefs.last_email = login->remember_account ? std::optional<std::string>(identifier) : std::nullopt;
        out.prefs.set_if_neq(prefs);
        // Saved at the time of the request, before any answer, so the identifier is remembered
        // even if the login is then refused.
        login_prefs_save::save_login_preferences(*out.prefs);

        // Both strings are moved from here; the preferences above already hold their own copy of
        // the identifier.
        out.requests.write(yeln_net_client::LoginRequested{std::move(identifier), std::move(password)});
        // The form's copy of the password goes once the request is on its way.
        out.sent.write(LoginRequestSent{});
    }
}

// Reads the three kinds of answer and moves on at most once per run. Several successes in one
// frame still give a single screen change and a single list request.
void login_state_event_drain(LoginAnswers answers, engine::ResMut<DfmCurrentScreen> screen,
                             engine::ResMut<engine::NextState<ClientState>> next_state,
                             engine::MessageWriter<yeln_net_client::CharacterListRequested> list,
                             engine::ResMut<LoginError> error,
                             engine::ResMutOpt<character_flow::CharacterSelectUiState> characters) {
    bool logged_in = false;
    for (const auto& ok : answers.succeeded.read()) {
        engine::log::info(LOG_TARGET, "Login succeeded for: {}", ok.display_name);
        error.set_if_neq(LoginError{});
        logged_in = true;
    }
    for (const auto& restored : answers.restored.read()) {
        engine::log::info(LOG_TARGET, "Session restored for: {}", restored.display_name);
        error.set_if_neq(LoginError{});
        logged_in = true;
    }
    for (const auto& failed : answers.failed.read()) {
        engine::log::error(LOG_TARGET, "Login failed: {}", failed.code);
        // Replaces the whole error, so a sentence left in text is cleared too; otherwise it would
        // hide this code in login_status_text.
        error.set_if_neq(LoginError{.code = failed.code});
    }
    // After a failure alone the client stays on the login screen, where login_error_display shows
    // the code.
    if (!logged_in) return;
    // The form screen and the client state are separate resources and have to change together.
    screen.set_if_neq(DfmCurrentScreen{DfmScreenState::CharacterSelect});
    next_state.write().set(ClientState::CharacterSelect);
    engine::log::info(LOG_TARGET, "Requesting character list after successful login/session restore...");
    list.write(yeln_net_client::CharacterListRequested{});
    // Nothing of an earlier account is shown, and no list until this one's comes.
    if (characters) {
        // A fresh state replaces the old one whole, which also drops its list and other fields.
        // The resource is optional, and without it this step is skipped.
        character_flow::CharacterSelectUiState waiting;
        waiting.list_status = character_flow::CharacterListStatus::Waiting;
        characters.set_if_neq(std::move(waiting));
    }
}

// Runs each frame but does its work once per visit, guarded by LoginPrefillDone. Without that flag
// it would put the remembered e-mail back while the player is typing another.
void prefill_remembered_email(engine::Res<DfmFormRegistry> registry, FormRoots roots, PrefillControls controls,
                              engine::Res<yeln_dfm_client::controller::login::DfmLoginPreferences> prefs,
                              ClientStateRes state,
                              engine::ResMut<LoginFormState> login,
                              engine::ResMut<LoginPrefillDone> done) {
    if (!in_login_screen(state)) {
        // Leaving the login screen re-arms the prefill for the next visit.
        done.set_if_neq(LoginPrefillDone{false});
        return;
    }
    if (done->done) return;
    const auto instance = registry->get_instance(game_keys::LOGIN_FORM);
    if (!instance) return;
    const auto root = roots.get(*instance);
    if (!root || !is_login_form((*root)->object_name)) return;

    const bool remember = prefs->remember_account;
    // Empty unless the toggle is on and a non-empty address is stored; the box then keeps the text
    // it has.
    const std::optional<std::string> email =
        remember && prefs->last_email && !prefs->last_email->empty() ? prefs->last_email : std::nullopt;
    bool identifier_found = false;
    bool toggle_found = false;
    for (auto [control, owner, edit, button] : controls) {
        if (owner.form_root != *instance) continue;
        if (edit && engine::text::ascii_iequals(control.name, "editid")) {
            identifier_found = true;
            if (email) {
                // The box and the form state are kept equal, because the activation listener falls
                // back to the form state when it finds no boxes. Each is written only when it
                // differs.
                if (edit->text != *email) edit.write().text = *email;
                if (login->email != *email) login.write().email = *email;
            }
        }
        // The remember toggle is known by its id, not its name. Its button and the form state both
        // take the stored preference.
        if (control.component_id == 1001u) {
            if (button && button->down != remember) button.write().down = remember;
            if (login->remember_account != remember) login.write().remember_account = remember;
            toggle_found = true;
        }
    }
    // The form may still be spawning: try again next frame until both are there.
    if (identifier_found && toggle_found) done.set_if_neq(LoginPrefillDone{true});
}

// Keeps the notice and the update error in step with each version status. A required update sets
// the error; a later status without that demand takes it back.
void login_version_notice_listener(engine::MessageReader<yeln_net_client::ClientVersionStatusChanged> statuses,
                                   engine::ResMut<LoginVersionNotice> notice, engine::ResMut<LoginError> error) {
    for (const auto& status : statuses.read()) {
        LoginVersionNotice next{status.latest_version, status.update_available, status.update_required};
        if (next.update_required) {
            error.set_if_neq(LoginError{.code = std::string("update_required")});
        } else {
            // Only the update code is removed here, so the code of a failed login stays on show.
            if (error->code == "update_required") error.set_if_neq(LoginError{});
            // With no update at all the notice returns to its defaults, which also empties the
            // version string.
            if (!next.update_available) next = LoginVersionNotice{};
        }
        notice.set_if_neq(std::move(next));
    }
}

// The first match wins: own sentence, error code, required update, available update. With a failed
// login's code and an available update both present, the red error is shown, and the yellow notice
// only comes up once that error is cleared.
std::optional<LoginStatusText> login_status_text(const LoginMessageTexts& row, const LoginError& error,
                                                 const LoginVersionNotice& notice) {
    if (error.text) return LoginStatusText{*error.text, ERROR_RED};
    if (error.code) return LoginStatusText{localized_login_message(row, *error.code, notice.version), ERROR_RED};
    if (notice.update_required) {
        return LoginStatusText{localized_login_message(row, "update_required", notice.version), ERROR_RED};
    }
    if (notice.update_available) {
        return LoginStatusText{localized_login_message(row, "update_available", notice.version), NOTICE_YELLOW};
    }
    return std::nullopt;
}

// Keeps one status entity in line with the current error and notice: finds the text, finds its
// place, then updates the existing entity or spawns one.
void login_error_display(
    LoginDisplayInputs in,
    engine::Query<engine::Entity, engine::Mut<engine::Text>, engine::Mut<engine::Node>, engine::Opt<const engine::ChildOf&>,
                  engine::With<LoginErrorNode>>
        shown,
    engine::Commands commands) {
    const auto clear = [&] {
        for (auto [entity, text, node, parent] : shown) {
            (void)text, (void)node, (void)parent;
            commands.entity(entity).try_despawn();
        }
    };
    if (in.screen->screen != DfmScreenState::Login) return clear();
    const auto instance = in.registry->get_instance(game_keys::LOGIN_FORM);
    // Without the form or the fonts, a text already on show is left as it is.
    if (!instance || !in.fonts) return;
    const auto status = login_status_text(login_message_texts(in.prefs->language_code()), *in.error, *in.notice);
    if (!status) return clear();
    const auto& font = in.fonts->handle_for_text(status->text);

    std::optional<engine::Entity> panel, account;
    for (auto [entity, control, owner] : in.controls) {
        if (owner.form_root != *instance) continue;
        // The first match is kept for both, unlike in find_boxes, where the last one wins.
        if (!panel && (control.component_id == 5u || engine::text::ascii_iequals(control.name, "panellogin")))
            panel = entity;
        if (!account && engine::text::ascii_iequals(control.name, "editid")) account = entity;
    }
    if (!panel) return;

    // The box round the account field, when it is a box of its own inside
    // the panel: the words stand in it, where the player looks after a try.
    engine::Entity parent = *panel;
    LoginErrorPlace place = LOGIN_PANEL_ERROR_PLACE;
    // The box is used only if the account field does not sit directly in the panel and both its
    // sizes are in pixels, as other units cannot be measured here. Otherwise the fixed place in
    // the panel stands.
    if (account)
        if (const auto up = in.parents.get(*account); up && (*up)->parent != *panel)
            if (const auto box = in.nodes.get((*up)->parent); box && (*box)->width.kind == engine::Val::Kind::Px &&
                                                               (*box)->height.kind == engine::Val::Kind::Px) {
                // Finds the bottom edge of the lowest visible child: one at top 40 with height 24
                // gives 64. Hidden children and those not placed in pixels are passed over. The
                // nodes query leaves out the status text itself; counted in, its own bottom edge
                // would push its place further down.
                float lowest = 0.0f;
                if (const auto kids = in.children.get((*up)->parent))
                    for (const engine::Entity kid : (*kids)->entities())
                        if (const auto n = in.nodes.get(kid); n && (*n)->display != engine::Display::None &&
                                                              (*n)->top.kind == engine::Val::Kind::Px &&
                                                              (*n)->height.kind == engine::Val::Kind::Px)
                            lowest = std::max(lowest, (*n)->top.value + (*n)->height.value);
                if (const auto inside = login_error_place_in_box({(*box)->width.value, (*box)->height.value}, lowest)) {
                    parent = (*up)->parent;
                    place = *inside;
                }
            }

    // Overrides only the placement fields and keeps the rest of the node passed in, so it serves
    // both the existing node and a new one.
    const auto placed = [&](engine::Node node) {
        node.position_type = engine::PositionType::Absolute;
        node.left = engine::px(place.left);
        node.top = engine::px(place.top);
        node.width = engine::px(place.width);
        // As tall as its lines, within the room it has: the band is the words'.
        node.height = engine::auto_val();
        node.max_height = engine::px(place.height);
        node.padding = engine::UiRect::px(4, 4, 2, 2);
        return node;
    };
    // Updates the first status entity and returns, so the spawn below is reached only when none
    // exists.
    for (auto [entity, text, node, parent_of] : shown) {
        if (text->text != status->text) text.write().text = status->text;
        if (text->color != status->color) text.write().color = status->color;
        if (!text->font || text->font->id() != font.id()) text.write().font = font;
        node.set_if_neq(placed(*node));
        // The panel may have been spawned again since: follow it.
        if (!parent_of || parent_of->parent != parent) commands.entity(parent).add_child(entity);
        return;
    }
    engine::Text text(status->text);
    text.font = font;
    text.font_size = 14.0f;
    text.color = status->color;
    text.align = engine::text::TextAlign::Center;
    text.line_break = engine::text::LineBreak::Word;
    // On a dark band of its own: red words alone vanish into the login scene.
    commands.spawn(LoginErrorNode{}, std::move(text), placed(engine::Node{}), engine::BackgroundColor{LOGIN_ERROR_BACKING},
                   engine::ZIndex{100}, engine::ChildOf{parent});
}

// With a 300 by 200 box and lowest 120, top is 126, width 276 and height 200 - 12 - 126 = 62,
// which fits. With lowest 150 only 32 remains, below 38, so the result is none and the caller
// keeps the panel's place.
std::optional<LoginErrorPlace> login_error_place_in_box(glm::vec2 box, float lowest) {
    // Clear of the box's frame, a little under its last row, two lines high at least.
    constexpr float FRAME = 12.0f, GAP = 6.0f, TWO_LINES = 38.0f;
    // In a box with no measured children lowest is 0, so the frame's 12 wins over the gap's 6.
    const float top = std::max(lowest + GAP, FRAME);
    const float width = box.x - 2.0f * FRAME;
    const float height = box.y - FRAME - top;
    // Written as negated comparisons so that a NaN size is refused as well. The width limit means
    // the box must be at least 144 wide.
    if (!(height >= TWO_LINES) || !(width >= 120.0f)) return std::nullopt;
    return LoginErrorPlace{FRAME, top, width, height};
}

// Registers the resources, the message and the systems. The first four resources are added only if
// absent, so values that another plugin has already set up are kept.
void plugin(engine::App& app) {
    auto& world = app.world();
    if (!world.contains_resource<FocusTarget>()) app.init_resource<FocusTarget>();
    if (!world.contains_resource<KeyboardCaptured>()) app.init_resource<KeyboardCaptured>();
    if (!world.contains_resource<TabCycle>()) app.init_resource<TabCycle>();
    if (!world.contains_resource<LoginFormState>()) app.init_resource<LoginFormState>();
    app.add_message<LoginRequestSent>();
    app.init_resource<LoginError>();
    app.init_resource<LoginVersionNotice>();
    app.init_resource<LoginPrefillDone>();
    // Both orderings matter: the activation from Enter should reach the listener in the same
    // frame, and the Tab cycle has to be current before the edit boxes apply Tab.
    app.add_systems(engine::Update,
                    engine::system(login_keyboard_navigation)
                        .before(login_activation_listener)
                        .before(engine::optional_target(yeln_dfm_client::widget::edit_input::tick_edit_keyboard_input)));
    // No order is declared among the systems from here on, so a changed error may appear on the
    // form one frame later.
    app.add_systems(engine::Update, login_activation_listener);
    app.add_systems(engine::Update, login_version_notice_listener);
    app.add_systems(engine::Update, login_state_event_drain);
    app.add_systems(engine::Update, login_error_display);
    app.add_systems(engine::Update, prefill_remembered_email);
}

}  // namespace yeln_client::net::login_flow
