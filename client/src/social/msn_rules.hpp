#pragma once
// The messenger's rules as plain functions: list entries from the server's
// summaries, the leader check, the contribution amount, the organisation
// message's rows, the progress fraction, the legion figures and the key that
// decides when the list rows are built again.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/world.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_protocol/guild.hpp"

namespace yeln_client::dfm_msn_ui {

using yeln_dfm_client::controller::dialog::DfmMsnBlockedEntry;
using yeln_dfm_client::controller::dialog::DfmMsnFriendEntry;
using yeln_dfm_client::controller::dialog::DfmMsnState;

// Class and region texts for a summary; ids are never negative here.
struct SummaryTexts {
    std::function<std::string(std::uint32_t)> class_name;
    std::function<std::string(std::uint32_t)> region;
};
DfmMsnFriendEntry make_friend_entry(const yeln_net_client::SocialCharacterSummary& summary, const SummaryTexts& texts);
DfmMsnBlockedEntry make_blocked_entry(const yeln_net_client::SocialCharacterSummary& summary);

// Whether the character leads the guild; ids are compared as UUIDs, so
// letter case and spelling of the member's id do not matter.
bool is_guild_leader(const yeln_protocol::guild::GuildDto& guild, std::string_view own_character_id);

// A contribution typed into the amount box: blanks trimmed, an optional "+",
// digits only, 1 to the largest 64-bit value.
std::optional<std::uint64_t> parse_contribution_amount(std::string_view text);

// Rows of the guild message or legion bulletin: each line counts its
// characters over 88, rounded up, at least 1; an empty text has no lines.
std::uint64_t organization_message_rows(std::string_view text);
float organization_content_height(std::string_view text);

// The progress bar's fill for an organisation: full from level 5, empty
// without a requirement, else prestige over the requirement, at most 1.
float organization_progress_fraction(bool present, std::uint32_t level, std::uint64_t prestige,
                                     std::uint64_t experience_required);
template <class Organization>
float organization_progress(const std::optional<Organization>& o) {
    return o ? organization_progress_fraction(true, o->level, o->prestige, o->experience_required)
             : organization_progress_fraction(false, 0, 0, 0);
}

// The legion management form's figures in the order of its buttons.
inline constexpr std::array<std::string_view, 11> LEGION_RESOURCE_KEYS{
    "funds", "brick", "tile", "marble", "timber", "wrought_iron", "element_porcelain", "element_mud",
    "black_crystal", "core_wood", "admantine"};
std::array<std::uint64_t, 11> legion_resource_figures(const yeln_protocol::guild::LegionDto& legion);

// Height of the member or legion list's content for this many rows.
float report_content_height(std::size_t rows);
// The guild members the list shows: online ones, or all with the check box.
std::vector<std::size_t> shown_guild_members(const std::optional<yeln_protocol::guild::GuildDto>& guild,
                                             bool show_offline);
std::string_view member_role_text(const yeln_protocol::guild::GuildMemberDto& member);

// Everything the list rows show; equal keys mean the rows stay as they are.
struct MsnReportRenderKey {
    std::vector<DfmMsnFriendEntry> friends;
    std::vector<DfmMsnBlockedEntry> blocked;
    std::optional<yeln_protocol::guild::GuildDto> guild;
    std::optional<yeln_protocol::guild::LegionDto> legion;
    std::vector<std::string> expanded;  // ascending
    engine::Entity form;
    bool show_offline_members = false;
    bool operator==(const MsnReportRenderKey&) const = default;
};
MsnReportRenderKey make_render_key(const DfmMsnState& msn, const std::set<std::string>& expanded,
                                   engine::Entity form, bool show_offline);
// The same comparison without building a key.
bool render_key_matches(const MsnReportRenderKey& key, const DfmMsnState& msn, const std::set<std::string>& expanded,
                        engine::Entity form, bool show_offline);

// Drops expansions of guilds the legion no longer has (ASCII case ignored).
void prune_expanded_guilds(std::set<std::string>& expanded, const std::optional<yeln_protocol::guild::LegionDto>& legion);

}  // namespace yeln_client::dfm_msn_ui
