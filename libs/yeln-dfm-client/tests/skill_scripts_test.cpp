/*
 * Feeds small script and table texts to the skill and status parsers and compares the whole
 * resulting maps, so an unexpected extra entry fails a test just as a missing one does. The
 * samples mix valid rows with near misses such as oversized numbers, comments and unquoted codes.
 * A last test repeats the parsing on generated texts of several megabytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "skill_test_kit.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_dfm_client/status_data.hpp"

using namespace yeln_dfm_client::skill_data;

TEST(SkillStudyScript, ConditionsPerCase) {
    const auto reqs = parse_skill_study_requirements(
        "function Other(id) { switch (id) { case 9: if (PlayerLV >= 99) return 1; } }\n"
        "function QuerySkillStudy(id)\n{\n switch (id)\n {\n"
        "  case 101: if (PlayerLV >= 10 && PlayerPrePoint >= 2 && QuerySkillLevel( 100 ) >= 3) return 1; "
        "break;\n"
        "  case 102: // PlayerLV >= 50 in a comment is not read\n"
        "     if (PlayerLV>=4294967296) return 1; break;\n"
        "  case 103: return 0;\n"
        "  case 104: if (QuerySkillLevel(99999999999) >= 1) return 1; break;\n"
        "  case 101: if (PlayerLV >= 12) return 1; break;\n"
        "  default: if (PlayerLV >= 77) return 1;\n"
        " }\n}\n");
    using R = SkillStudyRequirement;
    // The fields are prior skill, prior level, character level and points spent. Case 9 sits in
    // another function and default has no id, so neither gets an entry. 4294967296 is one above
    // the 32-bit maximum, which leaves 102 with no level condition; in 104 the id is too large but
    // its level 1 is kept.
    const std::map<std::uint32_t, R> expected{
        {101, R{std::nullopt, std::nullopt, 12, 0}},  // the later case replaces the earlier
        {102, R{}},
        {103, R{}},
        {104, R{std::nullopt, 1, 0, 0}},
    };
    EXPECT_EQ(reqs, expected);
    const auto first = parse_skill_study_requirements(
        "function QuerySkillStudy(id) { switch (id) { case 7: if (PlayerLV >= 10 && PlayerPrePoint >= 2 && "
        "QuerySkillLevel( 100 ) >= 3) return 1; } }");
    EXPECT_EQ(first.at(7), (R{100, 3, 10, 2}));
    EXPECT_TRUE(parse_skill_study_requirements("function Nothing() {}").empty());
}

TEST(SkillTomeTable, NamesByQuotedSkillCode) {
    const auto names = parse_skill_tome_names(
        "1\tBook ``of`` Fire\t\"S10305\"\r\n"
        "2\t  \t\"S10306\"\n"  // empty name
        "3 no tab \"S10307\"\n"
        "4\tNo code\tS10308\n"  // not quoted
        "5\tZero index\t\"S10300\"\n"
        "6\tZero group\t\"S00001\"\n"
        "7\tSix digits\t\"S103091\"\n"
        "8\tLater\t\"S10305\"\n"
        "9\t\u706B\u7403\tx\t\"S20101\"\n");
    // Row 9 shows that the code may follow an extra column, while the name is still the second
    // one. S10300 and S00001 are dropped for a zero index or group.
    const std::map<std::uint32_t, std::string> expected{{10305, "Later"}, {20101, "\u706B\u7403"}};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(parse_skill_tome_names("1\tBook ``of`` Fire\t\"S10305\"").at(10305), "Book of Fire");
}

// Texts of several megabytes, with deep brace nesting, finish without
// growing the stack and keep their entries.
TEST(SkillTextReaders, MultiMegabyteInputs) {
    std::string study = "function QuerySkillStudy(id) { switch (id) {";
    std::string defs = "class 1\n";
    std::string gather;
    for (int i = 1; i <= 60000; ++i) {
        study += " case " + std::to_string(i) + ": if (PlayerLV >= 5) return 1; break;";
        defs += "skill " + std::to_string(i) + "\nLevelMax = 3\nLimit1 = 7\n}\n";
        // i % 800 gives group numbers 100 to 899, so the 60000 rows hold 800 distinct codes and
        // later rows replace earlier ones.
        gather += "x\tName\t\"S" + std::to_string(100 + i % 800) + "01\"\n";
    }
    study += " case 60001: " + std::string(1 << 20, '{') + std::string(1 << 20, '}') + " break; } }";
    ASSERT_GT(study.size(), 4u << 20);
    EXPECT_EQ(parse_skill_study_requirements(study).size(), 60001u);
    EXPECT_EQ(parse_skill_definitions(defs).size(), 60000u);
    EXPECT_EQ(parse_skill_tome_names(gather).size(), 800u);
    // With its braces unclosed the function gives no rules; the same text yields status 1 once the
    // closing braces are appended.
    std::string nested =
        "\tfunction GetStatusProhibit() " + std::string(3 << 20, '{') + " SQStatusInfo(1, 2)";
    EXPECT_TRUE(yeln_dfm_client::status_data::parse_status_prohibit_rules(nested).empty());
    nested += std::string(3 << 20, '}');
    EXPECT_EQ(yeln_dfm_client::status_data::parse_status_prohibit_rules(nested).at(1), 2u);
}
