#pragma once
// The escape menu's buttons: leaving the world asks the server first (it
// alone knows whether the character is in combat), the settings button only
// hides the menu, and closing the game ends the program at once (the network's
// farewell says goodbye to the world and the account on the way out). The server's answer is taken by the session's menu leave.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "core/client_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/server_message.hpp"

namespace yeln_client::esc_menu {

inline constexpr std::string_view LOG_TARGET = "yeln_client::esc_menu";
inline constexpr std::string_view ESC_MENU_FORM = "FORMESCMENU.DFM";

enum class MenuLeaveKind : std::uint8_t { CharacterSelect, Logout };

// Set while a leave request waits for the server's answer; clicks on the
// two leave buttons are ignored meanwhile.
struct PendingMenuLeave {
    std::optional<MenuLeaveKind> kind;
    bool operator==(const PendingMenuLeave&) const = default;
};

enum class EscMenuButton : std::uint8_t { Logout, CharacterSelect, Settings, CloseGame };

// A form name or path naming the escape menu, in any case, with any number
// of ".DFM" endings.
bool is_esc_menu_form(std::string_view name);
std::optional<EscMenuButton> esc_menu_button(std::string_view control_name);
std::string_view button_log_line(EscMenuButton button);

std::string combat_refusal_text(std::uint32_t remaining_seconds);

// What one server event does to a pending leave.
struct LeaveAnswer {
    bool handled = false;  // a leave answer: the pending leave is cleared
    std::optional<std::string> message;     // pushed to the system messages
    std::optional<MenuLeaveKind> start;     // the leave to start
    bool operator==(const LeaveAnswer&) const = default;
};
LeaveAnswer answer_leave_event(const yeln_protocol::server_to_client::ServerToClient& event,
                               const PendingMenuLeave& pending);

struct EscMenuOutputs {
    engine::ResMut<PendingMenuLeave> pending;
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send;
    engine::MessageWriter<yeln_net_client::WorldDisconnectRequested> disconnect;
    engine::MessageWriter<engine::AppExit> exit;
};

void esc_menu_activation_listener(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activated,
    engine::Res<engine::State<client_state::ClientState>> state,
    engine::ResOpt<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
    engine::Query<engine::Mut<engine::Node>> nodes, EscMenuOutputs out);

void hide_esc_menu(const yeln_dfm_client::form::lifecycle::DfmFormRegistry& registry,
                   engine::Query<engine::Mut<engine::Node>>& nodes);

void plugin(engine::App& app);

}  // namespace yeln_client::esc_menu
