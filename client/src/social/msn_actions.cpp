// The messenger's buttons and the shared input box it opens for them.

#include "core/dfm_system_message.hpp"
#include "core/game_keys.hpp"
#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "forms/dfm_caption_util.hpp"
#include "social/dfm_msn_ui.hpp"
#include "yeln_net_client/http/http_client.hpp"

namespace yeln_client::dfm_msn_ui {

namespace {

using yeln_dfm_client::controller::dialog::DfmDialogState;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;
namespace guild = yeln_protocol::guild;
namespace c2s = yeln_protocol::client_to_server;

// Turns presses in the messenger, the army management form and the shared input box into network
// messages and immediate edits of the local lists. begin_social_input claims the box and records a
// mode; once the form is visible, prepare_dialog fills it for that mode, and a press on OK uses
// the same mode to choose what to send. finish_social_input then clears the mode, releases the box
// and toggles the form. handle_msn_actions does all this on copies of the shared state and writes
// them back at its end, so its helpers see each other's changes within one frame.
constexpr std::string_view INPUT_FORM = "FORMINPUT.DFM";

// What a press the messenger cannot act on tells the player, rather than nothing.
constexpr std::string_view NO_FRIEND_SELECTED = "Select a friend in the list first.";
constexpr std::string_view NO_BLOCKED_SELECTED = "Select a player in the blacklist first.";
constexpr std::string_view NOT_IN_A_GUILD = "You are not in a Guild.";
constexpr std::string_view ONLY_THE_LEADER_POSTS = "Only the Guild Leader can post a Guild Message.";
constexpr std::string_view NO_NAME_TYPED = "Please enter a name.";
constexpr std::string_view NO_AMOUNT_TYPED = "Please enter an amount of at least 1.";

// The resource bundle's text wins and the English one is the fallback; the bulletin and
// contribution titles are fixed. A mode not named here gets the last title, which is how
// "blacklist" comes by it.
std::string dialog_title(std::string_view mode, const yeln_dfm::DfmResourceBundle& bundle) {
    const auto looked_up = [&](std::uint32_t index, std::string_view english) {
        const auto text = bundle.resolve("uimsn", index);
        return std::string(text ? *text : english);
    };
    if (mode == "friend") return looked_up(100, "Add Friend");
    if (mode == "guild") return looked_up(46, "Add Member");
    if (mode == "guild_bulletin") return "Guild Message";
    if (mode == "legion_resource") return "Enter contribution amount";
    return looked_up(101, "New Blockade");
}

// Wraps a request twice, first as a payload and then as the message envelope, so callers name only
// the request type.
template <class Request>
c2s::ClientToServer world_message(Request request) {
    return c2s::ClientToServer{c2s::ClientPayload{std::move(request)}};
}


// Removes entry `index` of a list when it names a valid character; true when sent.
template <class Entry, class IdOf>
bool remove_selected(std::vector<Entry>& list, std::optional<std::size_t>& selected, IdOf id_of,
                     const yeln_net_client::SelectedCharacterSession& session, std::string_view relation,
                     engine::MessageWriter<yeln_net_client::SocialRelationRemovedRequested>& removed) {
    // The selection is an index kept apart from the list, so it is checked against the current
    // size before use.
    if (!session.character_id || !selected || *selected >= list.size()) return false;
    // An id that does not parse leaves both the entry and the selection as they were, and nothing
    // is sent.
    const auto target = yeln_types::CharacterId::parse(id_of(list[*selected]));
    if (!target) return false;
    removed.write({*session.character_id, *target, std::string(relation)});
    // The entry goes at once, without waiting for the server. The selection has to go with it, or
    // the same index would point at the following entry: after removing 2 of 5, index 2 is what
    // used to be 3.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*selected));
    selected.reset();
    return true;
}

// A form that exists but is hidden does not count, so the caller tries again on a later frame
// until it is displayed.
std::optional<engine::Entity> shown_input_form(const MsnActionQueries& q) {
    for (auto [e, root, node] : q.roots)
        if (engine::text::ascii_iequals(root.form_name, INPUT_FORM) && node.display != engine::Display::None) return e;
    return std::nullopt;
}

// The name alone is not enough: the control must belong to this form and also carry an edit
// component, which callers rely on when they read the text or set the focus.
std::optional<engine::Entity> input_edit(MsnActionQueries& q, engine::Entity form, std::string_view control) {
    for (auto [e, c, owner, node] : q.controls)
        if (owner.form_root == form && engine::text::ascii_iequals(c.name, control) && q.edits.contains(e)) return e;
    return std::nullopt;
}

// No value means the edit was not found, which is different from an edit that is empty; the amount
// branch ignores the press in the first case and complains in the second.
std::optional<std::string> input_text(MsnActionQueries& q, engine::Entity form, std::string_view control) {
    const auto e = input_edit(q, form, control);
    if (!e) return std::nullopt;
    return (*q.edits.get(*e))->text;
}

// Needs input.mode to be set, since it is read without a check. The box holds two edits, one for
// digits and one for text: exactly one is shown for a mode, and that one gets the keyboard focus.
void prepare_dialog(engine::Commands& commands, engine::Entity form, const MsnSocialInputState& input,
                    const DfmMsnState& msn, const yeln_dfm::DfmResourceBundle& bundle,
                    yeln_dfm_client::focus::DfmFocusTarget& focus, MsnActionQueries& q) {
    const std::string mode = *input.mode;
    const bool amount = mode == "legion_resource", bulletin = mode == "guild_bulletin";
    for (auto [e, c, owner, node] : q.controls) {
        if (owner.form_root != form) continue;
        const std::string name = engine::text::ascii_lower(c.name);
        const auto show = [&](bool shown) {
            // The node is changed in a copy and stored only if it differs, so a control already in
            // the right state is not written.
            engine::Node n = *node;
            n.display = shown ? engine::Display::Flex : engine::Display::None;
            node.set_if_neq(n);
        };
        const auto set_edit = [&](std::string text, std::uint32_t max_length) {
            if (auto edit = q.edits.get(e)) {
                auto next = **edit;
                next.text = std::move(text);
                next.max_length = max_length;
                edit->set_if_neq(next);
            }
        };
        if (name == "infomsg") {
            show(false);
        } else if (name == "editdigit") {
            show(amount);
            if (amount) {
                // Clears what an earlier use of the box left behind and limits the amount to six
                // characters.
                set_edit("", 6);
                focus.entity = e;
            }
        } else if (name == "labeltitle") {
            yeln_dfm_client::widget::DfmCaption caption;
            caption.text = dialog_title(mode, bundle);
            caption.variant = 3;
            caption.alignment = 1;
            caption.font_size = 12.0f;
            dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.caption_entities, q.captions, e, caption);
        } else if (name == "editstring") {
            // The bulletin opens with the present text for editing and takes up to 1000
            // characters, while names start empty with a limit of 24. Without a guild the bulletin
            // starts empty as well.
            set_edit(bulletin && msn.guild ? msn.guild->bulletin : std::string(), bulletin ? 1000 : 24);
            show(!amount);
            if (!amount) focus.entity = e;
        }
    }
}

}  // namespace

// Returns false, with the mode untouched, when the box cannot be claimed. Going from "friend" to
// "guild" while the box is open sends no toggle; clearing dialog_prepared makes the handler fill
// it anew.
bool begin_social_input(std::string mode, std::optional<engine::Entity> anchor, MsnSocialInputState& input,
                        DfmDialogState& dialog, engine::MessageWriter<DfmFormToggled>& toggles) {
    // Must be worked out before the claim and the new mode below, because both take part in this
    // test.
    const bool already_open = input.mode && yeln_dfm_client::controller::dialog::holds_input_box(dialog, INPUT_OWNER);
    if (!yeln_dfm_client::controller::dialog::claim_input_box(dialog, INPUT_OWNER)) return false;
    input.mode = std::move(mode);
    input.dialog_prepared = false;
    // An open box is set up again for the new purpose rather than toggled shut.
    if (!already_open) toggles.write({std::string(INPUT_FORM), anchor});
    return true;
}

// For an open box only, since the message at the end is a toggle and not a plain close. The mode
// is cleared first, so a close message read later finds no purpose left to end.
void finish_social_input(MsnSocialInputState& input, DfmDialogState& dialog,
                         yeln_dfm_client::focus::DfmFocusTarget& focus, engine::MessageWriter<DfmFormToggled>& toggles) {
    input.mode.reset();
    input.resource_key.reset();
    input.dialog_prepared = false;
    focus.entity.reset();
    yeln_dfm_client::controller::dialog::release_input_box(dialog, INPUT_OWNER);
    toggles.write({std::string(INPUT_FORM), std::nullopt});
}

// Closings are handled before presses, so a box closed and claimed again in the same frame keeps
// its new purpose. Preparation comes last and can therefore serve a mode set by a press in this
// very call.
void handle_msn_actions(engine::Commands commands, engine::MessageReader<DfmControlActivated> activations,
                        engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                        engine::ResMut<DfmMsnState> msn_res, engine::ResMut<MsnSocialInputState> input_res,
                        engine::ResMut<DfmDialogState> dialog_res,
                        engine::Res<yeln_net_client::SelectedCharacterSession> session,
                        engine::Res<yeln_dfm_client::form::DfmSharedResources> shared,
                        engine::MessageWriter<DfmFormToggled> toggles,
                        engine::MessageWriter<yeln_net_client::SocialRelationByNameRequested> by_name,
                        engine::MessageWriter<yeln_net_client::SocialRelationRemovedRequested> removed,
                        engine::MessageWriter<yeln_net_client::SendWorldMessage> world,
                        engine::ResMut<yeln_dfm_client::focus::DfmFocusTarget> focus_res,
                        engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages, MsnActionQueries q) {
    // Most frames nothing is clicked and no box waits to be set up.
    if (activations.read().is_empty() && closed.read().is_empty() && !(input_res->mode && !input_res->dialog_prepared))
        return;
    // The loops work on these copies, and a continue inside them skips only one press, never the
    // write-back at the end.
    DfmMsnState msn = *msn_res;
    MsnSocialInputState input = *input_res;
    DfmDialogState dialog = *dialog_res;
    yeln_dfm_client::focus::DfmFocusTarget focus = *focus_res;
    // Views are enough here because the lines are constants that outlive the call.
    std::vector<std::string_view> told;

    for (const auto& c : closed.read()) {
        // Closing the box any other way ends its purpose.
        if (engine::text::ascii_iequals(c.form_name, INPUT_FORM) && input.mode) {
            // finish_social_input would be wrong at this point: its toggle would open the form
            // that has just closed.
            input.mode.reset();
            input.resource_key.reset();
            input.dialog_prepared = false;
            yeln_dfm_client::controller::dialog::release_input_box(dialog, INPUT_OWNER);
        }
    }

    for (const auto& a : activations.read()) {
        const std::string form = engine::text::ascii_upper(a.form_name);
        if (form == "FORMMSN" && a.component_id && a.tag) {
            const std::uint32_t id = *a.component_id, tag = *a.tag;
            if (id == 22 && tag == 0) begin_social_input("friend", a.owner, input, dialog, toggles);
            // The else belongs to this test, so a press either tells the player to select someone
            // or removes the selected friend, never both. The blacklist pair below works the same
            // way.
            if (id == 22 && tag == 1 && !msn.selected_friend) told.push_back(NO_FRIEND_SELECTED);
            else if (id == 22 && tag == 1)
                remove_selected(msn.friends, msn.selected_friend, [](const auto& f) { return f.character_id; },
                                *session, "friend", removed);
            if (id == 42 && tag == 0) begin_social_input("blacklist", a.owner, input, dialog, toggles);
            if (id == 42 && tag == 1 && !msn.selected_blocked) told.push_back(NO_BLOCKED_SELECTED);
            else if (id == 42 && tag == 1)
                remove_selected(msn.blocked, msn.selected_blocked, [](const auto& b) { return b.id; }, *session,
                                "blacklist", removed);
            if (id == 73 && tag == 0) begin_social_input("guild", a.owner, input, dialog, toggles);
            // The character id is required up front because the leader test compares it with the
            // guild's data.
            if (id == 73 && tag == 3 && session->character_id) {
                if (!msn.guild) told.push_back(NOT_IN_A_GUILD);
                else if (!is_guild_leader(*msn.guild, session->character_id->to_string())) told.push_back(ONLY_THE_LEADER_POSTS);
                else begin_social_input("guild_bulletin", a.owner, input, dialog, toggles);
            }
            if (id == 73 && tag == 6) input.show_offline_members = !input.show_offline_members;
            if (id == 93 && tag == 3) toggles.write({std::string(game_keys::LEGION_MANAGEMENT_FORM), a.owner});
        } else if (form == "FORMARMYMANAGE" && a.component_id == 11u && a.tag && *a.tag >= 1 && *a.tag <= 11) {
            // Tags run from 1 to 11 and the table from 0, so tag 1 takes entry 0 and tag 11 entry
            // 10. The key is stored before the claim and dropped again if the claim fails.
            input.resource_key = std::string(LEGION_RESOURCE_KEYS[*a.tag - 1]);
            if (!begin_social_input("legion_resource", a.owner, input, dialog, toggles)) input.resource_key.reset();
        } else if (form == "FORMINPUT" && input.mode &&
                   yeln_dfm_client::controller::dialog::holds_input_box(dialog, INPUT_OWNER)) {
            // The box is shared, so its buttons are acted on only while the messenger holds it and
            // has a purpose set; presses meant for another owner fall through.
            const std::string control = engine::text::ascii_upper(a.control_name);
            if (control == "BTNCANCEL") {
                finish_social_input(input, dialog, focus, toggles);
            } else if (control == "BTNOK" && *input.mode == "legion_resource") {
                const auto text = input_text(q, a.owner, "editdigit");
                if (!text) continue;
                const auto amount = parse_contribution_amount(*text);
                if (!amount) {
                    // The press on OK took the keys from the box; they go back to it.
                    told.push_back(NO_AMOUNT_TYPED);
                    focus.entity = input_edit(q, a.owner, "editdigit");
                    continue;
                }
                // Taking the key out of the state means one choice of resource can be sent only
                // once.
                const auto key = std::exchange(input.resource_key, std::nullopt);
                if (!key) continue;
                world.write({world_message(guild::LegionResourceContributionRequest{*key, *amount})});
                finish_social_input(input, dialog, focus, toggles);
            } else if (control == "BTNOK") {
                const std::string text(engine::text::trim(input_text(q, a.owner, "editstring").value_or("")));
                const std::string mode = *input.mode;
                // An empty bulletin is allowed and clears the guild's text; an empty name is
                // refused, and blanks alone count as empty after the trim.
                if (text.empty() && mode != "guild_bulletin") {
                    told.push_back(NO_NAME_TYPED);
                    focus.entity = input_edit(q, a.owner, "editstring");
                    continue;
                }
                if (mode == "guild") {
                    world.write({world_message(guild::GuildInviteRequest{text})});
                } else if (mode == "guild_bulletin") {
                    // The new text shows locally before the server answers, and the exchange keeps
                    // the former one in bulletin_rollback.
                    if (msn.guild) input.bulletin_rollback = std::exchange(msn.guild->bulletin, text);
                    world.write({world_message(guild::GuildBulletinUpdateRequest{text})});
                } else if (session->character_id) {
                    // For names the mode doubles as the relation, "friend" or "blacklist", the
                    // same words remove_selected sends. Renaming a mode would change the request.
                    by_name.write({*session->character_id, text, mode});
                }
                finish_social_input(input, dialog, focus, toggles);
            }
        }
    }

    // Runs each frame until the form is displayed; the early return above lets these frames
    // through because a mode is set but not yet prepared.
    if (input.mode && !input.dialog_prepared &&
        yeln_dfm_client::controller::dialog::holds_input_box(dialog, INPUT_OWNER)) {
        if (const auto form = shown_input_form(q)) {
            prepare_dialog(commands, *form, input, msn, shared->bundle, focus, q);
            // Set only after the controls were filled. Without it the next frame would fill them
            // again and wipe what the player is typing.
            input.dialog_prepared = true;
        }
    }
    // Each resource is stored only if it differs from its copy, so a frame that ends where it
    // began does not mark them as changed.
    msn_res.set_if_neq(std::move(msn));
    input_res.set_if_neq(std::move(input));
    dialog_res.set_if_neq(std::move(dialog));
    focus_res.set_if_neq(std::move(focus));
    // Write access is taken per line, so the message state stays untouched when there is nothing
    // to tell.
    for (const auto line : told) messages.write().push(line);
}

// Refusals are recognised by how the error text begins, so the two prefixes must match what the
// network side writes. Other errors are passed over here.
void tell_refused_relation_changes(engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors,
                                   engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages) {
    // The menus change the lists at once and the name box closes before the
    // answer: a refusal must not pass for a change made.
    for (const auto& e : errors.read()) {
        if (e.message.starts_with(yeln_net_client::ADD_RELATION_FAILED))
            messages.write().push("The server did not add the player to your list.");
        else if (e.message.starts_with(yeln_net_client::REMOVE_RELATION_FAILED))
            messages.write().push("The server did not remove the player from your list.");
    }
}

void plugin(engine::App& app) {
    app.add_message<yeln_net_client::NetworkErrorEvent>();
    app.add_systems(engine::Update, tell_refused_relation_changes);
    app.init_resource<MsnSocialInputState>();
    app.init_resource<MsnSkinCache>();
    app.init_resource<MsnRenderMemory>();
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    // Chained so that tick_msn_ui runs after the presses are handled and can draw their result in
    // the same frame.
    app.add_systems(engine::Update, engine::chain(handle_msn_actions, tick_msn_ui));
}

}  // namespace yeln_client::dfm_msn_ui
