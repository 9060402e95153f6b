/*
 * Exercises two layers of evaluation: plain arithmetic over a level and a variable table, and
 * combat formulas whose queries and player names take their numbers from a CombatFormulaContext.
 * The first tests check parsed values, error texts, skill levels, the rewriting of a formula into
 * plain arithmetic and the table of built-in names. Later ones compare the usual evaluators with
 * the unprepared ones, which serve as the reference. The last one overfills the cache and
 * evaluates one text from several threads with different contexts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/text.hpp"
#include "yeln_domain/combat/detail/unprepared_formulas.hpp"
#include "yeln_domain/combat/formulas.hpp"

using namespace yeln_domain::combat::formulas;

namespace {

// Goes straight to the parser to get at the error text, since the evaluate functions are checked
// just for a value or none.
std::expected<double, std::string> parse(std::string_view text, NutVariables vars = {}) {
    return NutArithmeticParser(text, std::move(vars)).parse();
}

}  // namespace

TEST(NutArithmetic, ValuesOfExpressions) {
    struct Case {
        std::string_view text;
        double value;
    };
    // The level is 7 and wdm is -5 in the loop below. Equal operators group from the left, so 10 -
    // 4 - 3 is 3 and 8 / 4 / 2 is 1. In 2--WDM the first minus subtracts and the second negates: 2
    // - 5 = -3.
    const Case cases[] = {
        {"2 + 3 * 4", 14},  {"(2 + 3) * 4", 20}, {"10 - 4 - 3", 3},   {"8 / 4 / 2", 1},     {"-2 * 3", -6},
        {"2 * -3", -6},     {"2 - -3", 5},       {"--2", 2},          {"+-2", -2},          {"min(4, 9)", 4},
        {"Max ( 4 , 9 )", 9}, {"1.", 1},         {"-(2 + 3) * 2", -10}, {"\t1\u00A0+\u30002\n", 3},
        {"max(min(1, 2), -min(3, 4)) * 2", 2},   {"LV", 7},           {"lv", 7},            {"SLV()", 7},
        {"IsLv ( )", 7},    {"2--WDM", -3},
    };
    for (const auto& c : cases) {
        auto v = evaluate_nut_arithmetic_expression(c.text, 7, {{"wdm", -5}});
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    // MIN and MAX pass over a NaN operand; MIN without "(" is a plain name.
    EXPECT_EQ(parse("max(0/0, 3)").value(), 3);
    EXPECT_EQ(parse("MIN + 1", {{"min", 4}}).value(), 5);
    // A final result that is not finite counts as a failure: infinity from 5 / 0, NaN from 0 / 0,
    // or a literal of 401 digits, beyond the largest double of about 1.8e308. A NaN inside the
    // expression is no failure by itself, as max(0/0, 3) shows above.
    EXPECT_FALSE(evaluate_nut_arithmetic_expression("5 / 0", 1, {}));
    EXPECT_FALSE(evaluate_nut_arithmetic_expression("0 / 0", 1, {}));
    EXPECT_FALSE(evaluate_nut_arithmetic_expression("1" + std::string(400, '0'), 1, {}));
    // The level names win over any spelling of them in the table.
    EXPECT_EQ(evaluate_nut_arithmetic_expression("lv + Slv", 2, {{"lv", 100}, {"SLV", 100}}), 4);
}

TEST(NutArithmetic, ErrorTexts) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // Offsets count characters, not bytes: after the leading no-break space the last é is
    // character 5, though it starts at byte 6 in UTF-8. There is no exponent form, so 1e3 stops
    // after the 1, while 1.2.3 is taken as a single number and then refused. Unknown names are
    // reported in the spelling of the text, without their parentheses.
    const Case cases[] = {
        {"MIN(4 9)", "Missing function argument separator"},
        {"MAX(4, 9", "Missing closing function parenthesis"},
        {"LV(1)", "Missing closing parenthesis for parameter function"},
        {"", "Unexpected EOF"},
        {"1 +", "Unexpected EOF"},
        {"(1", "Missing closing parenthesis"},
        {".5", "Unexpected character '.' at offset 0"},
        {"1e3", "Unexpected trailing token at offset 1"},
        {"1.2.3", "invalid float literal"},
        {"foo", "Unknown variable or function: foo"},
        {"Foo()", "Unknown variable or function: Foo"},
        {"2 % 3", "Unexpected trailing token at offset 2"},
        {"2LV", "Unexpected trailing token at offset 1"},
        {"\u00E9\u00E9 + \u00E9", "Unexpected character '\u00E9' at offset 0"},
        {"\u00A01 + \u00E9", "Unexpected character '\u00E9' at offset 5"},
        {"(1 + 2", "Missing closing parenthesis"},
        {"min(1, (2)", "Missing closing function parenthesis"},
    };
    for (const auto& c : cases) {
        // The parser is given no level, so LV has to come from the table for the rows that use it.
        auto r = parse(c.text, {{"LV", 1}});
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}

TEST(NutArithmetic, DeepNestingAndHugeTextsDoNotExhaustTheStack) {
    // One call per parenthesis would need two million stack frames, so the parser must keep its
    // nesting on the heap. Any change that brings back recursion for parentheses, signs or
    // functions would crash here instead of failing a check.
    const std::size_t depth = 2'000'000;
    std::string deep(depth, '(');
    deep += "1";
    deep.append(depth, ')');
    EXPECT_EQ(parse(deep).value(), 1);
    EXPECT_EQ(parse(std::string(depth, '(') + "1").error(), "Missing closing parenthesis");
    // The count is odd, so the signs leave a single minus and the result is -2.
    std::string signs(3'000'001, '-');
    EXPECT_EQ(parse(signs + "2").value(), -2);
    std::string mins;
    for (int i = 0; i < 300000; ++i) mins += "min(";
    // The innermost min reads 1 and then finds the end where its comma should be, so the separator
    // is reported and not the 300000 open parentheses.
    EXPECT_EQ(parse(mins + "1").error(), "Missing function argument separator");
    std::string sum = "0";
    for (int i = 0; i < 500000; ++i) sum += " + 1";
    EXPECT_EQ(parse(sum).value(), 500000);
}

TEST(SkillLevels, EffectiveLevelsSaturate) {
    CombatFormulaContext ctx;
    // Skill 9 is already at the 32-bit maximum. Adding its bonus of 10 would wrap round to 9, so
    // the sum has to stay at 4294967295.
    ctx.base_skill_levels = {{1206, 5}, {9, 4294967295u}};
    ctx.bonus_skill_levels = {{1206, 2}, {3103, 4}, {9, 10}};
    EXPECT_EQ(get_base_skill_level(ctx, 1206), 5u);
    EXPECT_EQ(get_effective_skill_level(ctx, 1206), 7u);
    EXPECT_EQ(get_effective_skill_level(ctx, 3103), 0u);  // bonus without a learned skill
    EXPECT_EQ(get_effective_skill_level(ctx, 9), 4294967295u);
    const std::uint32_t ids[] = {3103, 1206, 42};
    // 3103 has a bonus but no base level and 42 has no entry, so both count as 0 and 1206 wins
    // with 5 + 2 = 7.
    EXPECT_EQ(get_max_effective_skill_level(ctx, ids), 7u);
    EXPECT_EQ(get_max_effective_skill_level(ctx, {}), 0u);
}

TEST(CombatFormulas, NormalisationRewritesQueries) {
    CombatFormulaContext ctx;
    // Skill 0 has a level of its own so that an id too large for 32 bits shows up as 3 in the
    // output; with no entry it could not be told from an unknown skill.
    ctx.base_skill_levels = {{1206, 5}, {0, 3}};
    ctx.bonus_skill_levels = {{1206, 2}, {3103, 4}};
    ctx.character_level = 60;
    ctx.physical_attack = -5;
    struct Case {
        std::string_view in, out;
    };
    // Query names must match in case and start at a word boundary, or the text stays as it is.
    // Unknown calls and the level name SLV() are left for the evaluator. A negative attack is put
    // in with its sign, so 2-WDM() becomes 2--5, which reads as 2 - (-5) = 7.
    const Case cases[] = {
        {"QuerySkillLevel(1206)", "5"},
        {"QuerySkillLevelEX( 1206 )", "7"},
        {"QuerySkillLevel(\u00A01206\u3000)", "5"},  // any Unicode white space
        {"QuerySkillLevelEX(3103)", "0"},
        {"GetMaxValue(1206,3103, 3203 ,3303)", "7"},
        {"QuerySkillLevel(99999999999)", "3"},  // an id that does not read is skill 0
        {"querySkillLevel(5)", "querySkillLevel(5)"},
        {"GetPlayerLV() * 2", "60 * 2"},
        {"2-WDM()", "2--5"},
        {"SLV() + PPALADIN ( ) + Foo()", "SLV() + 1.15 + Foo()"},
        {"xQuerySkillLevel(1206)", "xQuerySkillLevel(1206)"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_original_combat_formula(c.in, ctx), c.out) << c.in;
}

TEST(CombatFormulas, BuiltInVariables) {
    CombatFormulaContext ctx;
    ctx.base_skill_levels = {{1206, 5}, {1102, 1}, {1112, 2}, {1307, 10}};
    ctx.bonus_skill_levels = {{1206, 2}, {3103, 4}};
    ctx.physical_attack = 30;
    ctx.magic_attack = 40;
    ctx.attribute_con = 9;
    const NutVariables v = create_original_combat_formula_variables(ctx);
    EXPECT_DOUBLE_EQ(v.at("PPALADIN"), 1.15);
    EXPECT_EQ(v.at("PHOLY"), 121);
    EXPECT_EQ(v.at("PSAGE"), 1);
    EXPECT_EQ(v.at("ANGERUP"), 150);
    EXPECT_DOUBLE_EQ(v.at("TRAMPLE"), 1.2);
    // DM is the larger of the two attacks, 40 over 30 here and 7 over -9 in the next test, whereas
    // WDM and MDM keep them apart.
    EXPECT_EQ(v.at("DM"), 40);
    EXPECT_EQ(v.at("QUERYPLAYERCONBASE"), 9);
    EXPECT_EQ(v.at("QUERYPLAYERMATK"), 40);

    // Huge levels saturate instead of wrapping.
    CombatFormulaContext huge;
    huge.base_skill_levels = {{1102, 4294967295u}, {1112, 4294967295u}, {1206, 4294967295u}};
    huge.bonus_skill_levels = {{1206, 4294967295u}};
    const NutVariables h = create_original_combat_formula_variables(huge);
    EXPECT_EQ(h.at("ANGERUP"), 4294967295.0);
    EXPECT_EQ(h.at("PHOLY"), 4294967295.0);
    // The percentage saturates first and is divided by 100 afterwards: 4294967295 / 100 =
    // 42949672.95.
    EXPECT_EQ(h.at("PPALADIN"), 42949672.95);
}

TEST(CombatFormulas, EveryBuiltInNameReadsItsNumber) {
    // Every field that is set gets a different number, so a name wired to the wrong field cannot
    // pass by chance. With no skills learned, the skill-based names must show their neutral
    // values: 100, 1 or 0.
    CombatFormulaContext ctx;
    ctx.attribute_con = 1;
    ctx.attribute_dex = 2;
    ctx.attribute_int = 3;
    ctx.attribute_kar = 4;
    ctx.attribute_sta = 5;
    ctx.attribute_str = 6;
    ctx.physical_attack = 7;
    ctx.physical_defense = 8;
    ctx.magic_attack = -9;
    ctx.magic_defense = 10;
    ctx.character_level = 11;
    const std::pair<std::string_view, double> expected[] = {
        {"CON", 1}, {"CONBASE", 1}, {"QUERYPLAYERCON", 1}, {"QUERYPLAYERCONBASE", 1},
        {"DEX", 2}, {"DEXBASE", 2}, {"QUERYPLAYERDEX", 2}, {"QUERYPLAYERDEXBASE", 2},
        {"INT", 3}, {"INTBASE", 3}, {"QUERYPLAYERINT", 3}, {"QUERYPLAYERINTBASE", 3},
        {"KAR", 4}, {"KARBASE", 4}, {"QUERYPLAYERKAR", 4}, {"QUERYPLAYERKARBASE", 4},
        {"STA", 5}, {"STABASE", 5}, {"QUERYPLAYERSTA", 5}, {"QUERYPLAYERSTABASE", 5},
        {"STR", 6}, {"STRBASE", 6}, {"QUERYPLAYERSTR", 6}, {"QUERYPLAYERSTRBASE", 6},
        {"DM", 7},  {"WDM", 7},     {"QUERYPLAYERATK", 7}, {"WAC", 8}, {"QUERYPLAYERDEF", 8},
        {"MDM", -9}, {"QUERYPLAYERMATK", -9}, {"MAC", 10}, {"QUERYPLAYERMDEF", 10},
        {"GETPLAYERLV", 11}, {"ANGERUP", 0}, {"PHOLY", 100}, {"PPALADIN", 1}, {"PSAGE", 1},
        {"PTEMPLAR", 1}, {"PHIGHPRIEST", 1}, {"TRAMPLE", 1},
    };
    const NutVariables table = create_original_combat_formula_variables(ctx);
    // Catches a name that is in the table but not in the list above, which the loop alone would
    // miss.
    EXPECT_EQ(table.size(), std::size(expected));
    for (const auto& [name, value] : expected) {
        ASSERT_TRUE(table.contains(std::string(name))) << name;
        EXPECT_EQ(table.at(std::string(name)), value) << name;
        // The evaluator's own lookup agrees with the table, in any letter case.
        EXPECT_EQ(evaluate_original_combat_formula(engine::text::ascii_lower(name), 1, ctx, {}), value) << name;
    }
}

TEST(CombatFormulas, Evaluation) {
    CombatFormulaContext ctx;
    ctx.base_skill_levels = {{1206, 5}};
    ctx.character_level = 60;
    ctx.physical_attack = 12;
    EXPECT_EQ(evaluate_original_combat_formula("GetPlayerLV() * 2", 1, ctx, {}), 120);
    EXPECT_EQ(evaluate_original_combat_formula("atk + QuerySkillLevel(1206)", 1, ctx, {{"atk", 9}}), 14);
    EXPECT_EQ(evaluate_original_combat_formula("WDM", 1, ctx, {{"WDM", 3}}), 3);
    EXPECT_EQ(evaluate_original_combat_formula("WDM()", 1, ctx, {{"WDM", 3}}), 12);  // rewritten before the extras
    // The level argument beats the LV of 100 in the extras: 4 * 10 + 4 = 44.
    EXPECT_EQ(evaluate_original_combat_formula("LV * 10 + SLV()", 4, ctx, {{"LV", 100}}), 44);
    EXPECT_FALSE(evaluate_original_combat_formula(" \t\u3000", 1, ctx, {}));
    EXPECT_FALSE(evaluate_original_combat_formula("querySkillLevel(5)", 1, ctx, {}));
    EXPECT_FALSE(evaluate_original_combat_formula("Unknown() + 1", 1, ctx, {}));
    EXPECT_FALSE(evaluate_original_combat_formula("GetPlayerLV() / 0", 1, ctx, {}));

    std::string huge;
    // About 4.8 million characters with 200000 queries. Rewriting that shifted the rest of the
    // text at each query would take quadratic time here, and a recursive sum could run out of
    // stack. The expected total is 1000060.
    for (int i = 0; i < 200000; ++i) huge += "QuerySkillLevel(1206) + ";
    huge += "GetPlayerLV()";
    EXPECT_EQ(evaluate_original_combat_formula(huge, 1, ctx, {}), 200000.0 * 5 + 60);
}

namespace {

// Same presence and the same bits: a prepared formula must not drift even in
// the last place or the sign of a zero.
bool same_result(std::optional<double> a, std::optional<double> b) {
    if (a.has_value() != b.has_value()) return false;
    // Comparing bits also lets two identical NaNs match, which == would refuse.
    return !a || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}

std::string show(std::optional<double> v) { return v ? engine::text::format_shortest(*v) : "none"; }

}  // namespace

TEST(PreparedFormulas, CombatFormulasGiveWhatRewritingGives) {
    CombatFormulaContext bench_like;
    bench_like.base_skill_levels = {{1102, 5}, {1206, 7}, {3103, 2}, {1307, 3}, {3, 11}};
    bench_like.bonus_skill_levels = {{1206, 2}};
    bench_like.character_level = 80;
    bench_like.physical_attack = 420;
    bench_like.magic_attack = 380;
    bench_like.attribute_str = 60;
    bench_like.attribute_dex = 45;
    CombatFormulaContext extreme;
    // Levels at the 32-bit maximum test saturation in both evaluators. Skill 0 has a level here
    // too, so that ids which do not read give 3.
    extreme.base_skill_levels = {{1206, 4294967295u}, {0, 3}, {1102, 4294967295u}};
    extreme.bonus_skill_levels = {{1206, 9}};
    extreme.physical_attack = -5;
    // Written as a difference because 2147483648 does not fit in an int, so negating that literal
    // would not yield an int.
    extreme.magic_attack = -2147483647 - 1;
    extreme.character_level = 4294967295u;
    const CombatFormulaContext contexts[] = {bench_like, extreme, CombatFormulaContext{}};
    // The second set has a key that clashes with a built-in, one that clashes with the level names
    // and one with a letter outside ASCII, in mixed case, to test the order of lookup.
    const NutVariables extras_sets[] = {{}, {{"atk", 9}, {"wdm", 3}, {"Lv", 100}, {"x\xC3\xA9", 2}}};
    const double levels[] = {1, 7.5, -3};

    const std::string_view formulas[] = {
        "WDM() * (100 + QuerySkillLevel(1102) * 5) / 100",
        "GetPlayerLV() * 2 + QuerySkillLevelEX(1206) * PPALADIN()",
        "MDM * PHOLY / 100 + GetMaxValue(1206,3103,3203,3303)",
        "(STR + DEX) * SLV / 4",
        "QuerySkillLevelEX( 1206 ) * 2 + QuerySkillLevel(\u00A01206\u3000)",
        "GetMaxValue(1206,3103, 3203 ,3303) - 1",
        "TRAMPLE() * PHOLY - ANGERUP() + psage ( )",
        "min(QuerySkillLevel(1206), WDM()) + max(0/0, LV)",
        "-QuerySkillLevel(1206) * --WDM() - -MDM()",
        "2-WDM()",
        "atk * lv + WDM - WDM()",  // extras sit under the level names and over the built-ins
        "SLV() + ISLV + Foo()",
        "QuerySkillLevel(99999999999) + QuerySkillLevel(0)",
        "GetPlayerLV() / 0",
        "GetPlayerLV() * 1e3",
        "",
        " \t\u3000",
        "1 +",
        "Unknown() + 1",
        "querySkillLevel(5)",
        "xQuerySkillLevel(1206)",
        "\u00E9QuerySkillLevel(1206)",
        // Rewritten values that only read right as text: a sign that becomes
        // a binary minus, digits that join a number or the next query, a
        // query whose argument is another query, a word boundary that the
        // rewrite takes away.
        "2 WDM()",
        "2 WDM ( ) * 3",
        "QuerySkillLevel(1206)QuerySkillLevelEX(1206)",
        "QuerySkillLevel(QuerySkillLevelEX(1307))",
        "GetMaxValue(QuerySkillLevel(0),1206,2,3)",
        "1.QuerySkillLevel(1206)",
        "QuerySkillLevel(1206).5",
        "PPALADIN().5",
        "QuerySkillLevel(1206)GetMaxValue(1206,0,0,0)",
        "QuerySkillLevel(1206)WDM()",
        "WDM()QuerySkillLevel(1206)",
        "(QuerySkillLevel(1206))(1)",
    };
    for (const std::string_view formula : formulas) {
        // The same text runs against three contexts in turn, so a number from one context that
        // stuck to the prepared formula would show up in the next.
        for (const auto& context : contexts) {
            for (const double level : levels) {
                for (const auto& extras : extras_sets) {
                    const auto prepared = evaluate_original_combat_formula(formula, level, context, extras);
                    const auto rewritten =
                        detail::evaluate_original_combat_formula_unprepared(formula, level, context, extras);
                    EXPECT_TRUE(same_result(prepared, rewritten))
                        << formula << " at level " << level << ": " << show(prepared) << " vs " << show(rewritten);
                }
            }
        }
    }
    // The cases above where only the rewritten text tells the value.
    EXPECT_EQ(evaluate_original_combat_formula("2 WDM()", 1, extreme, {}), -3);
    // Skill 0 has level 3, and the two results stand side by side as text, so their digits join to
    // 33. In the check above, the attack of -5 turns the text into 2 -5, a subtraction.
    EXPECT_EQ(evaluate_original_combat_formula("QuerySkillLevel(0)QuerySkillLevelEX(0)", 1, extreme, {}), 33);
    // The inner query gives 3, the level of skill 1307, and that becomes the id of the outer one:
    // skill 3 has level 11.
    EXPECT_EQ(evaluate_original_combat_formula("QuerySkillLevel(QuerySkillLevelEX(1307))", 1, bench_like, {}), 11);
    // Level 5 lands right after the point, and the text reads as 1.5.
    EXPECT_EQ(evaluate_original_combat_formula("1.QuerySkillLevel(1102)", 1, bench_like, {}), 1.5);
}

TEST(PreparedFormulas, ArithmeticGivesWhatReadingEachTimeGives) {
    const NutVariables variable_sets[] = {{}, {{"wdm", -5}}, {{"lv", 100}, {"SLV", 100}, {"Atk", 2}}};
    const std::string_view expressions[] = {
        "15 + lv * 2", "min(lv * 30,100)", "max(lv * 2,10) + (lv - 1) / 3", "10", "2--WDM", "atk * IsLv ( )",
        "max(0/0, 3) + -min(3, 4)", "5 / 0", "0 / 0", "1.2.3", "foo", "MIN(4 9)", "2LV", "\t1\u00A0+\u30002\n",
        "", ".5",
    };
    // Several texts succeed with one table and fail with another: atk is known in the third set,
    // WDM in the second. A failure must therefore not be remembered for the text alone, and where
    // plain reading gives none, preparation must give none too.
    for (const std::string_view expression : expressions) {
        for (const auto& variables : variable_sets) {
            for (const double level : {1.0, 7.5}) {
                const auto prepared = evaluate_nut_arithmetic_expression(expression, level, variables);
                const auto read = detail::evaluate_nut_arithmetic_expression_unprepared(expression, level, variables);
                EXPECT_TRUE(same_result(prepared, read))
                    << expression << " at level " << level << ": " << show(prepared) << " vs " << show(read);
            }
        }
    }
}

TEST(PreparedFormulas, ManyTextsAndThreadsKeepTheirOwnValues) {
    CombatFormulaContext ctx;
    ctx.base_skill_levels = {{1206, 5}};
    ctx.physical_attack = 12;
    // Far more distinct texts than the cache keeps: entries go and come back.
    for (int round = 0; round < 2; ++round) {
        // Steps of 7 give 2858 values of i with two texts for each, and the second round asks for
        // the same texts again after many have been pushed out. For i = 7 the results are 5 * 7 +
        // 2 = 37 and 7 - 2 = 5.
        for (int i = 0; i < 20'000; i += 7) {
            const std::string text = "QuerySkillLevel(1206) * " + std::to_string(i) + " + LV";
            ASSERT_EQ(evaluate_original_combat_formula(text, 2, ctx, {}), 5.0 * i + 2) << text;
            ASSERT_EQ(evaluate_nut_arithmetic_expression(std::to_string(i) + " - lv", 2, {}), i - 2.0);
        }
    }
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run; the
        // rest is shared by reference and outlives them thanks to the joins below.
        threads.emplace_back([&, t] {
            CombatFormulaContext own = ctx;
            own.physical_attack = t;
            for (int i = 0; i < 2000; ++i) {
                // The four threads share one text but differ in attack, so thread 3 must see 35
                // and thread 0 must see 5. An empty result also compares unequal to the number and
                // is counted as wrong.
                if (evaluate_original_combat_formula("WDM() * 10 + QuerySkillLevel(1206)", 1, own, {}) != t * 10 + 5)
                    ++wrong;
            }
        });
    }
    // The count is final once each thread has been joined, so the check has to come after this.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
