/*
 * Tests the parsers that turn skill text into definitions, language strings and durations. A skill
 * table yields definitions keyed by skill id, each with the class of the block around it.
 * Durations come from a separate script, and apply_combat_skill_durations adds them to a table
 * that has to be parsed first. The parsers return plain maps and optional values, so bad input
 * shows up as an absent entry or an empty field and not as an error. Inputs are built in memory by
 * lines and one_skill or written in the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "yeln_content/skills.hpp"

using namespace yeln_content::skills;

namespace {

// Puts eol after each part, the last one too, so the same list of lines can be tried with both
// line endings.
std::string lines(std::initializer_list<std::string_view> parts, std::string_view eol = "\n") {
    std::string out;
    for (auto p : parts) {
        out.append(p);
        out.append(eol);
    }
    return out;
}

// The block of 1103 comes after the brace that closes class 1, so it lies in no class and is not
// read: the test expects one definition, not two.
const std::string SAMPLE_TABLE = lines({"class 1", "{", "skill 1102", "{", "SkillType = Active",
                                        "Target = Enemy;Ally", "Range = 5 // meters", "CDTime = 0",
                                        "Prohibit = 3 extra", "Limit1 = -2", "LevelReq = -1", "}", "}",
                                        "skill 1103", "{", "Range = 9", "}"});

// Wraps body_lines in a class and a skill block and returns the one definition read from it. The
// size is checked with EXPECT because ASSERT cannot be used in a function that returns a value;
// the test for an empty table then avoids dereferencing begin() when nothing was read.
CombatSkillDefinition one_skill(std::string_view body_lines, std::uint32_t id = 1102) {
    const std::string text = "class 1\n{\nskill " + std::to_string(id) + "\n{\n" + std::string(body_lines) + "\n}\n}\n";
    const auto table = parse_combat_skill_definitions(text);
    EXPECT_EQ(table.size(), 1u) << text;
    return table.empty() ? CombatSkillDefinition{} : table.begin()->second;
}

}  // namespace

TEST(SkillTable, ReadsTheSampleBlock) {
    for (std::string_view eol : {"\n", "\r\n"}) {
        std::string text = SAMPLE_TABLE;
        // SAMPLE_TABLE has fixed `\n` endings, so its lines are repeated here. The two lists have
        // to be changed together, as both are held to the same expectations.
        if (eol == "\r\n") text = lines({"class 1", "{", "skill 1102", "{", "SkillType = Active", "Target = Enemy;Ally",
                                         "Range = 5 // meters", "CDTime = 0", "Prohibit = 3 extra", "Limit1 = -2",
                                         "LevelReq = -1", "}", "}", "skill 1103", "{", "Range = 9", "}"},
                                        eol);
        const auto table = parse_combat_skill_definitions(text);
        ASSERT_EQ(table.size(), 1u);
        const auto& d = table.at(1102);
        EXPECT_EQ(d.class_id, 1u);
        EXPECT_EQ(d.skill_type, "Active");
        EXPECT_EQ(d.target, "Enemy;Ally");
        // The `//` part has to be cut before the number is read, since a value with a second word
        // is refused, as ValueConversions shows with `5 6`.
        EXPECT_EQ(d.range, 5u);
        EXPECT_EQ(d.cd_time, 0u);
        // This field takes the leading integer and ignores the word after it, unlike range.
        EXPECT_EQ(d.prohibit, 3);
        EXPECT_EQ(d.limit1, -2);
        // -1 does not fit an unsigned field, so the field stays empty and does not wrap to
        // 4294967295.
        EXPECT_FALSE(d.level_req);
        EXPECT_FALSE(d.duration_seconds);
        // cd_time keeps the 0 that was read, but cooldown_seconds turns it into 1 second; a
        // cd_time of 12 gives 12.
        EXPECT_EQ(d.cooldown_seconds(), 1.0f);
        EXPECT_FALSE(d.is_buff_like());
        EXPECT_TRUE(d.can_target_enemy());
        EXPECT_TRUE(d.can_target_friendly_player());
        EXPECT_FALSE(d.is_passive());
    }
}

TEST(SkillTable, ValueConversions) {
    struct Case {
        std::string_view line;
        std::optional<std::uint32_t> range;
    };
    // The whole value has to be one u32, so `5 6` and 4294967296 give nothing. Keys are compared
    // with their case. A later line for the same key replaces the earlier result even when it
    // cannot be read, so 5 followed by x ends empty.
    const Case cases[] = {
        {"Range = +5", 5},          {"Range = 5 6", std::nullopt},    {"Range =", std::nullopt},
        {"Range = 4294967296", std::nullopt}, {"range = 5", std::nullopt}, {"Range = 5\nRange = x", std::nullopt},
        {"Range = 1 = 2", std::nullopt},      {" Range\t=\t7 ", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(one_skill(c.line).range, c.range) << c.line;

    // Prefix means the first word, not the leading digits: `-12 rest` gives -12, but `3x` fails.
    // 2147483648 is one above the largest i32.
    EXPECT_EQ(parse_i32_prefix("  -12 rest"), -12);
    EXPECT_EQ(parse_i32_prefix("+7"), 7);
    EXPECT_FALSE(parse_i32_prefix("3x"));
    EXPECT_FALSE(parse_i32_prefix("   "));
    EXPECT_FALSE(parse_i32_prefix("2147483648"));

    const auto d = one_skill("Action = \nXBoom = 12\nSEQTime = 3\nFlySpeed = 40\nLimit2 = 9 9\nLevelMax = 10");
    // A text field keeps an empty value as an empty string, while `Range =` above leaves its
    // number unset.
    EXPECT_EQ(d.action, "");
    EXPECT_EQ(d.x_boom, 12u);
    EXPECT_EQ(d.seq_time, 3u);
    EXPECT_EQ(d.fly_speed, 40u);
    EXPECT_EQ(d.limit2, 9);
    EXPECT_EQ(d.level_max, 10u);
}

TEST(SkillTable, BlocksMustCloseWithALoneBrace) {
    // "};" is not a closing line: the block stays open until the next skill line drops it.
    const auto semicolon = parse_combat_skill_definitions("class 1\n{\nskill 5\n{\nRange = 1\n};\nskill 6\n{\n}\n}\n");
    ASSERT_EQ(semicolon.size(), 1u);
    EXPECT_TRUE(semicolon.contains(6));
    // A second skill line before the first block's "}" discards the first block.
    const auto table = parse_combat_skill_definitions("class 2\n{\nskill 5\n{\nRange = 1\nskill 6\n{\nRange = 2\n}\n}\n");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at(6).range, 2u);
    // Dropping skill 5 does not end the class block, so skill 6 still gets class 2.
    EXPECT_EQ(table.at(6).class_id, 2u);
    // The last block of an id wins; an unclosed block at the end is dropped.
    const auto twice = parse_combat_skill_definitions(
        "class 1\n{\nskill 5\n{\nRange = 1\n}\nskill 5\n{\nRange = 2\n}\nskill 7\n{\nRange = 3\n");
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice.at(5).range, 2u);
}

TEST(SkillTable, Predicates) {
    struct Case {
        std::uint32_t id;
        std::string_view body;
        bool buff, enemy, friendly;
    };
    // Target words are compared whole and without case, after blanks around `;` are dropped, so
    // `allycorpse` is not `ally`. Without a target the skill can be aimed at enemies; `all`
    // reaches friendly players but not enemies. The id can overrule the target: 1309 is a buff
    // although it names the enemy, and 2113 is none although `self` makes 1102 one.
    const Case cases[] = {
        {1102, "Target = self", true, false, false},
        {1102, "Target = all", false, false, true},
        {1102, "", false, true, false},
        {1102, "Target = Neuter", true, false, true},
        {1102, "Target = allycorpse", true, false, false},
        {1309, "Target = enemy", true, false, false},
        {2113, "Target = self", false, false, false},
        {1102, "Target = enemy ; ally ", false, true, true},
    };
    for (const auto& c : cases) {
        const auto d = one_skill(c.body, c.id);
        EXPECT_EQ(d.is_buff_like(), c.buff) << c.id << " " << c.body;
        EXPECT_EQ(d.is_self_cast_buff(), c.buff) << c.id << " " << c.body;
        EXPECT_EQ(d.can_target_enemy(), c.enemy) << c.id << " " << c.body;
        EXPECT_EQ(d.can_target_friendly_player(), c.friendly) << c.id << " " << c.body;
    }
    // The type is compared without case but as a whole, so the longer `Passives` does not count.
    EXPECT_TRUE(one_skill("SkillType = PASSIVE").is_passive());
    EXPECT_FALSE(one_skill("SkillType = Passives").is_passive());
    EXPECT_EQ(one_skill("CDTime = 12").cooldown_seconds(), 12.0f);
    EXPECT_TRUE(is_original_self_buff_skill_id(21303));
    EXPECT_FALSE(is_original_self_buff_skill_id(2113));
}

TEST(LanguageSkills, SectionsAndEntries) {
    // An id is the section number times 100 plus the index, so section 11 gives 1102 for `index02`
    // and 1103 for `index3`. Sections and indexes too large for a number are skipped. When an id
    // occurs twice, as 1201 does, the last text wins. Line ends become `\n`, but blanks inside the
    // text are kept.
    const std::string xml =
        "<root><sk_tip11><index02><![CDATA[line one\r\nline two]]></index02>"
        "<index3><![CDATA[ spaced ]]></index3><index99999999999><![CDATA[skipped]]></index99999999999></sk_tip11>\n"
        "<sk_name11><index02><![CDATA[Name]]></index02></sk_name11>"
        "<sk_tip99999999999><index01><![CDATA[too big]]></index01></sk_tip99999999999>"
        "<sk_tip12><index01><![CDATA[first]]></index01><index01><![CDATA[second]]></index01></sk_tip12></root>";
    const auto tips = parse_language_skill_tips(xml);
    EXPECT_EQ(tips, (LanguageSkillMap{{1102, "line one\nline two"}, {1103, " spaced "}, {1201, "second"}}));
    EXPECT_EQ(parse_language_skill_names(xml), (LanguageSkillMap{{1102, "Name"}}));
    // Section names are matched literally.
    EXPECT_TRUE(parse_language_skill_section(xml, "sk.tip").empty());
}

TEST(SkillDurations, CaseLabelsAndReturnProducts) {
    // LV, SLV and ISLV count as a factor of 1, so `2.5*LV*ISLV` gives 2.5. A sum, an empty factor,
    // a leading blank or a capital R gives no value.
    EXPECT_EQ(parse_return_duration("return 2.5*LV*ISLV;"), 2.5f);
    EXPECT_EQ(parse_return_duration("return 10 * SLV ;"), 10.0f);
    EXPECT_FALSE(parse_return_duration("return 10 + SLV;"));
    EXPECT_FALSE(parse_return_duration("return 2 * * 3;"));
    EXPECT_FALSE(parse_return_duration(" return 1;"));
    EXPECT_FALSE(parse_return_duration("Return 1;"));

    // The first readable return after a label counts. For 1103 the sum cannot be read, so the 4
    // after it is taken; for 1105 the 3 on the label's own line wins over the later 9. The 6 after
    // `case x:` reaches no id.
    const std::string script = lines({"case 1102:", "return 10 * SLV;", "case 1103:", "return 10 + SLV;", "return 4;",
                                      "case 1104: // comment", "return 0;", "case x:", "return 6;", "case 1105:return 3;",
                                      "return 9;", "case 1106: return 7;"},
                                     "\r\n");
    const auto durations = parse_skill_duration_seconds(script);
    EXPECT_EQ(durations,
              (SkillDurationMap{{1102, 10.0f}, {1103, 4.0f}, {1104, 0.0f}, {1105, 3.0f}, {1106, 7.0f}}));

    auto table = parse_combat_skill_definitions("class 11\n{\nskill 1102\n{\n}\nskill 1104\n{\n}\n}\n");
    // Durations go to skills that are already in the table: the script has 4 seconds for 1103, but
    // no entry is created for it.
    apply_combat_skill_durations(table, script + "case 1107:\nreturn nan;\n");
    EXPECT_EQ(table.at(1102).duration_seconds, 10.0f);
    EXPECT_FALSE(table.at(1104).duration_seconds);  // zero is ignored
    EXPECT_FALSE(table.contains(1103));
}

TEST(SkillTable, MultiMegabyteTextFinishes) {
    std::string text = "class 1\n{\n";
    // The CDTime is above the u32 limit, so the overflow path runs once for each of the 60000
    // blocks while their ranges are still read.
    for (int i = 0; i < 60000; ++i) {
        text += "skill " + std::to_string(i) + "\n{\nTarget = enemy\nRange = " + std::to_string(i) +
                "\nCDTime = 4294967299999\n}\n";
    }
    // Two lines of 1048576 equal characters each stand in the open class block. A parser that
    // rescans the rest of a line from each character would need quadratic time here. They hold no
    // skill, so the count stays at 60000.
    text += std::string(1 << 20, '{') + "\n" + std::string(1 << 20, '=') + "\n}\n";
    const auto table = parse_combat_skill_definitions(text);
    ASSERT_EQ(table.size(), 60000u);
    EXPECT_EQ(table.at(59999).range, 59999u);
    EXPECT_FALSE(table.at(59999).cd_time);
}
