#pragma once
// The social context menu: the right clicks that ask for it (party panels,
// the own faceplate, messenger friend rows; the world's players come through
// PartyUiState), the menu built in code with its skin and hover colours, and
// what its entries do when pressed.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/panel_cover.hpp"
#include "core/ui_press.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "scene/scene_state.hpp"
#include "social/dfm_msn_ui.hpp"
#include "social/dfm_party_ui.hpp"
#include "social/party_rules.hpp"
#include "yeln_dfm_client/controller/chat.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_party_ui {

inline constexpr std::string_view MENU_SKIN = "INTERFACE\\GCGENERAL\\GCTIP.DDS";
inline constexpr std::int32_t MENU_Z = 10000;
inline constexpr std::uint32_t MENU_TEXT_COLOR = 0xFFD0EFF8u;
inline constexpr engine::gpu::Color MENU_HOVER{0.49, 0.37, 0.14, 0.72};

struct PartyContextMenuRoot {};
struct PartyContextMenuButton {
    std::string character_id;
    std::string name;
    PartyContextAction action = PartyContextAction::AddFriend;
    bool operator==(const PartyContextMenuButton&) const = default;
};

// One composed skin per menu size; entries stay for the run.
struct PartyContextMenuSkinCache {
    std::map<std::pair<std::uint32_t, std::uint32_t>, engine::Handle<engine::Image>> images;
};

using Windows = engine::Query<const engine::Window&>;
using MouseButtons = engine::Res<engine::ButtonInput<engine::MouseButton>>;

struct PartyMenuPanelHit {
    engine::Query<engine::Entity, const PartyMemberPanel&> panels;
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> forms;
    // Where the panels show and draw: the faceplate's empty parts are the world's.
    ui_press::UiPointerHits pointer;
};

void request_context_menu_from_party_hud(MouseButtons mouse,
                                         engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                                         engine::ResOpt<yeln_dfm_client::controller::hud::DfmHeroHudState> hero,
                                         engine::ResMut<PartyUiState> state, PartyMenuPanelHit hits);

void sync_party_context_menu(engine::Commands commands, engine::ResMut<PartyUiState> state,
                             engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                             engine::ResOpt<yeln_dfm_client::controller::pet::DfmPetState> pets,
                             engine::Res<yeln_dfm_client::form::DfmResources> resources,
                             engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                             engine::ResMut<engine::Assets<engine::Image>> images,
                             engine::ResMut<PartyContextMenuSkinCache> skins, Windows windows);

void update_party_context_menu_hover(
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>, engine::With<PartyContextMenuButton>>
        rows);

// Writes the request when a character is selected and the target is a UUID;
// says whether it did.
bool send_social_relation_request(const std::optional<yeln_types::CharacterId>& selected, std::string_view target_id,
                                  std::string_view relation,
                                  engine::MessageWriter<yeln_net_client::SocialRelationRequested>& writer);

using FormNodes = engine::Query<const engine::Node&, engine::With<yeln_dfm_client::form::lifecycle::DfmFormRoot>>;

// Opens the form unless it is shown already.
void ensure_form_open(std::string_view form_name, const yeln_dfm_client::form::lifecycle::DfmFormRegistry& registry,
                      const FormNodes& nodes,
                      engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled>& toggles);

struct PartyContextMenuParams {
    engine::MessageWriter<yeln_net_client::SocialRelationRequested> social_relations;
    engine::MessageWriter<yeln_net_client::SocialRelationRemovedRequested> social_relation_removals;
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles;
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry;
    engine::ResMut<yeln_dfm_client::controller::chat::DfmChatState> chat;
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send_world;
    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session;
    engine::Res<engine::Time<>> time;
    engine::ResMut<yeln_dfm_client::controller::dialog::DfmMsnState> msn;
    engine::ResMut<yeln_dfm_client::focus::DfmFocusTarget> focus;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  engine::Mut<yeln_dfm_client::widget::DfmEdit>>
        edits;
    FormNodes form_nodes;
};

void handle_party_context_menu(
    engine::Commands commands, MouseButtons mouse, engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys,
    engine::ResMut<PartyUiState> state,
    engine::Query<const PartyContextMenuButton&, const engine::Interaction&, engine::Changed<engine::Interaction>> rows,
    PartyContextMenuParams p);

}  // namespace yeln_client::dfm_party_ui

namespace yeln_client::dfm_msn_ui {

// A right click on a friend row of the friends page asks for the friend
// menu; a row of a closed or covered messenger takes no click.
void request_friend_context_menu(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                 engine::ResMut<yeln_dfm_client::controller::dialog::DfmMsnState> msn,
                                 engine::ResMut<party_ui::PartyUiState> state,
                                 engine::Query<engine::Entity, const MsnReportRow&> rows,
                                 ui_press::UiPointerHits pointer);

}  // namespace yeln_client::dfm_msn_ui
