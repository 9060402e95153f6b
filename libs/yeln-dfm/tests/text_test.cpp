/*
 * Checks that the yeln_dfm text helpers agree with the engine's shared ones by running both on the
 * same inputs and comparing the results. Only the stripping of leading U+FEFF is checked against a
 * literal.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/text.hpp"
#include "yeln_dfm/text.hpp"

TEST(DfmTextHelpers, TrimMatchesTheSharedTrim) {
    const char* cases[] = {
        "",
        "   ",
        " \t\r\n\v\fa b\t ",
        "\xE3\x80\x80wide space\xE3\x80\x80",   // U+3000
        "\xC2\xA0nbsp\xC2\x85",                  // U+00A0, U+0085
        "\xE2\x80\x8Bzero width\xE2\x80\x8B",   // U+200B is no white space
        "x\xE2\x80\xA8\xE2\x80\xA9",             // line and paragraph separators
        " \xFF bad \xFF ",
        "\x80 ",
        " \xE3\x80",                            // truncated sequence at the end
        "\xF0\x9F\x98\x80 ",
    };
    for (const char* c : cases) {
        EXPECT_EQ(yeln_dfm::text::trim(c), engine::text::trim(c)) << c;
        EXPECT_EQ(yeln_dfm::text::trim_start(c), engine::text::trim_start(c)) << c;
        EXPECT_EQ(yeln_dfm::text::trim_end(c), engine::text::trim_end(c)) << c;
    }
    // Both leading U+FEFF marks go, while the one after x stays.
    EXPECT_EQ(yeln_dfm::text::strip_leading_feff("\xEF\xBB\xBF\xEF\xBB\xBFx\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
}

TEST(DfmTextHelpers, Utf8ValidationMatchesTheSharedCheck) {
    const std::string long_ascii(37, 'a');
    // After the ASCII run of 37, the lead byte C3 sits at offset 37, past four full 8-byte blocks.
    // The short cases include a surrogate, an overlong slash and a value above U+10FFFF.
    const std::string cases[] = {
        "", "plain", long_ascii, long_ascii + "\xC3\xA9" + long_ascii, long_ascii + "\xC3", "\xED\xA0\x80",
        "\xC0\xAF", "\xF4\x90\x80\x80", long_ascii + "\xF0\x9F\x98\x80", "abcdefg\xFF", "\xEF\xBB\xBF" + long_ascii,
    };
    for (const auto& c : cases) {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.data()), c.size());
        EXPECT_EQ(yeln_dfm::text::is_valid_utf8(bytes), engine::text::is_valid_utf8(c)) << c;
    }
}
