/*
 * Checks the reader that turns a skin script into a map from image name to nine rectangles. The
 * script holds named SQRECT lists, aliases between names, and one ImageRectTable that links keys
 * to those names; helpers build such scripts from parts. Comments are removed first, then table
 * values are followed through aliases to a list. Whatever does not resolve to exactly nine
 * rectangles is left out without an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures.hpp"
#include "yeln_dfm/skin_config.hpp"

using namespace yeln_dfm;

namespace {

// `count` rectangles SQRECT(i, i+1, i+2, i+3).
std::string rects(int count) {
    std::string out;
    // Neighbouring rectangles differ in all four numbers, so a shifted or swapped entry is
    // noticed.
    for (int i = 0; i < count; ++i) {
        out += "  SQRECT(" + std::to_string(i) + ", " + std::to_string(i + 1) + ", " + std::to_string(i + 2) + ", " +
               std::to_string(i + 3) + "),\n";
    }
    return out;
}

std::string list(const std::string& name, const std::string& body) { return "local " + name + " = [\n" + body + "];\n"; }

std::string with_table(const std::string& defs, const std::string& table) {
    return defs + "local ImageRectTable = {\n" + table + "\n};\n";
}

}  // namespace

TEST(DfmSkinConfig, BuildsNineSliceEntries) {
    // The key is stored in upper case, and the comma after the last table entry does no harm.
    const auto map = parse_skin_config_text(with_table(list("A", rects(9)), "  btn = A,"));
    ASSERT_EQ(map.size(), 1u);
    const auto& nine = map.at("BTN");
    ASSERT_EQ(nine.size(), 9u);
    EXPECT_EQ(nine[0], (DfmSkinRect{0, 1, 2, 3}));
    EXPECT_EQ(nine[8], (DfmSkinRect{8, 9, 10, 11}));
}

TEST(DfmSkinConfig, KeepsOnlyListsOfExactlyNine) {
    struct Case {
        const char* what;
        std::string body;
        std::size_t rects;  // 0: no entry
    };
    // Malformed calls are dropped before counting, so nine good calls plus one bad one still pass,
    // while eight good plus one bad do not. 2147483648 is one above the 32-bit maximum and spoils
    // its call. An unclosed call is not merely skipped: if it were, the nine good ones after it
    // would produce an entry.
    const Case cases[] = {
        {"eight", rects(8), 0},
        {"ten", rects(10), 0},
        {"ten, one with three arguments", rects(9) + "SQRECT(1, 2, 3)", 9},
        {"ten, one with five arguments", rects(9) + "SQRECT(1, 2, 3, 4, 5)", 9},
        {"spaces around arguments", rects(8) + "SQRECT(  1 ,2 , 3,4  )", 9},
        {"fractional argument", rects(8) + "SQRECT(1.5, 2, 3, 4)", 0},
        {"lower-case word", rects(8) + "sqrect(1, 2, 3, 4)", 0},
        {"overflowing argument", rects(8) + "SQRECT(2147483648, 0, 0, 0)", 0},
        {"signed arguments", rects(8) + "SQRECT(-1, +2, -2147483648, 2147483647)", 9},
        {"missing parenthesis", rects(8) + "SQRECT 1, 2, 3, 4", 0},
        {"unclosed call then a good one", "SQRECT(1, 2, 3, 4" + rects(9), 0},
        {"nested brackets", "[" + rects(9) + "]", 9},
    };
    for (const auto& c : cases) {
        const auto map = parse_skin_config_text(with_table(list("A", c.body), "k = A"));
        // The table has a single key, so a rejected list must leave the whole map empty.
        if (c.rects == 0) {
            EXPECT_TRUE(map.empty()) << c.what;
        } else {
            ASSERT_EQ(map.count("K"), 1u) << c.what;
            EXPECT_EQ(map.at("K").size(), c.rects) << c.what;
        }
    }
    const auto signed_map =
        parse_skin_config_text(with_table(list("A", rects(8) + "SQRECT(-1, +2, -2147483648, 2147483647)"), "k = A"));
    // Index 8 is the call appended after the eight generated ones; it holds both ends of the
    // 32-bit range.
    EXPECT_EQ(signed_map.at("K")[8], (DfmSkinRect{-1, 2, INT32_MIN, INT32_MAX}));
}

TEST(DfmSkinConfig, ResolvesAliasesWithoutLooping) {
    const std::string defs = list("A", rects(9)) +
                             "local B = A;\n"
                             "local C = B;\n"
                             "local X = Y;\nlocal Y = X;\n"
                             "local Dead = Nowhere;\n"
                             "local A = Other;\n";  // a list of the same name always wins
    const auto map = parse_skin_config_text(
        with_table(defs, "one = B, two = C, three = X, four = Dead, five = A, six = 12, one = Dead, seven = B"));
    // Keys one, two and seven reach list A through B or C. X and Y point at each other and must
    // end without a result; Dead and 12 lead to no list. The later line one = Dead cannot be
    // resolved and does not remove the entry that one already has.
    EXPECT_EQ(map.size(), 4u);
    for (const char* key : {"ONE", "TWO", "FIVE", "SEVEN"}) EXPECT_EQ(map.count(key), 1u) << key;
}

TEST(DfmSkinConfig, RepeatedTableLineLastWins) {
    std::string b_rects = rects(9);
    // This changes the first rectangle of B from 0, 1, 2, 3 to 7, 1, 2, 3, so the x value tells
    // which list was used.
    b_rects.replace(b_rects.find('0'), 1, "7");
    const std::string defs = list("A", rects(9)) + list("B", b_rects);
    const auto map = parse_skin_config_text(with_table(defs, "k = A\nk = B"));
    ASSERT_EQ(map.count("K"), 1u);
    EXPECT_EQ(map.at("K")[0].x, 7);
}

TEST(DfmSkinConfig, CommentsAndStrings) {
    // "//" inside a string is no comment, so the list on the same line counts.
    const auto in_string = parse_skin_config_text(
        with_table("local url = \"http://host\"; " + list("A", rects(9)), "k = A"));
    EXPECT_EQ(in_string.count("K"), 1u);
    // A quote inside a block comment opens no string, so the second comment
    // still hides the eight-rectangle redefinition.
    const auto quote_in_comment = parse_skin_config_text(
        with_table("/* \" */ " + list("A", rects(9)) + "/* " + list("A", rects(8)) + " */\n", "k = A"));
    EXPECT_EQ(quote_in_comment.count("K"), 1u);
    // A line comment hides its line only.
    const auto line_comment =
        parse_skin_config_text(with_table("// " + list("A", rects(8)) + list("A", rects(9)), "k = A // x = A"));
    EXPECT_EQ(line_comment.size(), 1u);
    EXPECT_EQ(line_comment.count("K"), 1u);
}

TEST(DfmSkinConfig, TableBraces) {
    const std::string defs = list("A", rects(9));
    // The inner brace consumes the one closing brace, so the table is unclosed and gives nothing,
    // not even k.
    EXPECT_TRUE(parse_skin_config_text(defs + "local ImageRectTable = { k = A, { nested = A }").empty());
    EXPECT_TRUE(parse_skin_config_text(defs + "local ImageRectTable = {").empty());
    EXPECT_TRUE(parse_skin_config_text(defs + "local ImageRectTable = k = A;").empty());
    // The table name must match in case, although the keys inside it are folded to upper case.
    EXPECT_TRUE(parse_skin_config_text(defs + "local imagerecttable = { k = A }").empty());
    const auto nested = parse_skin_config_text(defs + "local ImageRectTable = { a = A, { b = A } } c = A");
    // Entries in inner braces count as part of the table; c stands after the matching outer brace
    // and is ignored.
    EXPECT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested.count("C"), 0u);
}

TEST(DfmSkinConfig, UnicodeNamesAndSpaces) {
    // The names are surrounded by no-break spaces, which must count as white space. Upper-casing
    // the key also covers letters outside ASCII.
    const auto map = parse_skin_config_text(
        with_table("local \xC3\x84rmel\xC2\xA0=\xC2\xA0[" + rects(9) + "];\n", "\xC3\xA4rmel = \xC3\x84rmel"));
    EXPECT_EQ(map.count("\xC3\x84RMEL"), 1u);
}

TEST(DfmSkinConfig, LoadsThroughTheSource) {
    InMemoryDfmFileSource empty;
    // A missing file is not an error; it gives an empty map.
    EXPECT_TRUE(load_skin_config(empty).empty());

    InMemoryDfmFileSource source;
    const std::string text = with_table(list("A", rects(9)), "k = A");
    // The script is plain ASCII, so widening it byte by byte yields valid UTF-16; the leading mark
    // identifies the encoding.
    source.add("config/uiskinformimageset.nut", yeln_dfm::test::utf16le(u"\uFEFF" + std::u16string(text.begin(), text.end())));
    EXPECT_EQ(load_skin_config(source).count("K"), 1u);
}

TEST(DfmSkinConfig, NormalizesKeys) {
    struct Case {
        const char* in;
        const char* key;
    };
    // Everything up to the last slash or backslash is cut, then one .dds ending in any case, then
    // the rest is upper-cased. Just one ending goes, so a.dds.dds becomes A.DDS. Upper-casing can
    // lengthen a key, as sharp s turns into SS.
    const Case cases[] = {
        {"Interface/Skin/BtnClose.dds", "BTNCLOSE"}, {"BTNCLOSE.DDS", "BTNCLOSE"}, {"btnclose", "BTNCLOSE"},
        {"dir\\", ""},   {"x.DdS", "X"},   {"x.png", "X.PNG"},   {".dds", ""},   {"a.dds.dds", "A.DDS"},
        {"stra\xC3\x9F" "e", "STRASSE"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_skin_config_key(c.in), c.key) << c.in;

    EXPECT_EQ(strip_suffix_ignore_case("abc.DDS", ".dds"), "abc");
    // A text shorter than the suffix gives no value, which differs from an empty remainder; an
    // empty suffix matches and returns the text unchanged.
    EXPECT_EQ(strip_suffix_ignore_case("ds", ".dds"), std::nullopt);
    EXPECT_EQ(strip_suffix_ignore_case("abc", ""), "abc");
    EXPECT_EQ(strip_suffix_ignore_case("abc.dd5", ".dds"), std::nullopt);
}
