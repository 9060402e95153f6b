/*
 * Assembles the client from its parts by handing the runtime, the window plugin and the
 * controllers to the app in a single call. The activation plugin goes first and the runtime
 * second, so the form resources and messages that the runtime registers are in place before the
 * remaining controllers are added. Entries are either plain plugin functions or small structs that
 * carry a setting into their own build step.
 */
#include "yeln_dfm_client/plugin.hpp"

#include "yeln_dfm_client/controller/activation.hpp"
#include "yeln_dfm_client/controller/chat.hpp"
#include "yeln_dfm_client/controller/chat_form.hpp"
#include "yeln_dfm_client/controller/class_form.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/emote.hpp"
#include "yeln_dfm_client/controller/equipment.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/loading.hpp"
#include "yeln_dfm_client/controller/login.hpp"
#include "yeln_dfm_client/controller/option_plus_form.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/controller/tab_panel.hpp"
#include "yeln_dfm_client/runtime_plugin.hpp"
#include "yeln_dfm_client/window/drag.hpp"

namespace yeln_dfm_client::plugin {

// The read_user_files setting is passed on unchanged to the runtime, login and option plus
// plugins, so keep the three in step. When it is false, the runtime starts from default layout
// preferences and loads none.
void DfmClientPlugin::build(engine::App& app) {
    namespace controller = yeln_dfm_client::controller;
    // Systems with no ordering between them run in the order they were
    // added, so the plugins keep this order: activation ahead of the runtime.
    app.add_plugins(controller::activation::plugin, DfmRuntimePlugin{.read_user_files = read_user_files},
                    controller::screen_state::plugin, controller::hud::plugin, controller::chat::plugin,
                    controller::player_profile::plugin, controller::skill::plugin,
                    controller::class_form::plugin, window::plugin,
                    controller::login::DfmLoginPlugin{.read_user_files = read_user_files},
                    controller::tab_panel::plugin, controller::hotkey::plugin, controller::loading::plugin,
                    controller::emote::plugin, controller::chat_form::plugin, controller::dialog::plugin,
                    controller::equipment::plugin, controller::pet::plugin,
                    controller::option_plus::DfmOptionPlusPlugin{.read_user_files = read_user_files},
                    controller::form_decoration::plugin);
}

}  // namespace yeln_dfm_client::plugin
