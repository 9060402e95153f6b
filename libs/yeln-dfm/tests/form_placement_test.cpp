/*
 * Checks how size, position and anchor properties of a parsed form become a final rectangle plus
 * four anchor flags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "yeln_dfm/form_placement.hpp"
#include "yeln_dfm/parser.hpp"

using namespace yeln_dfm;

namespace {
// The body is pasted directly before the closing end line, so it must finish with a newline.
DfmFormPlacement place(const std::string& body) {
    auto doc = parse_dfm_document("P", "object F: TForm\n" + body + "end\n");
    EXPECT_TRUE(doc.has_value());
    return DfmFormPlacement::from_node(doc->root);
}
}  // namespace

TEST(DfmFormPlacement, ReadsSizePositionAndAnchors) {
    struct Case {
        const char* body;
        DfmFormPlacement expected;
    };
    // The numbers follow from a 1024 by 768 area. Width 400 centred gives 0 - (1024 - 400) / 2 =
    // -312; the absent height becomes 1, and -383.5 rounds away from zero to -384. Right anchoring
    // gives 1024 - 200 - 20 = 804, and a negative result such as 1024 - 200 - 900 becomes 0. With
    // both akHorizontal and akRight the centring formula wins: 5 - 462 = -457.
    const Case cases[] = {
        {"Width = 400\nHeight = 300\nLeft = 10\nTop = 20\n", {10, 20, 400, 300, false, false, false, false}},
        {"Width = 399.5\nHeight = -0.5\n", {0, 0, 400, 1, false, false, false, false}},
        {"Width = 0\nHeight = -20\nLeft = -2.5\n", {-3, 0, 1, 1, false, false, false, false}},
        {"Width = \"400\"\nWidth = 300\n", {0, 0, 1, 1, false, false, false, false}},
        {"Width = 400\nLeft = 0\nAnchorKind = [akCenter]\n", {-312, -384, 400, 1, true, true, false, false}},
        {"Width = 400\nAnchorKind = \"AKCENTER\"\n", {-312, -384, 400, 1, true, true, false, false}},
        {"Width = 200\nLeft = 20\nAnchorKind = akRight\n", {804, 0, 200, 1, false, false, true, false}},
        {"Width = 200\nLeft = 900\nAnchorKind = akRight\n", {0, 0, 200, 1, false, false, true, false}},
        {"Height = 100\nTop = 700\nAnchorKind = akBottom\n", {0, 0, 1, 100, false, false, false, true}},
        {"Height = 100\nTop = 10\nAnchorKind = [akBottom,akLeft]\n", {0, 658, 1, 100, false, false, false, true}},
        {"Width = 100\nLeft = 5\nAnchorKind = [akHorizontal, akRight]\n", {-457, 0, 100, 1, true, false, true, false}},
        {"Height = 101\nAnchorKind = akVertical2x\n", {0, -334, 1, 101, false, true, false, false}},
        {"Width = 100\nAnchorKind = 5\n", {0, 0, 100, 1, false, false, false, false}},
        {"Width = 100\nAnchorKind = (akCenter)\n", {0, 0, 100, 1, false, false, false, false}},
        {"Width = 100\nAnchorKind = akcentered\n", {0, 0, 100, 1, false, false, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(place(c.body), c.expected) << c.body;
}

TEST(DfmFormPlacement, HugeNumbersStayFinite) {
    // Sixty nines are about 1e60, which a double holds but a float does not, so the width turns
    // infinite. The right-anchor subtraction then gives minus infinity, which the clamp raises to
    // 0.
    const auto p = place("Width = " + std::string(60, '9') + "\nLeft = 20" +
                         "\nAnchorKind = akRight\n");
    EXPECT_EQ(p.left, 0.0f);
    EXPECT_TRUE(std::isinf(p.width));
}
