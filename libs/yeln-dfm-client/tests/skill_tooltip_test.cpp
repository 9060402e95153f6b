/*
 * Checks how a skill tooltip is made, from the bottom up. The arithmetic parser comes first, then
 * the formulas that turn character values and learned levels into numbers, then templates, colour
 * spans and wrapping, and last the complete list of tooltip lines that uses all of these. Expected
 * values are written out in full, so a change in a lower step also shows in the line tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "skill_test_kit.hpp"
#include "yeln_dfm_client/skill_tooltip.hpp"

using namespace yeln_dfm_client::skill_tooltip;
using yeln_dfm_client::skill_data::DfmSkillDataBundle;
using yeln_dfm_client::skill_data::SkillDefinition;
using yeln_dfm_client::test::bundle_of;

// ---- arithmetic ----

TEST(TooltipArithmetic, ValuesInSinglePrecision) {
    struct Case {
        std::string_view text;
        float value;
    };
    // Division by zero counts as 0, so max(0/0*0, 2) is 2 and no NaN gets through. Equal operators
    // group from the left: 8/2/2 is 2, not 8. 16777217 has no single-precision form and rounds to
    // 16777216. The single bytes 85 and A0 are skipped as white space.
    const Case cases[] = {
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"8/2/2", 2},
        {"2--3", 5},
        {"- (2)", -2},
        {"10/0", 0},
        {"0/0", 0},
        {"1/-0", 0},
        {".5 + 5.", 5.5f},
        {"LV*2", 10},
        {"slv+islv", 10},
        {"max(lv,3)", 5},
        {" MIN ( 1 , 2 ) ", 1},
        {"0.1+0.2", 0.1f + 0.2f},
        {"16777217", 16777216.0f},
        {"Str + sTr", 14},
        {"max(0/0*0, 2)", 2},
        {"\x85"
         "1\xA0+\t2",
         3},
        {"max + 1", 8},
    };
    // The lv entry of 100 must lose to the level argument 5, hence LV*2 = 10. MAX is a variable as
    // well as a function; without a parenthesis after it, max + 1 reads the variable and gives 8.
    const NutVariables vars{{"Str", 7.0f}, {"lv", 100.0f}, {"MAX", 7.0f}};
    for (const auto& c : cases) {
        const auto v = evaluate_nut_arithmetic_expression(c.text, 5.0f, vars);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    // A literal too large for a float has no value, rather than infinity.
    EXPECT_FALSE(evaluate_nut_arithmetic_expression("1" + std::string(60, '0'), 1.0f, {}));
    EXPECT_FALSE(evaluate_nut_arithmetic_expression("3e38 * 10", 1.0f, {}));  // 3 and then "e38": no value
    // Here the literal fits, but the product passes the float maximum of about 3.4e38, so results
    // are checked as well as literals.
    EXPECT_FALSE(
        evaluate_nut_arithmetic_expression("300000000000000000000000000000000000000 * 10", 1.0f, {}));
}

TEST(TooltipArithmetic, ErrorTexts) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // Offsets count bytes from the start of the text, and the quoted part runs to its end. In
    // 1.5.2 the number ends after 1.5, so .2 is left over at offset 3. Exponents are not read,
    // which leaves e3 after the 1. A name that is not a function takes no parentheses, so LV(2)
    // stops at offset 2.
    const Case cases[] = {
        {"", "Unexpected end of expression"},
        {"1 + ", "Unexpected end of expression"},
        {"(1+2", "Missing closing parenthesis"},
        {"max(1 2)", "Missing function argument separator"},
        {"max(1,2", "Missing closing function parenthesis"},
        {"abc", "Unknown variable: 'abc'"},
        {"#", "Unexpected token at offset 0: '#'"},
        {"2 * .", "Unexpected token at offset 4: '.'"},
        {"1.5.2", "Unexpected trailing token at offset 3: '.2'"},
        {"1e3", "Unexpected trailing token at offset 1: 'e3'"},
        {"LV(2)", "Unexpected trailing token at offset 2: '(2)'"},
        {"(LV ())", "Missing closing parenthesis"},
        {"\xC3\xA9 + 1", "Unexpected token at offset 0: '\xC3\xA9 + 1'"},
    };
    // The parser is called directly, without a level argument, so LV has to come from this table.
    const NutVariables vars{{"LV", 1.0f}};
    for (const auto& c : cases) {
        const auto r = NutArithmeticParser(c.text, vars).parse();
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}

TEST(TooltipArithmetic, DeepNestingDoesNotGrowTheStack) {
    // A parser that recursed for each parenthesis would need three million stack frames here. The
    // second text has no operand at all and must come back without a value instead of crashing.
    const std::size_t depth = 3'000'000;
    const std::string text = std::string(depth, '(') + "LV" + std::string(depth, ')');
    EXPECT_EQ(evaluate_nut_arithmetic_expression(text, 4.0f, {}), 4.0f);
    EXPECT_FALSE(
        evaluate_nut_arithmetic_expression(std::string(depth, '-') + std::string(depth, '('), 1.0f, {}));
}

// ---- formulas ----

namespace {

// The attributes all differ, so a formula that reads the wrong one gives a different number.
SkillFormulaCharacter sample_character() {
    SkillFormulaCharacter c;
    c.level = 42;
    c.str = 30;
    c.dex = 31;
    c.int_value = 32;
    c.sta = 33;
    c.con = 34;
    c.kar = 35;
    c.attack = 100;
    c.defence = 50;
    c.magic_attack = 120;
    c.magic_defence = 60;
    return c;
}

}  // namespace

TEST(TooltipFormulas, CallsRewrittenIntoNumbers) {
    const LearnedSkillLevels learned{{1102, 3}, {1206, 1}, {7, 2}, {9, 5}};
    const auto character = sample_character();
    struct Case {
        std::string_view formula;
        std::string_view normalized;
    };
    // A call is replaced where a new word starts, so a letter or digit in front blocks it but a
    // closing parenthesis does not: two adjacent calls become 3 and 2, read together as 32.
    // GetMaxValue takes exactly four ids and gives the highest learned level, here 5 from skill 9.
    // Calls in other letter case, or to names without a number yet, just lose their empty
    // parentheses and are left for the variable lookup. An argument that is not a number leaves
    // the call as it is.
    const Case cases[] = {
        {"QuerySkillLevel( 1102 ) * 2", "3 * 2"},
        {"QuerySkillLevelEX(1102)+QuerySkillLevel(55)", "3+0"},
        {"xQuerySkillLevel(1102)", "xQuerySkillLevel(1102)"},
        {"9QuerySkillLevel(1102)", "9QuerySkillLevel(1102)"},
        {"\u00E9QuerySkillLevel(1102)", "\u00E9QuerySkillLevel(1102)"},  // no word boundary after a letter
        {"+QuerySkillLevel(1102)QuerySkillLevel(7)", "+32"},
        {"QuerySkillLevel(\u0661)", "0"},  // Arabic-Indic one: no such skill id
        {"QuerySkillLevel(99999999999)", "0"},
        {"GetMaxValue(7, 8, 9, 10)", "5"},
        {"GetMaxValue(7, 8, 9)", "GetMaxValue(7, 8, 9)"},
        {"QueryPlayerSTR() + queryplayerstr()", "30 + queryplayerstr"},
        {"PPaladin ( ) * PHoly()", "1.03 * 103"},
        {"iAttackTime()", "iAttackTime"},
        {"QuerySkillLevel(SLV)", "QuerySkillLevel(SLV)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_skill_tip_formula_expression(c.formula, character, learned), c.normalized)
            << c.formula;
    }
}

TEST(TooltipFormulas, EvaluationWithTableAndExtras) {
    const auto character = sample_character();
    const LearnedSkillLevels none;
    // All formulas here run at skill level 2; the learned levels and extra variables are empty
    // unless a case gives them.
    const auto eval = [&](std::optional<std::string> f, const LearnedSkillLevels& learned = {},
                          const NutVariables& extras = {}) {
        return evaluate_skill_tip_formula_expression(f, 2.0f, character, learned, extras);
    };
    EXPECT_FALSE(eval(std::nullopt));
    EXPECT_EQ(eval("PHoly + PSage + PPaladin + PTemplar + PHighPriest + Trample + AngerUp"), 105.0f);
    EXPECT_EQ(eval("AngerUp", {{1102, 1}, {1112, 2}}), 150.0f);
    EXPECT_EQ(eval("Trample()", {{1307, 5}}), 1.1f);
    // The four names add up to the sample's magic attack, attack, magic defence and level, 322 in
    // total, whatever their letter case.
    EXPECT_EQ(eval("DM + wdm + MAC + getplayerlv"), 120.0f + 100.0f + 60.0f + 42.0f);
    EXPECT_EQ(eval("queryplayerstr() * lv"), 60.0f);
    // 8 / 2 + 1 = 5. Extras are found in any letter case, and the empty parentheses after
    // iOldCDTime are dropped before the lookup.
    EXPECT_EQ(eval("iOldCDTime() / 2 + SkillID", none, {{"iOldCDTime", 8.0f}, {"skillid", 1.0f}}), 5.0f);
    // The table wins over an extra of the same name in any letter case.
    EXPECT_EQ(eval("str", none, {{"Str", 1.0f}}), 30.0f);
    // A name found in neither table gives no value for the whole formula, and so does a
    // GetMaxValue call with the wrong number of ids.
    EXPECT_FALSE(eval("Mystery()"));
    EXPECT_FALSE(eval("GetMaxValue(1, 2)"));
    EXPECT_FALSE(eval("STR / 0 + 3e"));
    // Division by zero is an ordinary 0 here, unlike the malformed formula above it, which has no
    // value.
    EXPECT_EQ(eval("STR / 0"), 0.0f);
    EXPECT_FALSE(eval("340000000000000000000000000000000000000 * 2"));
}

// The text has the fewest digits that still identify the float, so 1.03f does not show its binary
// rounding error. Large and small values are padded with zeros instead of using an exponent.
TEST(TooltipFormulas, ShortestPlainFloatText) {
    EXPECT_EQ(format_shortest_plain_f32(100.0f), "100");
    EXPECT_EQ(format_shortest_plain_f32(1.03f), "1.03");
    EXPECT_EQ(format_shortest_plain_f32(0.5f), "0.5");
    EXPECT_EQ(format_shortest_plain_f32(1e20f), "100000000000000000000");
    EXPECT_EQ(format_shortest_plain_f32(0.00012f), "0.00012");
    EXPECT_EQ(format_shortest_plain_f32(-2.5f), "-2.5");
    EXPECT_EQ(format_shortest_plain_f32(0.0f), "0");
    EXPECT_EQ(format_shortest_plain_f32(123.456f), "123.456");
}

// ---- styled text ----

TEST(StyledTooltipText, TemplatesAndSpans) {
    using V = std::vector<std::optional<std::string>>;
    struct Case {
        std::string_view templ;
        V values;
        std::string text;
        std::vector<ColorSpan> spans;
    };
    // Each placeholder uses up one value. An empty optional uses its turn but leaves the
    // placeholder in the text, as does running out of values; surplus values are ignored. Spans
    // are half-open and count characters, not bytes: after one three-byte character the value 12
    // covers 1 to 3. An empty value adds no span.
    const Case cases[] = {
        {"Requires Level %d", {"12"}, "Requires Level 12", {{15, 17, VALUE_COLOR}}},
        {"Points required: %s", {}, "Points required: %s", {}},
        {"%s and %s", {std::nullopt, "7"}, "%s and 7", {{7, 8, VALUE_COLOR}}},
        {"100%% %x %", {"1"}, "100% %x %", {}},
        {"\u706B%d\u7403%d", {"12", "3", "9"}, "\u706B12\u74033", {{1, 3, VALUE_COLOR}, {4, 5, VALUE_COLOR}}},
        {"%d%s", {"", "ab"}, "ab", {{0, 2, VALUE_COLOR}}},
    };
    for (const auto& c : cases) {
        const StyledText t = format_styled_template(c.templ, c.values);
        EXPECT_EQ(t.text, c.text) << c.templ;
        EXPECT_EQ(t.spans, c.spans) << c.templ;
    }
    const StyledText prefix = colored_value_prefix("25", " Mana points");
    EXPECT_EQ(prefix, (StyledText{"25 Mana points", {{0, 2, VALUE_COLOR}}}));
    const StyledText runs = styled_from_characters(
        {{U'a', 1}, {U'b', 1}, {U'c', std::nullopt}, {U'\u00E9', 2}, {U'e', 3}, {U'f', 3}});
    // Neighbours of equal colour merge into one span, and the uncoloured c leaves a gap from 2 to
    // 3.
    EXPECT_EQ(runs, (StyledText{"abc\u00E9ef", {{0, 2, 1}, {3, 4, 2}, {4, 6, 3}}}));
}

TEST(StyledTooltipText, ByteCountedWrap) {
    const std::string w20(20, 'a');
    const std::string w19(19, 'b');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A line holds up to 40 bytes: 20 + 1 + 19 fits, 20 + 1 + 20 breaks. A single word of 45 bytes
    // is kept whole on its own line. Empty lines and a trailing carriage return disappear, and the
    // ideographic space counts as white space.
    const Case cases[] = {
        {w20 + " " + w19, {w20 + " " + w19}},
        {w20 + " " + w20, {w20, w20}},
        {"one\n\ntwo\r", {"one", "two"}},
        {std::string(45, 'x') + " y", {std::string(45, 'x'), "y"}},
        {"  \u3000 ", {}},
        // Three-byte characters: ten of them with their spaces take 39 bytes.
        {"\u706B \u706B \u706B \u706B \u706B \u706B \u706B \u706B \u706B \u706B \u706B",
         {"\u706B \u706B \u706B \u706B \u706B \u706B \u706B \u706B \u706B \u706B", "\u706B"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_line(c.text), c.lines) << c.text;
}

TEST(StyledTooltipText, CharacterCountedWrapKeepsColours) {
    // "Deals 123 damage" with the value green, pushed so that it falls at a break.
    StyledText t;
    t.text = std::string(37, 'a') + " 123 damage";
    // 37 + 1 + 3 makes 41 characters, so the value moves to the second line. That line starts at
    // character 38, which shifts the spans to 0 to 3 and 8 to 10; the end at 999 is cut to the
    // length of the text.
    t.spans = {{38, 41, VALUE_COLOR}, {46, 999, 5}};
    const auto lines = wrap_styled_text(t);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (StyledText{std::string(37, 'a'), {}}));
    EXPECT_EQ(lines[1], (StyledText{"123 damage", {{0, 3, VALUE_COLOR}, {8, 10, 5}}}));
    // Characters, not bytes: eight CJK words of four make one line of 39 characters.
    const std::string word = "\u706B\u706B\u706B\u706B";
    // The same text takes 103 bytes, so the byte limit of wrap_line would have split it.
    StyledText cjk{
        word + " " + word + " " + word + " " + word + " " + word + " " + word + " " + word + " " + word, {}};
    const auto cjk_lines = wrap_styled_text(cjk);
    ASSERT_EQ(cjk_lines.size(), 1u);
    EXPECT_EQ(cjk_lines[0].text, cjk.text);
    EXPECT_TRUE(wrap_styled_text(StyledText{" \t ", {{0, 3, 1}}}).empty());
    // A later span overrides an earlier one; the space between words has no colour.
    const auto over = wrap_styled_text(StyledText{"ab  cd", {{0, 6, 1}, {1, 5, 2}}});
    ASSERT_EQ(over.size(), 1u);
    // The two spaces shrink to one, so c moves from 4 to 3 and its colour moves with it. The
    // letters a and d lie outside the second span and keep colour 1.
    EXPECT_EQ(over[0], (StyledText{"ab cd", {{0, 1, 1}, {1, 2, 2}, {3, 4, 2}, {4, 5, 1}}}));
}

// ---- tooltip lines ----

namespace {

// Holds just the text and base colour, so expected lists stay short; spans are checked separately
// where they matter.
struct Line {
    std::string text;
    std::uint32_t color;
    bool operator==(const Line&) const = default;
};

std::vector<Line> texts_of(const std::vector<SkillTooltipLine>& lines) {
    std::vector<Line> out;
    for (const auto& l : lines) out.push_back({l.text.text, l.base_color});
    return out;
}

SkillDefinition definition(std::uint32_t id) {
    SkillDefinition d;
    d.skill_id = id;
    // The id is the class number times 100 plus an index: 10305 belongs to class 103 and has index
    // 5, the same pair that picks the section and entry of its name.
    d.class_id = id / 100;
    return d;
}

}  // namespace

TEST(SkillTooltipLines, UnlearnedSkillWithoutDefinition) {
    const auto lines = build_skill_tooltip_lines(bundle_of({}), 10305, {}, {}, DfmSkillDataBundle{});
    const std::vector<Line> expected{
        {"Skill 10305(Level 1/10)", TITLE_COLOR},
        {"Requires Level 1", TEXT_COLOR},
        {"Points required: 0", TEXT_COLOR},
        {"Active Skill", TYPE_COLOR},
    };
    EXPECT_EQ(texts_of(lines), expected);
    // The title colour covers the name alone: "Skill 10305" is 11 characters and the 12 of "(Level
    // 1/10)" get their own span up to 23.
    EXPECT_EQ(lines[0].text.spans, (std::vector<ColorSpan>{{11, 23, TEXT_COLOR}}));
    EXPECT_EQ(lines[2].text.spans, (std::vector<ColorSpan>{{17, 18, VALUE_COLOR}}));
    for (const auto& l : lines) EXPECT_FALSE(l.gap_before);
}

TEST(SkillTooltipLines, FullSkillWithFormulasLimitsAndDescription) {
    DfmSkillDataBundle data;
    SkillDefinition d = definition(10305);
    d.level_max = 5;
    d.range = 3;
    d.cd_time = 5;
    // Of these four, only 21 gives a line: 0 and 500 are passed over, even though 500 has a text,
    // and 22 has none in the bundle.
    d.limits = {0, 500, 21, 22};
    d.skill_type = "Active";
    data.definitions[10305] = d;
    // At level 2 this is 20.9, shown as 20 because the fraction is cut off.
    data.formulas.mp[10305] = "SLV * 10 + 0.9";
    data.formulas.get_cd_time[10305] = "iOldCDTime() / 2 + skillid * 0";
    data.formulas.call_a[10305] = "QuerySkillLevel(10305) * 100 + STR";
    // A result of -1 does not fill its placeholder, and neither does the unknown call after it, so
    // %d and %s stay visible in the text. The fourth value, -2.7, is cut towards zero and shown as
    // -2.
    data.formulas.call_b[10305] = "-1";
    data.formulas.call_c[10305] = "Unknown()";
    data.formulas.call_d[10305] = "0 - 2.7";
    const auto bundle = bundle_of({
        {"sk_name103", 5, "Fire Bolt"},
        {"sk_attr", 511, "Lv"},
        {"sk_tip103", 5, "Burns %d, then %d, %s and %d. &lt;br&gt;&lt;br&gt; Again %d<br/>  <br>Costs 100%%"},
        {"sk_limit", 21, "Needs a staff"},
        {"sk_limit", 500, "never shown"},
    });
    SkillFormulaCharacter character;
    character.str = 7;
    // The skill is learned, so the requirement lines for level and points are left out.
    const LearnedSkillLevels learned{{10305, 2}};
    const auto lines = build_skill_tooltip_lines(bundle, 10305, learned, character, data);
    const std::vector<Line> expected{
        {"Fire Bolt(Lv 2/5)", TITLE_COLOR}, {"20 Mana points (Medium-range)", TEXT_COLOR},
        {"Active Skill", TYPE_COLOR},       {"Cooling time 2.5 seconds", TEXT_COLOR},
        {"Needs a staff", LIMIT_COLOR},     {"Burns 207, then %d, %s and -2.", TEXT_COLOR},
        {"Again 207", TEXT_COLOR},          {"Costs 100%", TEXT_COLOR},
    };
    EXPECT_EQ(texts_of(lines), expected);
    EXPECT_EQ(lines[1].text.spans, (std::vector<ColorSpan>{{0, 2, VALUE_COLOR}}));
    // Every paragraph takes the values from the first one on.
    EXPECT_EQ(lines[5].text.spans, (std::vector<ColorSpan>{{6, 9, VALUE_COLOR}, {27, 29, VALUE_COLOR}}));
    EXPECT_EQ(lines[6].text.spans, (std::vector<ColorSpan>{{6, 9, VALUE_COLOR}}));
}

TEST(SkillTooltipLines, LevelsManaAndTypeTable) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> level_max;
        std::uint32_t learned;
        std::optional<std::string> mp;
        std::optional<std::uint32_t> range;
        std::optional<std::string> type;
        std::optional<std::uint32_t> cd_time;
        std::vector<Line> expected;
    };
    const Line requires1{"Requires Level 1", TEXT_COLOR};
    const Line points0{"Points required: 0", TEXT_COLOR};
    const Line active{"Active Skill", TYPE_COLOR};
    // A learned level above the maximum raises the maximum shown, as in 12/12, while a maximum of
    // 0 also pulls the level down to 0. A mana cost of 0.5 is positive but prints as 0, with its
    // own wording; 0 or -3 prints no cost at all. The results 1000000 and -1 stand for all mana
    // and a varying cost, and both suppress the range. Passive and right-button skills show no
    // cooldown even though one is set.
    const Case cases[] = {
        {"learned above its maximum",
         10,
         12,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {{"Skill 701(Level 12/12)", TITLE_COLOR}, active}},
        {"maximum 0, unlearned",
         0,
         0,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {{"Skill 701(Level 0/0)", TITLE_COLOR}, requires1, points0, active}},
        {"half a mana point",
         std::nullopt,
         1,
         "0.5",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {{"Skill 701(Level 1/10)", TITLE_COLOR}, {"0 points of magic", TEXT_COLOR}, active}},
        {"all mana",
         std::nullopt,
         1,
         "1000000",
         2,
         std::nullopt,
         std::nullopt,
         {{"Skill 701(Level 1/10)", TITLE_COLOR}, {"Consumes all MP", TEXT_COLOR}, active}},
        {"varying mana",
         std::nullopt,
         1,
         "-1",
         2,
         std::nullopt,
         std::nullopt,
         {{"Skill 701(Level 1/10)", TITLE_COLOR},
          {"Magic consumption varies depending on the spell", TEXT_COLOR},
          active}},
        {"no mana, medium range",
         std::nullopt,
         1,
         "0",
         3,
         std::nullopt,
         std::nullopt,
         {{"Skill 701(Level 1/10)", TITLE_COLOR}, {"(Medium-range)", TEXT_COLOR}, active}},
        {"no mana, range 1",
         std::nullopt,
         1,
         "-3",
         1,
         std::nullopt,
         std::nullopt,
         {{"Skill 701(Level 1/10)", TITLE_COLOR}, active}},
        {"long range",
         std::nullopt,
         1,
         "SLV*4",
         11,
         std::nullopt,
         std::nullopt,
         {{"Skill 701(Level 1/10)", TITLE_COLOR}, {"4 Mana points (Long-range)", TEXT_COLOR}, active}},
        {"passive with cooldown",
         std::nullopt,
         1,
         std::nullopt,
         std::nullopt,
         "PASSIVE",
         9,
         {{"Skill 701(Level 1/10)", TITLE_COLOR}, {"Passive Skill", TYPE_COLOR}}},
        {"right button",
         std::nullopt,
         1,
         std::nullopt,
         std::nullopt,
         "ACTIVERB",
         9,
         {{"Skill 701(Level 1/10)", TITLE_COLOR}, active, {"Right-button to use skill", TYPE_COLOR}}},
        {"whole cooldown",
         std::nullopt,
         1,
         std::nullopt,
         std::nullopt,
         "active",
         3,
         {{"Skill 701(Level 1/10)", TITLE_COLOR}, active, {"Cooling time 3 seconds", TEXT_COLOR}}},
    };
    for (const auto& c : cases) {
        DfmSkillDataBundle data;
        SkillDefinition d = definition(701);
        d.level_max = c.level_max;
        d.range = c.range;
        d.skill_type = c.type;
        d.cd_time = c.cd_time;
        data.definitions[701] = d;
        if (c.mp) data.formulas.mp[701] = *c.mp;
        data.formulas.get_cd_time[9999] = "1";  // another skill's formula
        LearnedSkillLevels learned;
        // An unlearned skill has no entry in the map, rather than an entry with level 0.
        if (c.learned) learned[701] = c.learned;
        EXPECT_EQ(texts_of(build_skill_tooltip_lines(bundle_of({}), 701, learned, {}, data)), c.expected)
            << c.name;
    }
}

TEST(SkillTooltipLines, RequirementSources) {
    DfmSkillDataBundle data;
    SkillDefinition d = definition(801);
    d.level_req = 30;
    data.definitions[801] = d;
    data.definitions[802] = definition(802);
    data.definitions[802].level_req = 30;
    // The study rule's level 25 replaces the definition's 30, and its 4 points fill the first
    // placeholder of the sk_studyterms text.
    data.study_requirements[802] = {std::nullopt, std::nullopt, 25, 4};
    // An unlearned skill is calculated as level 1, so this asks for level 40. The negative result
    // below it is shown as 0 points.
    data.formulas.need_level[803] = "SLV * 40";
    data.formulas.pre[803] = "-5";
    data.tome_names[803] = "Tome of Light";
    data.tome_names[804] = "Tome of Dark";
    data.formulas.get_cd_time[801] = "Mystery";  // no value: no cooldown line
    // A sk_studylevel1 text takes the place of the tome line, as for 804. The blank one for 803
    // does not count, so its tome name is used.
    const auto bundle = bundle_of({{"sk_studyterms", 802, "Spend %s points (now level %d)"},
                                   {"sk_studylevel1", 804,
                                    "Read the tome of darkness first, then come back to learn "
                                    "this skill"},
                                   {"sk_studylevel1", 803, "   "}});
    const auto lines_of = [&](std::uint32_t id) {
        std::vector<std::string> out;
        for (const auto& l : build_skill_tooltip_lines(bundle, id, {}, {}, data)) out.push_back(l.text.text);
        return out;
    };
    EXPECT_EQ(lines_of(801), (std::vector<std::string>{"Skill 801(Level 1/10)", "Requires Level 30",
                                                       "Points required: 0", "Active Skill"}));
    EXPECT_EQ(lines_of(802), (std::vector<std::string>{"Skill 802(Level 1/10)", "Requires Level 25",
                                                       "Spend 4 points (now level 1)", "Active Skill"}));
    EXPECT_EQ(lines_of(803),
              (std::vector<std::string>{"Skill 803(Level 1/10)", "Requires Level 40", "Points required: 0",
                                        "Requires Tome of Light", "Active Skill"}));
    // Skill 804 has no definition and still gets the default level and points. Its text wraps
    // after 37 characters, since " come" would make 42.
    EXPECT_EQ(lines_of(804),
              (std::vector<std::string>{"Skill 804(Level 1/10)", "Requires Level 1", "Points required: 0",
                                        "Read the tome of darkness first, then",
                                        "come back to learn this skill", "Active Skill"}));
}
