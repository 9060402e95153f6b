/*
 * Checks how character, guild and legion names are trimmed, spelled and refused, and how a chat
 * line splits into a command and its text. The name tests pass raw input through a normalizing
 * function and compare the outcome as one string built by `failure`. Character names and the two
 * group names follow different rules for length, letter case and forbidden terms, so a change to
 * one need not suit the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "yeln_domain/chat.hpp"
#include "yeln_domain/name_validation.hpp"

using namespace yeln_domain;
using namespace yeln_domain::name_validation;

namespace {
// The "ok:" prefix keeps an accepted name from being mistaken for an error text in the same
// comparison.
std::string failure(const std::expected<std::string, DomainError>& r) {
    return r ? "ok:" + *r : r.error().message();
}
}  // namespace

TEST(CharacterNames, CanonicalSpelling) {
    EXPECT_EQ(canonicalize_character_name("  alice  "), "Alice");
    EXPECT_EQ(canonicalize_character_name("mcDONALD"), "Mcdonald");
    EXPECT_EQ(canonicalize_character_name(" Jos\u00E9 "), "Jos\u00E9");
    EXPECT_EQ(canonicalize_character_name("\u3000 "), "");
}

TEST(CharacterNames, RulesInOrder) {
    // The empty term is contained in every name, so it has to be ignored; otherwise "bob" could
    // not pass.
    const std::vector<std::string> terms{"", "gm"};
    struct Case {
        std::string_view name;
        std::string expected;
    };
    const Case cases[] = {
        {"ab", "Invalid character name: character_name_too_short"},
        {std::string_view("abcdefghijklmnopqrs"), "Invalid character name: character_name_too_long"},
        {"abc1", "Invalid character name: character_name_letters_only"},
        {"\u00E9\u00E9", "Invalid character name: character_name_letters_only"},
        {"\u00E9", "Invalid character name: character_name_too_short"},
        {"Dogma", "Forbidden name term"},
        {"  bOB  ", "ok:Bob"},
        {"abcdefghijklmnopqr", "ok:Abcdefghijklmnopqr"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(normalize_character_name(c.name, terms)), c.expected) << c.name;
    // Terms are compared as given: an upper-case term never matches the lower-cased name.
    const std::vector<std::string> upper{"GM"};
    EXPECT_EQ(failure(normalize_character_name("Dogma", upper)), "ok:Dogma");
}

TEST(GuildAndLegionNames, LimitsInCharactersAndTermsLowerCased) {
    const std::vector<std::string> none;
    const std::vector<std::string> knight{"KNIGHT"};
    EXPECT_EQ(failure(normalize_guild_name("abcdefghi", none)), "Invalid character name: guild_name_too_long");
    EXPECT_EQ(failure(normalize_guild_name("   ", none)), "Invalid character name: guild_name_too_short");
    EXPECT_EQ(failure(normalize_guild_name("Red Moon", none)), "Invalid character name: guild_name_letters_only");
    EXPECT_EQ(failure(normalize_guild_name(" Knights ", none)), "ok:Knights");
    // Guild terms are lower-cased before the comparison, unlike those for characters, so "KNIGHT"
    // is found in "Knights".
    EXPECT_EQ(failure(normalize_guild_name("Knights", knight)), "Forbidden name term");
    EXPECT_EQ(failure(normalize_legion_name("abcdefghijklmnop", none)), "ok:abcdefghijklmnop");
    EXPECT_EQ(failure(normalize_legion_name("abcdefghijklmnopq", none)), "Invalid character name: legion_name_too_long");
    // Eight accented letters are eight characters: letters-only fails, not the length.
    EXPECT_EQ(failure(normalize_guild_name("\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9", none)),
              "Invalid character name: guild_name_letters_only");
    EXPECT_EQ(guild_name_key("  Knights\u00C4 "), "knights\u00E4");
    EXPECT_EQ(legion_name_key("ABC"), "abc");
    // An empty string passes the letters check, so the minimum length is what refuses a blank
    // name.
    EXPECT_TRUE(is_letters_only(""));
    EXPECT_FALSE(is_letters_only("a_b"));
}

TEST(ChatCommands, RecognisedLines) {
    auto say = chat::parse_chat_command("/say hello there");
    ASSERT_TRUE(say);
    EXPECT_EQ(say->command, "say");
    EXPECT_EQ(say->rest, "hello there");
    // The leading slash is optional, and extra spaces before the text are dropped.
    auto bare = chat::parse_chat_command("w  Bob hi");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->command, "w");
    EXPECT_EQ(bare->rest, "Bob hi");
    EXPECT_FALSE(chat::parse_chat_command("say"));
    EXPECT_FALSE(chat::parse_chat_command("/say "));
    // A command word may have 18 characters but not 19.
    EXPECT_FALSE(chat::parse_chat_command("abcdefghijklmnopqrs text"));
    EXPECT_TRUE(chat::parse_chat_command("abcdefghijklmnopqr text"));
    EXPECT_FALSE(chat::parse_chat_command("//say x"));
}
