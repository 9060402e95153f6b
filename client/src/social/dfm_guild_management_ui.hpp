#pragma once
// Guild management from the messenger's guild tab: a right click on a
// member row opens a menu chosen by the two roles; a menu choice or the leave
// button asks in the shared message box, and a yes sends the request.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include "core/ui_press.hpp"
#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "scene/scene_state.hpp"
#include "social/dfm_msn_ui.hpp"
#include "core/dfm_system_message.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/guild.hpp"

namespace yeln_client::dfm_guild_management_ui {

// The owner name guild management holds the shared message box under.
inline constexpr std::string_view MESSAGE_BOX_OWNER = "guild_management";
inline constexpr float MENU_WIDTH = 210.0f;
inline constexpr std::int32_t MENU_Z = 10001;

enum class MemberAction : std::uint8_t { PromoteDeputy = 0, DismissDeputy = 1, TransferLeadership = 2, Kick = 3 };

std::string_view member_action_label(MemberAction action);

struct ContextRequest {
    std::string character_id;
    std::string name;
    glm::vec2 position{0.0f};
    bool operator==(const ContextRequest&) const = default;
};

struct MemberActionChoice {
    std::string character_id;
    std::string name;
    MemberAction action = MemberAction::Kick;
    bool operator==(const MemberActionChoice&) const = default;
};
struct LeaveGuild {
    bool operator==(const LeaveGuild&) const = default;
};
struct DisbandGuild {
    bool operator==(const DisbandGuild&) const = default;
};
using PendingGuildAction = std::variant<MemberActionChoice, LeaveGuild, DisbandGuild>;

struct GuildManagementState {
    std::optional<ContextRequest> context_request;
    std::optional<PendingGuildAction> pending_action;
    std::optional<engine::Entity> menu;
    bool awaiting_confirmation = false;
    bool operator==(const GuildManagementState&) const = default;
};

struct GuildContextMenu {};
struct GuildContextButton {
    std::string character_id;
    std::string name;
    MemberAction action = MemberAction::Kick;
};

// Composed menu skins by (width, height); never emptied.
struct GuildContextSkinCache {
    std::map<std::pair<std::uint32_t, std::uint32_t>, engine::Handle<engine::Image>> images;
};

// ---- rules -------------------------------------------------------------

using Role = yeln_protocol::guild::GuildMemberRoleDto;

// The menu's entries, top to bottom, for the own role and the target's; empty: no menu.
std::vector<MemberAction> menu_entries(Role own, Role target);
// 20 plus 22 per entry.
float menu_height(std::size_t entries);
// The menu's top-left corner kept 6 pixels inside a window of this logical size.
glm::vec2 clamp_menu_position(glm::vec2 request, float height, std::optional<glm::vec2> window_logical);

// The member record of a parsed character id; ids that do not parse never match.
const yeln_protocol::guild::GuildMemberDto* find_member(const yeln_protocol::guild::GuildDto& guild,
                                                        const yeln_types::CharacterId& id);

// What the leave button does for this member: an action to confirm, or a
// refusal to show.
std::variant<PendingGuildAction, std::string_view> leave_outcome(const yeln_protocol::guild::GuildDto& guild,
                                                                 const yeln_protocol::guild::GuildMemberDto& own);

// The box's text: the action's label, a line feed and the question.
std::string confirmation_text(const PendingGuildAction& action);
yeln_protocol::client_to_server::ClientToServer request_for(const PendingGuildAction& action);

// ---- systems -----------------------------------------------------------

using Windows = engine::Query<const engine::Window&>;
using ChildLists = engine::Query<const engine::Children&>;

// A member row of a closed or covered messenger takes no click.
void request_guild_context_menu(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                engine::Res<yeln_dfm_client::controller::dialog::DfmMsnState> msn,
                                engine::ResMut<GuildManagementState> state,
                                engine::Query<engine::Entity, const dfm_msn_ui::MsnReportRow&> rows,
                                ui_press::UiPointerHits pointer);

void open_guild_context_menu(engine::Commands commands, engine::ResMut<GuildManagementState> state,
                             engine::Res<yeln_dfm_client::controller::dialog::DfmMsnState> msn,
                             engine::Res<yeln_net_client::SelectedCharacterSession> session,
                             engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                             engine::ResMutOpt<engine::Assets<engine::Image>> images,
                             engine::ResMut<GuildContextSkinCache> skins, Windows windows);

void handle_guild_context_actions(
    engine::Commands commands, engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
    engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys, engine::ResMut<GuildManagementState> state,
    engine::Query<const GuildContextButton&, const engine::Interaction&, engine::Mut<engine::BackgroundColor>> entries);

void handle_leave_button(engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
                         engine::Res<yeln_dfm_client::controller::dialog::DfmMsnState> msn,
                         engine::Res<yeln_net_client::SelectedCharacterSession> session,
                         engine::ResMut<GuildManagementState> state,
                         engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages);

struct ConfirmationQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&, const engine::Node&> roots;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        controls;
    ChildLists children;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
    engine::Query<engine::Mut<engine::Node>, engine::With<yeln_dfm_client::widget::DfmControl>> control_nodes;
};

void handle_guild_action_confirmation(
    engine::Commands commands, engine::ResMut<GuildManagementState> state,
    engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends, ConfirmationQueries q);

// A world session's end drops the menu and any action waiting for an answer.
void end_guild_management_session(engine::Commands commands,
                                  engine::MessageReader<yeln_net_client::WorldDisconnected> ended,
                                  engine::ResMut<GuildManagementState> state,
                                  engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog);

// Inserts the two resources and the five systems.
void plugin(engine::App& app);

}  // namespace yeln_client::dfm_guild_management_ui
