/*
 * Takes a pending PvP mode request through a yes-or-no question in the shared message box. Each
 * frame sync_pvp_warning gathers what happened to the box, lets step_licence_confirmation decide
 * on copies of the state, then carries out the returned step: send, toggle the form or write its
 * texts. The request waits while someone else uses the box, and ends on an answer, a close or a
 * timeout.
 */
#include "maps_pvp/pvp_licence.hpp"

#include <utility>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "forms/dfm_caption_util.hpp"

namespace yeln_client::dfm_pvp_ui {

namespace widget = yeln_dfm_client::widget;
namespace dialogs = yeln_dfm_client::controller::dialog;
namespace c2s = yeln_protocol::client_to_server;
using engine::text::ascii_iequals;

namespace {

constexpr std::uint32_t PROMPT_COLOR = 0xFFDCEBF5u;
constexpr std::uint32_t BUTTON_COLOR = 0xFFFFFFFFu;

// Leaves the form itself alone, so a caller whose box is still displayed must also ask for the
// toggle. The memory needs no reset, as the next opening overwrites it.
void end_request(PvpSelectorState& state, dialogs::DfmDialogState& dialog) {
    state.pending_mode.reset();
    state.confirmation_open = false;
    dialogs::release_message_box(dialog, MESSAGE_BOX_OWNER);
}

std::string bundle_text(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t index, std::string_view fallback) {
    const auto text = bundle.resolve("ui", index);
    return std::string(text ? *text : fallback);
}

}  // namespace

// Takes at most one stage per call, and the order of the checks matters. A plain run: the first
// frame claims the box and asks for it, a later one sees it shown and decorates it, and the frame
// with a yes sends the mode and toggles the box shut.
LicenceStep step_licence_confirmation(PvpSelectorState& state, dialogs::DfmDialogState& dialog,
                                      const LicenceFrame& frame, LicenceDialogMemory& memory) {
    LicenceStep step;
    // A close before the box ever showed for us is the last holder's close.
    if (frame.box_closed && state.confirmation_open && memory.shown_since_open) {
        // Closing the box without an answer counts as a no: nothing is sent, and no toggle is
        // needed as the form is already gone.
        end_request(state, dialog);
        return step;
    }
    if (!state.pending_mode) {
        // Asked to stop (the session ended) with the box still held.
        if (dialogs::holds_message_box(dialog, MESSAGE_BOX_OWNER)) dialogs::release_message_box(dialog, MESSAGE_BOX_OWNER);
        state.confirmation_open = false;
        return step;
    }
    if (!state.confirmation_open) {
        // Another screen shows or holds the box: wait for it.
        if (frame.box_shown || !dialogs::claim_message_box(dialog, MESSAGE_BOX_OWNER)) return step;
        state.confirmation_open = true;
        // Starts the timeout and forgets that an earlier question was shown. Otherwise a late
        // close or answer meant for the previous holder would count as ours.
        memory = LicenceDialogMemory{.asked_at = frame.now, .shown_since_open = false};
        step.toggle_box = true;
        return step;
    }
    if (!dialogs::holds_message_box(dialog, MESSAGE_BOX_OWNER)) {
        // Someone took the box from under the confirmation: ask again later.
        state.confirmation_open = false;
        return step;
    }
    // An answer before the box was on screen for us is not the player's.
    const auto answer = std::exchange(dialog.confirm_answer, std::nullopt);
    if (answer && memory.shown_since_open) {
        // The mode must be copied before end_request clears it. A no sends nothing but ends the
        // request all the same.
        if (*answer) step.send = state.pending_mode;
        end_request(state, dialog);
        // Toggling a box that is already hidden would open it again.
        step.toggle_box = frame.box_shown;
        return step;
    }
    // Once set, this stays set for the whole question, so the timeout covers only the wait for the
    // box and not the player's thinking time.
    if (frame.box_shown) memory.shown_since_open = true;
    // Asked for at 10.0 and never shown, the request is dropped in the first frame at 15.0 or
    // later.
    if (!memory.shown_since_open && frame.now - memory.asked_at >= LICENCE_BOX_TIMEOUT_SECS) {
        // The box never came (the game has no such form): drop the request.
        end_request(state, dialog);
        step.timed_out = true;
        return step;
    }
    step.decorate = frame.box_shown;
    return step;
}

std::optional<engine::Entity> find_descendant_control(
    engine::Entity entity, std::string_view name, const ChildLists& children,
    const engine::Query<engine::Entity, const widget::DfmControl&>& controls) {
    // Forms are shallow; the bound keeps a malformed tree from running away.
    constexpr int MAX_DEPTH = 64;
    // The lambda receives itself as an argument because it cannot name itself. The start entity
    // has depth 0; one at depth 64 is still compared, but its children are not visited.
    const auto search = [&](const auto& self, engine::Entity e, int depth) -> std::optional<engine::Entity> {
        if (const auto c = controls.get(e); c && ascii_iequals(std::get<1>(*c).name, name)) return e;
        if (depth >= MAX_DEPTH) return std::nullopt;
        if (const auto kids = children.get(e))
            for (const engine::Entity child : **kids)
                if (auto found = self(self, child, depth + 1)) return found;
        return std::nullopt;
    };
    return search(search, entity, 0);
}

void sync_pvp_warning(engine::Commands commands, engine::ResMut<PvpSelectorState> state,
                      engine::ResMut<dialogs::DfmDialogState> dialog,
                      engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                      engine::Res<yeln_dfm_client::form::DfmSharedResources> shared, Registry registry,
                      MessageBoxQueries q, engine::Res<engine::Time<>> time,
                      engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
                      engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                      engine::Local<LicenceDialogMemory> memory) {
    LicenceFrame frame{.now = time->elapsed_secs_f64()};
    for (const auto& c : closed.read())
        if (ascii_iequals(c.form_name, MESSAGE_BOX_FORM)) frame.box_closed = true;
    const auto box = registry->get_instance(MESSAGE_BOX_FORM);
    // A box without an instance or node counts as not shown, which lets the timeout run.
    if (box)
        if (const auto node = q.nodes.get(*box)) frame.box_shown = (*node)->display != engine::Display::None;
    // An open confirmation without a pending mode must still pass, as the step then has to release
    // the box.
    if (!state->pending_mode && !state->confirmation_open) return;

    PvpSelectorState next_state = *state;
    auto next_dialog = *dialog;
    const LicenceStep step = step_licence_confirmation(next_state, next_dialog, frame, *memory);
    state.set_if_neq(next_state);
    dialog.set_if_neq(std::move(next_dialog));
    if (step.timed_out)
        engine::log::warn(LOG_TARGET, "[PVP] The message box did not open; the PvP licence request is dropped.");
    if (step.send) send.write({c2s::ClientToServer{c2s::SetPvpMode{*step.send}}});
    // One message both opens and closes the form; the step asks for it only when the display has
    // to change.
    if (step.toggle_box) toggles.write({std::string(MESSAGE_BOX_FORM), std::nullopt});
    if (!step.decorate || !box) return;

    const auto root = q.roots.get(*box);
    if (!root || !ascii_iequals(std::get<1>(*root).form_name, MESSAGE_BOX_FORM)) return;
    // The prompt control is required: without it the buttons are left as they are too. A missing
    // button is merely skipped in the loop below.
    const auto info = find_descendant_control(*box, "Info1", q.children, q.controls);
    if (!info) return;
    const auto& bundle = shared->bundle;
    const std::array<std::pair<std::optional<engine::Entity>, widget::DfmCaption>, 3> texts{{
        {info, widget::DfmCaption{.text = std::string(LICENCE_PROMPT), .font_size = 12.0f, .color = PROMPT_COLOR,
                                  .alignment = 1, .variant = 3}},
        {find_descendant_control(*box, "button1", q.children, q.controls),
         widget::DfmCaption{.text = bundle_text(bundle, 0, "OK"), .font_size = 12.0f, .color = BUTTON_COLOR,
                            .alignment = 1, .variant = 0}},
        {find_descendant_control(*box, "button2", q.children, q.controls),
         widget::DfmCaption{.text = bundle_text(bundle, 2, "Cancel"), .font_size = 12.0f, .color = BUTTON_COLOR,
                            .alignment = 1, .variant = 0}},
    }};
    for (const auto& [control, caption] : texts) {
        if (!control) continue;
        // An earlier user of the box may have hidden one of them.
        if (auto node = q.nodes.get(*control); node && (*node)->display != engine::Display::Flex) {
            // Copies the whole node so that only the display changes and the control keeps its
            // layout.
            engine::Node shown = **node;
            shown.display = engine::Display::Flex;
            node->set_if_neq(shown);
        }
        dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.caption_entities, q.captions, *control,
                                                    caption);
    }
}

}  // namespace yeln_client::dfm_pvp_ui
