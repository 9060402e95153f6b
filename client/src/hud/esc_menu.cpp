/*
 * Turns clicks on the escape menu into requests to leave the world, open settings or end the
 * program. The listener recognises form and control by name, hides the menu, stores the wanted
 * kind of leave in PendingMenuLeave and sends LeaveWorld. answer_leave_event later pairs the
 * server's event with that stored kind. It changes nothing itself, so its caller has to clear the
 * pending leave and act on the answer.
 */
#include "hud/esc_menu.hpp"

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "yeln_protocol/session.hpp"

namespace yeln_client::esc_menu {

namespace {

namespace c2s = yeln_protocol::client_to_server;
namespace s2c = yeln_protocol::server_to_client;

}  // namespace

// Cuts the path at the last slash of either kind before comparing, so "UI/FormEscMenu.dfm.DFM"
// becomes "FORMESCMENU.DFM.DFM", loses both endings and matches.
bool is_esc_menu_form(std::string_view name) {
    const auto slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::string upper = engine::text::ascii_upper(std::string(name));
    while (upper.ends_with(".DFM")) upper.resize(upper.size() - 4);
    return upper == "FORMESCMENU";
}

std::optional<EscMenuButton> esc_menu_button(std::string_view control_name) {
    const std::string name = engine::text::ascii_lower(std::string(control_name));
    if (name == "btnlogin") return EscMenuButton::Logout;
    if (name == "btnherosel") return EscMenuButton::CharacterSelect;
    if (name == "btnoption") return EscMenuButton::Settings;
    if (name == "btnquitgame") return EscMenuButton::CloseGame;
    return std::nullopt;
}

std::string_view button_log_line(EscMenuButton button) {
    switch (button) {
        case EscMenuButton::Logout: return "ESC: Logout requested";
        case EscMenuButton::CharacterSelect: return "ESC: Character Select requested";
        case EscMenuButton::Settings: return "ESC: System Settings requested";
        // Breaks out to the return below the switch, which also gives a value outside the enum a
        // line.
        case EscMenuButton::CloseGame: break;
    }
    return "ESC: Close Game requested \u2014 exiting";
}

std::string combat_refusal_text(std::uint32_t remaining_seconds) {
    return fmt::format("You cannot log out or change characters during combat. Try again in {} seconds.",
                       remaining_seconds);
}

// A refusal counts as handled even when no leave is pending, but then carries no message. A closed
// world is handled when its reason is the accepted leave; any other reason comes back unhandled.
// With Logout pending, acceptance gives start = Logout; with nothing pending, start stays empty.
LeaveAnswer answer_leave_event(const s2c::ServerToClient& event, const PendingMenuLeave& pending) {
    LeaveAnswer answer;
    if (const auto* refused = std::get_if<yeln_protocol::session::LeaveWorldRejectedEvent>(&event.payload)) {
        answer.handled = true;
        if (pending.kind) answer.message = combat_refusal_text(refused->remaining_seconds);
    } else if (const auto* closed = std::get_if<yeln_protocol::session::WorldClosedEvent>(&event.payload);
               closed && closed->reason == yeln_protocol::session::INTENTIONAL_LEAVE_ACCEPTED) {
        answer.handled = true;
        answer.start = pending.kind;
    }
    return answer;
}

void hide_esc_menu(const yeln_dfm_client::form::lifecycle::DfmFormRegistry& registry,
                   engine::Query<engine::Mut<engine::Node>>& nodes) {
    const auto instance = registry.get_instance(ESC_MENU_FORM);
    if (!instance) return;
    // Writes when the node is not hidden yet, so a menu already closed is left untouched.
    if (auto node = nodes.get(*instance); node && (*node)->display != engine::Display::None)
        node->write().display = engine::Display::None;
}

void esc_menu_activation_listener(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activated,
    engine::Res<engine::State<client_state::ClientState>> state,
    engine::ResOpt<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
    engine::Query<engine::Mut<engine::Node>> nodes, EscMenuOutputs out) {
    if (state->get() != client_state::ClientState::InGame) return;
    for (const auto& a : activated.read()) {
        if (!is_esc_menu_form(a.form_name)) continue;
        const auto button = esc_menu_button(a.control_name);
        if (!button) continue;
        const bool leave = *button == EscMenuButton::Logout || *button == EscMenuButton::CharacterSelect;
        // Drops the click before it is logged or hides the menu. As the kind is set inside this
        // loop, a second leave click in the same batch is dropped too.
        if (leave && out.pending->kind) continue;
        engine::log::info(LOG_TARGET, "{}", button_log_line(*button));
        if (*button == EscMenuButton::CloseGame) {
            // Nothing is waited for: the network's own farewell, bounded,
            // says goodbye to the world and the account as the program ends.
            out.disconnect.write({});
            out.exit.write(engine::AppExit::success());
            continue;
        }
        // The registry is optional: without it the menu stays as it is, but the leave request
        // still goes out.
        if (registry) hide_esc_menu(*registry, nodes);
        if (!leave) continue;
        // LeaveWorld is sent without saying which button was pressed, so the kind has to be kept
        // here for the answer.
        out.pending.write().kind =
            *button == EscMenuButton::Logout ? MenuLeaveKind::Logout : MenuLeaveKind::CharacterSelect;
        out.send.write({c2s::ClientToServer{c2s::LeaveWorld{}}});
    }
}

void plugin(engine::App& app) {
    app.insert_resource(PendingMenuLeave{});
    app.add_systems(engine::Update, esc_menu_activation_listener);
}

}  // namespace yeln_client::esc_menu
