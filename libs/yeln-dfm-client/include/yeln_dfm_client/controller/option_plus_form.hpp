#pragma once
// The options form: clicks, slider drags and presets turn into option
// changes that are applied and saved, and the form's controls show the live
// values. Only the options form's own controls are written, and only where
// they differ, so other forms' controls with the same ids stay untouched and
// an open dropdown is not rebuilt every frame.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "yeln_dfm_client/widget/skin_paint.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/widget/interaction.hpp"

namespace yeln_dfm_client::controller::option_plus {

// What the options form keeps beside the live values. `applied` follows the
// live values once they are applied; the live state's `change_counter`
// counts the applications.
struct DfmOptionPlusFormState {
    std::optional<DfmOptionPlusSettings> applied;  // none until the first frame takes the live values
    // The values the window showed when it last opened: its cancel control
    // puts them back.
    std::optional<DfmOptionPlusSettings> opened_with;
    std::optional<std::filesystem::path> settings_path;  // none: nothing is written
    std::uint32_t page = 0;  // the tab page shown; not saved
    bool show_own_cloak = true;
    bool slider_save_pending = false;  // a drag changed a value; saved on release
    bool operator==(const DfmOptionPlusFormState&) const = default;
};

bool is_option_plus_form(std::string_view form_name);
bool is_hidden_display_control(std::string_view control_name);

// Copies the live values into the applied ones, counts the application and
// saves the file; a failed save is logged and the values stay applied.
void apply_setting(DfmOptionPlusState& live, DfmOptionPlusFormState& form);

using OptionControls =
    engine::Query<engine::Entity, const widget::DfmControl&, const widget::DfmControlOwner&,
                  engine::Opt<engine::Mut<widget::DfmButton>>, engine::Opt<engine::Mut<widget::DfmComboBox>>,
                  engine::Opt<engine::Mut<widget::DfmTrackBar>>, engine::Opt<engine::Mut<engine::Node>>>;

// The options window's root nodes, for its cancel control to close it.
using OptionWindows = engine::Query<engine::Mut<engine::Node>, engine::With<form::lifecycle::DfmFormRoot>>;

void tick_option_plus_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                                 engine::MessageReader<form::lifecycle::DfmFormOpened> opened,
                                 engine::MessageWriter<form::lifecycle::DfmFormClosed> closed,
                                 engine::ResMutOpt<DfmOptionPlusState> live, engine::ResMut<DfmOptionPlusFormState> form,
                                 engine::Res<widget::interaction::DfmActiveTrackBarDrag> drag,
                                 engine::Query<const form::lifecycle::DfmFormRoot&> roots, OptionControls controls,
                                 OptionWindows windows);

// The selected item's text on the options form's combo boxes and the thumb
// of its track bars, each written only when it differs.
using LabelledControls =
    engine::Query<const widget::DfmControlOwner&, const engine::Children&, engine::Opt<const widget::DfmComboBox&>,
                  engine::Opt<const widget::DfmTrackBar&>>;
using ComboTexts = engine::Query<engine::Mut<engine::Text>, engine::With<widget::DfmComboBoxText>>;
using TrackThumbs = engine::Query<engine::Mut<engine::Node>, engine::With<widget::DfmTrackBarThumb>>;
void sync_option_plus_labels(LabelledControls controls, engine::Query<const form::lifecycle::DfmFormRoot&> roots,
                             ComboTexts texts, TrackThumbs thumbs);

// Registers the options form's state and its systems; DfmClientPlugin adds
// it.
struct DfmOptionPlusPlugin {
    // Clear to leave the settings file alone (headless tests).
    bool read_user_files = true;
    void build(engine::App& app);
};

}  // namespace yeln_dfm_client::controller::option_plus
