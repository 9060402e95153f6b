#pragma once
// The login form's language button: beside the form's exit button it shows
// the two letters of the interface language and switches to the next one on
// each click, saving the choice and reloading the language bundle and the
// fonts' language.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "form_controllers/ui_fonts.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm/language.hpp"
#include "yeln_dfm_client/controller/login.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/tahoma_font.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_language_ui {

inline constexpr std::string_view LOG_TARGET = "yeln_client::dfm_language_ui";
inline constexpr std::uint32_t LANGUAGE_BUTTON_COMPONENT = 9091;

struct DfmLanguageButton {};

// eng, fra, deu, esp, pol, rus, tha, twn, chn, then eng again.
yeln_dfm::DfmLanguageCode next_language(yeln_dfm::DfmLanguageCode code);
std::string_view language_label(yeln_dfm::DfmLanguageCode code);  // "EN"

// One control of the login form that may anchor the button: its pixel
// geometry (none when a value is not in pixels) and whether it is displayed.
struct AnchorCandidate {
    std::string_view name;
    std::optional<float> left, top, width, height;
    bool displayed = true;
};

struct ButtonPlacement {
    float left = 980.0f;
    float top = 655.0f;
    float width = 40.0f;
    float height = 28.0f;
    bool operator==(const ButtonPlacement&) const = default;
};

// After the exit, quit or cancel button with the greatest left, capped at
// 980 and at least 28 high; at (980, 655) without one.
ButtonPlacement language_button_placement(std::span<const AnchorCandidate> controls);

using ControlNodes = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                   const yeln_dfm_client::widget::DfmControlOwner&, const engine::Node&,
                                   engine::Without<DfmLanguageButton>>;
using LanguageButtons =
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControlOwner&, engine::Mut<engine::Node>,
                  engine::Opt<const engine::Children&>, engine::With<DfmLanguageButton>>;

void ensure_login_language_button(
    engine::Commands commands, engine::Res<yeln_dfm_client::controller::login::DfmLoginPreferences> prefs,
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots, ControlNodes controls,
    LanguageButtons buttons, engine::Query<engine::Mut<yeln_dfm_client::widget::DfmCaption>> captions);

// Whatever the form's switch is made of.
struct LanguageOutputs {
    engine::ResMut<yeln_dfm_client::controller::login::DfmLoginPreferences> prefs;
    engine::ResMutOpt<yeln_dfm_client::form::DfmResources> resources;
    engine::ResMutOpt<yeln_dfm_client::form::DfmSharedResources> shared;
    engine::ResMutOpt<yeln_dfm_client::tahoma_font::DfmTahomaFonts> caption_fonts;
};

void tick_login_language_toggle(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::ResOpt<scene_state::DurizIrirCatalog> game_data, LanguageOutputs out);

void sync_language_from_login_preferences(
    engine::Res<yeln_dfm_client::controller::login::DfmLoginPreferences> prefs,
    engine::ResMutOpt<yeln_dfm_client::tahoma_font::DfmTahomaFonts> caption_fonts);

void sync_ui_font_language_from_login_preferences(
    engine::Res<yeln_dfm_client::controller::login::DfmLoginPreferences> prefs,
    engine::ResMutOpt<ui_fonts::GameUiFonts> fonts);

}  // namespace yeln_client::dfm_language_ui
