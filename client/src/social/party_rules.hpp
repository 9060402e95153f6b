#pragma once
// The party screens' rules on plain data: who is shown in which slot, the
// fill ratios and when an image is worth rebuilding, where the vitals box
// goes and what it says, which statuses a row shows, which entries a context
// menu offers and where it sits, what each entry sends, and the invitation
// dialog's steps over the shared message box.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "core/buff_status.hpp"
#include "core/party_ui_state.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_types/character_id.hpp"

namespace yeln_client::dfm_party_ui {

using party_ui::PartyContextRequest;
using party_ui::PartyUiState;
using yeln_protocol::party::WorldPartyMemberDto;
using yeln_protocol::party::WorldPartySnapshotDto;

inline constexpr std::size_t MAX_SHOWN_MEMBERS = 7;
inline constexpr std::size_t MAX_STATUSES_PER_ROW = 8;
inline constexpr std::string_view MESSAGE_BOX_FORM = "FORMMESSAGEBOX.DFM";
// The name the invitation dialog holds the shared message box under.
inline constexpr std::string_view MESSAGE_BOX_OWNER = "party invitation";

// Two character ids name the same character when both parse as UUIDs and the
// UUIDs are equal; letter case and braces do not matter, junk never matches.
bool same_character(std::string_view a, std::string_view b);
bool same_character(const std::optional<yeln_types::CharacterId>& own, std::string_view other);

// The members other than the local character (all when none is selected), in
// snapshot order, at most seven; slot n is entry n.
std::vector<const WorldPartyMemberDto*> shown_members(const std::optional<WorldPartySnapshotDto>& party,
                                                      const std::optional<yeln_types::CharacterId>& own);
// The list points into the snapshot: a temporary one would leave it dangling.
std::vector<const WorldPartyMemberDto*> shown_members(std::optional<WorldPartySnapshotDto>&& party,
                                                      const std::optional<yeln_types::CharacterId>& own) = delete;

// current / max clamped to [0, 1]; 0 when max is below 1.
float fill_ratio(std::int32_t current, std::int32_t max);
// A portrait image is recomposed only past the single-precision epsilon.
bool ratio_moved(float before, float after);

// The vitals box: its top-left corner in logical pixels next to a panel.
inline constexpr float TOOLTIP_WIDTH = 190.0f;
inline constexpr float TOOLTIP_HEIGHT = 86.0f;
glm::vec2 place_vitals_tooltip(glm::vec2 panel_top_left, glm::vec2 panel_size, glm::vec2 window_size);

struct MemberVitals {
    std::int32_t class_id = 0;
    std::uint32_t level = 0;
    std::int32_t current_hp = 0, max_hp = 0, current_mp = 0, max_mp = 0;
    bool operator==(const MemberVitals&) const = default;
};
// Class, level, HP and MP rows; negatives are written as 0.
std::array<std::string, 4> vitals_tooltip_rows(std::string_view class_name, const MemberVitals& v);

// A row's statuses: by expiry (none last), then skill, the first eight.
std::vector<dfm_buff_status_ui::DfmBuffStatusEntry> status_row(
    std::vector<dfm_buff_status_ui::DfmBuffStatusEntry> active);

// ---- context menu -------------------------------------------------------------

enum class PartyContextAction : std::uint8_t {
    AddFriend = 0,
    PrivateMessage = 1,
    PartyInvite = 2,
    Observation = 3,
    Deal = 4,
    InviteToRide = 5,
    Blacklist = 6,
    DeleteFriend = 7,
    PromoteToLeader = 8,
    KickMember = 9,
    LeaveParty = 10,
};

struct ActionLabel {
    std::string_view section;
    std::uint32_t index = 0;
    std::string_view fallback;
};
ActionLabel action_label(PartyContextAction action);
// The bundle's text, or the fallback when it has none or only blanks.
std::string resolve_action_label(const yeln_dfm::DfmResourceBundle& bundle, PartyContextAction action);

struct MenuFacts {
    bool from_friend_list = false;
    bool self = false;
    bool in_party = false;
    bool member = false;
    bool leader = false;
    bool riding = false;
};
// Empty: no menu.
std::vector<PartyContextAction> menu_entries(const MenuFacts& facts);
MenuFacts menu_facts(const PartyContextRequest& request, const PartyUiState& state,
                     const std::optional<yeln_types::CharacterId>& own, bool riding);

inline constexpr float MENU_WIDTH = 178.0f;
inline constexpr float MENU_ROW_HEIGHT = 22.0f;
inline constexpr float MENU_EDGE = 6.0f;
float menu_height(std::size_t entries);
// Keeps the menu 6 px inside the window; without a window, where asked.
glm::vec2 clamp_menu_position(glm::vec2 wanted, float height, std::optional<glm::vec2> window_size);

// What an entry writes on the world connection; none for the entries that
// act locally or through the social requests.
std::optional<yeln_protocol::client_to_server::ClientToServer> action_message(PartyContextAction action,
                                                                             const std::string& target_id);

// ---- invitations --------------------------------------------------------------

// Every "%s" replaced by the value, "%%" shown as one percent sign.
std::string fill_template(std::string_view text, std::string_view value);

struct InviteDialogText {
    std::string title;
    std::string prompt;
    std::string accept;
    std::string decline;
    bool operator==(const InviteDialogText&) const = default;
};
// The shown invitation's texts: the party one first; none with neither.
std::optional<InviteDialogText> invite_dialog_text(const PartyUiState& state, const yeln_dfm::DfmResourceBundle& bundle);

// One frame of the invitation dialog.
struct InviteDialogFrame {
    bool box_closed = false;  // the message box closed this frame
    bool box_shown = false;   // it has an instance and is displayed
};
struct InviteDialogStep {
    std::vector<yeln_protocol::client_to_server::ClientToServer> answers;
    bool toggle_box = false;    // open it, or close it after an answer
    bool write_dialog = false;  // fill the box's texts this frame
};
// Whether the box has been seen on screen since the dialog opened it: a close
// reported before that is the end of the box's earlier use, not a decline.
struct InviteDialogMemory {
    bool shown_since_open = false;
};
InviteDialogStep step_invite_dialog(PartyUiState& state, yeln_dfm_client::controller::dialog::DfmDialogState& dialog,
                                    const InviteDialogFrame& frame, InviteDialogMemory& memory);

}  // namespace yeln_client::dfm_party_ui
