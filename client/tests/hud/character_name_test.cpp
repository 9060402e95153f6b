/*
 * Pins the rules for character names at three points: the full check before a character is
 * created, the cleaning of typed input, and the mapping of server error text to player messages.
 * The three share one set of messages. Validation returns either the normalised name or a message,
 * while cleaning has no failure and may return an empty string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/character_name.hpp"
#include "hud/forbidden_names.hpp"

using namespace yeln_client::character_name;

namespace {

// Copies the built-in terms into the string vector the validator is called with.
std::vector<std::string> builtin_terms() {
    const auto& t = yeln_client::forbidden_names::BUILTIN_FORBIDDEN_TERMS;
    return {t.begin(), t.end()};
}

yeln_protocol::character::CharacterDto character_named(std::string name) {
    yeln_protocol::character::CharacterDto c;
    c.name = std::move(name);
    return c;
}

}  // namespace

// Walks through the checks and their order: trimming, length, letters, then duplicates and
// forbidden terms.
TEST(CharacterNameRules, ValidationMessages) {
    const auto terms = builtin_terms();
    const std::vector existing{character_named("TARIN")};
    struct Case {
        std::string raw;
        std::string result;  // the name, or the message
        bool accepted;
    };
    // Lengths run from 3 to 18 and are counted in bytes after trimming, which also removes the
    // wide space U+3000. Two accented letters are four bytes, so they pass the length check and
    // fail as non-letters.
    const Case cases[] = {
        {"  \t\u3000 ", std::string(MSG_EMPTY), false},
        {" ab ", std::string(MSG_TOO_SHORT), false},
        {"abc", "Abc", true},
        {std::string(18, 'q'), "Q" + std::string(17, 'q'), true},
        {std::string(19, 'q'), std::string(MSG_TOO_LONG), false},
        {"abcd1", std::string(MSG_LETTERS_ONLY), false},
        {"ab cd", std::string(MSG_LETTERS_ONLY), false},
        // Seven three-byte characters: the byte length fails before the letter test.
        {"\u706B\u706B\u706B\u706B\u706B\u706B\u706B", std::string(MSG_TOO_LONG), false},
        {"\u00E9\u00E9", std::string(MSG_LETTERS_ONLY), false},  // four bytes, not letters
        {"tARIN", std::string(MSG_DUPLICATE), false},
        {"tarin", std::string(MSG_DUPLICATE), false},
        {"  mARIa  ", "Maria", true},
        {"Bigmore", std::string(MSG_FORBIDDEN), false},
        {"GROOTS", std::string(MSG_FORBIDDEN), false},
        {"Sysadmin", std::string(MSG_FORBIDDEN), false},
    };
    for (const auto& c : cases) {
        const auto r = validate_character_name_for_create(c.raw, terms, existing);
        if (c.accepted) {
            // The streamed r.error() is evaluated only when the assertion fails, and so only when
            // there is an error to read.
            ASSERT_TRUE(r) << c.raw << ": " << r.error();
            EXPECT_EQ(*r, c.result) << c.raw;
        } else {
            ASSERT_FALSE(r) << c.raw;
            EXPECT_EQ(r.error(), c.result) << c.raw;
        }
    }
    // The same name passes once the list of existing characters is empty.
    EXPECT_EQ(validate_character_name_for_create("tARIN", terms, {}).value(), "Tarin");
    // Terms are substrings of the lower-cased name; empty terms match nothing.
    const std::vector<std::string> custom{"", "xyz"};
    // An empty string is a substring of every name, so without a special case the first term would
    // reject everything.
    EXPECT_TRUE(validate_character_name_for_create("Gmroot", custom, {}));
    EXPECT_EQ(validate_character_name_for_create("AbXYZab", custom, {}).error(), MSG_FORBIDDEN);
    EXPECT_EQ(MSG_LETTERS_ONLY.size(), 39u);
}

// Non-letters are dropped first, then case and length are applied: in the fourth case the accented
// letter goes and the l after it becomes the capital. The 30-letter input is cut after its 18th
// letter, r. Names that are too short pass through, since the minimum is left to validation.
TEST(CharacterNameRules, SanitisedInput) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a1b-c d", "Abcd"},
        {"", ""},
        {"123 !", ""},
        {"\u00E9liza", "Liza"},
        {"abcdefghijklmnopqrstuvwxyzABCD", "Abcdefghijklmnopqr"},
        {"ZZZ", "Zzz"},
    };
    for (const auto& [raw, clean] : cases) EXPECT_EQ(sanitize_name_input(raw), clean) << raw;
}

// Matching ignores case. The last case holds the word duplicate as well as a full code, and the
// full code must win although it comes later in the text. Text without a known code, including
// empty text, gives the general failure message.
TEST(CharacterNameRules, ServerErrorsToMessages) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Character_Name_Duplicate", MSG_DUPLICATE},
        {"name duplicate", MSG_DUPLICATE},
        {"character_name_forbidden", MSG_FORBIDDEN},
        {"FORBIDDEN_CHARACTER in name", MSG_FORBIDDEN},
        {"character_name_too_short", MSG_TOO_SHORT},
        {"too_short", MSG_TOO_SHORT},
        {"character_name_too_long", MSG_TOO_LONG},
        {"value too_long", MSG_TOO_LONG},
        {"character_name_letters_only", MSG_LETTERS_ONLY},
        {"letters_only", MSG_LETTERS_ONLY},
        {"timeout", MSG_CREATE_FAILED},
        {"", MSG_CREATE_FAILED},
        // A refused request is no refused name.
        {"Create character failed (403 Forbidden)", MSG_CREATE_FAILED},
        {"forbidden", MSG_CREATE_FAILED},
        // Full codes are looked for before the short forms of any other code.
        {"403 Forbidden: character_name_forbidden", MSG_FORBIDDEN},
        {"duplicate request rejected: character_name_too_long", MSG_TOO_LONG},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(map_create_network_error(text), message) << text;
}
