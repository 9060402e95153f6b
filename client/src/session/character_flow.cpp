/*
 * Turns clicks on the hero-select form and the shared message box into state changes and network
 * requests, and takes the replies back into the same state. character_activation_listener reads
 * the clicks and hands them to the press functions, while the message readers below store lists,
 * new characters and errors. The delete question, the notice and the list failure share one
 * message box, so each has to hold it under its own owner name before filling it and let go of it
 * afterwards. Within a frame the clicks come first, then the form toggle, then the systems that
 * fill the box.
 */
#include "session/character_flow.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "characters/character_preview.hpp"
#include "core/game_keys.hpp"
#include "core/pregame_screen_state.hpp"
#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/unicode/unicode.hpp"
#include "forms/dfm_caption_util.hpp"
#include "forms/dfm_control_query.hpp"
#include "forms/dfm_loader.hpp"
#include "hud/character_name.hpp"
#include "hud/dfm_character_select_ui.hpp"
#include "hud/forbidden_names.hpp"
#include "scene/scene_state.hpp"
#include "yeln_net_client/http/http_client.hpp"
#include "yeln_protocol/stems.hpp"

namespace yeln_client::net::character_flow {

using client_state::ClientState;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;
namespace dialog = yeln_dfm_client::controller::dialog;

namespace {

// Component ids of the hero-select form.
constexpr std::uint32_t HERO_SLOT = 1110;
// PLAY to BACK are consecutive because the listener accepts them as one range. An id added between
// them would pass that test and land in the arrow branch unless it gets its own case.
constexpr std::uint32_t PLAY = 1120;
constexpr std::uint32_t NEW_CHARACTER = 1121;
constexpr std::uint32_t DELETE = 1122;
constexpr std::uint32_t BACK = 1123;
constexpr std::uint32_t CREATE_PANEL = 2190;
// These two bound a range test, and they have to stay the lowest and highest ids in ARROWS. Ids in
// between that belong to no arrow pass the test too, but cycle_choice then finds no entry and
// changes nothing.
constexpr std::uint32_t FIRST_ARROW = 2113;
constexpr std::uint32_t LAST_ARROW = 2173;

// Ties an arrow control to the choice it steps through. The values run from 0 to count - 1, and
// count must not be 0 because cycle_choice divides by it.
struct Arrow {
    std::uint32_t component_id;
    std::uint32_t CharacterCreateState::*field;
    std::uint32_t count;
};
// The region's count of 7 goes with the bound in region_res_id, so the two have to change
// together. The entry 2113 is also named directly in cycle_choice.
constexpr std::array<Arrow, 7> ARROWS{{
    {2163, &CharacterCreateState::class_index, 3},
    {2113, &CharacterCreateState::gender_index, 2},
    {2123, &CharacterCreateState::hair_index, 11},
    {2133, &CharacterCreateState::hair_color_index, 11},
    {2143, &CharacterCreateState::style_index, 7},
    {2153, &CharacterCreateState::style2_index, 14},
    {2173, &CharacterCreateState::region_index, 7},
}};

constexpr std::string_view OK_LABEL = "OK";
constexpr std::string_view CANCEL_LABEL = "Cancel";

// The message asks for a flip, not for open or shut, so the caller has to know which way the box
// stands.
void toggle_message_box(const engine::MessageWriter<DfmFormToggled>& toggles) {
    toggles.write(DfmFormToggled{std::string(game_keys::MESSAGE_BOX_FORM), std::nullopt});
}

// Lets go of the box for `owner` (when it holds it), writing the state only on a change.
void let_go_of_box(engine::ResMut<dialog::DfmDialogState>& dialog, std::string_view owner) {
    auto next = *dialog;
    dialog::release_message_box(next, owner);
    dialog.set_if_neq(std::move(next));
}

// The screen is written at once, while the client state is only queued. For the rest of the frame
// other systems can see the new screen beside the old state, and character_list_failure_box relies
// on that to notice a Back.
void change_screen(ScreenChange& change, DfmScreenState screen, ClientState state) {
    change.screen.set_if_neq(DfmCurrentScreen{screen});
    change.next_state.write().set(state);
}

// Puts the choices, the name error and the pending flag back to their defaults. The preview and
// the view are optional resources, and one that is absent is passed over.
void reset_create_screen(CreateScreenReset& reset, engine::ResMut<CharacterCreateUiState>& create) {
    reset.choices.set_if_neq(CharacterCreateState{});
    create.set_if_neq(CharacterCreateUiState{});
    if (reset.preview) {
        auto preview = *reset.preview;
        // The choices may already have been at their defaults, in which case resetting them
        // changes nothing. Dropping the signature and forcing a respawn still asks for a fresh
        // preview.
        preview.signature.reset();
        preview.force_respawn = true;
        reset.preview.set_if_neq(preview);
    }
    if (reset.view) {
        auto view = *reset.view;
        view.distance_factor = 1.0f;
        view.yaw_offset = 0.0f;
        view.active = false;
        reset.view.set_if_neq(view);
    }
}

// The selected record when it is in the list and its id is a UUID.
std::optional<std::pair<const yeln_protocol::character::CharacterDto*, yeln_types::CharacterId>> selected_character(
    const CharacterSelectUiState& select) {
    // This also covers an empty list, since 0 >= 0. The pointer returned below leads into
    // select.characters, so it must not be used after that list has been replaced or has grown.
    if (select.selected >= select.characters.size()) return std::nullopt;
    const auto& record = select.characters[select.selected];
    const auto id = yeln_types::CharacterId::parse(record.id);
    if (!id) return std::nullopt;
    return std::pair{&record, *id};
}

// The notice goes, and the box with it, when the player answers it or acts on the screen.
void dismiss_notice(CharacterScreens& screens, ActivationParams& params) {
    // Without this test the toggle below could shut another owner's question, or open a box that
    // was shut.
    if (!dialog::holds_message_box(*screens.dialog, NOTICE_BOX_OWNER)) return;
    // The state is edited as a copy and handed back through set_if_neq, so the resource counts as
    // changed only when a value differs. The same pattern is used throughout these functions.
    auto select = *screens.select;
    select.notice.reset();
    screens.select.set_if_neq(std::move(select));
    let_go_of_box(screens.dialog, NOTICE_BOX_OWNER);
    toggle_message_box(params.toggles);
}

// Lets go of the failed list's box, and shuts it, when it is ours.
void release_list_failure_box(CharacterScreens& screens, ActivationParams& params) {
    if (!dialog::holds_message_box(*screens.dialog, LIST_FAILURE_BOX_OWNER)) return;
    let_go_of_box(screens.dialog, LIST_FAILURE_BOX_OWNER);
    toggle_message_box(params.toggles);
}

void ask_for_list_again(CharacterScreens& screens, ActivationParams& params) {
    engine::log::info(LOG_TARGET, "Requesting the character list again.");
    auto select = *screens.select;
    // The status has to leave Failed here. The box has just been let go of, and
    // character_list_failure_box would claim and open it again later in the frame if the failure
    // still stood.
    select.list_status = CharacterListStatus::Waiting;
    select.list_failure.clear();
    screens.select.set_if_neq(std::move(select));
    params.list_reqs.write(yeln_net_client::CharacterListRequested{});
}

void press_message_box(std::string_view control, CharacterScreens& screens, ActivationParams& params,
                       ScreenChange& change) {
    // The names are compared without regard to ASCII case, and a click on another control of the
    // box is ignored.
    const std::string upper = engine::text::ascii_upper(control);
    if (upper != "BUTTON1" && upper != "BUTTON2") return;
    // For a failed list the first button asks again and the second goes back to login. The early
    // return keeps this answer away from the delete question below.
    if (dialog::holds_message_box(*screens.dialog, LIST_FAILURE_BOX_OWNER)) {
        release_list_failure_box(screens, params);
        if (upper == "BUTTON1") ask_for_list_again(screens, params);
        else change_screen(change, DfmScreenState::Login, ClientState::LoginScreen);
        return;
    }
    // Either button answers a notice. Once it is dismissed its owner no longer holds the box, so
    // the delete test below ends the function.
    dismiss_notice(screens, params);
    // The box serves one screen at a time: another holder's answer is not ours.
    if (!dialog::holds_message_box(*screens.dialog, DELETE_BOX_OWNER)) return;
    auto select = *screens.select;
    // The id is taken out and cleared whichever button was pressed, so one answer serves one
    // question. character_delete_confirmation, which runs later in the frame, then finds nothing
    // pending and leaves the box alone.
    const auto pending = std::exchange(select.pending_delete, std::nullopt);
    screens.select.set_if_neq(std::move(select));
    if (upper == "BUTTON1" && pending) {
        engine::log::info(LOG_TARGET, "Deleting character: {}", pending->to_string());
        params.delete_reqs.write(yeln_net_client::CharacterDeleteRequested{*pending});
    }
    let_go_of_box(screens.dialog, DELETE_BOX_OWNER);
    toggle_message_box(params.toggles);
}

// Only asks the question; the request to delete is sent from press_message_box once the first
// button is pressed. A selection outside the list, or a record whose id does not parse, does
// nothing.
void press_delete(CharacterScreens& screens, ActivationParams& params) {
    const auto chosen = selected_character(*screens.select);
    if (!chosen) return;
    auto next = *screens.dialog;
    // Has to be read before the claim, because after a successful claim the owner holds the box
    // either way.
    const bool already_open = dialog::holds_message_box(next, DELETE_BOX_OWNER);
    if (!dialog::claim_message_box(next, DELETE_BOX_OWNER)) {
        engine::log::info(LOG_TARGET, "Delete waits: the message box is in use by {}",
                          next.message_box_owner.value_or(""));
        return;
    }
    screens.dialog.set_if_neq(std::move(next));
    auto select = *screens.select;
    // The id is kept rather than the list position, so a list that arrives while the question is
    // open cannot turn the answer towards another character. The claim has to be stored as well,
    // since character_delete_confirmation drops a pending id whose box is not held.
    select.pending_delete = chosen->second;
    screens.select.set_if_neq(std::move(select));
    // A second toggle would shut the box, and a shut box means "no".
    if (!already_open) toggle_message_box(params.toggles);
}

// Returns false when the rest of this frame's activations wait for the next run.
bool press_create(const DfmControlActivated& activation, CharacterScreens& screens, ActivationParams& params,
                  const CharacterCreateState& choices, const EditControls& edits) {
    // Stays empty when the form has no such field, and the validator then judges an empty name.
    std::string name;
    for (auto [edit, control, owner] : edits) {
        // The owner test keeps a field of the same name in another form from being read.
        if (owner.form_root != activation.owner || !engine::text::ascii_iequals(control.name, "editcreatename")) continue;
        name = std::string(engine::text::trim(edit.text));
        break;
    }
    auto ui = *screens.create_ui;
    ui.name_error.reset();
    // A loaded list of forbidden terms replaces the built-in one; the two are not joined. An empty
    // loaded list therefore means that no terms are passed on.
    const std::span<const std::string> terms =
        screens.forbidden ? std::span<const std::string>(screens.forbidden->terms) : std::span<const std::string>();
    // Holds the built-in terms as strings, the form the validator takes. It is a named local
    // because the span made from it below has to stay valid during the call.
    const std::vector<std::string> builtin(forbidden_names::BUILTIN_FORBIDDEN_TERMS.begin(),
                                           forbidden_names::BUILTIN_FORBIDDEN_TERMS.end());
    const auto valid = character_name::validate_character_name_for_create(
        name, screens.forbidden ? terms : std::span<const std::string>(builtin), screens.select->characters);
    if (!valid) {
        ui.name_error = std::string(valid.error());
        screens.create_ui.set_if_neq(std::move(ui));
        return true;
    }
    // The test is greater-than, so a list of exactly MAX_CHARACTERS_BEFORE_CREATE still has room
    // for one more.
    if (screens.select->characters.size() > MAX_CHARACTERS_BEFORE_CREATE) {
        ui.name_error = std::string(LIST_FULL_MESSAGE);
        screens.create_ui.set_if_neq(std::move(ui));
        return false;
    }
    // While this is set, character_create_error_listener takes a network error as the answer to
    // this creation. A created character, an arriving character list, such an error or a reset of
    // the screen clears it.
    ui.create_pending = true;
    screens.create_ui.set_if_neq(std::move(ui));
    engine::log::info(LOG_TARGET, "Requesting character creation: {}", *valid);
    yeln_net_client::CharacterCreateRequested request;
    // The request carries the name as the validator returned it, not the text of the field.
    request.name = *valid;
    request.class_index = choices.class_index;
    request.gender_index = choices.gender_index;
    request.hair_index = choices.hair_index;
    request.hair_color_index = choices.hair_color_index;
    request.style_index = choices.style_index;
    request.style2_index = choices.style2_index;
    request.region_index = choices.region_index;
    request.region_res_id = region_res_id(choices.region_index);
    params.create_reqs.write(std::move(request));
    return true;
}

void press_play(CharacterScreens& screens, ActivationParams& params, ScreenChange& change) {
    const auto chosen = selected_character(*screens.select);
    if (!chosen) return;
    const auto& [record, id] = *chosen;
    // The session and the experience bar are set before the two routes part, so both the prologue
    // and the direct entry start with them.
    screens.session.set_if_neq(yeln_net_client::SelectedCharacterSession{id});
    if (screens.exp) screens.exp.set_if_neq(experience_bar(*record));
    const float now = params.time->elapsed_secs();
    // A character that has not seen the prologue goes to Intro: only the client state is queued,
    // the current screen is left as it is, and no world connection is asked for. The other route
    // changes both, clears any pending scene load and connects at once. The last field of the play
    // request tells the two apart.
    if (!record->has_seen_prologue) {
        change.next_state.write().set(ClientState::Intro);
        params.play.write(CharacterPlayRequested{id, record->scene_path, now, false});
        return;
    }
    engine::log::info(LOG_TARGET, "Returning player: entering InGame and connecting to world...");
    change_screen(change, DfmScreenState::Gameplay, ClientState::InGame);
    if (params.pending) params.pending.set_if_neq(scene_state::PendingSceneLoad{});
    params.play.write(CharacterPlayRequested{id, record->scene_path, now, true});
    params.world_connect.write(yeln_net_client::WorldConnectRequested{id});
}

}  // namespace

// Keeps a selection inside the list: 5 of 3 characters becomes 2. For an empty list the result is
// 0, which is not a valid index, so readers still have to compare it with the size.
std::size_t clamp_selection(std::size_t selected, std::size_t count) {
    return std::min(selected, count == 0 ? std::size_t{0} : count - 1);
}

// Index 6 gives 206, while 7 and above fall back to 200, the id that index 0 has.
std::uint32_t region_res_id(std::uint32_t region_index) { return region_index < 7 ? 200 + region_index : 200; }

// Moves the choice behind an arrow by step and wraps at both ends. Returns false, with the state
// untouched, when the id belongs to no arrow.
bool cycle_choice(CharacterCreateState& state, std::uint32_t component_id, int step) {
    for (const auto& arrow : ARROWS) {
        if (arrow.component_id != component_id) continue;
        // 64-bit: a stored value near the top of its range must not wrap.
        const std::int64_t count = arrow.count;
        const std::int64_t value = state.*arrow.field;
        // The remainder of a negative number is negative in C++, so count is added and the
        // remainder taken again. With 11 values, stepping back from 0 gives (-1 + 11) % 11 = 10,
        // and stepping forward from 10 gives 0.
        state.*arrow.field = static_cast<std::uint32_t>(((value + step) % count + count) % count);
        // A step of the gender arrow sends hair and both styles back to their first value. Class,
        // hair color and region are kept.
        if (component_id == 2113) {
            state.hair_index = 0;
            state.style_index = 0;
            state.style2_index = 0;
        }
        return true;
    }
    return false;
}

// The position of a tag among the sorted ones is the list index of its slot: in 10, 20, 30 the tag
// 20 gives 1. A tag that is not found is returned as the index itself, so the caller has to clamp
// the result.
std::size_t slot_index_of_tag(std::span<const std::uint32_t> sorted_tags, std::uint32_t tag) {
    const auto it = std::ranges::find(sorted_tags, tag);
    return it == sorted_tags.end() ? std::size_t{tag} : static_cast<std::size_t>(it - sorted_tags.begin());
}

// Gives the experience gained within the level and the span of that level. With 1500 points, a
// level starting at 1000 and the next at 3000, the result is 500 of 2000. With no next level the
// span would be 1 - 1000, and the lower bound makes it 1, so the span can always serve as a
// divisor.
yeln_dfm_client::controller::hud::DfmExpState experience_bar(const yeln_protocol::character::CharacterDto& c) {
    const double base = static_cast<double>(c.experience_for_level);
    const double next = c.experience_for_next_level ? static_cast<double>(*c.experience_for_next_level) : 1.0;
    return {std::max(static_cast<double>(c.experience) - base, 0.0), std::max(next - base, 1.0)};
}

// The ids are compared as text. The general wording stays when no record matches, for instance
// when a newer list has arrived without the character while the question was open.
std::string delete_confirmation_text(const CharacterSelectUiState& state) {
    std::string name = "this character";
    if (state.pending_delete) {
        const std::string id = state.pending_delete->to_string();
        for (const auto& c : state.characters) {
            if (c.id != id) continue;
            name = c.name;
            break;
        }
    }
    return "Permanently delete " + name + "? This cannot be undone.";
}

void character_list_drain(engine::MessageReader<yeln_net_client::CharacterListLoaded> lists,
                          engine::ResMut<CharacterSelectUiState> select,
                          engine::ResMut<CharacterCreateUiState> create) {
    // Every list replaces the one before it, so with several in one frame the last one stands. The
    // selection is kept by position and clamped: 4 becomes 2 when only three characters arrive.
    for (const auto& list : lists.read()) {
        engine::log::info(LOG_TARGET, "Character list loaded: {} characters found.", list.characters.size());
        auto next = *select;
        // Taken in once here: the previews read no empty stem of a worn item.
        next.characters.clear();
        for (const auto& character : list.characters)
            next.characters.push_back(yeln_protocol::stems::without_empty_stems(character));
        next.selected = clamp_selection(next.selected, next.characters.size());
        next.list_status = CharacterListStatus::Arrived;
        next.list_failure.clear();
        select.set_if_neq(std::move(next));
        // The flag is read first and written only when set, so a list arriving on its own does not
        // mark the create state as changed.
        if (create->create_pending) create.write().create_pending = false;
        engine::log::info(LOG_TARGET, "{}",
                          select->characters.empty() ? "No characters found. Waiting for user character creation..."
                                                     : "Waiting for user character selection to enter the world...");
    }
}

// Returns nothing for a network error that does not concern the character list, which is how the
// listener below tells its own errors from the rest.
std::optional<std::string> list_failure_sentence(std::string_view network_error) {
    const auto why = yeln_net_client::character_list_failure(network_error);
    if (!why) return std::nullopt;
    return "The character list could not be read: " + *why + ".";
}

// Only records the failure. character_list_failure_box reads the status and the sentence later and
// puts them on screen.
void character_list_failure_listener(engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors,
                                     engine::ResMut<CharacterSelectUiState> select) {
    for (const auto& error : errors.read()) {
        auto sentence = list_failure_sentence(error.message);
        if (!sentence) continue;
        engine::log::warn(LOG_TARGET, "Character list failed: {}", error.message);
        auto next = *select;
        next.list_status = CharacterListStatus::Failed;
        next.list_failure = std::move(*sentence);
        select.set_if_neq(std::move(next));
    }
}

void character_created_handler(engine::MessageReader<yeln_net_client::CharacterCreated> created,
                               engine::ResMut<CharacterSelectUiState> select,
                               engine::ResMut<CharacterCreateUiState> create, CreateScreenReset reset,
                               ScreenChange change) {
    for (const auto& message : created.read()) {
        const auto record = yeln_protocol::stems::without_empty_stems(message.character);
        engine::log::info(LOG_TARGET, "Character created: {}", record.name);
        create.set_if_neq(CharacterCreateUiState{});
        auto next = *select;
        // A list read after the creation may already hold the new record, so it is looked up by id
        // before being added. In both cases it becomes the selected one.
        auto it = std::ranges::find(next.characters, record.id, &yeln_protocol::character::CharacterDto::id);
        if (it == next.characters.end()) {
            next.characters.push_back(record);
            // Adding to the vector can move its storage, so the iterator has to be taken anew
            // before the index is computed from it.
            it = next.characters.end() - 1;
        }
        next.selected = static_cast<std::size_t>(it - next.characters.begin());
        select.set_if_neq(std::move(next));
        // Also returns the choices and the preview to their defaults, which the line that clears
        // the create state above does not do.
        reset_create_screen(reset, create);
        change_screen(change, DfmScreenState::CharacterSelect, ClientState::CharacterSelect);
    }
}

void character_create_error_listener(engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors,
                                     engine::ResOpt<engine::State<ClientState>> state,
                                     engine::ResMut<CharacterCreateUiState> create) {
    // Outside the create screen the errors stay unread: they are not the name field's.
    if (!state || state->get() != ClientState::CharacterCreate) return;
    for (const auto& error : errors.read()) {
        // An error that comes while no creation is under way is read and dropped, so it cannot
        // turn up later as the answer to a new attempt.
        if (!create->create_pending) continue;
        engine::log::warn(LOG_TARGET, "Character creation failed: {}", error.message);
        // The false ends the pending creation, so a second error in the same batch is skipped and
        // the first message stays in the name field.
        create.set_if_neq(CharacterCreateUiState{
            std::string(character_name::map_create_network_error(error.message)), false});
    }
}

// Handles the clicks in the order they came. Box buttons are dealt with first and skip the rest;
// for the hero-select form the control is reduced to a known id, then the notice is dismissed,
// then the list is checked, and only then does the switch act.
void character_activation_listener(ActivationParams params, CharacterScreens screens, CreateScreenReset reset,
                                   ScreenChange change, EditControls edits, OwnedControls controls) {
    const auto activations = params.activations.read();
    while (const DfmControlActivated* activation = activations.next()) {
        const std::string form = game_keys::form_stem(activation->form_name);
        if (form == game_keys::form_stem(game_keys::MESSAGE_BOX_FORM)) {
            press_message_box(activation->control_name, screens, params, change);
            continue;
        }
        if (form != game_keys::form_stem(game_keys::HERO_SELECT_FORM) && form != "FORM_HEROSELECT") continue;

        std::optional<std::uint32_t> id = activation->component_id;
        // An unknown component id is dropped rather than refused, so the name can still decide: a
        // control with id 1130 named BUTTON_DELETE acts as DELETE.
        if (id && !(*id == HERO_SLOT || (*id >= PLAY && *id <= BACK) || *id == CREATE_PANEL ||
                    (*id >= FIRST_ARROW && *id <= LAST_ARROW))) {
            id.reset();
        }
        if (!id) {
            // Buttons without a known id are known by name.
            const std::string name = engine::unicode::to_upper(activation->control_name);
            if (name == "BUTTON_CREATE") id = NEW_CHARACTER;
            else if (name == "BUTTON_DELETE") id = DELETE;
            else continue;
        }
        // Comes after the id is settled, so a click on an unrecognized control leaves the notice
        // standing.
        dismiss_notice(screens, params);
        // A list that did not come offers nothing to play or delete, and no
        // room to count for a new character.
        if ((*id == PLAY || *id == NEW_CHARACTER || *id == DELETE) && !screens.select->list_on_offer()) {
            engine::log::info(LOG_TARGET, "The character list has not come: nothing to act on.");
            continue;
        }
        switch (*id) {
            case HERO_SLOT: {
                // The slots share one component id, so without a tag there is no telling which one
                // was pressed.
                if (!activation->tag) break;
                const auto tags = dfm_character_select_ui::sorted_hero_slot_tags(activation->owner, controls);
                const auto index = slot_index_of_tag(tags, *activation->tag);
                auto select = *screens.select;
                // A slot past the end selects the last character: the fifth slot with two
                // characters gives index 1.
                select.selected = clamp_selection(index, select.characters.size());
                screens.select.set_if_neq(std::move(select));
                break;
            }
            case PLAY: press_play(screens, params, change); break;
            case NEW_CHARACTER:
                reset_create_screen(reset, screens.create_ui);
                change_screen(change, DfmScreenState::CharacterCreate, ClientState::CharacterCreate);
                break;
            case DELETE: press_delete(screens, params); break;
            case BACK:
                // Letting go here sends the toggle in the frame of the click.
                // character_list_failure_box then finds nothing held and does not send a second
                // one, which would undo the first.
                release_list_failure_box(screens, params);
                change_screen(change, DfmScreenState::Login, ClientState::LoginScreen);
                break;
            case CREATE_PANEL:
                // Tag 0 creates, 1 returns to the selection and 2 resets the screen. A missing tag
                // equals none of these, so nothing happens.
                if (activation->tag == 0u) {
                    if (!press_create(*activation, screens, params, *reset.choices, edits)) return;
                } else if (activation->tag == 1u) {
                    // Leaves the choices as they are; NEW_CHARACTER resets them before the screen
                    // is shown again.
                    screens.create_ui.set_if_neq(CharacterCreateUiState{});
                    change_screen(change, DfmScreenState::CharacterSelect, ClientState::CharacterSelect);
                } else if (activation->tag == 2u) {
                    reset_create_screen(reset, screens.create_ui);
                }
                break;
            default: {
                // Tag 0 steps back and tag 1 forward; any other tag, or none, is ignored.
                if (activation->tag != 0u && activation->tag != 1u) break;
                auto choices = *reset.choices;
                if (cycle_choice(choices, *id, *activation->tag == 0u ? -1 : 1)) reset.choices.set_if_neq(choices);
                break;
            }
        }
    }
}

namespace {

// Looks at what is on screen, not at who holds the box. The two can differ, for example when the
// box was shut without one of its buttons.
bool message_box_shown(ConfirmationQueries& q) {
    for (auto [root, form] : q.roots) {
        if (form.form_name != game_keys::MESSAGE_BOX_FORM) continue;
        if (auto item = q.nodes.get(root); item && std::get<1>(*item)->display != engine::Display::None) return true;
    }
    return false;
}

// A box shut without an answer of ours (Escape, or its window going) may
// have been shown again by the same frame's filling; once let go of, it
// would stand with nobody to hear its buttons, so it is shut again here.
void shut_message_box(ConfirmationQueries& q) {
    for (auto [root, form] : q.roots) {
        if (form.form_name != game_keys::MESSAGE_BOX_FORM) continue;
        // The node is written directly because the callers run after the toggle handler, so a
        // message sent now would wait for its next run.
        if (auto item = q.nodes.get(root); item && std::get<1>(*item)->display != engine::Display::None)
            std::get<1>(*item).write().display = engine::Display::None;
    }
}

// Takes the box for `owner` when nobody else holds it, and opens it; false
// while another screen's question comes first.
bool take_and_open_box(engine::ResMut<dialog::DfmDialogState>& dialog, std::string_view owner, ConfirmationQueries& q,
                       const engine::MessageWriter<DfmFormToggled>& toggles) {
    // The claim is tried on a copy, so a refusal leaves the dialog state untouched. Both callers
    // return after this call, and the text is filled in on a later run, once they find the box
    // held.
    auto next = *dialog;
    if (!dialog::claim_message_box(next, owner)) return false;
    dialog.set_if_neq(std::move(next));
    // A box left on screen without a holder is taken over, not shut by a toggle.
    if (!message_box_shown(q)) toggle_message_box(toggles);
    return true;
}

// The box's text, its first button and, for a question, its second; the
// buttons' words are written each time, since every holder of the box words
// them for itself.
void fill_message_box(ConfirmationQueries& q, engine::Commands& commands, const std::string& text,
                      std::string_view ok_label, std::optional<std::string_view> cancel_label) {
    const bool with_cancel = cancel_label.has_value();
    const auto label = [&](engine::Entity button, std::string_view words) {
        dfm_caption_util::upsert_caption_if_changed(
            commands, q.children, q.captions, q.caption_values, button,
            yeln_dfm_client::widget::DfmCaption{
                .text = std::string(words), .font_size = 12.0f, .color = 0xFFFFFFFFu, .alignment = 1, .variant = 0});
    };
    const auto show = [&](engine::Entity entity, bool shown) {
        const auto display = shown ? engine::Display::Flex : engine::Display::None;
        if (auto item = q.nodes.get(entity)) {
            auto& node = std::get<1>(*item);
            // The comparison comes before write() because this runs every frame while the box is
            // held, and an unconditional write would mark the node as changed each time.
            if (node->display != display) node.write().display = display;
        }
    };
    for (auto [root, form] : q.roots) {
        if (form.form_name != game_keys::MESSAGE_BOX_FORM) continue;
        show(root, true);
        const auto info = dfm_control_query::find_control_by_name(root, "Info1", q.children, q.controls);
        if (!info) continue;
        show(*info, true);
        if (const auto ok = dfm_control_query::find_control_by_name(root, "button1", q.children, q.controls)) {
            show(*ok, true);
            label(*ok, ok_label);
        }
        if (const auto cancel = dfm_control_query::find_control_by_name(root, "button2", q.children, q.controls)) {
            // The button is set both ways because the box is shared: a notice hides it, and the
            // next question has to bring it back.
            show(*cancel, with_cancel);
            if (cancel_label) label(*cancel, *cancel_label);
        }
        dfm_caption_util::upsert_caption_if_changed(
            commands, q.children, q.captions, q.caption_values, *info,
            yeln_dfm_client::widget::DfmCaption{.text = text,
                                                .font_size = 13.0f,
                                                .font = std::nullopt,
                                                .color = 0xFFFFFFFFu,
                                                .no_outline = false,
                                                .alignment = 1,
                                                .variant = 3});
    }
}

}  // namespace

void character_delete_confirmation(engine::ResMut<CharacterSelectUiState> select,
                                   engine::ResMut<dialog::DfmDialogState> dialog, ConfirmationQueries q,
                                   engine::Commands commands) {
    // The pending id drives this system: press_delete sets it, and clearing it ends the question.
    // The plugin gives it no state condition, so an id left over after the screen has changed is
    // still dealt with here.
    if (!select->pending_delete) return;
    if (!dialog::holds_message_box(*dialog, DELETE_BOX_OWNER)) {
        // Nobody gave us the box: nothing can confirm this deletion.
        select.write().pending_delete.reset();
        return;
    }
    // An optional without an answer does not equal false, so an open question goes on to be
    // filled.
    if (dialog->confirm_answer == false) {
        // Shut without an answer of ours: that is a "no".
        engine::log::info(LOG_TARGET, "Delete confirmation closed: nothing deleted.");
        select.write().pending_delete.reset();
        let_go_of_box(dialog, DELETE_BOX_OWNER);
        shut_message_box(q);
        return;
    }
    fill_message_box(q, commands, delete_confirmation_text(*select), OK_LABEL, CANCEL_LABEL);
}

void character_select_notice(engine::ResMut<CharacterSelectUiState> select,
                             engine::ResMut<dialog::DfmDialogState> dialog,
                             engine::MessageWriter<DfmFormToggled> toggles, ConfirmationQueries q,
                             engine::Commands commands) {
    const bool held = dialog::holds_message_box(*dialog, NOTICE_BOX_OWNER);
    if (!select->notice) {
        if (held) let_go_of_box(dialog, NOTICE_BOX_OWNER);
        return;
    }
    if (!held) {
        // The notice waits for the box while another holds it.
        take_and_open_box(dialog, NOTICE_BOX_OWNER, q, toggles);
        return;
    }
    // Any recorded answer counts, yes or no, because a notice asks nothing.
    if (dialog->confirm_answer.has_value()) {
        // The box was shut some other way: the player has seen it.
        auto next_select = *select;
        next_select.notice.reset();
        select.set_if_neq(std::move(next_select));
        let_go_of_box(dialog, NOTICE_BOX_OWNER);
        shut_message_box(q);
        return;
    }
    fill_message_box(q, commands, *select->notice, OK_LABEL, std::nullopt);
}

// Keeps the box up while the list stands as failed and the selection screen is current. One run
// claims and opens the box, and later runs fill it. The buttons themselves are answered in
// press_message_box.
void character_list_failure_box(engine::ResMut<CharacterSelectUiState> select,
                                engine::ResMut<dialog::DfmDialogState> dialog,
                                engine::MessageWriter<DfmFormToggled> toggles, ScreenChange change,
                                ConfirmationQueries q, engine::Commands commands) {
    const bool held = dialog::holds_message_box(*dialog, LIST_FAILURE_BOX_OWNER);
    // The screen changes in the frame of a Back, before the state does.
    const bool on_screen = change.screen->screen == DfmScreenState::CharacterSelect;
    if (select->list_status != CharacterListStatus::Failed || !on_screen) {
        if (!held) return;
        // The list came after all, or the player went elsewhere.
        let_go_of_box(dialog, LIST_FAILURE_BOX_OWNER);
        // The box may already have been shut, and a toggle would then open it again.
        if (message_box_shown(q)) toggle_message_box(toggles);
        return;
    }
    if (!held) {
        // The failure waits for the box while another holds it.
        take_and_open_box(dialog, LIST_FAILURE_BOX_OWNER, q, toggles);
        return;
    }
    if (dialog->confirm_answer.has_value()) {
        // Shut without either button (an answer of ours lets go of the box at once): a Back.
        engine::log::info(LOG_TARGET, "Character list box closed: back to the login screen.");
        let_go_of_box(dialog, LIST_FAILURE_BOX_OWNER);
        shut_message_box(q);
        // Without leaving the screen the status would still be Failed, and the next run would
        // claim the box and open it again.
        change_screen(change, DfmScreenState::Login, ClientState::LoginScreen);
        return;
    }
    fill_message_box(q, commands, select->list_failure, TRY_AGAIN_LABEL, BACK_LABEL);
}

void plugin(engine::App& app) {
    app.init_resource<CharacterSelectUiState>();
    app.init_resource<CharacterCreateUiState>();
    app.init_resource<CharacterCreateState>();
    app.add_message<CharacterPlayRequested>();
    app.add_message<yeln_net_client::CharacterListRequested>();
    app.add_message<yeln_net_client::NetworkErrorEvent>();
    app.add_systems(engine::Update, character_list_drain, character_created_handler, character_create_error_listener);
    // If a failure and a list arrive in the same frame, the list is stored last and its Arrived
    // status stands.
    app.add_systems(engine::Update, engine::system(character_list_failure_listener).before(character_list_drain));
    app.add_systems(engine::Update,
                    engine::system(character_activation_listener)
                        .run_if(engine::or_(engine::in_state(ClientState::CharacterSelect),
                                            engine::in_state(ClientState::CharacterCreate)))
                        // The box's answer is recorded first, so ours is the last word on it.
                        .after(engine::optional_target(yeln_dfm_client::controller::dialog::tick_dialog_controller))
                        .before(engine::optional_target(character_preview::tick_character_preview))
                        // The box opens or shuts in the frame of the click...
                        .before(engine::optional_target(dfm_loader::handle_dfm_form_toggle)));
    // ...and is filled after that, so showing it never races the toggle into shutting it.
    app.add_systems(engine::Update, engine::system(character_delete_confirmation)
                                        .after(engine::optional_target(dfm_loader::handle_dfm_form_toggle)));
    // The notice and the failure box run only while the client state is CharacterSelect, so
    // neither claims the shared box from another state.
    app.add_systems(engine::Update, engine::system(character_select_notice)
                                        .run_if(engine::in_state(ClientState::CharacterSelect))
                                        .after(engine::optional_target(dfm_loader::handle_dfm_form_toggle)));
    app.add_systems(engine::Update, engine::system(character_list_failure_box)
                                        .run_if(engine::in_state(ClientState::CharacterSelect))
                                        .after(engine::optional_target(dfm_loader::handle_dfm_form_toggle)));
}

}  // namespace yeln_client::net::character_flow
