/*
 * Keeps the state behind the shared message and input boxes, the backpack's buttons and the page
 * of the msn form. A user of a shared box claims it under an owner name, reads the answer while
 * holding it and then releases it; the dialog tick fills in that answer from clicks and closed
 * forms. The three ticks work on separate resources and do not depend on each other.
 */
#include "yeln_dfm_client/controller/dialog.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"

namespace yeln_dfm_client::controller::dialog {

namespace {

constexpr std::uint32_t MSN_PAGE_TABS = 10;
constexpr std::uint32_t MSN_PAGES = 7;

// Names stand in upper case because the lookup compares them with an upper-cased control name. Two
// names may lead to the same page, as BTNBLACK and BTNBLOCK do with 2.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 9> MSN_PAGE_BUTTONS{{
    {"BTNFRIEND", 0}, {"BTNENEMY", 1}, {"BTNBLACK", 2}, {"BTNBLOCK", 2}, {"BTNGUILD", 3},
    {"BTNLEGION", 4}, {"BTNMERCENARY", 4}, {"BTNKINGDOM", 5}, {"BTNREGION", 6},
}};

}  // namespace

namespace {

// The two shared boxes keep an owner and an answer each; the rules are the same.
template <class Answer>
bool claim_box(std::optional<std::string>& holder, std::optional<Answer>& answer, std::string_view owner) {
    // Another owner's claim is refused and changes nothing. The present owner may claim again,
    // which wipes the old answer so that it cannot be taken for the reply to a new question.
    if (holder && *holder != owner) return false;
    holder = std::string(owner);
    answer.reset();
    return true;
}

bool holds_box(const std::optional<std::string>& holder, std::string_view owner) {
    return holder && *holder == owner;
}

template <class Answer>
void release_box(std::optional<std::string>& holder, std::optional<Answer>& answer, std::string_view owner) {
    // A release by anyone but the holder does nothing, so a late call cannot throw away the answer
    // another owner is waiting for.
    if (!holds_box(holder, owner)) return;
    holder.reset();
    answer.reset();
}

}  // namespace

// The caller must check the result: on false the box belongs to someone else, and the answer found
// in the state is meant for them.
bool claim_message_box(DfmDialogState& state, std::string_view owner) {
    return claim_box(state.message_box_owner, state.confirm_answer, owner);
}
bool holds_message_box(const DfmDialogState& state, std::string_view owner) {
    return holds_box(state.message_box_owner, owner);
}
void release_message_box(DfmDialogState& state, std::string_view owner) {
    release_box(state.message_box_owner, state.confirm_answer, owner);
}

bool claim_input_box(DfmDialogState& state, std::string_view owner) {
    return claim_box(state.input_box_owner, state.input_answer, owner);
}
bool holds_input_box(const DfmDialogState& state, std::string_view owner) {
    return holds_box(state.input_box_owner, owner);
}
void release_input_box(DfmDialogState& state, std::string_view owner) {
    release_box(state.input_box_owner, state.input_answer, owner);
}

// Clicks are handled before closed forms. If BUTTON1 and the closing of the box arrive in the same
// frame, the answer is already true when the close is seen, and it stays true.
void tick_dialog_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                            engine::MessageReader<form::lifecycle::DfmFormClosed> closed,
                            engine::ResMut<DfmDialogState> dialog) {
    for (const auto& a : activations.read()) {
        const std::string form = engine::text::ascii_upper(a.form_name);
        const std::string control = engine::text::ascii_upper(a.control_name);
        DfmDialogState next = *dialog;
        // OK gives the answer a value and Cancel takes it away, so the holder sees a cancelled
        // input in the same way as one not yet answered.
        if (form == "FORMINPUT" && control == "BTNOK") next.input_answer = std::string();
        else if (form == "FORMINPUT" && control == "BTNCANCEL") next.input_answer.reset();
        else if (form == "FORMMESSAGEBOX" && control == "BUTTON1") next.confirm_answer = true;
        else if (form == "FORMMESSAGEBOX" && control == "BUTTON2") next.confirm_answer = false;
        else continue;
        // Written back per click, because the next round copies the resource again and has to
        // start from this result.
        dialog.set_if_neq(std::move(next));
    }
    for (const auto& c : closed.read()) {
        // A closed input box ends its purpose: the holder lets go of it.
        if (engine::text::ascii_iequals(c.form_name, "FORMINPUT.DFM")) {
            if (!dialog->input_box_owner) continue;
            DfmDialogState next = *dialog;
            // Owner and answer go together, so an answer still stored at this point is lost with
            // the close.
            next.input_box_owner.reset();
            next.input_answer.reset();
            dialog.set_if_neq(std::move(next));
            continue;
        }
        if (!engine::text::ascii_iequals(c.form_name, "FORMMESSAGEBOX.DFM")) continue;
        // Closing counts as a refusal when the box is held and has no answer yet. The owner stays
        // in place to read the false and must release the box itself.
        if (!dialog->message_box_owner || dialog->confirm_answer) continue;
        DfmDialogState next = *dialog;
        next.confirm_answer = false;
        dialog.set_if_neq(std::move(next));
    }
}

void tick_backpack_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                              engine::ResMut<DfmBackpackState> backpack,
                              engine::MessageWriter<form::lifecycle::DfmFormToggled> toggles) {
    for (const auto& a : activations.read()) {
        if (engine::text::ascii_upper(a.form_name) != "FORMBACKPACK") continue;
        const std::string control = engine::text::ascii_upper(a.control_name);
        // Writes on each click without comparing, since flipping the flag is a change every time.
        if (control == "BTNCHANGEMONEY") backpack.write().money_toggle = !backpack->money_toggle;
        // The arrangement rule is shown in the item-arrange window too.
        else if (control == "BTNITEMARRANGE" || control == "BTNARRANGERULE")
            toggles.write({"FORMITEMARRANGE.DFM", std::nullopt});
    }
}

void tick_msn_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                         engine::ResMut<DfmMsnState> msn) {
    for (const auto& a : activations.read()) {
        if (!engine::text::ascii_iequals(a.form_name, "formmsn")) continue;
        std::optional<std::uint32_t> page;
        // A control with the tab id is judged by its tag alone and never by its name. Tags 0 to 6
        // select a page; 7 and above, or no tag, leave the page as it is.
        if (a.component_id == MSN_PAGE_TABS) {
            if (a.tag && *a.tag < MSN_PAGES) page = *a.tag;
        } else {
            const std::string control = engine::text::ascii_upper(a.control_name);
            for (const auto& [name, value] : MSN_PAGE_BUTTONS)
                if (control == name) page = value;
        }
        if (page) {
            DfmMsnState next = *msn;
            next.page = *page;
            msn.set_if_neq(std::move(next));
        }
    }
}

void plugin(engine::App& app) {
    app.insert_resource(DfmDialogState{});
    app.insert_resource(DfmBackpackState{});
    app.insert_resource(DfmMsnState{});
    app.add_systems(engine::Update, tick_dialog_controller);
    app.add_systems(engine::Update, tick_backpack_controller);
    app.add_systems(engine::Update, tick_msn_controller);
}

}  // namespace yeln_dfm_client::controller::dialog
