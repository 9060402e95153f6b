/*
 * Turns key presses in the game world into form toggles and server messages, and keeps typed keys
 * from other readers while a text box has focus. The hold runs in PreUpdate and edits the shared
 * key state, so systems in Update see the result. The hotkey pass checks its gates once, then
 * handles the letter table, the two keys that send messages, and Escape. It opens no form itself
 * but writes messages for others to act on.
 */
#include "form_controllers/dfm_hotkeys.hpp"

#include <vector>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "yeln_dfm_client/window/drag.hpp"

namespace yeln_client::dfm_hotkeys {

namespace {

namespace client_message = yeln_protocol::client_to_server;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;

// Either of these two skills being active stops the mount key from sending its request.
constexpr std::uint32_t SITTING_SKILL = 209;
constexpr std::uint32_t NO_RIDE_SKILL = 13112;

// In this order: the scene picker, a screen holding the keyboard, a text
// box with focus, the game world.
bool gates_pass(bool picker_open, bool captured, bool text_focus, bool in_game) {
    return !picker_open && !captured && !text_focus && in_game;
}

// Folds only A to Z, so a capital from Shift or Caps Lock still matches: 'C' - 'A' + 'a' is 'c'.
// Other bytes must be equal, and texts of different length never match.
bool same_ascii_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Keys left in place while a text box has focus. This overload answers for physical keys and the
// next for logical ones; hold_back picks by its element type, so a key must be in both lists to be
// kept in both inputs.
bool kept_for_text_box(engine::KeyCode code) {
    using engine::KeyCode;
    return code == KeyCode::Enter || code == KeyCode::NumpadEnter || code == KeyCode::Escape || code == KeyCode::Tab;
}

bool kept_for_text_box(const engine::Key& key) {
    using engine::NamedKey;
    return key.kind == engine::Key::Kind::Named &&
           (key.named == NamedKey::Enter || key.named == NamedKey::Escape || key.named == NamedKey::Tab);
}

// Makes the keys look as if they had never been pressed. They are copied out first because release
// and the clears change the lists being walked. A key in both lists is taken twice, which changes
// nothing more.
template <class T>
void hold_back(engine::ResMut<engine::ButtonInput<T>>& input) {
    std::vector<T> taken;
    for (const auto* list : {&input->get_pressed(), &input->get_just_pressed()})
        for (const T& b : *list)
            if (!kept_for_text_box(b)) taken.push_back(b);
    // Leaves before write(), so a frame with nothing to hold does not mark the input changed.
    if (taken.empty()) return;
    auto& write = input.write();
    for (const T& b : taken) {
        write.release(b);
        write.clear_just_pressed(b);
        // Comes after release, so that a release recorded there is not seen as the player letting
        // go.
        write.clear_just_released(b);
    }
}

}  // namespace

// Rows match the character a key produces, not its place on the keyboard. The letters r and t are
// handled apart in the tick, so a row using one of them would act alongside that handling.
const std::array<LetterHotkey, 15> LETTER_HOTKEYS = {{
    {"c", "FORMEQUIP.DFM"},     {"b", "FORMBACKPACK.DFM"},   {"v", "FORMSK2.DFM"},
    {"n", "FORMPET.DFM"},       {"l", "FORMQUEST.DFM"},      {"o", "FORMMSN.DFM"},
    {"m", "FORMMAP.DFM"},       {"i", "FORMDOEMOTION.DFM"},  {"k", "FORMSTALL.DFM"},
    {"y", "FORMWORLDMAP.DFM"},  {"g", "FORMSPCTRL.DFM"},     {"j", "FORMWATCHPLAYER.DFM"},
    {"u", "FORMP2P.DFM"},       {"f", "FORMPLAYERBROWSE.DFM"}, {"x", "FORMOPTIONPLUS.DFM"},
}};

// Reads only presses new this frame, so a key held down does not toggle its form again and again.
// Named keys such as Enter are passed over.
bool character_key_just_pressed(const engine::ButtonInput<engine::Key>& keys, std::string_view key) {
    for (const auto& k : keys.get_just_pressed())
        if (k.kind == engine::Key::Kind::Character && same_ascii_folded(k.text, key)) return true;
    return false;
}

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
    engine::MessageWriter<DfmFormToggled> toggles, engine::MessageWriter<yeln_net_client::SendWorldMessage> sends) {
    // A missing picker counts as closed, but a missing client state counts as not in the game, so
    // nothing fires.
    if (!gates_pass(picker && picker->open, captured->captured,
                    yeln_dfm_client::focus::text_input_has_focus(*target, edits),
                    state && state->get() == client_state::ClientState::InGame))
        return;
    // The loop does not stop at a match: c and b pressed in one frame toggle both forms.
    for (const auto& row : LETTER_HOTKEYS) {
        if (!character_key_just_pressed(*keys, row.key)) continue;
        toggles.write({std::string(row.form), std::nullopt});
        // The skill window opens with the class window beside it.
        if (engine::text::ascii_iequals(row.form, "FORMSK2.DFM")) toggles.write({"FORMCLASS.DFM", std::nullopt});
    }
    // Sitting is asked for as a chat command; nothing here changes the player's pose.
    if (character_key_just_pressed(*keys, "r"))
        sends.write({client_message::ClientToServer{client_message::Chat{"normal", "/sit"}}});
    if (character_key_just_pressed(*keys, "t")) {
        // Without a clock the skill checks run at time 0, and without a status resource nothing
        // blocks the ride.
        const double now = time ? time->elapsed_secs_f64() : 0.0;
        const bool blocked = statuses && (statuses->has_active_skill(SITTING_SKILL, now) ||
                                          statuses->has_active_skill(NO_RIDE_SKILL, now));
        // The bound also covers an empty mount list: index 0 is not below size 0, so nothing is
        // sent.
        if (!blocked && pets && pets->selected < pets->mounts.size())
            sends.write({client_message::ClientToServer{
                client_message::RideMount{pets->mounts[pets->selected].instance_id}}});
    }
    if (codes->just_pressed(engine::KeyCode::Escape)) {
        // Only a window that is both escapable and displayed keeps the menu from being toggled;
        // other open forms do not count.
        bool closable_showing = false;
        for (auto [root, caps, node] : roots) {
            if (root.is_window && caps.escapable && node.display != engine::Display::None) {
                closable_showing = true;
                break;
            }
        }
        if (!closable_showing) toggles.write({"FORMESCMENU.DFM", std::nullopt});
    }
}

// Does nothing unless a text box has focus. Both inputs are cleared because the hotkeys here read
// letters from the logical keys and Escape from the physical ones, so holding one alone would
// leave the other readable.
void hold_keys_for_text_box(engine::ResMut<engine::ButtonInput<engine::KeyCode>> codes,
                            engine::ResMut<engine::ButtonInput<engine::Key>> keys,
                            engine::Res<yeln_dfm_client::focus::DfmFocusTarget> target,
                            yeln_dfm_client::focus::EditQuery edits) {
    if (!yeln_dfm_client::focus::text_input_has_focus(*target, edits)) return;
    hold_back(codes);
    hold_back(keys);
}

void add_systems(engine::App& app) {
    // After the click focus: the keys of the frame that clicks a box are held too.
    app.add_systems(engine::PreUpdate, engine::system(hold_keys_for_text_box)
                                           .after(engine::optional_target(engine::set<engine::InputSystems>()))
                                           .after(engine::optional_target(yeln_dfm_client::focus::tick_focus_on_click)));
    // After the Escape close: a press that closed a window asks for no menu.
    app.add_systems(engine::Update,
                    engine::system(tick_dfm_keyboard_hotkeys).after(yeln_dfm_client::window::tick_escape_close));
}

}  // namespace yeln_client::dfm_hotkeys
