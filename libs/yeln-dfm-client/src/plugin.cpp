#include "yeln_dfm_client/plugin.hpp"

#include "engine/app/schedule.hpp"
#include "yeln_dfm_client/controller/activation.hpp"
#include "yeln_dfm_client/controller/chat.hpp"
#include "yeln_dfm_client/controller/chat_form.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/emote.hpp"
#include "yeln_dfm_client/controller/equipment.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/loading.hpp"
#include "yeln_dfm_client/controller/option_plus_form.hpp"
#include "yeln_dfm_client/controller/login.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/controller/tab_panel.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/placement.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/edit_input.hpp"
#include "yeln_dfm_client/widget/interaction.hpp"
#include "yeln_dfm_client/window/drag.hpp"

namespace yeln_dfm_client::plugin {

void DfmClientPlugin::build(engine::App& app) {
    using namespace yeln_dfm_client::form;
    namespace controller = yeln_dfm_client::controller;

    app.insert_resource(lifecycle::DfmFormRegistry{});
    app.insert_resource(DfmSharedResources{});
    app.insert_resource(focus::DfmFocusTarget{});
    app.insert_resource(focus::DfmKeyboardCaptured{});
    app.insert_resource(lifecycle::DfmWindowZCounter{});
    app.insert_resource(skin::atlas_cache::DfmAtlasCache{});
    app.insert_resource(controller::screen_state::DfmCurrentScreen{});
    app.insert_resource(widget::interaction::DfmGroupClicks{});
    app.insert_resource(widget::interaction::DfmActiveTrackBarDrag{});
    app.insert_resource(window::DfmActiveDrag{});
    // Read once here, before the first frame.
    if (read_user_files) {
        app.insert_resource(layout_preferences::DfmUiLayoutPreferences::load_default());
        app.insert_resource(controller::login::DfmLoginPreferences::load().value_or(
            controller::login::DfmLoginPreferences{}));
        app.insert_resource(
            controller::option_plus::DfmOptionPlusFormState{.settings_path = controller::option_plus::get_settings_file_path()});
    } else {
        app.insert_resource(layout_preferences::DfmUiLayoutPreferences{});
        app.insert_resource(controller::login::DfmLoginPreferences{});
        app.insert_resource(controller::option_plus::DfmOptionPlusFormState{});
    }
    app.insert_resource(controller::login::DfmLoginState{});
    app.insert_resource(controller::hud::DfmTargetHudState{});
    app.insert_resource(controller::hud::DfmHeroHudState{});
    app.insert_resource(controller::hud::DfmExpState{});
    app.insert_resource(controller::screen_state::DfmMapState{});
    app.insert_resource(controller::chat::DfmChatState{});
    app.insert_resource(controller::player_profile::DfmPlayerProfile{});
    app.insert_resource(controller::equipment::DfmEquipState{});
    app.insert_resource(controller::hotkey::DfmHotkeyState{});
    app.insert_resource(controller::pet::DfmPetState{});
    app.insert_resource(controller::skill::DfmSkillState{});
    app.insert_resource(controller::loading::DfmLoadingState{});
    app.insert_resource(controller::dialog::DfmDialogState{});
    app.insert_resource(controller::dialog::DfmBackpackState{});
    app.insert_resource(controller::dialog::DfmMsnState{});

    app.add_message<lifecycle::DfmControlActivated>();
    app.add_message<lifecycle::DfmFormToggled>();
    app.add_message<lifecycle::DfmFormOpened>();
    app.add_message<lifecycle::DfmFormClosed>();
    app.add_message<controller::login::DfmLoginRequestSent>();

    // Each module adds its own systems, with the orderings between them.
    controller::activation::add_systems(app);
    focus::add_systems(app);
    widget::edit_input::add_systems(app);
    widget::interaction::add_systems(app);
    app.add_systems(engine::Update, placement::apply_initial_form_placement);
    app.add_systems(engine::Update, placement::reposition_forms_on_resize);
    window::add_systems(app);
    controller::login::add_systems(app);
    controller::tab_panel::add_systems(app);
    controller::hotkey::add_systems(app);
    controller::loading::add_systems(app);
    controller::emote::add_systems(app);
    controller::chat_form::add_systems(app);
    controller::dialog::add_systems(app);
    controller::equipment::add_systems(app);
    controller::pet::add_systems(app);
    controller::option_plus::add_systems(app);
    // One after the other, so two of them decorating a new form in one frame
    // find each other's caption nodes instead of spawning a second one.
    namespace form_decoration = controller::form_decoration;
    app.add_systems(engine::Update,
                    engine::chain(form_decoration::tick_form_decoration, form_decoration::tick_form_labels_on_open,
                                  form_decoration::tick_form_labels_on_language_change));
}

}  // namespace yeln_dfm_client::plugin
