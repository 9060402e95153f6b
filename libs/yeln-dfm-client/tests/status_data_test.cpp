/*
 * Reads pairs of an id and a value from a script function and checks which archive entry supplies
 * that script. The parser looks for the function by name, takes the text between its braces and
 * collects the SQStatusInfo calls in it, with decimal ids and hexadecimal values. The loader
 * chooses between the update entry and the base entry, decodes the bytes and passes the text to
 * the same parser.
 */
#include <gtest/gtest.h>

#include "skill_test_kit.hpp"
#include "yeln_dfm_client/status_data.hpp"

using namespace yeln_dfm_client::status_data;
using namespace yeln_dfm_client::test;

namespace {

constexpr std::string_view SCRIPT =
    "SQStatusInfo(1, 0x1);\n"  // outside the function
    "\tfunction GetStatusProhibitOld(id) { SQStatusInfo(2, 0x2); }\n"
    "function GetStatusProhibit(id) { SQStatusInfo(3, 0x3); }\n"  // no tab before it
    "\tfunction GetStatusProhibit(id)\n{\n"
    "  SQStatusInfo(12, 0x0400);\n"
    "  SQStatusInfo( 7 , 1F );\n"
    "  SQStatusInfo(8);\n"
    "  SQStatusInfo(-1, 0x10);\n"
    "  SQStatusInfo(9, 0x100000000);\n"
    "  SQStatusInfo(10, 0x);\n"
    "  SQStatusInfo(11, 0x0xFf, extra);\n"
    "  if (x) { SQStatusInfo(+13, +A); }\n"
    "  SQStatusInfo(12, 0x800);\n"
    "}\n"
    "SQStatusInfo(14, 0x1);\n";

}  // namespace

TEST(StatusProhibitRules, EntriesOfTheFunction) {
    // Dropped are the call with one argument, the negative id, the value above 32 bits and the
    // bare 0x. In 0x0xFf both prefixes go, and the second entry for 12 replaces 0x400. The inner
    // braces do not end the function.
    const StatusProhibitRules expected{{7, 0x1F}, {11, 0xFF}, {12, 0x800}, {13, 0xA}};
    EXPECT_EQ(parse_status_prohibit_rules(SCRIPT), expected);
    // Only a space or "(" or white space or the end may follow the name.
    EXPECT_TRUE(parse_status_prohibit_rules("function GetStatusProhibit() { SQStatusInfo(1, 1); }").empty());
    EXPECT_EQ(parse_status_prohibit_rules("\tfunction GetStatusProhibit\u3000{ SQStatusInfo(1, 1); }").size(),
              1u);
    // A body that is never closed yields nothing, even for calls that are complete.
    EXPECT_TRUE(parse_status_prohibit_rules("\tfunction GetStatusProhibit() { SQStatusInfo(1, 1);").empty());
    EXPECT_EQ(
        parse_status_prohibit_rules("\tfunction GetStatusProhibit() { SQStatusInfo(1, 1) SQStatusInfo(2,")
            .size(),
        0u);
    EXPECT_EQ(
        parse_status_prohibit_rules("\tfunction GetStatusProhibit() { SQStatusInfo(5, 6) SQStatusInfo(2, }"),
        (StatusProhibitRules{{5, 6}}));
}

TEST(StatusProhibitRules, FileChoiceAndDecoding) {
    const std::string_view text = "\tfunction GetStatusProhibit(){SQStatusInfo(4,0x10);}";
    TestCatalog catalog;
    EXPECT_TRUE(load_status_prohibit_rules(catalog).empty());
    catalog.add("CONFIG\\STATUSSHOW.NUT", concat(bytes("\xFF\xFE"), utf16(text, false)));
    EXPECT_EQ(load_status_prohibit_rules(catalog), (StatusProhibitRules{{4, 0x10}}));
    // An unreadable update file falls back to the base one.
    catalog.add_unreadable("CONFIGUPDATE\\STATUSSHOW.NUT");
    EXPECT_EQ(load_status_prohibit_rules(catalog), (StatusProhibitRules{{4, 0x10}}));
    TestCatalog both;
    both.add("CONFIG\\STATUSSHOW.NUT", text);
    both.add("CONFIGUPDATE\\STATUSSHOW.NUT",
             concat(bytes("\xEF\xBB\xBF"), bytes("\tfunction GetStatusProhibit(){SQStatusInfo(5,1);}")));
    // The update entry replaces the base one entirely: id 4 is not merged in.
    EXPECT_EQ(load_status_prohibit_rules(both), (StatusProhibitRules{{5, 1}}));
}
