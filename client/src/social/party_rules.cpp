/*
 * Holds the decisions behind the party panels, the context menu and the invitation dialog, with no
 * access to entities or queries: inputs come in as arguments and results go back as values. For
 * the menu, menu_facts reduces a request and the state to flags, menu_entries turns the flags into
 * actions, and action_label and action_message give each action its text and its server message.
 * The invitation dialog is a state machine advanced by step_invite_dialog, whose progress lives in
 * the caller's PartyUiState, DfmDialogState and InviteDialogMemory. That function and its helper
 * take_answered are the only ones that change their arguments.
 */
#include "social/party_rules.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "engine/core/text.hpp"

namespace yeln_client::dfm_party_ui {

namespace c2s = yeln_protocol::client_to_server;
using dfm_buff_status_ui::DfmBuffStatusEntry;
using engine::text::ascii_iequals;
using engine::text::trim;

// Compares parsed ids rather than text. A text that does not parse matches nothing, not even an
// identical text, so two empty or broken ids never count as the same character.
bool same_character(std::string_view a, std::string_view b) {
    const auto left = yeln_types::CharacterId::parse(a);
    const auto right = yeln_types::CharacterId::parse(b);
    return left && right && *left == *right;
}

// With no own character selected the answer is false, so nobody is taken for the player.
bool same_character(const std::optional<yeln_types::CharacterId>& own, std::string_view other) {
    if (!own) return false;
    const auto parsed = yeln_types::CharacterId::parse(other);
    return parsed && *parsed == *own;
}

// The pointers refer into the party passed in, so they hold only as long as that snapshot is
// neither replaced nor changed. The server's order is kept and the player's own entry is left out;
// without an own id nobody is left out.
std::vector<const WorldPartyMemberDto*> shown_members(const std::optional<WorldPartySnapshotDto>& party,
                                                      const std::optional<yeln_types::CharacterId>& own) {
    std::vector<const WorldPartyMemberDto*> out;
    if (!party) return out;
    for (const auto& m : party->members) {
        // Tested before a member is added and after own entries were skipped, so the player's own
        // entry does not use up a place.
        if (out.size() == MAX_SHOWN_MEMBERS) break;
        if (own && same_character(own, m.character.id)) continue;
        out.push_back(&m);
    }
    return out;
}

// A maximum below 1 gives an empty bar and avoids dividing by zero. Values outside the range are
// clamped: 150 of 100 gives 1, -5 of 100 gives 0.
float fill_ratio(std::int32_t current, std::int32_t max) {
    if (max < 1) return 0.0f;
    return static_cast<float>(std::clamp(static_cast<double>(current) / static_cast<double>(max), 0.0, 1.0));
}

// Written as a negation so that a NaN on either side counts as moved; a plain greater-than test
// would call it unchanged.
bool ratio_moved(float before, float after) { return !(std::fabs(after - before) <= FLT_EPSILON); }

// Prefers the right side of the panel and moves to the left side when the tooltip would cross the
// window's right margin.
glm::vec2 place_vitals_tooltip(glm::vec2 panel_top_left, glm::vec2 panel_size, glm::vec2 window_size) {
    float top = panel_top_left.y + MENU_EDGE;
    if (top + TOOLTIP_HEIGHT > window_size.y - MENU_EDGE) top = window_size.y - (TOOLTIP_HEIGHT + MENU_EDGE);
    // Applied after the shift upwards, so in a window too short for the tooltip its top stays
    // visible and the bottom is cut off.
    top = std::max(top, MENU_EDGE);
    const float right = panel_top_left.x + panel_size.x + MENU_EDGE;
    const float left = window_size.x - MENU_EDGE < right + TOOLTIP_WIDTH
                           ? std::max(panel_top_left.x - (TOOLTIP_WIDTH + MENU_EDGE), MENU_EDGE)
                           : right;
    return {left, top};
}

std::array<std::string, 4> vitals_tooltip_rows(std::string_view class_name, const MemberVitals& v) {
    // Negative values are shown as 0, so -3 of 120 reads "0 / 120". The level is printed as it is.
    const auto n = [](std::int32_t x) { return std::to_string(std::max(x, 0)); };
    return {"Class: " + std::string(class_name), "Level: " + std::to_string(v.level),
            "HP: " + n(v.current_hp) + " / " + n(v.max_hp), "MP: " + n(v.current_mp) + " / " + n(v.max_mp)};
}

std::vector<DfmBuffStatusEntry> status_row(std::vector<DfmBuffStatusEntry> active) {
    // Statuses without an expiry are stored with +infinity, or flagged permanent.
    const auto expiry = [](const DfmBuffStatusEntry& e) {
        // The permanent flag wins over whatever expires_at holds, so both ways of storing an
        // endless status sort alike.
        return e.permanent ? std::numeric_limits<double>::infinity() : e.expires_at;
    };
    // Soonest to expire comes first: 30, infinity and 12 become 12, 30, infinity. strong_order
    // ranks every double, NaN too, which keeps the comparison valid for the sort. Equal times fall
    // back to the skill id, so the icons do not swap places between calls.
    std::ranges::stable_sort(active, [&](const DfmBuffStatusEntry& a, const DfmBuffStatusEntry& b) {
        const auto order = std::strong_order(expiry(a), expiry(b));
        if (order != 0) return order < 0;
        return a.skill_id < b.skill_id;
    });
    // Cut after sorting, so the statuses that last longest, permanent ones first of all, are what
    // a full row leaves out.
    if (active.size() > MAX_STATUSES_PER_ROW) active.resize(MAX_STATUSES_PER_ROW);
    return active;
}

// Pairs each action with its place in the resource texts and an English fallback. There is no
// default case, so a compiler can warn when a new action is missing here; the return at the end
// covers values outside the enum.
ActionLabel action_label(PartyContextAction action) {
    switch (action) {
        case PartyContextAction::AddFriend: return {"FormPlayerBrowse", 21, "Add Friend"};
        case PartyContextAction::PrivateMessage: return {"uimsn", 11, "Private Message"};
        case PartyContextAction::PartyInvite: return {"uimsn", 9, "Party Invite"};
        case PartyContextAction::Observation: return {"FormPlayerBrowse", 24, "Observation"};
        case PartyContextAction::Deal: return {"FormPlayerBrowse", 25, "Deal"};
        case PartyContextAction::InviteToRide: return {"FormPlayerBrowse", 26, "Invite to Ride"};
        case PartyContextAction::Blacklist: return {"FormPlayerBrowse", 104, "Blacklist"};
        case PartyContextAction::DeleteFriend: return {"uimsn", 13, "Delete Friend"};
        case PartyContextAction::PromoteToLeader: return {"uiparty", 20, "Promote to Leader"};
        case PartyContextAction::KickMember: return {"uimlist", 103, "Kick Member"};
        case PartyContextAction::LeaveParty: return {"uiparty", 13, "Leave Party"};
    }
    return {"", 0, ""};
}

std::string resolve_action_label(const yeln_dfm::DfmResourceBundle& bundle, PartyContextAction action) {
    const ActionLabel label = action_label(action);
    const auto text = bundle.resolve(label.section, label.index);
    // A blank text counts as missing here, unlike in bundle_or, so a menu row does not end up
    // without a label.
    if (text && !trim(*text).empty()) return std::string(*text);
    return std::string(label.fallback);
}

// The first matching rule wins: friend list, then self, then party member, then any other player.
// For a riding member seen by the leader this gives eight entries, from Add Friend to Kick Member.
std::vector<PartyContextAction> menu_entries(const MenuFacts& f) {
    using A = PartyContextAction;
    if (f.from_friend_list) return {A::PrivateMessage, A::PartyInvite, A::DeleteFriend};
    // Outside a party the player's own menu has no entries, so callers must cope with an empty
    // list.
    if (f.self) return f.in_party ? std::vector<A>{A::LeaveParty} : std::vector<A>{};
    if (f.member) {
        std::vector<A> out{A::AddFriend, A::PrivateMessage, A::Observation, A::Deal};
        if (f.riding) out.push_back(A::InviteToRide);
        out.push_back(A::Blacklist);
        if (f.leader) out.insert(out.end(), {A::PromoteToLeader, A::KickMember});
        return out;
    }
    return {A::AddFriend, A::PrivateMessage, A::PartyInvite, A::Observation, A::Deal, A::Blacklist};
}

MenuFacts menu_facts(const PartyContextRequest& request, const PartyUiState& state,
                     const std::optional<yeln_types::CharacterId>& own, bool riding) {
    MenuFacts f;
    f.from_friend_list = request.from_friend_list;
    f.self = same_character(own, request.character_id);
    f.in_party = state.party.has_value();
    // in_party is tested first here and for the leader below; it guards the access to a party that
    // may be absent.
    f.member = f.in_party && std::ranges::any_of(state.party->members, [&](const WorldPartyMemberDto& m) {
                   return same_character(m.character.id, request.character_id);
               });
    f.leader = f.in_party && same_character(own, state.party->leader_character_id);
    f.riding = riding;
    return f;
}

float menu_height(std::size_t entries) { return MENU_ROW_HEIGHT * static_cast<float>(entries) + 20.0f; }

glm::vec2 clamp_menu_position(glm::vec2 wanted, float height, std::optional<glm::vec2> window_size) {
    if (!window_size) return wanted;
    // In a window narrower than the menu plus its margins the difference would fall below
    // MENU_EDGE, even under zero. Raising it keeps the menu's top left corner inside, and the far
    // side overflows instead.
    const float max_x = std::max(MENU_EDGE, window_size->x - MENU_WIDTH - MENU_EDGE);
    const float max_y = std::max(MENU_EDGE, window_size->y - height - MENU_EDGE);
    return {std::max(MENU_EDGE, std::min(wanted.x, max_x)), std::max(MENU_EDGE, std::min(wanted.y, max_y))};
}

// Covers the actions that go out as a world message. The rest, such as Add Friend or Observation,
// give nullopt and are left to the caller. Deal and Invite to Ride share one message and differ
// only in its kind.
std::optional<c2s::ClientToServer> action_message(PartyContextAction action, const std::string& target_id) {
    switch (action) {
        case PartyContextAction::PartyInvite: return c2s::ClientToServer{c2s::PartyInvite{target_id}};
        case PartyContextAction::Deal: return c2s::ClientToServer{c2s::TradeInvite{target_id, "trade"}};
        case PartyContextAction::InviteToRide: return c2s::ClientToServer{c2s::TradeInvite{target_id, "taxi"}};
        case PartyContextAction::PromoteToLeader: return c2s::ClientToServer{c2s::PartyPromote{target_id}};
        case PartyContextAction::KickMember: return c2s::ClientToServer{c2s::PartyKick{target_id}};
        case PartyContextAction::LeaveParty: return c2s::ClientToServer{c2s::PartyLeave{}};
        default: return std::nullopt;
    }
}

// Replaces every %s with the value and %% with a single percent sign: "%s: 100%%" with "Ann" gives
// "Ann: 100%". Any other percent sign, also one at the very end, is kept. The inserted value is
// not scanned again, so a name containing %s stays as it is.
std::string fill_template(std::string_view text, std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            out += value;
            ++i;
        } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

std::string bundle_or(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section, std::uint32_t index,
                      std::string_view fallback) {
    const auto text = bundle.resolve(section, index);
    return std::string(text ? *text : fallback);
}

std::string prompt_for(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t index, std::string_view fallback,
                       std::string_view name) {
    return std::string(trim(fill_template(bundle_or(bundle, "uirqsign", index, fallback), trim(name))));
}

// Answers one invitation, party before trade. This must be the order in which invite_dialog_text
// picks its text, or the answer would go to an invitation the player was not shown. A second
// pending one stays for the next opening of the box.
void take_answered(PartyUiState& state, bool accepted, std::vector<c2s::ClientToServer>& answers) {
    if (state.pending_party_invite) {
        answers.push_back({c2s::PartyInviteResponse{accepted, state.pending_party_invite->id}});
        state.pending_party_invite.reset();
    } else if (state.pending_trade_invite) {
        answers.push_back({c2s::TradeInviteResponse{accepted, state.pending_trade_invite->id}});
        state.pending_trade_invite.reset();
    }
}

}  // namespace

std::optional<InviteDialogText> invite_dialog_text(const PartyUiState& state,
                                                   const yeln_dfm::DfmResourceBundle& bundle) {
    InviteDialogText t;
    if (state.pending_party_invite) {
        t.title = bundle_or(bundle, "uirqsign", 2, "Party Invite");
        t.prompt = prompt_for(bundle, 102, "%s invites you to their party.", state.pending_party_invite->from_name);
    } else if (state.pending_trade_invite && ascii_iequals(state.pending_trade_invite->kind, "taxi")) {
        t.title = "Ride Invite";
        t.prompt = std::string(trim(state.pending_trade_invite->from_name)) + " invites you to ride on their mount.";
    } else if (state.pending_trade_invite) {
        t.title = bundle_or(bundle, "uirqsign", 1, "Trade Invite");
        t.prompt = prompt_for(bundle, 101, "%s invites you to trade.", state.pending_trade_invite->from_name);
    } else {
        return std::nullopt;
    }
    t.accept = bundle_or(bundle, "uigeneral", 16, "Accept");
    t.decline = bundle_or(bundle, "uigeneral", 17, "Deny");
    return t;
}

// Advances the dialog by one frame. In the usual course the first call claims the box and asks for
// it to open, a later one sees it shown and has the text written, and a further one takes the
// player's answer, releases the box and closes it. The caller must carry out the returned step, as
// the state already assumes it was done.
InviteDialogStep step_invite_dialog(PartyUiState& state, yeln_dfm_client::controller::dialog::DfmDialogState& dialog,
                                    const InviteDialogFrame& frame, InviteDialogMemory& memory) {
    namespace dialogs = yeln_dfm_client::controller::dialog;
    InviteDialogStep step;
    // Read once before anything below claims or releases the box, so it describes the ownership at
    // the start of the frame.
    const bool owner = dialogs::holds_message_box(dialog, MESSAGE_BOX_OWNER);
    // A box closed under an invitation declines it.
    if (frame.box_closed && state.invite_dialog_open && memory.shown_since_open) {
        take_answered(state, false, step.answers);
        state.invite_dialog_open = false;
        dialogs::release_message_box(dialog, MESSAGE_BOX_OWNER);
        return step;
    }
    // The invitations went (the world was left): let go of the box.
    if (!state.invite_dialog_open && owner) dialogs::release_message_box(dialog, MESSAGE_BOX_OWNER);
    if (!state.pending_party_invite && !state.pending_trade_invite) {
        if (state.invite_dialog_open) {
            state.invite_dialog_open = false;
            dialogs::release_message_box(dialog, MESSAGE_BOX_OWNER);
            // Toggled only when visible, since a toggle of a hidden box would open it.
            step.toggle_box = frame.box_shown;
        }
        return step;
    }
    if (!state.invite_dialog_open) {
        // Another dialog shows or holds the box: wait for it.
        if (frame.box_shown || !dialogs::claim_message_box(dialog, MESSAGE_BOX_OWNER)) return step;
        state.invite_dialog_open = true;
        // Reset on each opening, so that a close or an answer from before the box appears is not
        // taken as the player's decision.
        memory.shown_since_open = false;
        step.toggle_box = true;
        return step;
    }
    if (!owner) {
        // Someone took the box from under the dialog: show it again later.
        state.invite_dialog_open = false;
        return step;
    }
    // An answer before the box was ever on screen is the controller's reading
    // of an earlier close, not the player's.
    const auto answer = std::exchange(dialog.confirm_answer, std::nullopt);
    // The exchange above has emptied the answer either way, so one that arrives too early is
    // dropped and cannot take effect in a later frame.
    if (answer && memory.shown_since_open) {
        take_answered(state, *answer, step.answers);
        state.invite_dialog_open = false;
        dialogs::release_message_box(dialog, MESSAGE_BOX_OWNER);
        step.toggle_box = frame.box_shown;
        return step;
    }
    // Comes after the answer test, so answers count only from the frame after the box was first
    // seen. The texts are asked for on every frame the box is visible, which also picks up a
    // replaced invitation.
    if (frame.box_shown) memory.shown_since_open = true;
    step.write_dialog = frame.box_shown;
    return step;
}

}  // namespace yeln_client::dfm_party_ui
