// The guild and legion name dialog.

#include "social/dfm_guild_ui.hpp"

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "forms/dfm_caption_util.hpp"
#include "yeln_dfm_client/controller/activation.hpp"
#include "yeln_domain/name_validation.hpp"
#include "yeln_protocol/client_message.hpp"

namespace yeln_client::dfm_guild_ui {

namespace {

namespace dialog = yeln_dfm_client::controller::dialog;
namespace guild = yeln_protocol::guild;
namespace c2s = yeln_protocol::client_to_server;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;
using yeln_dfm_client::widget::DfmCaption;

// Takes the name for a new guild or legion in an input box that other screens also use, and turns
// it into a create request. An outside call to begin_guild or begin_legion only fills the state;
// handle_guild_creation_dialog then waits for the box to show, claims it under INPUT_OWNER and
// prepares its controls. OK runs the typed text through check_name and sends it or shows the
// refusal, Cancel just closes. The claim on the box and form_prepared together tell whether a
// press or a closing concerns this dialog.
constexpr std::string_view INPUT_FORM = "FORMINPUT.DFM";
constexpr std::uint32_t WHITE = 0xFFFFFFFFu;

// A form root that exists but has Display::None counts as not shown. The caller then simply tries
// again on its next run.
std::optional<engine::Entity> shown_input_form(const GuildDialogQueries& q) {
    // The prepared form is the input box itself, named exactly.
    for (auto [e, root, node] : q.roots)
        if (root.form_name == INPUT_FORM && node.display != engine::Display::None) return e;
    return std::nullopt;
}

// The query covers the controls of all forms, hence the test on form_root. A match must also hold
// a DfmEdit, which lets typed_name dereference the edit without a check.
std::optional<engine::Entity> name_box(GuildDialogQueries& q, engine::Entity form) {
    for (auto [e, c, owner] : q.controls)
        if (owner.form_root == form && engine::text::ascii_iequals(c.name, "editstring") && q.edits.contains(e)) return e;
    return std::nullopt;
}

// A form without a name box gives an empty string, which check_name judges like any other typed
// text.
std::string typed_name(GuildDialogQueries& q, engine::Entity form) {
    const auto box = name_box(q, form);
    return box ? (*q.edits.get(*box))->text : std::string();
}

// Sets up the controls of one form in a single pass, matching their names in lower case. The focus
// it sets is the caller's working copy, stored at the end of the run.
void prepare_form(engine::Commands& commands, engine::Entity form, GuildCreationKind kind,
                  yeln_dfm_client::focus::DfmFocusTarget& focus, GuildDialogQueries& q) {
    for (auto [e, c, owner] : q.controls) {
        if (owner.form_root != form) continue;
        const std::string name = engine::text::ascii_lower(c.name);
        const auto caption = [&](std::string_view text, std::uint8_t alignment, std::uint8_t variant) {
            dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.caption_entities, q.captions, e,
                                                        DfmCaption{.text = std::string(text),
                                                                   .font_size = 12.0f,
                                                                   .color = WHITE,
                                                                   .alignment = alignment,
                                                                   .variant = variant});
        };
        // Compares before writing, so a control already in the wanted state is left untouched.
        const auto display = [&](engine::Display d) {
            if (auto node = q.control_nodes.get(e); node && (*node)->display != d) node->write().display = d;
        };
        if (name == "btnok") {
            caption("OK", 1, 0);
        } else if (name == "btncancel") {
            caption("Cancel", 1, 0);
        } else if (name == "labeltitle") {
            caption(dialog_title(kind), 0, 3);
        } else if (name == "editstring") {
            // Clears text left from an earlier use of the box and sets the limit for this kind, 8
            // for a guild or 16 for a legion.
            if (auto edit = q.edits.get(e)) {
                auto next = **edit;
                next.text.clear();
                next.max_length = max_name_length(kind);
                edit->set_if_neq(std::move(next));
            }
            focus.entity = e;
            display(engine::Display::Flex);
        } else if (name == "infomsg" || name == "editdigit" || name == "btnextended") {
            display(engine::Display::None);
        }
    }
}

}  // namespace

// Neither shows nor claims the box. Clearing form_prepared makes the next run prepare it afresh;
// otherwise a box prepared for a legion would keep its title and its limit of 16.
void GuildCreationDialogState::begin_guild(std::string id) {
    npc_placement_id = std::move(id);
    kind = GuildCreationKind::Guild;
    form_prepared = false;
}

void GuildCreationDialogState::begin_legion(std::string id) {
    npc_placement_id = std::move(id);
    kind = GuildCreationKind::Legion;
    form_prepared = false;
}

// Feeds both the edit's limit and the refusal text. The name rules are not given this number, so a
// change here does not change what they accept.
std::uint32_t max_name_length(GuildCreationKind kind) { return kind == GuildCreationKind::Guild ? 8 : 16; }

std::string_view dialog_title(GuildCreationKind kind) {
    return kind == GuildCreationKind::Guild ? "Establish Guild" : "Establish Legion";
}

// Picks the refusal by the error's kind first and then by its code, which starts with the kind's
// own prefix. For a guild, "guild_name_too_long" gives "A Guild name must not exceed 8
// characters."; a code not listed gets the general text at the end.
NameCheck check_name(GuildCreationKind kind, std::string_view typed, std::span<const std::string> forbidden_terms) {
    namespace names = yeln_domain::name_validation;
    const bool is_guild = kind == GuildCreationKind::Guild;
    const auto result = is_guild ? names::normalize_guild_name(typed, forbidden_terms)
                                 : names::normalize_legion_name(typed, forbidden_terms);
    if (result) return {*result, {}};
    const std::string word = is_guild ? "Guild" : "Legion";
    const std::string prefix = is_guild ? "guild" : "legion";
    const auto& error = result.error();
    if (error.kind() == yeln_domain::DomainError::Kind::ForbiddenNameTerm)
        return {std::nullopt, "That " + word + " name contains a prohibited term."};
    const std::string& code = error.code();
    if (code == prefix + "_name_too_long")
        return {std::nullopt, "A " + word + " name must not exceed " + std::to_string(max_name_length(kind)) +
                                  " characters."};
    if (code == prefix + "_name_too_short") return {std::nullopt, "Please enter a " + word + " name."};
    if (code == prefix + "_name_letters_only") return {std::nullopt, "A " + word + " name may contain letters only."};
    return {std::nullopt, "That " + word + " name is invalid."};
}

void handle_guild_creation_dialog(
    engine::Commands commands, engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
    engine::MessageReader<yeln_net_client::WorldDisconnected> ended, engine::ResMut<GuildCreationDialogState> state_res,
    engine::ResOpt<forbidden_names::ForbiddenNameTerms> terms,
    engine::ResMut<dialog::DfmDialogState> dialog_res, engine::MessageWriter<DfmFormToggled> toggles,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends,
    engine::ResMut<yeln_dfm_client::focus::DfmFocusTarget> focus_res,
    engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages, GuildDialogQueries q) {
    const bool open = state_res->npc_placement_id.has_value();
    const bool session_ended = !ended.read().is_empty();
    // An open dialog goes on even without messages, because it may still be waiting for the box to
    // show, and no message read here reports that.
    if (!open && activations.read().is_empty()) return;
    // The run works on copies, and from here on no path returns early, so each change reaches the
    // write-back at the end. Comparing there keeps a run without changes from touching the
    // resources.
    GuildCreationDialogState state = *state_res;
    dialog::DfmDialogState dialog = *dialog_res;
    yeln_dfm_client::focus::DfmFocusTarget focus = *focus_res;
    const std::span<const std::string> forbidden =
        terms ? std::span<const std::string>(terms->terms) : std::span<const std::string>{};

    // Resetting the state also makes the loops below skip the rest of this run's messages, so a
    // second OK in the same batch sends nothing. toggle is false when the box has already closed
    // by itself.
    const auto close = [&](bool toggle) {
        state = GuildCreationDialogState{};
        focus.entity.reset();
        dialog::release_input_box(dialog, INPUT_OWNER);
        if (toggle) toggles.write({std::string(INPUT_FORM), std::nullopt});
    };
    // A session's dialog ends with it.
    if (session_ended && state.npc_placement_id) close(state.form_prepared);
    // The box closed some other way while ours: the dialog ends with it.
    for (const auto& c : closed.read())
        if (state.npc_placement_id && state.form_prepared && engine::text::ascii_iequals(c.form_name, INPUT_FORM))
            close(false);

    for (const auto& a : activations.read()) {
        // Presses are matched by the form's name without its ending, while the closed messages and
        // the toggle use the full INPUT_FORM.
        if (!state.npc_placement_id || !engine::text::ascii_iequals(a.form_name, "forminput")) continue;
        // The same box may serve another screen: only its holder answers.
        if (!dialog::holds_input_box(dialog, INPUT_OWNER)) continue;
        if (engine::text::ascii_iequals(a.control_name, "btncancel")) {
            close(true);
        } else if (engine::text::ascii_iequals(a.control_name, "btnok") && state.kind) {
            // The press's owner serves as the form root here, so the name is read from the very
            // form whose button was pressed.
            const auto checked = check_name(*state.kind, typed_name(q, a.owner), forbidden);
            if (!checked.accepted) {
                messages.write().push(checked.refusal);
                // The press on OK took the keys from the name; they go back to it to mend it.
                focus.entity = name_box(q, a.owner);
                // Skipping the close keeps the claim, the prepared form and the typed text, so the
                // player can correct the name and press OK again.
                continue;
            }
            if (*state.kind == GuildCreationKind::Guild)
                sends.write({c2s::ClientToServer{
                    c2s::ClientPayload{guild::CreateGuildRequest{*state.npc_placement_id, *checked.accepted}}}});
            else
                sends.write({c2s::ClientToServer{
                    c2s::ClientPayload{guild::CreateLegionRequest{*state.npc_placement_id, *checked.accepted}}}});
            // The box closes as soon as the request is written, without waiting for an answer.
            close(true);
        }
    }

    // A hidden box is not claimed, since the form is tested first. If another screen holds the
    // box, the claim fails, form_prepared stays false and the next run tries again.
    if (!state.form_prepared && state.npc_placement_id && state.kind) {
        if (const auto form = shown_input_form(q); form && dialog::claim_input_box(dialog, INPUT_OWNER)) {
            prepare_form(commands, *form, *state.kind, focus, q);
            state.form_prepared = true;
        }
    }
    state_res.set_if_neq(std::move(state));
    dialog_res.set_if_neq(std::move(dialog));
    focus_res.set_if_neq(std::move(focus));
}

void plugin(engine::App& app) {
    app.add_message<yeln_net_client::WorldDisconnected>();
    app.init_resource<GuildCreationDialogState>();
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    // Running after the dispatch of control presses lets a press be handled in the same update.
    app.add_systems(engine::Update,
                    engine::system(handle_guild_creation_dialog)
                        .after(engine::optional_target(yeln_dfm_client::controller::activation::dispatch_control_activations)));
}

}  // namespace yeln_client::dfm_guild_ui
