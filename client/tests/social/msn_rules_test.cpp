/*
 * Checks the messenger's rules as plain function calls, with no app, world or form behind them.
 * Text and number rules run through tables of input and expected result, while the rules on
 * guilds, legions and friends build a small value and vary one thing at a time. The render key
 * tests tie two functions together: one builds a key from the shown data, the other compares that
 * data with an existing key, and both must give the same verdict.
 */
#include <gtest/gtest.h>

#include "social/msn_rules.hpp"

using namespace yeln_client::dfm_msn_ui;
namespace guild = yeln_protocol::guild;

// A leading plus and blanks around the number are accepted. Zero, a minus, a lone plus, an
// exponent and empty text give no amount. The largest 64-bit value still parses, and one more is
// refused instead of wrapping round to 0.
TEST(ContributionAmount, DigitsOnlyAboveZero) {
    const struct Case {
        const char* text;
        std::optional<std::uint64_t> amount;
    } cases[] = {
        {"+25", 25},
        {"  42 ", 42},
        {"18446744073709551615", 18446744073709551615ull},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"1e3", std::nullopt},
        {"18446744073709551616", std::nullopt},  // 2^64
    };
    for (const auto& c : cases) EXPECT_EQ(parse_contribution_amount(c.text), c.amount) << c.text;
}

// A line holds 88 characters and a started row counts in full: 88 is one row, 100 and 176 are two,
// 177 is three. Empty text has no rows, but an empty line ended by a break counts as one. The
// height never falls below 104 in these cases; six rows raise it to 110.
TEST(OrganizationMessage, RowsRoundUpPerLine) {
    const struct Case {
        std::string text;
        std::uint64_t rows;
        float height;
    } cases[] = {
        {"", 0, 104},
        {std::string(87, 'a'), 1, 104},
        {std::string(88, 'a'), 1, 104},
        {std::string(100, 'a'), 2, 104},
        {std::string(176, 'a'), 2, 104},
        {std::string(177, 'a'), 3, 104},
        {"a\nb\nc\nd\ne\nf", 6, 110},
        {"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n", 6, 110},  // a final break starts no line
        {"\n\n", 2, 104},
    };
    // Failures print the text's length, since the long and multi-line texts would be hard to read
    // in a message.
    for (const auto& c : cases) {
        EXPECT_EQ(organization_message_rows(c.text), c.rows) << c.text.size();
        EXPECT_EQ(organization_content_height(c.text), c.height);
    }
}

// Without an organization the fraction is 0 whatever the numbers say. A requirement of 0 cannot be
// divided by, so the level decides: 5 is full and 4 is empty. Otherwise it is prestige over
// requirement, 25 / 100 = 0.25, capped at 1 as for 300 / 100.
TEST(OrganizationProgress, Fractions) {
    const struct Case {
        bool present;
        std::uint32_t level;
        std::uint64_t prestige, required;
        float fraction;
    } cases[] = {
        {false, 9, 9, 9, 0.0f}, {true, 5, 0, 0, 1.0f}, {true, 4, 10, 0, 0.0f},
        {true, 2, 25, 100, 0.25f}, {true, 2, 300, 100, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(organization_progress_fraction(c.present, c.level, c.prestige, c.required), c.fraction);
}

// The stored id is in upper case with dashes, and it matches both the lower-case form and the one
// without dashes, so a plain string comparison would not do. Text that does not parse matches
// nobody.
TEST(GuildLeader, ComparesParsedIds) {
    guild::GuildDto g;
    g.members.push_back({.character_id = "6F9619FF-8B86-D011-B42D-00C04FC964FF", .role = guild::GuildMemberRoleDto::Leader});
    g.members.push_back({.character_id = "11111111-2222-3333-4444-555555555555", .role = guild::GuildMemberRoleDto::Deputy});
    EXPECT_TRUE(is_guild_leader(g, "6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    EXPECT_TRUE(is_guild_leader(g, "6f9619ff8b86d011b42d00c04fc964ff"));
    EXPECT_FALSE(is_guild_leader(g, "11111111-2222-3333-4444-555555555555"));  // a deputy
    EXPECT_FALSE(is_guild_leader(g, "not an id"));
}

TEST(LegionFigures, FundsInWholeCoinsAndMissingKeysZero) {
    guild::LegionDto l;
    // 15,209,999 / 10,000 is 1520.9999, and the fraction is cut off, not rounded up.
    l.funds = 15'209'999;
    // The funds entry of 99 must not replace the first figure, which comes from the legion's own
    // funds field.
    l.resources = {{"tile", 7, 0}, {"funds", 99, 0}, {"tile", 9, 0}, {"unshown", 5, 0}};
    const auto figures = legion_resource_figures(l);
    EXPECT_EQ(figures[0], 1520u);
    EXPECT_EQ(figures[1], 0u);  // no brick
    EXPECT_EQ(figures[2], 9u);  // the later entry wins
}

TEST(MsnRenderKey, EqualExactlyWhenTheShownDataIs) {
    DfmMsnState msn;
    msn.friends.push_back({"id", "Ann", "Warrior", "3", "", false});
    const engine::Entity form = engine::Entity{7, 0};
    // The names are given as b, a and come out as a, b, so the order in which guilds were expanded
    // cannot make two keys differ.
    const auto base = make_render_key(msn, {"b", "a"}, form, false);
    EXPECT_EQ(base.expanded, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(base, make_render_key(msn, {"a", "b"}, form, false));
    // This check and the next two each change one input: the expanded names, the form entity, then
    // the flag.
    EXPECT_NE(base, make_render_key(msn, {"a"}, form, false));
    EXPECT_NE(base, make_render_key(msn, {"a", "b"}, engine::Entity{8, 0}, false));
    EXPECT_NE(base, make_render_key(msn, {"a", "b"}, form, true));
    DfmMsnState selected = msn;
    selected.selected_friend = 0;  // a selection only recolours rows
    EXPECT_EQ(base, make_render_key(selected, {"a", "b"}, form, false));
    DfmMsnState renamed = msn;
    renamed.friends[0].name = "Bea";
    EXPECT_NE(base, make_render_key(renamed, {"a", "b"}, form, false));
    // The comparison that builds no key agrees.
    EXPECT_TRUE(render_key_matches(base, selected, {"b", "a"}, form, false));
    EXPECT_FALSE(render_key_matches(base, renamed, {"a", "b"}, form, false));
    EXPECT_FALSE(render_key_matches(base, msn, {"a"}, form, false));
    EXPECT_FALSE(render_key_matches(base, msn, {"a", "b"}, form, true));
}

TEST(GuildMembers, ShownListAndContentHeight) {
    std::optional<guild::GuildDto> g = guild::GuildDto{};
    g->members = {{.online = true}, {.online = false}, {.role = guild::GuildMemberRoleDto::Deputy, .online = true}};
    // The result holds positions in the full member list, not copies, so the second online member
    // keeps index 2 after the offline one is left out.
    EXPECT_EQ(shown_guild_members(g, false), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(shown_guild_members(g, true).size(), 3u);
    EXPECT_TRUE(shown_guild_members(std::nullopt, true).empty());
    // Three rows stay at the minimum of 147; twelve need more and grow the content to 264.
    EXPECT_EQ(report_content_height(3), 147.0f);
    EXPECT_EQ(report_content_height(12), 264.0f);
    EXPECT_EQ(member_role_text(g->members[1]), "Offline");
    EXPECT_EQ(member_role_text(g->members[2]), "Deputy Guild Leader");
    std::set<std::string> expanded{"Keep", "Gone"};
    guild::LegionDto legion;
    legion.guilds.push_back({.name = "KEEP"});
    // Names are compared without regard to case: KEEP preserves the entry, which stays spelled
    // Keep, and Gone is removed. Without a legion nothing stays expanded.
    prune_expanded_guilds(expanded, legion);
    EXPECT_EQ(expanded, (std::set<std::string>{"Keep"}));
    prune_expanded_guilds(expanded, std::nullopt);
    EXPECT_TRUE(expanded.empty());
}
