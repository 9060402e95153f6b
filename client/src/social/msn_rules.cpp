/*
 * Turns messenger, guild and legion data into the entries, figures, row counts and heights that
 * the lists show. The functions keep no state of their own and work from their arguments.
 * make_render_key copies what the rows were built from, and render_key_matches later holds that
 * copy against the live state; the expanded names can be compared in step because a set iterates
 * in ascending order.
 */
#include "social/msn_rules.hpp"

#include <algorithm>

#include "engine/core/text.hpp"
#include "social/chat_text_rules.hpp"
#include "yeln_types/character_id.hpp"

namespace yeln_client::dfm_msn_ui {

namespace {
constexpr std::uint64_t MESSAGE_ROW_CHARS = 88;
constexpr float ROW_HEIGHT = 22.0f;
constexpr float LIST_HEIGHT = 147.0f;

// -1 becomes 0; a bare cast would turn it into 4294967295 and ask for a text under that id.
std::uint32_t non_negative(std::int32_t id) {
    return id < 0 ? 0u : static_cast<std::uint32_t>(id);
}
}  // namespace

DfmMsnFriendEntry make_friend_entry(const yeln_net_client::SocialCharacterSummary& s, const SummaryTexts& texts) {
    DfmMsnFriendEntry e;
    e.character_id = s.character_id;
    e.name = s.name;
    e.class_name = texts.class_name ? texts.class_name(non_negative(s.class_id)) : std::string();
    e.level = std::to_string(s.level);
    e.region = texts.region ? texts.region(non_negative(s.region_res_id)) : std::string();
    return e;
}

DfmMsnBlockedEntry make_blocked_entry(const yeln_net_client::SocialCharacterSummary& s) {
    return {s.character_id, s.name};
}

// An own id that does not parse leads nothing, and a member whose id does not parse is passed
// over, so two unreadable ids never count as equal.
bool is_guild_leader(const yeln_protocol::guild::GuildDto& guild, std::string_view own_character_id) {
    const auto own = yeln_types::CharacterId::parse(own_character_id);
    if (!own) return false;
    return std::ranges::any_of(guild.members, [&](const yeln_protocol::guild::GuildMemberDto& m) {
        const auto id = yeln_types::CharacterId::parse(m.character_id);
        return id && *id == *own && m.role == yeln_protocol::guild::GuildMemberRoleDto::Leader;
    });
}

std::optional<std::uint64_t> parse_contribution_amount(std::string_view text) {
    const auto value = engine::text::parse_int_exact<std::uint64_t>(engine::text::trim(text));
    if (!value || *value == 0) return std::nullopt;
    return *value;
}

std::uint64_t organization_message_rows(std::string_view text) {
    std::uint64_t rows = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        // The end must be a real position: npos + 1 would wrap to 0 and the loop would start over
        // for ever. With it, "a\n" gives one row and "a\n\nb" gives three.
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::uint64_t chars = dfm_chat_palette_ui::char_count(line);
        // Adding 87 before dividing rounds up: 88 characters give 1 row, 89 give 2. A blank line
        // divides to 0 and is raised to 1.
        rows += std::max<std::uint64_t>((chars + MESSAGE_ROW_CHARS - 1) / MESSAGE_ROW_CHARS, 1);
        start = end + 1;
    }
    return rows;
}

float organization_content_height(std::string_view text) {
    // Five rows come to 93 and are raised to 104; six make 110.
    return std::max(17.0f * static_cast<float>(organization_message_rows(text)) + 8.0f, 104.0f);
}

float organization_progress_fraction(bool present, std::uint32_t level, std::uint64_t prestige,
                                     std::uint64_t required) {
    if (!present) return 0.0f;
    // Tested before the requirement, so a level 5 organisation with a requirement of 0 shows a
    // full bar. The zero test below then guards the division.
    if (level >= 5) return 1.0f;
    if (required == 0) return 0.0f;
    return std::min(static_cast<float>(prestige) / static_cast<float>(required), 1.0f);
}

std::array<std::uint64_t, 11> legion_resource_figures(const yeln_protocol::guild::LegionDto& legion) {
    std::array<std::uint64_t, 11> figures{};
    // Whole units of 10000, the rest dropped: funds of 25999 show as 2.
    figures[0] = legion.funds / 10000;
    for (const auto& r : legion.resources) {
        if (r.resource_key == "funds") continue;
        // Starts at 1 so that slot 0 keeps the funds. An unknown key matches no slot, a resource
        // not listed stays 0, and of a repeated key the last quantity stays.
        for (std::size_t i = 1; i < LEGION_RESOURCE_KEYS.size(); ++i)
            if (LEGION_RESOURCE_KEYS[i] == r.resource_key) figures[i] = r.quantity;
    }
    return figures;
}

float report_content_height(std::size_t rows) {
    return std::max(ROW_HEIGHT * static_cast<float>(std::max<std::size_t>(rows, 1)), LIST_HEIGHT);
}

// The results are positions in guild->members, not row numbers: with the second of three members
// offline they are 0 and 2.
std::vector<std::size_t> shown_guild_members(const std::optional<yeln_protocol::guild::GuildDto>& guild,
                                             bool show_offline) {
    std::vector<std::size_t> shown;
    if (!guild) return shown;
    for (std::size_t i = 0; i < guild->members.size(); ++i)
        if (show_offline || guild->members[i].online) shown.push_back(i);
    return shown;
}

std::string_view member_role_text(const yeln_protocol::guild::GuildMemberDto& m) {
    using Role = yeln_protocol::guild::GuildMemberRoleDto;
    if (m.role == Role::Leader) return "Guild Leader";
    if (m.role == Role::Deputy) return "Deputy Guild Leader";
    return m.online ? "Online" : "Offline";
}

MsnReportRenderKey make_render_key(const DfmMsnState& msn, const std::set<std::string>& expanded,
                                   engine::Entity form, bool show_offline) {
    return {msn.friends, msn.blocked, msn.guild, msn.legion, {expanded.begin(), expanded.end()}, form, show_offline};
}

bool render_key_matches(const MsnReportRenderKey& key, const DfmMsnState& msn, const std::set<std::string>& expanded,
                        engine::Entity form, bool show_offline) {
    // The cheap comparisons come first. A field added to the key must be compared here too, or its
    // change would leave old rows standing.
    return key.form == form && key.show_offline_members == show_offline && key.friends == msn.friends &&
           key.blocked == msn.blocked && key.guild == msn.guild && key.legion == msn.legion &&
           std::ranges::equal(key.expanded, expanded);
}

void prune_expanded_guilds(std::set<std::string>& expanded,
                           const std::optional<yeln_protocol::guild::LegionDto>& legion) {
    std::erase_if(expanded, [&](const std::string& name) {
        if (!legion) return true;
        return std::ranges::none_of(legion->guilds, [&](const auto& g) { return engine::text::ascii_iequals(g.name, name); });
    });
}

}  // namespace yeln_client::dfm_msn_ui
