// The caption rules of a form object: alignment, the text fallbacks, the
// search by name, the font colour and the variant.

#include <gtest/gtest.h>

#include "yeln_dfm_client/form/caption_resolve.hpp"

namespace {

using namespace yeln_dfm_client::form::caption_resolve;
using yeln_dfm::DfmCommand;
using yeln_dfm::DfmObjectNode;
using yeln_dfm::DfmValue;

DfmObjectNode object(std::string class_name, std::vector<yeln_dfm::DfmProperty> properties = {},
                     std::vector<DfmCommand> commands = {}) {
    DfmObjectNode node;
    node.class_name = std::move(class_name);
    node.properties = std::move(properties);
    node.commands = std::move(commands);
    return node;
}

DfmValue s(std::string text) {
    return DfmValue::string(std::move(text));
}
DfmValue n(double v) {
    return DfmValue::number(v);
}

}  // namespace

TEST(CaptionRules, Alignment) {
    struct Case {
        const char* class_name;
        std::optional<DfmValue> alignment;
        std::uint8_t expected;
    };
    // Without a usable value the class decides: 1 for a button in any letter case, 0 for a label.
    // A left value does not override the button's 1, "RightCenter" counts as centre although it
    // also names right, and a number is ignored.
    const Case cases[] = {
        {"GUILabel", std::nullopt, 0},
        {"GUIButton", std::nullopt, 1},
        {"guibutton", s("taLeftJustify"), 1},
        {"GUILabel", s("RightCenter"), 1},
        {"GUILabel", DfmValue::raw("taRightJustify"), 2},
        {"GUIButton", s("taRightJustify"), 2},
        {"GUILabel", n(2), 0},
    };
    for (const auto& c : cases) {
        std::vector<yeln_dfm::DfmProperty> props;
        // A missing value adds no property at all, which is a different case from a value that is
        // not understood.
        if (c.alignment) props.push_back({"Alignment", *c.alignment});
        EXPECT_EQ(parse_text_align(object(c.class_name, props)), c.expected) << c.class_name;
    }
}

TEST(CaptionRules, TextFallsThroughEmptySources) {
    yeln_dfm::DfmResourceBundle bundle;
    bundle.sections["MENU"][0] = "zero";
    bundle.sections["MENU"][2] = "two";
    // An empty resource text counts as no text, so the search goes on to the next source.
    bundle.sections["MENU"][3] = "";
    bundle.sections["MENU"][9] = "from text id";

    struct Case {
        std::vector<yeln_dfm::DfmProperty> properties;
        std::vector<DfmCommand> commands;
        std::optional<std::string> expected;
    };
    // The order is Caption, Text, CaptionByResID, TextByResID, and the first text that is not
    // empty wins. Section names match in any letter case. An id of 2.7 is cut to 2 and -3 is
    // raised to 0; a missing id, a number in place of the section or an unknown section gives
    // nothing.
    const Case cases[] = {
        {{{"Caption", s("c")}, {"Text", s("t")}}, {}, "c"},
        {{{"Caption", s("")}, {"Text", s("t")}}, {}, "t"},
        {{}, {{"CaptionByResID", {DfmValue::raw("Menu"), n(2.7)}}}, "two"},
        {{}, {{"CaptionByResID", {s("MENU"), n(-3)}}}, "zero"},
        {{}, {{"CaptionByResID", {s("MENU")}}}, std::nullopt},
        {{}, {{"CaptionByResID", {n(1), n(2)}}}, std::nullopt},
        {{{"Caption", s("")}, {"Text", s("")}},
         {{"CaptionByResID", {s("MENU"), n(3)}}, {"TextByResID", {s("MENU"), n(9)}}},
         "from text id"},
        {{}, {{"TextByResID", {s("NOPE"), n(1)}}}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_node_caption(object("GUILabel", c.properties, c.commands), bundle), c.expected);
    }
}

TEST(CaptionRules, FindByNameSearchesLaterSiblingsFirst) {
    DfmObjectNode root = object("TFORM");
    root.name = "Root";
    DfmObjectNode first = object("A");
    first.name = "Same";
    DfmObjectNode second = object("B");
    second.name = "same";
    // The list holds copies of both nodes, so a result is told apart by its class name and not by
    // comparing with the address of the local variable.
    root.children = {first, second};
    EXPECT_EQ(find_node_by_name(root, "SAME")->class_name, "B");
    // The search includes the starting node itself, and the result points into the tree passed in.
    EXPECT_EQ(find_node_by_name(root, "root"), &root);
    EXPECT_EQ(find_node_by_name(root, "other"), nullptr);
}

TEST(CaptionRules, FontColourAndVariant) {
    struct Case {
        DfmValue value;
        std::optional<std::uint32_t> expected;
    };
    // The lowest and third bytes change places and the top byte becomes FF: 255 turns into
    // FFFF0000. A top byte in the input is dropped, a negative number gives 0 with a full top
    // byte, and a string of digits is not read as a number.
    const Case cases[] = {
        {n(255), 0xFFFF0000u},        {n(16711680), 0xFF0000FFu}, {n(-1), 0xFF000000u},
        {n(0x7F00FF00), 0xFF00FF00u}, {s("255"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_text_color_rgba(object("GUILabel", {{"Font.Color", c.value}})), c.expected);
    }
    // The whole class name has to match, in any letter case; a name that merely begins with
    // GUIButton gets 3 like the label.
    EXPECT_EQ(caption_variant_for_class("guibutton"), 0);
    EXPECT_EQ(caption_variant_for_class("GUILabel"), 3);
    EXPECT_EQ(caption_variant_for_class("GUIButtonX"), 3);
}
