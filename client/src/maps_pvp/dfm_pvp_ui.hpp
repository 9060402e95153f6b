#pragma once
// The PvP controls of the hero form: the mode button and its caption, the
// licence button and the controls shown only with a licence, the inert
// logo, and the state the mode list and the licence confirmation share.
// The plugin runs the module's nine systems as one chain.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/dfm_system_message.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_protocol/character.hpp"

namespace yeln_client::dfm_pvp_ui {

inline constexpr std::string_view LOG_TARGET = "yeln_client::dfm_pvp_ui";
inline constexpr std::string_view HERO_FORM = "FORMHERO.DFM";

using yeln_protocol::character::PvpMode;

// The nine modes in their on-screen order, with their English labels.
inline constexpr std::array<std::pair<PvpMode, std::string_view>, 9> PVP_MODES{{
    {PvpMode::Peace, "Peace"},
    {PvpMode::Party, "Party"},
    {PvpMode::Guild, "Guild"},
    {PvpMode::Legion, "Legion"},
    {PvpMode::Alliance, "Alliance"},
    {PvpMode::Realm, "Realm"},
    {PvpMode::AllianceTerritory, "Alliance Territory"},
    {PvpMode::Justice, "Justice"},
    {PvpMode::All, "All"},
}};

struct PvpSelectorState {
    bool open = false;               // the mode list is wanted on screen
    bool confirmation_open = false;  // the message box is open for the licence
    std::optional<PvpMode> pending_mode;  // sent when the licence is confirmed
    bool operator==(const PvpSelectorState&) const = default;
};

// Marks the hero form's logo once it no longer reacts to the pointer.
struct PvpDecorativeLogoLocked {};

// The mode the profile names; a number outside the table counts as peace.
PvpMode profile_pvp_mode(const yeln_dfm_client::controller::player_profile::DfmPlayerProfile& profile);
std::string_view pvp_mode_label(PvpMode mode);

// The roles of the hero form's controls this module works with.
enum class HeroPvpControl : std::uint8_t { Other, ModeButton, ModeList, LicenceButton, LicencedOnly };
HeroPvpControl classify_hero_control(const yeln_dfm_client::widget::DfmControl& control);
bool is_decorative_logo(const yeln_dfm_client::widget::DfmControl& control);

// One activation of a hero-form control; true when it changed the state.
bool apply_selector_click(PvpSelectorState& state, bool holds_licence, HeroPvpControl control);

// The mode button's text: "Peace" without a licence, else the current mode's label.
std::string_view mode_button_text(const yeln_dfm_client::controller::player_profile::DfmPlayerProfile& profile);

// Whether a licence control is to be shown; none for the controls it leaves alone.
std::optional<bool> licence_control_shown(HeroPvpControl control, bool holds_licence);

using HeroControls = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                   const yeln_dfm_client::widget::DfmControlOwner&>;
using ChildLists = yeln_dfm_client::controller::form_decoration::ChildLists;
using CaptionEntities = yeln_dfm_client::controller::form_decoration::CaptionEntities;
using CaptionValues = engine::Query<const yeln_dfm_client::widget::DfmCaption&>;
using Profile = engine::Res<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>;
using Registry = engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry>;

// The first control of the open hero form with that role.
std::optional<engine::Entity> find_hero_control(const yeln_dfm_client::form::lifecycle::DfmFormRegistry& registry,
                                                const HeroControls& controls, HeroPvpControl role);

void lock_pvp_decorative_logo(engine::Commands commands, Registry registry, HeroControls controls,
                              engine::Query<engine::Entity, engine::With<PvpDecorativeLogoLocked>> locked);
// What the mode button tells a character without a licence, whose list stays closed.
inline constexpr std::string_view MODE_NEEDS_LICENCE = "Take a PvP licence before you choose a PvP mode.";
void handle_pvp_selector_clicks(engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activated,
                                engine::ResMut<PvpSelectorState> state, Profile profile,
                                engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages);
void close_pvp_selector_with_hero_form(engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                                       engine::ResMut<PvpSelectorState> state);
void sync_pvp_button_caption(engine::Commands commands, Profile profile, Registry registry, HeroControls controls,
                             ChildLists children, CaptionEntities caption_entities, CaptionValues captions);
void sync_pvp_license_controls(Profile profile, Registry registry, HeroControls controls,
                               engine::Query<engine::Mut<engine::Node>> nodes);

// A new world session starts with the list closed and no licence request.
void end_pvp_selector_session(engine::ResMut<PvpSelectorState> state,
                              engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                              Registry registry, engine::Query<const engine::Node&> nodes,
                              engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles);

void plugin(engine::App& app);

}  // namespace yeln_client::dfm_pvp_ui
