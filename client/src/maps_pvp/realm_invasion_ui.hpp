#pragma once
// The realm teleporter: the multi-purpose form dressed with a title, a
// warning, one row per destination realm and a close button; a chosen realm
// goes to the server as an invasion request and the window closes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/realm_invasion_ui_state.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/gpu/types.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::realm_invasion_ui {

inline constexpr std::string_view LOG_TARGET = "yeln_client::realm_invasion_ui";
inline constexpr std::string_view REALM_FORM = "FORMNEWMULTIUSE.DFM";
inline constexpr std::uint32_t DESTINATION_ROW_ID = 9100;
inline constexpr std::uint32_t CLOSE_BUTTON_ID = 9199;

inline constexpr std::array<std::string_view, 7> REALM_NAMES{"Germania", "Lutetia",  "Mediterrania", "Anatolia",
                                                             "Brittania", "Polonia", "New World"};

struct RealmDestinationButton {
    std::int32_t realm_index = 0;
    bool operator==(const RealmDestinationButton&) const = default;
};
struct RealmInvasionCloseButton {};
struct RealmInvasionFormDecorated {};

// "Unknown Realm" outside 0 to 6.
std::string_view realm_name(std::int32_t index);
// The row's text: the name, and for the own realm "  —  Current realm" after it.
std::string destination_row_text(std::int32_t index, bool own);
std::uint32_t destination_caption_color(bool own);
engine::gpu::Color destination_background(engine::Interaction interaction, bool own);

// What a click on the open form asks for.
struct RealmClick {
    bool close = false;
    std::optional<std::int32_t> invade;  // the realm to invade
};
RealmClick realm_click(std::optional<std::uint32_t> component_id, std::optional<std::uint32_t> tag,
                       std::int32_t own_realm);

using Controls = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                               const yeln_dfm_client::widget::DfmControlOwner&>;
using Profile = engine::Res<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>;
using Registry = engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry>;

// The first control in query order owned by the root whose name matches, ASCII case ignored.
std::optional<engine::Entity> find_owned_control(engine::Entity form_root, std::string_view name,
                                                 const Controls& controls);

void request_original_realm_form(engine::ResMut<RealmInvasionUiState> state, Registry registry,
                                 engine::Query<const engine::Node&> nodes,
                                 engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                                 engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles);

struct DecorationQueries {
    Controls controls;
    yeln_dfm_client::controller::form_decoration::ChildLists children;
    yeln_dfm_client::controller::form_decoration::CaptionEntities caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
    engine::Query<engine::Entity, engine::With<RealmInvasionFormDecorated>> decorated;
    engine::Query<const yeln_dfm_client::widget::DfmControlOwner&, engine::With<RealmDestinationButton>> row_owners;
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<engine::Mut<engine::BackgroundColor>> backgrounds;
};

void decorate_original_realm_form(engine::Commands commands, Profile profile, Registry registry,
                                  DecorationQueries q);

void sync_realm_destination_rows(
    Profile profile,
    engine::Query<const RealmDestinationButton&, const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  engine::Mut<yeln_dfm_client::widget::DfmControl>, engine::Mut<yeln_dfm_client::widget::DfmButton>,
                  engine::Opt<const engine::Children&>>
        rows,
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmCaption>> captions);

void handle_realm_destination_clicks(
    engine::ResMut<RealmInvasionUiState> state, Profile profile, Registry registry,
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activated,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send);

// A new world session starts with the teleporter closed.
void end_realm_invasion_session(engine::ResMut<RealmInvasionUiState> state);

void plugin(engine::App& app);

}  // namespace yeln_client::realm_invasion_ui
