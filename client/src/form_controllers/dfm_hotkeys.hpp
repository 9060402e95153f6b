#pragma once
// The game screen's single-letter shortcuts: fifteen letters toggle a form,
// r sits down, t rides the selected mount, and Escape asks for the escape
// menu when no closable window is showing. Nothing acts while a text box or
// a screen holds the keyboard, or outside the game world.

#include <array>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "core/buff_status.hpp"
#include "scene/scene_state.hpp"
#include "core/client_state.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/window.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_hotkeys {

struct LetterHotkey {
    std::string_view key;
    std::string_view form;
};
extern const std::array<LetterHotkey, 15> LETTER_HOTKEYS;

// A character key that went down this frame whose text is `key`, ASCII
// letters folded (Shift does not matter).
bool character_key_just_pressed(const engine::ButtonInput<engine::Key>& keys, std::string_view key);


void tick_dfm_keyboard_hotkeys(
    engine::ResOpt<engine::State<client_state::ClientState>> state,
    engine::ResOpt<scene_state::ScenePickerState> picker,
    engine::Res<yeln_dfm_client::focus::DfmKeyboardCaptured> captured,
    engine::Res<yeln_dfm_client::focus::DfmFocusTarget> target, yeln_dfm_client::focus::EditQuery edits,
    engine::ResOpt<engine::Time<>> time, engine::Res<engine::ButtonInput<engine::Key>> keys,
    engine::Res<engine::ButtonInput<engine::KeyCode>> codes,
    engine::ResOpt<yeln_dfm_client::controller::pet::DfmPetState> pets,
    engine::ResOpt<dfm_buff_status_ui::DfmBuffStatusState> statuses,
    engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&,
                  const yeln_dfm_client::window::DfmWindowCapabilities&, const engine::Node&>
        roots,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends);

// Adds the system (the start-up assembly calls it).
// While a text box has the focus, every key but Enter, Escape and Tab is
// the box's alone: taken out of the pressed keys before any game system
// reads them, so no hotkey, movement or other shortcut sees it. The box
// reads its keys from the keyboard messages, which stay as they are.
void hold_keys_for_text_box(engine::ResMut<engine::ButtonInput<engine::KeyCode>> codes,
                            engine::ResMut<engine::ButtonInput<engine::Key>> keys,
                            engine::Res<yeln_dfm_client::focus::DfmFocusTarget> target,
                            yeln_dfm_client::focus::EditQuery edits);

void add_systems(engine::App& app);

}  // namespace yeln_client::dfm_hotkeys
