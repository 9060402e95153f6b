#pragma once
// The guild and legion name dialog in the shared input box: begun from
// outside, prepared once the box shows, the typed name checked by the name
// rules and sent as createGuild or createLegion.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/dfm_system_message.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "hud/forbidden_names.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_guild_ui {

// The owner name the dialog holds the shared input box under.
inline constexpr std::string_view INPUT_OWNER = "guild_creation";

enum class GuildCreationKind : std::uint8_t { Guild, Legion };

struct GuildCreationDialogState {
    std::optional<std::string> npc_placement_id;
    std::optional<GuildCreationKind> kind;
    bool form_prepared = false;

    void begin_guild(std::string npc_placement_id);
    void begin_legion(std::string npc_placement_id);
    bool operator==(const GuildCreationDialogState&) const = default;
};

std::uint32_t max_name_length(GuildCreationKind kind);
std::string_view dialog_title(GuildCreationKind kind);

// The accepted name (trimmed) or the message to show the player.
struct NameCheck {
    std::optional<std::string> accepted;
    std::string refusal;
};
NameCheck check_name(GuildCreationKind kind, std::string_view typed, std::span<const std::string> forbidden_terms);

struct GuildDialogQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&, const engine::Node&,
                  engine::Without<yeln_dfm_client::widget::DfmControl>>
        roots;
    engine::Query<const engine::Children&> children;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        controls;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
    engine::Query<engine::Mut<engine::Node>, engine::With<yeln_dfm_client::widget::DfmControl>> control_nodes;
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmEdit>> edits;
};

void handle_guild_creation_dialog(
    engine::Commands commands, engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
    engine::MessageReader<yeln_net_client::WorldDisconnected> ended, engine::ResMut<GuildCreationDialogState> state,
    engine::ResOpt<forbidden_names::ForbiddenNameTerms> terms,
    engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends,
    engine::ResMut<yeln_dfm_client::focus::DfmFocusTarget> focus,
    engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages, GuildDialogQueries q);

// Inserts the state and adds the system.
void plugin(engine::App& app);

}  // namespace yeln_client::dfm_guild_ui
