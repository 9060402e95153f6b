// The stand-in picture of an item or skill without its icon, and the letter
// that tells such items apart.
#include <gtest/gtest.h>

#include "core/stand_in_icon.hpp"

namespace {

using namespace yeln_client::stand_in_icon;

TEST(StandInIcon, FirstLettersAreWholeCharactersOrNothing) {
    const struct {
        const char* name;
        std::string want;
    } cases[] = {
        {"odd charm", "O"},
        {"Strange Ore", "S"},
        {"\xC3\xA9toile", "\xC3\xA9"},       // a two-byte letter stays whole
        {"\xE6\x98\x9F", "\xE6\x98\x9F"},    // so does a three-byte one
        {"", ""},
        {" leading blank", ""},
        {"\xC3", ""},                        // cut short
        {"\xC3(", ""},                       // not a continuation
        {"\x80stray", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(first_letter(c.name), c.want) << c.name;
}

TEST(StandInIcon, AnOpaqueFramedPictureThatIsNotEmpty) {
    constexpr std::uint32_t SIDE = 40;
    const auto px = stand_in_pixels(SIDE);
    ASSERT_EQ(px.size(), std::size_t{SIDE} * SIDE * 4);
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (std::size_t{y} * SIDE + x) * 4;
        return std::array<std::uint8_t, 4>{px[i], px[i + 1], px[i + 2], px[i + 3]};
    };
    for (std::size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 255) << "every pixel opaque";
    EXPECT_EQ(at(0, 0), at(SIDE - 1, SIDE - 1)) << "the frame runs all round";
    EXPECT_NE(at(0, 0), at(6, 6)) << "the frame differs from the fill";
    EXPECT_NE(at(6, 6), at(SIDE / 2, SIDE / 2)) << "a mark in the middle";
    EXPECT_TRUE(stand_in_pixels(0).empty());
}

}  // namespace
