// The NPC editor's stem lists and texture-name rules.

#include <gtest/gtest.h>

#include <algorithm>

#include "gm/gm_npc_vocabulary.hpp"

using namespace yeln_client::gm_npc_editor;

// Drafts hold positions in these lists, while messages carry the stems. A stem added, lost or
// moved would shift the indices after it to other parts, so the length, both ends, the order and
// the absence of doubles are checked together.
TEST(NpcVocabulary, ListsHaveTheirLengthsOrderAndWidth) {
    struct Case {
        StemList list;
        std::size_t count, width;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {StemList::NpcBody, 86, 12, "NPC_01000020", "NPC_04000004"},
        {StemList::PlayerBody, 125, 11, "M_BODY10000", "M_BODY29099"},
        {StemList::Head, 28, 11, "M_HEAD10001", "M_HEAD20012"},
        {StemList::Hair, 22, 11, "M_HAIR10001", "M_HAIR20011"},
        {StemList::Hand, 52, 12, "M_HANDA10000", "M_HANDA23007"},
        {StemList::Foot, 52, 12, "M_FOOTA10000", "M_FOOTA23007"},
        {StemList::Pants, 52, 12, "M_PANTS10000", "M_PANTS23007"},
        {StemList::Cloak, 344, 12, "M_CLOAK10001", "M_CLOAK22212"},
        {StemList::Shoulder, 104, 6, "S11001", "S23021"},
        {StemList::Helmet, 170, 6, "H11001", "H29051"},
        {StemList::Weapon, 424, 7, "W01A001", "W27A001"},
        {StemList::Back, 18, 6, "B11001", "B21009"},
        {StemList::Shield, 10, 7, "W20E220", "W20E229"},
        {StemList::MountBody, 41, 13, "MOUNT_BODY010", "MOUNT_BODY501"},
    };
    for (const auto& c : cases) {
        const auto all = stems(c.list);
        SCOPED_TRACE(c.first);
        // Has to stop the test, not just note a failure: front() and back() on an empty list are
        // undefined.
        ASSERT_EQ(all.size(), c.count);
        EXPECT_EQ(all.front(), c.first);
        EXPECT_EQ(all.back(), c.last);
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
        EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "no stem twice";
        for (const auto& s : all) EXPECT_EQ(s.size(), c.width) << s;
    }
    EXPECT_EQ(stem_at(StemList::Weapon, 2), "W01C000");
    // Ten shields end at index 9, so 10 gives nothing, and so does an unset index.
    EXPECT_FALSE(stem_at(StemList::Shield, 10));
    EXPECT_FALSE(stem_at(StemList::Shield, std::nullopt));
    EXPECT_EQ(find_stem_ignoring_case(StemList::Cloak, "m_cloak10002"), 1u);
}

TEST(NpcVocabulary, TextureNamesAndBack) {
    struct Name {
        const char* stem;
        std::optional<std::size_t> index;
        const char* name;
    };
    // The letter after HAND or FOOT is dropped, wherever the pair stands, and the result is in
    // capitals. The index plus one follows in two digits: 98 gives 99, while 99 would need three
    // and falls back to 01, as an unset index does.
    const Name names[] = {
        {"M_FOOTA21003", 0, "M_FOOT2100301"},
        {"M_HANDA23006", 98, "M_HAND2300699"},
        {"M_HANDA23006", 99, "M_HAND2300601"},
        {"m_body23007", std::nullopt, "M_BODY2300701"},
        {"X_HANDB_FOOTB", 4, "X_HAND_FOOT05"},
    };
    for (const auto& c : names) EXPECT_EQ(player_texture_override(std::string(c.stem), c.index), c.name) << c.stem;
    EXPECT_FALSE(player_texture_override(std::nullopt, 3));

    struct Index {
        const char* stem;
        const char* texture;
        std::optional<std::size_t> index;
    };
    // The way back compares the base ignoring case and reads the last two characters as a number
    // from 1 up: 99 gives 98, 00 gives nothing. A sign is accepted, so +5 counts as 5 and gives 4.
    const Index indices[] = {
        {"M_FOOTA21003", "M_FOOT2100301", 0},
        {"M_HEAD10001", "M_HEAD10001", 0},      // its own base, ending 01
        {"M_BODY10000", "M_BODY10000", std::nullopt},  // ending 00
        {"M_FOOTA21003", "m_foot2100399", 98},
        {"M_FOOTA21003", "M_FOOT21003+5", 4},
        {"M_FOOTA21003", "M_FOOT210030X", std::nullopt},
        {"M_FOOTA21003", "M_HAND2100301", std::nullopt},  // another part's base
        {"M_FOOTA21003", "M_FOOT", std::nullopt},          // shorter than the base
    };
    for (const auto& c : indices)
        EXPECT_EQ(player_texture_index_from_stem(std::string(c.stem), std::string(c.texture)), c.index) << c.texture;

    // Hair colours have a numbering of their own: index 2 is 03, but an unset one is 10 and index
    // 10 is 05.
    EXPECT_EQ(hair_texture_name("M_HAIR20006", 2), "M_HAIR2000603");
    EXPECT_EQ(hair_texture_name("M_HAIR20006", std::nullopt), "M_HAIR2000610");
    EXPECT_EQ(hair_texture_name("M_HAIR20006", 10), "M_HAIR2000605");
    struct Hair {
        const char* texture;
        std::optional<std::size_t> index;
    };
    // The last two bytes are read as the colour number: 11 is index 5, +7 is index 1, and 12 is no
    // colour. A single character is too short, and the two bytes of \xC3\xA9 are no digits; both
    // must give nothing.
    const Hair hairs[] = {
        {"M_HAIR2000603", 2}, {"M_HAIR2000611", 5}, {"M_HAIR2000612", std::nullopt},
        {"M_HAIR200060+7", 1}, {"7", std::nullopt},  {"M_HAIR20006\xC3\xA9", std::nullopt},
    };
    for (const auto& c : hairs) EXPECT_EQ(hair_color_index_from_texture(c.texture), c.index) << c.texture;
}
