/*
 * Pins the rules that turn character creation indexes into the names of models, textures and frame
 * files. Expected values are literal strings, so a changed table row, digit or suffix shows up as
 * a plain text difference. One test compares a complete recipe, the next runs selected fields
 * through a table of index combinations, and the last two cover the helpers that derive linked
 * part names and replace hair under a head covering. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "characters/character_appearance.hpp"

using namespace yeln_client::character_appearance;

namespace {

// Gives a literal the optional type of the recipe fields. The pointer must not be null, as
// std::string cannot be built from one.
std::optional<std::string> some(const char* s) {
    return std::string(s);
}

}  // namespace

// Compares the whole recipe, so the fields not set here, cloak and helmet among them, must keep
// their defaults. Hand, foot and pants textures extend a name without the model's trailing A where
// it has one: M_HANDA11002 goes with M_HAND1100203.
TEST(CharacterAppearance, AllZeroIndexesGiveTheWorkedRecipe) {
    CharacterAppearanceRecipe want;
    want.body_stem = "M_BODY11002";
    want.body_texture_stem = "M_BODY1100203";
    want.head_stem = some("M_HEAD10006");
    want.head_texture_stem = some("M_HEAD1000613");
    want.hair_stem = some("M_HAIR10003");
    want.hair_texture_stem = some("M_HAIR1000310");
    want.hand_stem = some("M_HANDA11002");
    want.hand_texture_stem = some("M_HAND1100203");
    want.foot_stem = some("M_FOOTA11002");
    want.foot_texture_stem = some("M_FOOT1100203");
    want.pants_stem = some("M_PANTS11002");
    want.pants_texture_stem = some("M_PANTS1100203");
    want.frame_path = "MESH\\BEING\\PLAYER\\FRAME\\PH1.ATF";
    want.frame_prefix = "PH101";
    EXPECT_EQ(resolve_create_appearance({}), want);
}

TEST(CharacterAppearance, IndexesPickTableRowsAndWrap) {
    struct Case {
        AppearanceIndexes in;
        const char* body;
        const char* body_texture;
        const char* head_texture;
        const char* hair_texture;
        const char* hand_texture;
        const char* frame_prefix;
    };
    // The head suffixes below fit 10 + style2, with 0 counted as 3: 1 gives 11, 3 gives 13 and 95
    // gives 105. Fields left out of a row are index 0.
    const Case cases[] = {
        // Second gender: digit 2 and the second rows.
        {{.class_index = 2, .gender_index = 1},
         "M_BODY23002",
         "M_BODY2300202",
         "M_HEAD2000613",
         "M_HAIR2000610",
         "M_HAND2300202",
         "PH201"},
        // Gender 2: digit 2 and second face and hair rows, but the first body row.
        {{.class_index = 2, .gender_index = 2, .hair_index = 1, .style_index = 2},
         "M_BODY23001",
         "M_BODY2300102",
         "M_HEAD2000413",
         "M_HAIR2000710",
         "M_HAND2300102",
         "PH201"},
        // Every table wraps: class 3, hair 11, colour 11, style 7 are index 0.
        {{.class_index = 3, .hair_index = 11, .hair_color_index = 11, .style_index = 7},
         "M_BODY11002",
         "M_BODY1100203",
         "M_HEAD1000613",
         "M_HAIR1000310",
         "M_HAND1100203",
         "PH101"},
        // Head suffix: style2 0 and 3 both give 13, 1 gives 11; a wide number is written whole.
        {{.class_index = 1, .hair_index = 10, .hair_color_index = 5, .style_index = 6, .style2_index = 3},
         "M_BODY12001",
         "M_BODY1200101",
         "M_HEAD1002413",
         "M_HAIR1001111",
         "M_HAND1200101",
         "PH101"},
        {{.style2_index = 1},
         "M_BODY11002",
         "M_BODY1100203",
         "M_HEAD1000611",
         "M_HAIR1000310",
         "M_HAND1100203",
         "PH101"},
        {{.style2_index = 95},
         "M_BODY11002",
         "M_BODY1100203",
         "M_HEAD10006105",
         "M_HAIR1000310",
         "M_HAND1100203",
         "PH101"},
    };
    for (const Case& c : cases) {
        const CharacterAppearanceRecipe r = resolve_create_appearance(c.in);
        // Labels failures by body texture. Three rows share M_BODY1100203 and are told apart by
        // their head textures.
        SCOPED_TRACE(c.body_texture);
        EXPECT_EQ(r.body_stem, c.body);
        EXPECT_EQ(r.body_texture_stem, c.body_texture);
        EXPECT_EQ(r.head_texture_stem, some(c.head_texture));
        EXPECT_EQ(r.hair_texture_stem, some(c.hair_texture));
        EXPECT_EQ(r.hand_texture_stem, some(c.hand_texture));
        EXPECT_EQ(r.frame_prefix, c.frame_prefix);
        // The frame file is named by the first three characters of the prefix, so PH201 belongs to
        // PH2.ATF.
        EXPECT_EQ(r.frame_path, std::string("MESH\\BEING\\PLAYER\\FRAME\\") + c.frame_prefix[0] +
                                    c.frame_prefix[1] + c.frame_prefix[2] + ".ATF");
        // Creation indexes alone never give these rows a cloak or helmet.
        EXPECT_FALSE(r.cloak_stem || r.helmet_stem || r.cloak_texture_stem || r.helmet_texture_stem);
    }
}

// The M_BODY prefix, in either letter case, is swapped for the part's and the rest is carried
// over; an empty rest is allowed, a different or shortened prefix is not.
TEST(CharacterAppearance, LinkedPartsNeedABodyStem) {
    EXPECT_EQ(linked_part_stem("m_body11002", "M_HANDA"), some("M_HANDA11002"));
    EXPECT_EQ(linked_part_stem("M_BODY", "M_FOOTA"), some("M_FOOTA"));
    EXPECT_EQ(linked_part_stem("M_BOD", "M_HANDA"), std::nullopt);
    EXPECT_EQ(linked_part_stem("BODY1", "M_HANDA"), std::nullopt);
    // The 7 comes out as digit 2, as gender index 2 does above, and the five-digit number is
    // written in full.
    EXPECT_EQ(part_stem("M_BODY", 7, 12345), "M_BODY212345");
}

// The replacement keeps only the gender digit of the stem and ends in 0001. The texture keeps what
// follows the old stem's length: M_HAIR20007 has 11 characters, so M_HAIR2000705 leaves 05 and
// becomes M_HAIR2000105.
TEST(CharacterAppearance, CoveredHairBecomesTheShortHairOfItsGender) {
    struct Case {
        std::optional<std::string> stem;
        std::optional<std::string> texture;
        bool covered;
        std::optional<std::string> want_stem;
        std::optional<std::string> want_texture;
    };
    // In the UTF-8 row the 10-character stem ends between the two bytes of one letter. Its literal
    // is split in two because a hex escape would otherwise swallow the digits after it.
    const Case cases[] = {
        {some("M_HAIR20007"), some("M_HAIR2000705"), true, some("M_HAIR20001"), some("M_HAIR2000105")},
        // Texture equal to the stem: its two trailing digits.
        {some("M_HAIR10003"), some("M_HAIR10003"), true, some("M_HAIR10001"), some("M_HAIR1000103")},
        // Shorter texture without trailing digits: "01".
        {some("M_HAIR10003"), some("HAIRX"), true, some("M_HAIR10001"), some("M_HAIR1000101")},
        // The tail keeps its letter case.
        {some("M_HAIR10003"), some("M_HAIR10003ab"), true, some("M_HAIR10001"), some("M_HAIR10001ab")},
        // A cut inside a UTF-8 sequence falls back to the trailing digits rule.
        {some("M_HAIR1000"),
         some("M_HAIR100\xC3\xA9"
              "07"),
         true, some("M_HAIR10001"), some("M_HAIR1000107")},
        // Already short: rebuilt the same.
        {some("M_HAIR10001"), some("M_HAIR1000104"), true, some("M_HAIR10001"), some("M_HAIR1000104")},
        // Lower case is recognised on the upper-case copy.
        {some("m_hair10003"), std::nullopt, true, some("M_HAIR10001"), std::nullopt},
        // Not of the hair form, or not covered: unchanged.
        {some("M_HAIR30003"), some("T"), true, some("M_HAIR30003"), some("T")},
        {some("M_HAIR"), some("T"), true, some("M_HAIR"), some("T")},
        {some("M_HAIR20007"), some("M_HAIR2000705"), false, some("M_HAIR20007"), some("M_HAIR2000705")},
        // No hair: the texture is dropped.
        {std::nullopt, some("M_HAIR2000705"), true, std::nullopt, std::nullopt},
        {std::nullopt, some("M_HAIR2000705"), false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The views borrow the strings of the case table, which outlives the call.
        const auto [stem, texture] = resolve_retail_covered_hair(
            c.stem ? std::optional<std::string_view>(*c.stem) : std::nullopt,
            c.texture ? std::optional<std::string_view>(*c.texture) : std::nullopt, c.covered);
        EXPECT_EQ(stem, c.want_stem) << c.stem.value_or("-") << " " << c.texture.value_or("-");
        EXPECT_EQ(texture, c.want_texture) << c.stem.value_or("-") << " " << c.texture.value_or("-");
    }
}
