/*
 * Turns the server's party and trade events into PartyUiState and chat lines, and keeps the shared
 * message box, the trade window and the watch window in step with that state. receive_party_events
 * feeds apply_party_event, and the two sync functions read the result and write captions. The
 * invitation decisions come from step_invite_dialog; here its answers, toggles and texts are only
 * carried out. Forms open and close through one and the same toggle message, so what is on screen
 * has to be checked before one is sent. State is changed on a copy and written back by comparison,
 * so that an idle frame marks nothing as changed.
 */
#include "social/party_invites.hpp"

#include <algorithm>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "forms/dfm_caption_util.hpp"
#include "hud/hud_nodes.hpp"
#include "yeln_dfm_client/skill_data.hpp"

namespace yeln_client::dfm_party_ui {

namespace {

using engine::Entity;
using engine::text::ascii_iequals;
using yeln_dfm_client::widget::DfmCaption;
namespace social = yeln_protocol::social_state;

constexpr std::uint32_t PROMPT_COLOR = 0xFFB8E2F5u;

// Scans all controls and takes the first match. The form root must match as well as the name,
// because the query spans every form's controls; case is ignored.
std::optional<Entity> control_named(const FormControlQueries& q, Entity root, std::string_view name) {
    for (auto [e, control, owner] : q.controls)
        if (owner.form_root == root && ascii_iequals(control.name, name)) return e;
    return std::nullopt;
}

// For controls that are told apart by component id and tag instead of by name. Both numbers must
// match, since the same id serves several controls: the mount lines in the watch window share id
// 10 and differ only in tag.
std::optional<Entity> control_tagged(const FormControlQueries& q, Entity root, std::uint32_t id, std::uint32_t tag) {
    for (auto [e, control, owner] : q.controls)
        if (owner.form_root == root && control.component_id == id && control.tag == tag) return e;
    return std::nullopt;
}

// A missing control is skipped quietly, so callers can pass a lookup result straight in without
// testing it. The caption is built whole on each call and the helper compares it with the present
// one, which is what makes calling this repeatedly acceptable.
void write_caption(engine::Commands& commands, FormControlQueries& q, std::optional<Entity> control, std::string text,
                   std::uint8_t variant, std::uint8_t alignment, std::uint32_t color) {
    if (!control) return;
    DfmCaption c;
    c.text = std::move(text);
    c.variant = variant;
    c.alignment = alignment;
    c.color = color;
    c.font_size = 12.0f;
    dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.caption_entities, q.captions, *control, c);
}

// The box's instance when its root exists and is displayed.
std::optional<Entity> shown_box(const yeln_dfm_client::form::lifecycle::DfmFormRegistry& registry,
                                const FormControlQueries& q) {
    const auto root = registry.get_instance(MESSAGE_BOX_FORM);
    if (!root) return std::nullopt;
    // A hidden form can keep its instance in the registry, so finding a root does not yet mean the
    // player sees it; the display value decides.
    const auto node = q.nodes.get(*root);
    if (!node || (*node)->display == engine::Display::None) return std::nullopt;
    return root;
}

// The fallback stands in only when the bundle has no entry. An entry that exists but is empty is
// returned as it is.
std::string bundle_or(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section, std::uint32_t index,
                      std::string_view fallback) {
    const auto text = bundle.resolve(section, index);
    return std::string(text ? *text : fallback);
}

}  // namespace

// Tries the payload against each known event type in turn and returns false only when none fits,
// leaving state and chat untouched then. The time in now goes into the chat lines.
bool apply_party_event(const yeln_protocol::server_to_client::ServerToClient& message, PartyUiState& state,
                       yeln_dfm_client::controller::chat::DfmChatState& chat, double now) {
    const auto& payload = message.payload;
    if (const auto* e = std::get_if<social::PartyInviteEvent>(&payload)) {
        // The state has one slot for each kind of invitation, so a newer one takes the place of
        // the one held. A party and a trade invitation can be pending side by side.
        state.pending_party_invite = e->invite;
    } else if (const auto* e = std::get_if<social::PartyInviteResultEvent>(&payload)) {
        chat.push_incoming_message_with_flags("party", "System: " + e->message, now, 0);
    } else if (const auto* e = std::get_if<social::PartyUpdateEvent>(&payload)) {
        state.party = e->party;
        // menu_facts takes membership and leadership from the party, so a menu asked for while the
        // party existed would no longer fit once it is gone.
        if (!e->party) state.context_request.reset();
    } else if (const auto* e = std::get_if<social::TradeInviteEvent>(&payload)) {
        state.pending_trade_invite = e->invite;
    } else if (const auto* e = std::get_if<social::TradeInviteResultEvent>(&payload)) {
        chat.push_incoming_message_with_flags("system", "System: " + e->message, now, 0);
    } else if (const auto* e = std::get_if<social::TradeAcceptedEvent>(&payload)) {
        // Only the kind "trade" names a peer and asks for the window. An accepted "taxi" changes
        // nothing here, yet the event still counts as handled and the function returns true.
        if (ascii_iequals(e->kind, "trade")) {
            state.trade_peer = e->peer;
            state.trade_window_requested = true;
        }
    } else {
        return false;
    }
    return true;
}

void receive_party_events(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                          engine::ResMut<PartyUiState> state,
                          engine::ResMut<yeln_dfm_client::controller::chat::DfmChatState> chat,
                          engine::Res<engine::Time<>> time,
                          engine::Res<engine::State<client_state::ClientState>> client_state) {
    if (client_state->get() != client_state::ClientState::InGame) {
        // Outside the world everything tied to it is dropped, invitations included. Clearing a
        // copy and comparing means that only the first frame after leaving marks the state as
        // changed. With invite_dialog_open false, step_invite_dialog then lets go of the message
        // box if it still holds it.
        PartyUiState cleared = *state;
        cleared.party.reset();
        cleared.pending_party_invite.reset();
        cleared.pending_trade_invite.reset();
        cleared.observe_target.reset();
        cleared.trade_peer.reset();
        cleared.context_request.reset();
        cleared.invite_dialog_open = false;
        cleared.trade_window_requested = false;
        state.set_if_neq(std::move(cleared));
        return;
    }
    for (const auto& e : events.read()) {
        // A fresh copy for each event, written back at the end of the round, so a second event in
        // the same batch builds on the first one's result.
        PartyUiState next = *state;
        // The log is edited in place without being marked, as copying it for a comparison would be
        // wasteful. The revision taken before the event tells afterwards whether a line was added,
        // and only then is the chat marked as changed.
        auto& log = chat.bypass_change_detection();
        const auto revision = log.revision;
        if (!apply_party_event(e.message, next, log, time->elapsed_secs_f64())) continue;
        if (log.revision != revision) chat.set_changed();
        state.set_if_neq(std::move(next));
    }
}

// Gathers what happened to the box, lets step_invite_dialog decide, then performs the result:
// answers to the server, a toggle of the box, and the texts while the box is visible.
void sync_party_invite_dialog(engine::Commands commands, engine::ResMut<PartyUiState> state,
                              engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                              engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                              engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                              engine::Res<yeln_dfm_client::form::DfmResources> resources, FormControlQueries q,
                              engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
                              engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
                              engine::Local<InviteDialogMemory> memory) {
    InviteDialogFrame frame;
    for (const auto& c : closed.read())
        if (ascii_iequals(c.form_name, MESSAGE_BOX_FORM)) frame.box_closed = true;
    // Taken before the step, so a toggle written below shows up here in a later frame at the
    // earliest. That is why opening the box and filling it with text never happen in the same
    // pass.
    const auto box = shown_box(*registry, q);
    frame.box_shown = box.has_value();

    // The step works on copies because it takes plain references; handing it the resources
    // directly would mark both as changed every frame.
    PartyUiState next_state = *state;
    auto next_dialog = *dialog;
    const InviteDialogStep step = step_invite_dialog(next_state, next_dialog, frame, *memory);
    state.set_if_neq(next_state);
    dialog.set_if_neq(std::move(next_dialog));
    // A step yields at most one answer, since it settles one invitation at a time.
    for (const auto& answer : step.answers) send.write({answer});
    if (step.toggle_box) toggles.write({std::string(MESSAGE_BOX_FORM), std::nullopt});
    // write_dialog is set only when the box was seen on screen; the second test guards the
    // dereference of box below.
    if (!step.write_dialog || !box) return;

    const auto text = invite_dialog_text(*state, resources->bundle);
    if (!text) return;
    for (const std::string_view name : {"Info1", "button1", "button2"}) {
        const auto control = control_named(q, *box, name);
        if (!control) continue;
        // The box is shared with other dialogs, so these controls are made visible here whatever
        // display they were left with. The node is written only when it differs.
        if (auto node = q.nodes.get(*control); node && (*node)->display != engine::Display::Flex) {
            engine::Node shown = **node;
            shown.display = engine::Display::Flex;
            node->set_if_neq(shown);
        }
        if (name == "Info1") write_caption(commands, q, control, text->title + "\n" + text->prompt, 3, 1, PROMPT_COLOR);
        else if (name == "button1") write_caption(commands, q, control, text->accept, 0, 1, 0xFFFFFFFFu);
        else write_caption(commands, q, control, text->decline, 0, 1, 0xFFFFFFFFu);
    }
}

// Opens the trade window on request and refreshes the captions of the watch and trade windows from
// the current state. Each form is skipped while it has no instance or node, so the order in which
// forms appear does not matter.
void sync_social_interaction_forms(
    engine::Commands commands, engine::ResMut<PartyUiState> state,
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
    engine::Res<yeln_dfm_client::form::DfmResources> resources,
    engine::ResOpt<yeln_dfm_client::controller::hud::DfmHeroHudState> hero,
    engine::ResOpt<portrait_capture::PortraitRenderTarget> portraits,
    engine::Query<const net::server_event_apply::RemotePlayer&> remote_players, FormControlQueries q,
    engine::Query<engine::Entity, engine::With<ObservePreviewImage>> previews,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles) {
    constexpr std::uint32_t WHITE = 0xFFFFFFFFu;
    const auto& bundle = resources->bundle;
    if (state->trade_window_requested) {
        const bool shown = [&] {
            const auto root = registry->get_instance(TRADE_FORM);
            if (!root) return false;
            const auto node = q.nodes.get(*root);
            return node && (*node)->display != engine::Display::None;
        }();
        // A toggle would close a window that is already open, so it is sent only for a hidden or
        // absent one.
        if (!shown) toggles.write({std::string(TRADE_FORM), std::nullopt});
        // Cleared in both cases so the request acts once. If the window was open already, it stays
        // open and merely gets the new peer's name further down.
        state.write().trade_window_requested = false;
    }

    // Opened from the bar with nobody chosen, the window says how to choose someone.
    if (const auto root = registry->get_instance(WATCH_FORM); root && !state->observe_target && q.nodes.contains(*root)) {
        write_caption(commands, q, control_named(q, *root, "label1"), std::string(WATCH_NOBODY), 3, 0, WHITE);
        write_caption(commands, q, control_named(q, *root, "label2"), std::string(WATCH_HOW), 3, 0, WHITE);
    }
    if (const auto root = registry->get_instance(WATCH_FORM); root && state->observe_target && q.nodes.contains(*root)) {
        const auto& [id, name] = *state->observe_target;
        // Stays null when the chosen player is not among the remote players. The name is still
        // shown from the state, while the level and mount lines become empty.
        const net::server_event_apply::RemotePlayer* watched = nullptr;
        for (const auto& p : remote_players)
            if (same_character(p.character_id, id)) watched = &p;
        // A negative class id is raised to 0 before the cast, because -1 would turn into
        // 4294967295 as an unsigned number.
        std::string level_text;
        if (watched)
            level_text = yeln_dfm_client::skill_data::resolve_class_name(
                             bundle, static_cast<std::uint32_t>(std::max(watched->class_id, 0))) +
                         "  Lv." + std::to_string(watched->level);
        write_caption(commands, q, control_named(q, *root, "label1"), name, 3, 0, WHITE);
        write_caption(commands, q, control_named(q, *root, "label2"), level_text, 3, 0, WHITE);
        if (const auto host = control_tagged(q, *root, 30, 0); host && portraits) {
            // The picture is spawned once and stays a child of the host. Without this look through
            // the children, every run would add another image on top.
            bool has_preview = false;
            if (const auto kids = q.children.get(*host))
                for (const Entity child : **kids) has_preview = has_preview || previews.contains(child);
            if (!has_preview) {
                commands.spawn(ObservePreviewImage{}, engine::ImageNode(portraits->second_preview),
                               hud_nodes::absolute_px(98, 4, 170, 350), engine::ZIndex{1}, engine::Pickable::ignore(),
                               engine::ChildOf{*host});
            }
        }
        // Without a mount four empty texts are written, which wipes the lines left by a mount
        // dismissed or by the player watched before.
        const auto* mount = watched && watched->active_mount ? &*watched->active_mount : nullptr;
        const std::array<std::string, 4> mount_texts =
            mount ? std::array<std::string, 4>{mount->mount_type, mount->name, std::to_string(mount->level),
                                               std::to_string(mount->speed)}
                  : std::array<std::string, 4>{};
        // Tags 2 to 5 map to entries 0 to 3: type, name, level and speed. Tag 4, for example, gets
        // entry 2, the level.
        for (std::uint32_t tag = 2; tag <= 5; ++tag)
            write_caption(commands, q, control_tagged(q, *root, 10, tag), mount_texts[tag - 2], 3, 0, WHITE);
    }

    // Runs whether or not a trade is under way: without a peer the second name shows the hint on
    // how to find one, and without hero data the first name is empty.
    if (const auto root = registry->get_instance(TRADE_FORM); root && q.nodes.contains(*root)) {
        const auto label = [&](std::string_view control, std::string text) {
            write_caption(commands, q, control_named(q, *root, control), std::move(text), 3, 0, WHITE);
        };
        const auto button = [&](std::string_view control, std::string text) {
            write_caption(commands, q, control_named(q, *root, control), std::move(text), 0, 1, WHITE);
        };
        label("LabelCaption", bundle_or(bundle, "uip2p", 1, "Trade Window"));
        label("LabelPlayerName1", hero ? hero->name : std::string());
        label("LabelPlayerName2", state->trade_peer ? state->trade_peer->character.name : std::string(TRADE_NOBODY));
        button("GoldBtn", bundle_or(bundle, "uigeneral", 33, "Gold"));
        button("ConfirmBtn", bundle_or(bundle, "uigeneral", 2, "Confirm"));
        button("CancelBtn", bundle_or(bundle, "uip2p", 101, "Cancel Trade"));
    }
}

void handle_trade_window_buttons(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
    engine::Query<const engine::Node&> nodes,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
    engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages) {
    // Presses are collected first and acted on once. Two closing presses in one frame would
    // otherwise send two toggles, the second undoing the first.
    bool close = false;
    for (const auto& a : activations.read()) {
        if (!ascii_iequals(a.form_name, "FORMP2P")) continue;
        if (ascii_iequals(a.control_name, "CancelBtn") || ascii_iequals(a.control_name, "ConfirmBtn")) close = true;
        else if (ascii_iequals(a.control_name, "GoldBtn")) messages.write().push(TRADE_GOLD_REFUSAL);
    }
    if (!close) return;
    // A toggle of a hidden window would open it again.
    const auto root = registry->get_instance(TRADE_FORM);
    // A window without an instance gives no node, and the test below then sends nothing.
    const auto node = root ? nodes.get(*root) : std::nullopt;
    if (node && (*node)->display != engine::Display::None) toggles.write({std::string(TRADE_FORM), std::nullopt});
}

}  // namespace yeln_client::dfm_party_ui
