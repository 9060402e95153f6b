/*
 * Checks the path from raw form bytes to an object tree: decoding to UTF-8, stripping comments,
 * sorting body lines into properties, commands and leftovers, and nesting objects by their end
 * lines. Small helpers wrap a snippet in a document and hand back the root, so the tables can
 * compare whole nodes. The parser is lenient, so many cases pin down what odd input turns into
 * rather than whether it is rejected. The last tests cover numbers beyond the range of a double
 * and nesting beyond the depth bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "fixtures.hpp"
#include "yeln_dfm/parser.hpp"

using namespace yeln_dfm;
using yeln_dfm::test::bytes;

namespace {

// A failed parse is recorded and an empty node returned, so the remaining cases of a table still
// run.
DfmObjectNode parse_root(const std::string& text) {
    auto doc = parse_dfm_document("INTERFACE\\T.DFM", text);
    EXPECT_TRUE(doc.has_value()) << text;
    return doc ? doc->root : DfmObjectNode{};
}

// One body line inside a single object.
DfmObjectNode parse_line(const std::string& line) { return parse_root("object F: T\n" + line + "\nend\n"); }

DfmValue num(double n) { return DfmValue::number(n); }
DfmValue str(std::string s) { return DfmValue::string(std::move(s)); }
DfmValue raw(std::string s) { return DfmValue::raw(std::move(s)); }

}  // namespace

TEST(DfmText, DecodesByContent) {
    struct Case {
        std::vector<std::uint8_t> in;
        std::string out;
    };
    // A leading mark selects UTF-8 or UTF-16, and repeated UTF-8 marks are all dropped. Without a
    // mark, the pair A4 A4 is read as Big5 and becomes one Chinese character. Bytes that cannot be
    // decoded, such as a lone A4 or half a UTF-16 unit, become U+FFFD instead of failing the whole
    // text.
    const Case cases[] = {
        {{0xEF, 0xBB, 0xBF, 'A'}, "A"},
        {{0xEF, 0xBB, 0xBF, 'A', 0xFF}, "A\xEF\xBF\xBD"},
        {{0xFF, 0xFE, 0x41, 0x00}, "A"},
        {{0xFE, 0xFF, 0x00, 0x41}, "A"},
        {{0xFF, 0xFE, 0x41}, "\xEF\xBF\xBD"},  // odd UTF-16 byte
        {{0xA4}, "\xEF\xBF\xBD"},
        {{0xA4, 0xA4, 'x'}, "\xE4\xB8\xAD" "x"},
        {{}, ""},
        {{0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 'x'}, "x"},
        {{'a', 0xEF, 0xBB, 0xBF}, "a\xEF\xBB\xBF"},  // only leading marks go
    };
    for (const auto& c : cases) EXPECT_EQ(decode_dfm_text(c.in), c.out);
}

TEST(DfmParser, ClassifiesBodyLines) {
    struct Case {
        const char* line;
        std::vector<DfmProperty> properties;
        std::vector<DfmCommand> commands;
        std::vector<std::string> unparsed;
    };
    // A value that fits no stricter type is kept as raw text, and a line that is neither property
    // nor command goes to the unparsed list, so odd input is not lost. One closing semicolon is
    // dropped, but 640;; stays raw as a whole. In strings an escaped quote is unescaped while a
    // backslash followed by n stays two characters. An opening brace acts like an equals sign when
    // a valid name precedes it, which is why Data {0A0B} keeps its closing brace in the value.
    const Case cases[] = {
        {"Width = 640;", {{"Width", num(640)}}, {}, {}},
        {"Width = 640;; ", {{"Width", raw("640;;")}}, {}, {}},
        {"Width = 640 // wide", {{"Width", num(640)}}, {}, {}},
        {"Caption = \"a // b\"", {{"Caption", str("a // b")}}, {}, {}},
        {"Caption = \"say \\\"hi\\\"\"", {{"Caption", str("say \"hi\"")}}, {}, {}},
        {"Caption = \"a\\nb\"", {{"Caption", str("a\\nb")}}, {}, {}},
        {"Caption = \"open", {{"Caption", raw("\"open")}}, {}, {}},
        {"Visible = TRUE", {{"Visible", DfmValue::boolean(true)}}, {}, {}},
        {"Enabled = fAlse", {{"Enabled", DfmValue::boolean(false)}}, {}, {}},
        {"Shift = -.5", {{"Shift", num(-0.5)}}, {}, {}},
        {"Shift = +1", {{"Shift", raw("+1")}}, {}, {}},
        {"Shift = 1e3", {{"Shift", raw("1e3")}}, {}, {}},
        {"Hint =", {{"Hint", raw("")}}, {}, {}},
        {"Set = [akLeft, akTop]", {{"Set", raw("[akLeft, akTop]")}}, {}, {}},
        {"Data {", {{"Data", raw("")}}, {}, {}},
        {"Data {0A0B}", {{"Data", raw("0A0B}")}}, {}, {}},
        {"A = \"x{\"", {{"A", str("x{")}}, {}, {}},
        {"A = \"}\" {x", {{"A", raw("\"}\" {x")}}, {}, {}},
        {"Pos = (1, 2) = 3", {{"Pos", raw("(1, 2) = 3")}}, {}, {}},
        {"SetFocus()", {}, {{"SetFocus", {}}}, {}},
        {"Add(1, 2)", {}, {{"Add", {num(1), num(2)}}}, {}},
        {"Add(a=1)", {}, {{"Add", {raw("a=1")}}}, {}},
        {"Say(\"(x)\", (1))", {}, {{"Say", {str("(x)"), DfmValue::list({num(1)})}}}, {}},
        {"Add(1, 2", {}, {}, {"Add(1, 2"}},
        {"2Add(1)", {}, {}, {"2Add(1)"}},
        {"Say(\"x)", {}, {{"Say", {raw("\"x")}}}, {}},
        {"Say\"(1)", {}, {}, {"Say\"(1)"}},
        {"bad name { 1", {}, {}, {"bad name { 1"}},
        {"bad name = (1)", {}, {}, {"bad name = (1)"}},
        {"Font.Name = \"Tahoma\"", {}, {}, {"Font.Name = \"Tahoma\""}},
        {"object Lonely", {}, {}, {"object Lonely"}},
        {"0A0B0C", {}, {}, {"0A0B0C"}},
        {"}", {}, {}, {"}"}},
        {"  // only a comment", {}, {}, {}},
    };
    // All three lists are compared, so a line that lands in two places fails as well as one that
    // lands in the wrong place.
    for (const auto& c : cases) {
        const auto node = parse_line(c.line);
        EXPECT_EQ(node.properties, c.properties) << c.line;
        EXPECT_EQ(node.commands, c.commands) << c.line;
        EXPECT_EQ(node.unparsed_lines, c.unparsed) << c.line;
    }
}

TEST(DfmParser, ParsesNestedListValues) {
    const auto v = parse_dfm_value("(1, \"two\", (3, 4), true)");
    const DfmValue expected = DfmValue::list(
        {num(1), str("two"), DfmValue::list({num(3), num(4)}), DfmValue::boolean(true)});
    EXPECT_EQ(v, expected);
    EXPECT_EQ(parse_dfm_value("()"), DfmValue::list({}));
    // An empty item between commas is kept as raw text so later arguments hold their positions;
    // one after the last comma is dropped.
    EXPECT_EQ(parse_dfm_value("(1,,2)"), DfmValue::list({num(1), raw(""), num(2)}));
    EXPECT_EQ(parse_dfm_value("(1,2,)"), DfmValue::list({num(1), num(2)}));
    EXPECT_EQ(parse_dfm_value("{}"), raw("{}"));
    // A single quote mark cannot be both opening and closing quote, so it stays raw, while two
    // make an empty string.
    EXPECT_EQ(parse_dfm_value("\""), raw("\""));
    EXPECT_EQ(parse_dfm_value("\"\""), str(""));
}

TEST(DfmParser, ReadsObjectHeaders) {
    struct Case {
        const char* text;
        const char* name;
        const char* class_name;
    };
    // The name ends at the last colon, so A:B:C gives name A:B and class C. Quotes around a name
    // are removed as a pair; a lone one remains part of the name.
    const Case cases[] = {
        {"object Form1: TForm\nend", "Form1", "TForm"},
        {"OBJECT Form1 : TForm\nEND", "Form1", "TForm"},
        {"Object Form1:TForm\r\nEnd\r\n", "Form1", "TForm"},
        {"object\tForm1: TForm\nend", "Form1", "TForm"},
        {"object A:B:C\nend", "A:B", "C"},
        {"object \"Main Form\": TForm\nend", "Main Form", "TForm"},
        {"object \": T\nend", "\"", "T"},
        {"\xEF\xBB\xBFobject F: T;\nend;", "F", "T"},
    };
    for (const auto& c : cases) {
        const auto root = parse_root(c.text);
        EXPECT_EQ(root.name, c.name) << c.text;
        EXPECT_EQ(root.class_name, c.class_name) << c.text;
    }
}

TEST(DfmParser, BuildsTreeAndToleratesMissingOrSurplusEnds) {
    // The junk and the end line before the first object are ignored, and so are the extra end and
    // the text after Main is closed.
    const auto root = parse_root(
        "junk before\nend\nobject Main: TForm\n  Left = 1\n  object A: GUIBUTTON\n    Tag = 1\n  end\n"
        "  object B: GUILABEL\n    object C: GUIIMAGE\n    end\n  end\nend\nend\ntrailing junk\n");
    EXPECT_EQ(root.name, "Main");
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, "A");
    EXPECT_EQ(root.children[0].get_numeric_property("tag"), 1.0);
    ASSERT_EQ(root.children[1].children.size(), 1u);
    EXPECT_EQ(root.children[1].children[0].name, "C");

    // Of several closed outermost objects the last one becomes the root.
    EXPECT_EQ(parse_root("object A: T\nend\nobject B: T\nend\n").name, "B");
    EXPECT_EQ(parse_root("object A: T\n object B: T\n end\n").name, "A");
    // When the text runs out with objects still open, the innermost open one becomes the root.
    // Here the single end closes C, leaving A and B open, so B is returned; in the line above, the
    // end closes B and leaves A.
    EXPECT_EQ(parse_root("object A: T\n object B: T\n  object C: T\n  end\n").name, "B");
    EXPECT_EQ(parse_root("object A: T\n object B: T\n").name, "B");

    const auto missing = parse_dfm_document("INTERFACE\\FORMX.DFM", "Width = 1\nend\n");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind(), DfmError::Kind::NoRootObject);
    EXPECT_EQ(missing.error().message(), "Failed to parse DFM document INTERFACE\\FORMX.DFM: no root object found.");
    EXPECT_FALSE(parse_dfm_document("P", "").has_value());
    // The keyword needs white space after it, so this line opens no object and the document has no
    // root.
    EXPECT_FALSE(parse_dfm_document("P", "objectF: T\nend").has_value());
}

TEST(DfmParser, StripsBlockComments) {
    const auto joined = parse_root("object F: T\nWidth = 1 /* x\ny */ Height = 2\nend\n");
    ASSERT_EQ(joined.properties.size(), 1u);
    // The line break inside the comment goes with it, so two lines become one and Height is
    // swallowed by the value of Width. The two spaces are the ones that stood on either side of
    // the comment.
    EXPECT_EQ(joined.properties[0], (DfmProperty{"Width", raw("1  Height = 2")}));

    const auto quoted = parse_root("object F: T\nCaption = \"/* not */\"\nend\n");
    EXPECT_EQ(quoted.get_string_property("caption"), "/* not */");

    // An unclosed comment drops everything after it, the end lines included.
    const auto unclosed = parse_root("object F: T\nobject G: T\nend\nA = 1 /* open\nB = 2\nend\n");
    // G was closed before the comment, so A belongs to F. The end of F is lost, and F becomes the
    // root as the innermost object still open.
    EXPECT_EQ(unclosed.name, "F");
    EXPECT_EQ(unclosed.properties, (std::vector<DfmProperty>{{"A", num(1)}}));
    EXPECT_EQ(unclosed.children.size(), 1u);
}

TEST(DfmParser, AccessorsLookAtFirstMatchOnly) {
    const auto root = parse_root(
        "object F: T\nVisible = True\nCaption = Label1\nCaption = \"Second\"\nsetfocus()\nSetFocus(1)\nend\n");
    EXPECT_EQ(root.get_boolean_property("visible"), true);
    // The first Caption is raw text, not a string. The lookup stops there and reports nothing,
    // even though the second Caption would fit.
    EXPECT_EQ(root.get_string_property("Caption"), std::nullopt);
    EXPECT_EQ(root.get_numeric_property("Visible"), std::nullopt);
    ASSERT_NE(root.get_property("CAPTION"), nullptr);
    EXPECT_EQ(*root.get_property("CAPTION"), raw("Label1"));
    ASSERT_NE(root.get_command("SETFOCUS"), nullptr);
    // An empty argument list proves that the first setfocus() was found and not the later
    // SetFocus(1).
    EXPECT_TRUE(root.get_command("SETFOCUS")->arguments.empty());
    EXPECT_EQ(root.get_command("Missing"), nullptr);

    EXPECT_TRUE(property_name_eq("Caption", "cAPTION"));
    EXPECT_FALSE(property_name_eq("Caption", "Caption "));
    EXPECT_FALSE(property_name_eq("\xC3\x89", "\xC3\xA9"));  // only A-Z fold
}

TEST(DfmParser, SplitsAndClassifiesWords) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split_top_level("a, (b, c), d"), (V{"a", "(b, c)", "d"}));
    EXPECT_EQ(split_top_level("1,,2"), (V{"1", "", "2"}));
    EXPECT_EQ(split_top_level("1,2,"), (V{"1", "2"}));
    EXPECT_EQ(split_top_level("\"a,b\", c"), (V{"\"a,b\"", "c"}));
    // A backslash does not protect a quote here. The quote after it closes the string, the next
    // comma splits, and the quote after b opens a new string that hides the last comma.
    EXPECT_EQ(split_top_level("\"a\\\",b\", c"), (V{"\"a\\\"", "b\", c"}));
    // Surplus closing parentheses do not push the depth below zero; otherwise the comma would no
    // longer count as top level.
    EXPECT_EQ(split_top_level("a)), b"), (V{"a))", "b"}));
    EXPECT_EQ(split_top_level(""), V{});

    struct Word {
        const char* text;
        bool identifier;
        bool number;
    };
    // A number is an optional minus, digits and at most one point, with at least one digit. Plus
    // signs, exponents and hex are refused, while surrounding spaces are accepted. Identifiers are
    // limited to ASCII letters, digits and underscore, and cannot start with a digit.
    const Word words[] = {
        {"Width", true, false}, {"_x9", true, false}, {"9x", false, false}, {"", false, false},
        {"a.b", false, false},  {"\xC3\xA9t\xC3\xA9", false, false},     {"12", false, true},
        {"-3", false, true},    {"1.5", false, true}, {".5", false, true}, {"5.", false, true},
        {"-.5", false, true},   {"-", false, false},  {".", false, false}, {"+1", false, false},
        {"1e3", false, false},  {"1.2.3", false, false}, {"0x10", false, false}, {" 7 ", false, true},
    };
    for (const auto& w : words) {
        EXPECT_EQ(is_valid_identifier(w.text), w.identifier) << w.text;
        EXPECT_EQ(is_number(w.text), w.number) << w.text;
    }
}

TEST(DfmParser, HugeNumbersSaturate) {
    // The largest double is about 1.8e308, so 400 digits overflow to infinity with the sign kept.
    // A value too small to represent becomes 0.
    EXPECT_EQ(parse_dfm_value(std::string(400, '9')), num(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(parse_dfm_value("-" + std::string(400, '9')), num(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(parse_dfm_value("0." + std::string(400, '0') + "1"), num(0.0));
}

TEST(DfmParser, DeepNestingIsBounded) {
    // The capture has to exist before the parse, since it counts the log lines written while it is
    // alive.
    engine::log::Capture capture;
    std::string text;
    const std::size_t depth = 20000;
    for (std::size_t i = 0; i < depth; ++i) text += "object N" + std::to_string(i) + ": T\n";
    text += "Deep = 1\n";
    for (std::size_t i = 0; i < depth; ++i) text += "end\n";
    // A later outermost object still becomes the root.
    const auto doc = parse_dfm_document("INTERFACE\\DEEP.DFM", text + "object Last: T\nend\n");
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->root.name, "Last");
    // One warning stands for the whole document, although thousands of objects lie beyond the
    // bound.
    EXPECT_EQ(capture.count_containing("[DFM] INTERFACE\\DEEP.DFM: objects nested deeper than"), 1u);

    // Without the last object the outermost one is the root, cut at the bound.
    const auto kept = parse_dfm_document("P", text);
    ASSERT_TRUE(kept.has_value());
    // Counting starts at 1 because the root is itself a level; each step down the first child adds
    // one.
    std::size_t levels = 1;
    for (const DfmObjectNode* n = &kept->root; !n->children.empty(); n = &n->children.front()) ++levels;
    EXPECT_EQ(levels, MAX_OBJECT_DEPTH);

    const std::string lists = std::string(depth, '(') + std::string(depth, ')');
    const auto v = parse_dfm_value(lists);
    std::size_t list_levels = 0;
    const DfmValue* cur = &v;
    // The walk follows first elements and would also stop at an empty list. The raw check after it
    // tells the two apart: at the bound, the rest of the text is kept raw instead of being parsed
    // further.
    while (cur->as_list() != nullptr && !cur->as_list()->empty()) {
        ++list_levels;
        cur = &cur->as_list()->front();
    }
    EXPECT_EQ(list_levels, MAX_LIST_DEPTH);
    ASSERT_NE(cur->as_raw(), nullptr);
}
