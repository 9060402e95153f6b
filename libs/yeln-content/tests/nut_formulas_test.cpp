/*
 * Runs short script texts through a parser that turns the switch cases of a named function into
 * formula strings keyed by case number. The function body is cut out by counting braces, comments
 * are removed, the switch is split at its labels, and a case then yields its return or assignment
 * expression. The first two tests check the whole path, and the next three take its stages one at
 * a time, which helps to place a failure. The last test uses very large input to show that the
 * work ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "yeln_content/nut_formulas.hpp"

using namespace yeln_content::nut_formulas;

namespace {

const std::string SKILL_MP_SOURCE =
    "function Other(lv) { switch (lv) { case 1: return 99; } }\n"
    "function SkillMp(lv) { switch (lv) { case 1: return 10; // first\n"
    "case 2: case 3: return 15 + lv * 2; case 4: local v = lv * 30; if (v > 100) { v = 100; } return v; "
    "case 5: local d = lv * 2; if (d < 10) { return 10; } return d; default: return 0; } }\n";

}  // namespace

TEST(NutFormulas, ReturnExpressionsPerCaseWithClampsFolded) {
    // Label 2 has an empty body and falls through, so 3 is listed without it, and default has no
    // number to be listed under. In case 4 a value above 100 becomes 100, which is min(lv *
    // 30,100); in case 5 a value below 10 becomes 10, which is max(lv * 2,10).
    const ExpressionMap expected{{1, "10"}, {3, "15 + lv * 2"}, {4, "min(lv * 30,100)"}, {5, "max(lv * 2,10)"}};
    EXPECT_EQ(parse_nut_function_return_expressions(SKILL_MP_SOURCE, "SkillMp"), expected);
    EXPECT_EQ(parse_nut_function_return_expressions(SKILL_MP_SOURCE, "Other"), (ExpressionMap{{1, "99"}}));
    // Function names and the keyword are case-sensitive.
    EXPECT_TRUE(parse_nut_function_return_expressions(SKILL_MP_SOURCE, "skillmp").empty());
    std::string capital = SKILL_MP_SOURCE;
    // The search resumes one past each hit, so the keyword of both functions is changed.
    for (auto pos = capital.find("function"); pos != std::string::npos; pos = capital.find("function", pos + 1))
        capital[pos] = 'F';
    EXPECT_TRUE(parse_nut_function_return_expressions(capital, "SkillMp").empty());
}

TEST(NutFormulas, AssignmentExpressionsAndClampVariants) {
    // The assignment form gives the text v is declared with, before the clamp.
    EXPECT_EQ(parse_nut_function_assignment_expressions(SKILL_MP_SOURCE, "SkillMp", "v"),
              (ExpressionMap{{4, "lv * 30"}}));
    // The comparison's bound is not used; ">=" and "<=" pick min and max too.
    const std::string source =
        "function F(lv) { switch (lv) {"
        " case 1: local x = lv+1; if (x >= 7) { x = 5 ; } return x;"
        " case 2: local y = 3; if (y <= 1) { return 4; } return y;"
        " case 3: local z = 2; return z * 2;"
        " case 4: local w = 1; if (w > 9) { w = 8; } return w + 1; } }";
    // Case 4 returns w + 1 and not the bare w, so its clamp is not folded in.
    EXPECT_EQ(parse_nut_function_return_expressions(source, "F"),
              (ExpressionMap{{1, "min(lv+1,5)"}, {2, "max(3,4)"}, {3, "z * 2"}, {4, "w + 1"}}));
    // Names are taken literally, whatever bytes they hold.
    EXPECT_TRUE(parse_nut_function_assignment_expressions(source, "F", "x.").empty());
    // The explicit length of 3 is needed because the name holds a zero byte, where a plain literal
    // would end.
    EXPECT_TRUE(parse_nut_function_assignment_expressions(source, "F", std::string_view("\xFF\0(", 3)).empty());
    EXPECT_TRUE(parse_nut_function_return_expressions(source, "\xC3(").empty());
}

TEST(NutFormulas, CommentsAreStrippedOutsideStringsOnly) {
    struct Case {
        std::string_view in, out;
    };
    // A line comment leaves its newline, a block comment leaves nothing, and one never closed
    // takes the rest. Single quotes do not open a string, so '//' x is cut after its first quote.
    const Case cases[] = {
        {"a/*x*/b", "ab"},
        {"a // note\nb", "a \nb"},
        {"a // to the end", "a "},
        {"\"//kept\" x", "\"//kept\" x"},
        // A backslash does not protect a quote: the string ends there and the
        // comment after it goes.
        {"\"a\\\" // gone", "\"a\\\" "},
        {"a /* never closed", "a "},
        {"x / y /", "x / y /"},
        {"'//' x", "'"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_nut_comments(c.in), c.out) << c.in;
}

// The body runs from the first brace after the name to its match, or to the end of the text if
// there is none. A missing function and a missing body both give an empty string. The keyword must
// be a whole word, so myfunction does not count.
TEST(NutFormulas, FunctionBodyByBraceCounting) {
    EXPECT_EQ(extract_nut_function_source("function  F (a, b)\n{ x { y } z } tail", "F"), " x { y } z ");
    EXPECT_EQ(extract_nut_function_source("function F() { never closed", "F"), " never closed");
    EXPECT_EQ(extract_nut_function_source("function F()", "F"), "");
    EXPECT_EQ(extract_nut_function_source("function G() {}", "F"), "");
    EXPECT_EQ(extract_nut_function_source("myfunction F() {x}", "F"), "");
    // Braces count before comments are removed: the "}" in the comment ends the body.
    const std::string source = "function F(lv) { // }\n switch (lv) { case 1: return 5; } }";
    EXPECT_EQ(extract_nut_function_source(source, "F"), " // ");
    EXPECT_TRUE(parse_nut_function_return_expressions(source, "F").empty());
}

TEST(NutFormulas, SwitchLabelsOnlyAtDepthOne) {
    // A label needs the whole word case, a gap and a number, so case7 and showcase 7 stay as text
    // in the body of 7. The label 4294967296 does not fit in 32 bits: it still ends the body of 8,
    // but its own case is dropped.
    const CaseList cases = parse_switch_cases(
        "switch (x) { case 7 : a; case7: b; showcase 7: c; case 8: if (y) { case 9: d; } e; "
        "case 4294967296: f; case 10: g; }");
    const CaseList expected{{7, " a; case7: b; showcase 7: c; "}, {8, " if (y) { case 9: d; } e; "}, {10, " g; "}};
    EXPECT_EQ(cases, expected);
    // A switch never closed drops its last open case.
    EXPECT_EQ(parse_switch_cases("switch (x) { case 1: a; case 2: b;"), (CaseList{{1, " a; "}}));
    // Duplicate labels are kept in the list; the later one wins in the map.
    const std::string dup = "function F() { switch (1) { case 1: return 1; case 1: return 2; } }";
    EXPECT_EQ(parse_nut_function_return_expressions(dup, "F"), (ExpressionMap{{1, "2"}}));
}

TEST(NutFormulas, HugeAndHostileScriptsFinish) {
    // Deep braces, a huge switch and an unterminated comment must neither
    // recurse nor crash.
    std::string deep = "function F(lv) { switch (lv) { case 1: ";
    // These 1048576 open braces put the return far below the depth of the switch, and the case is
    // never closed, so nothing is reported.
    deep.append(1 << 20, '{');
    deep += "return 1;";
    EXPECT_TRUE(parse_nut_function_return_expressions(deep, "F").empty());

    std::string big = "function F(lv) { switch (lv) {";
    for (int i = 0; i < 100000; ++i) big += " case " + std::to_string(i) + ": local v = lv * " + std::to_string(i) +
                                            "; if (v > 10) { v = 10; } return v;";
    big += " } }";
    const auto map = parse_nut_function_return_expressions(big, "F");
    // The size is asserted first because at() would throw on a missing key.
    ASSERT_EQ(map.size(), 100000u);
    EXPECT_EQ(map.at(99999), "min(lv * 99999,10)");

    // This makes 3145728 slashes, and the function after them opens a string that never ends. It
    // has no switch, so the map is empty.
    std::string junk(3 << 20, '/');
    junk += "function F() { \"";
    EXPECT_TRUE(parse_nut_function_return_expressions(junk, "F").empty());
}
