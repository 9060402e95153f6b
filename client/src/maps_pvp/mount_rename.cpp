/*
 * Runs the rename of a mount as one system over a small state: the mount's id, which doubles as
 * the sign that a rename is open, and a flag telling whether the box has been filled. A click on
 * the rename button claims the shared box, asks for the form and stores the id; once the form is
 * displayed, prepare fills it. OK sends the new name and ends the rename, while Cancel or an
 * outside close ends it without sending. Messages are handled before the filling step, so a rename
 * cancelled in the same run is not filled.
 */
#include "maps_pvp/mount_rename.hpp"

#include "engine/core/text.hpp"
#include "forms/dfm_caption_util.hpp"

namespace yeln_client::dfm_pet_ui {

namespace {

using engine::Entity;
namespace dialog_rules = yeln_dfm_client::controller::dialog;
namespace c2s = yeln_protocol::client_to_server;

// Counts decoded characters, not bytes, as decode_utf8 moves pos past one character per call:
// "Zoë" is 4 bytes but counts as 3.
std::size_t character_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n) engine::text::decode_utf8(text, pos);
    return n;
}

std::optional<Entity> shown_input_form(const MountRenameQueries& q) {
    for (auto [e, root, node] : q.roots)
        if (root.form_name == INPUT_FORM && node.display != engine::Display::None) return e;
    return std::nullopt;
}

// The first control of the form with this name decides. Without one, or without an edit on it, the
// result is empty, which accepted_mount_name refuses, so OK then does nothing.
std::string edit_text(MountRenameQueries& q, Entity form) {
    for (auto [e, control, owner] : q.controls) {
        if (owner.form_root != form || !engine::text::ascii_iequals(control.name, "editstring")) continue;
        const auto edit = q.edits.get(e);
        return edit ? (*edit)->text : std::string();
    }
    return {};
}

// Ends the rename and lets go of the box, closing it.
void finish(MountRenameDialogState& state, dialog_rules::DfmDialogState& dialog,
            yeln_dfm_client::focus::DfmFocusTarget& focus,
            engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled>& toggles) {
    state.cancel();
    focus.entity.reset();
    dialog_rules::release_input_box(dialog, RENAME_BOX_OWNER);
    // The toggle closes the form only because it is showing when its own buttons are clicked. The
    // close that follows finds no mount id and is not handled a second time.
    toggles.write({std::string(INPUT_FORM), std::nullopt});
}

void prepare(engine::Commands& commands, Entity form, const std::string& name, MountRenameQueries& q,
             yeln_dfm_client::focus::DfmFocusTarget& focus) {
    // Matches are copied out before anything is written, so the controls query is not being walked
    // while nodes, edits and captions change. Names are lowered here so that the plain comparisons
    // below ignore letter case.
    std::vector<std::pair<Entity, std::string>> owned;
    for (auto [e, control, owner] : q.controls)
        if (owner.form_root == form) owned.emplace_back(e, engine::text::ascii_lower(control.name));
    for (const auto& [e, control] : owned) {
        const auto display = [&](engine::Display d) {
            // Writes only on a real difference, so a node that is already right is left untouched.
            if (auto node = q.control_nodes.get(e); node && (*node)->display != d) node->write().display = d;
        };
        // The box is shared: the amount box sits over the text box and an
        // earlier owner may have left it shown and the text box hidden, so a
        // click on the name would land in the amount box.
        if (control == "editdigit" || control == "infomsg") {
            display(engine::Display::None);
        } else if (control == "labeltitle") {
            yeln_dfm_client::widget::DfmCaption caption;
            caption.text = "Rename Mount";
            caption.variant = 3;
            caption.alignment = 1;
            dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.caption_entities, q.captions, e,
                                                        std::move(caption));
        } else if (control == "editstring") {
            auto edit = q.edits.get(e);
            if (!edit) continue;
            auto next = **edit;
            next.text = name;
            // Typing is capped at the same limit that accepted_mount_name checks again on OK.
            next.max_length = static_cast<std::uint32_t>(MOUNT_NAME_LIMIT);
            edit->set_if_neq(std::move(next));
            display(engine::Display::Flex);
            // The keyboard focus goes to the name field, so the player can type without clicking
            // it first.
            focus.entity = e;
        }
    }
}

}  // namespace

std::optional<std::string> accepted_mount_name(std::string_view typed) {
    // Trimming comes before counting, so outer spaces do not use up the limit: 24 letters with a
    // space on each side pass, 25 letters do not.
    const std::string_view name = engine::text::trim(typed);
    if (name.empty() || character_count(name) > MOUNT_NAME_LIMIT) return std::nullopt;
    return std::string(name);
}

void handle_mount_rename_dialog(
    engine::Commands commands,
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
    engine::Res<yeln_dfm_client::controller::pet::DfmPetState> pets, engine::ResMut<MountRenameDialogState> rename,
    engine::ResMut<dialog_rules::DfmDialogState> dialog,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends,
    engine::ResMut<yeln_dfm_client::focus::DfmFocusTarget> focus_res, MountRenameQueries q) {
    // The form may come up some runs after the click, so the system must go on without new
    // messages until the box has been filled.
    const bool pending_setup = rename->mount_instance_id && !rename->prepared;
    if (activations.read().is_empty() && closed.read().is_empty() && !pending_setup) return;

    // Work is done on copies that are stored at the end only if they differ, so a run without
    // effect does not mark the resources as changed.
    MountRenameDialogState state = *rename;
    dialog_rules::DfmDialogState box = *dialog;
    yeln_dfm_client::focus::DfmFocusTarget focus = *focus_res;
    for (const auto& a : activations.read()) {
        if (a.form_name.size() == 7 && engine::text::ascii_iequals(a.form_name, "formpet") &&
            a.component_id == 10u && a.tag == RENAME_BUTTON) {
            // Also covers an empty list: with no mounts, a selected index of 0 is not below the
            // size 0.
            if (pets->selected >= pets->mounts.size()) continue;
            // Another screen's question keeps the box until it is answered.
            if (!dialog_rules::holds_input_box(box, RENAME_BOX_OWNER) &&
                !dialog_rules::claim_input_box(box, RENAME_BOX_OWNER))
                continue;
            // The id is kept rather than the index, as the list may change while the box is open.
            // A second click while we hold the box switches to the mount selected now and has the
            // text filled again.
            state.mount_instance_id = pets->mounts[pets->selected].instance_id;
            state.prepared = false;
            if (!shown_input_form(q)) toggles.write({std::string(INPUT_FORM), a.control});
            continue;
        }
        // Activations are matched on the form name without ".DFM", whereas roots and close
        // messages are compared with the full INPUT_FORM.
        if (a.form_name.size() != 9 || !engine::text::ascii_iequals(a.form_name, "forminput")) continue;
        if (!state.mount_instance_id || !dialog_rules::holds_input_box(box, RENAME_BOX_OWNER)) continue;
        if (engine::text::ascii_iequals(a.control_name, "btnok")) {
            auto name = accepted_mount_name(edit_text(q, a.owner));
            // A refused name leaves the box open and the rename running, so the player can correct
            // it.
            if (!name) continue;
            std::string id = *std::exchange(state.mount_instance_id, std::nullopt);
            sends.write({c2s::ClientToServer{c2s::RenameMount{std::move(id), std::move(*name)}}});
            finish(state, box, focus, toggles);
        } else if (engine::text::ascii_iequals(a.control_name, "btncancel")) {
            finish(state, box, focus, toggles);
        }
    }
    // A box closed some other way is a "no".
    for (const auto& c : closed.read())
        if (c.form_name == INPUT_FORM && state.mount_instance_id && dialog_rules::holds_input_box(box, RENAME_BOX_OWNER)) {
            // The form is already closed here, so there is no toggle as in finish; that would open
            // it again.
            state.cancel();
            dialog_rules::release_input_box(box, RENAME_BOX_OWNER);
        }

    if (state.mount_instance_id && !state.prepared) {
        const auto form = shown_input_form(q);
        const auto& mounts = pets->mounts;
        const auto entry = std::find_if(mounts.begin(), mounts.end(),
                                        [&](const auto& m) { return m.instance_id == *state.mount_instance_id; });
        // Both the form and the mount must be present. Otherwise prepared stays false and the next
        // run tries again.
        if (form && entry != mounts.end()) {
            prepare(commands, *form, entry->name, q, focus);
            state.prepared = true;
        }
    }
    rename.set_if_neq(std::move(state));
    dialog.set_if_neq(std::move(box));
    focus_res.set_if_neq(std::move(focus));
}

}  // namespace yeln_client::dfm_pet_ui
