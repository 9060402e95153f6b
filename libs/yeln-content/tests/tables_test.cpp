/*
 * Tests three parsers of plain text: a list of forbidden terms, a table of experience levels and
 * the search for skills whose tips describe repeated strikes. The first two skip comments and
 * blank lines, and the experience table also reports the first bad line as an error. The wave
 * search has no error result; it returns the set of matching skill ids, which is empty when
 * nothing fits. tip_section builds the markup for the shorter wave cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "yeln_content/experience_table.hpp"
#include "yeln_content/forbidden_terms.hpp"
#include "yeln_content/wave_skills.hpp"

using namespace yeln_content;

TEST(ForbiddenTerms, LowerCaseUniqueLongestFirst) {
    // Lowering the case makes `Foo` and `foo ` one term after trimming, and it also covers the
    // letter Ä. The order fits length in bytes: `ärger` takes 6 in UTF-8 because of its first
    // letter, so it comes before `admin` with 5.
    auto terms = forbidden_terms::parse_forbidden_terms("# comment\r\n\r\nFoo\r\nfoo \n  \n#x\nAdmin\nGM\nÄRGER\n");
    ASSERT_TRUE(terms);
    EXPECT_EQ(*terms, (std::vector<std::string>{"ärger", "admin", "foo", "gm"}));
    EXPECT_EQ(*forbidden_terms::parse_forbidden_terms("# comment\n\nFoo\nfoo \n"), (std::vector<std::string>{"foo"}));
    EXPECT_TRUE(forbidden_terms::parse_forbidden_terms("")->empty());
}

TEST(ExperienceTable, ReadsRows) {
    // Level 1 occurs twice and the later row replaces the first, which leaves two entries. A plus
    // sign, blanks and a fourth column are accepted.
    auto table = experience_table::parse_experience_table("# levels\n\n1, 100, 100\n2,+200,300,extra\n1,5,50\n");
    ASSERT_TRUE(table) << table.error().message();
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ(table->at(1), (experience_table::ExperienceLevelRow{1, 5, 50}));
    EXPECT_EQ(table->at(2).cumulative_experience, 300u);
    // The largest u32 level and the largest u64 amounts have to pass unchanged, here without a
    // line end after the row.
    auto big = experience_table::parse_experience_table("4294967295,18446744073709551615,18446744073709551615");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->at(4294967295u).level_experience, 18446744073709551615u);
}

TEST(ExperienceTable, FirstBadLineFails) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    const Case cases[] = {
        {"1,1,1\n2,2", "Parse error: Malformed experience row at line 2: expected 3 columns, found 2"},
        {"a,1,1", "Invalid value: Invalid level at line 1: invalid digit found in string"},
        {"-0,1,1", "Invalid value: Invalid level at line 1: invalid digit found in string"},
        {"1,,1", "Invalid value: Invalid levelExperience at line 1: cannot parse integer from empty string"},
        {"1,1,18446744073709551616",
         "Invalid value: Invalid cumulativeExperience at line 1: number too large to fit in target type"},
    };
    for (const auto& c : cases) {
        auto r = experience_table::parse_experience_table(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().message(), c.message);
    }
}

namespace {
// Section and index are inserted as text, so a case can keep leading zeros or use a number too
// large to convert.
std::string tip_section(std::string_view section, std::string_view index, std::string_view tip) {
    return "<sk_tip" + std::string(section) + "><index" + std::string(index) + "><![CDATA[" + std::string(tip) +
           "]]></index" + std::string(index) + "></sk_tip" + std::string(section) + ">";
}
}  // namespace

TEST(WaveSkills, TipsThatStrikeRepeatedly) {
    struct Case {
        std::string_view section, index, tip;
        bool counts;
    };
    // A tip counts when `%s` stands before a word such as waves, attacks, times or strikes and the
    // same sentence goes on with each, per or a strength. Words are matched whole and without
    // case, so `shockwaves` fails, and a full stop breaks the link while a semicolon does not. A
    // section number that is too large gives no id.
    const Case cases[] = {
        {"11", "03", "Deals %s WAVES of fire, Each Wave burning", true},
        {"11", "03", "Deals %s waves of fire", false},
        {"11", "03", "Deals waves of fire, each wave burning", false},
        {"11", "03", "Hits %s attacks with a strength of ten", true},
        {"11", "03", "Cuts %s times, each slash bleeding", true},
        {"11", "03", "Lands %s strikes; each attack stuns", true},
        {"11", "03", "Deals %s damage. Then waves, each wave", false},
        {"11", "03", "Deals %s shockwaves, each wavelet", false},
        {"11", "000", "%s waves per wave", true},
        {"99999999999", "01", "%s waves per wave", false},
    };
    for (const auto& c : cases) {
        const auto ids = wave_skills::parse_wave_skill_ids(tip_section(c.section, c.index, c.tip));
        EXPECT_EQ(ids.size(), c.counts ? 1u : 0u) << c.tip;
    }
    // Different spellings of an index meet in one id: `03` and `3` give 1103, `000` and `0` give
    // 1100.
    const std::string both = tip_section("11", "03", "%s waves, per wave") + tip_section("11", "3", "%s waves, per wave") +
                             tip_section("11", "000", "%s waves per wave") + tip_section("11", "0", "%s times, each time");
    EXPECT_EQ(wave_skills::parse_wave_skill_ids(both), (std::unordered_set<std::uint32_t>{1103, 1100}));
}

TEST(WaveSkills, MultiMegabyteLanguageTextFinishes) {
    std::string xml = "<sk_tip11>";
    // The index runs from 0 to 99 again and again, so 40000 tips give 100 ids, the highest being
    // 11 * 100 + 99 = 1199.
    for (int i = 0; i < 40000; ++i) {
        xml += "<index" + std::to_string(i % 100) + "><![CDATA[Strikes %s times in a row, each time " +
               std::string(40, 'x') + "]]></index" + std::to_string(i % 100) + ">";
    }
    // Section 12 ends in 2097152 opening brackets and a tip that is not closed. It adds no id, and
    // the run of brackets would be slow for a search that scans ahead from each one.
    xml += "</sk_tip11><sk_tip12>" + std::string(2 << 20, '<') + "<index1><![CDATA[%s";
    const auto ids = wave_skills::parse_wave_skill_ids(xml);
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_TRUE(ids.contains(1199));
}
