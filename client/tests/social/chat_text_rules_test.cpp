#include <gtest/gtest.h>

#include <vector>

#include "social/chat_text_rules.hpp"

using namespace yeln_client::dfm_chat_palette_ui;

namespace {

ChatPart text(std::string s) {
    return ChatPart{std::move(s)};
}
ChatPart emote(std::uint32_t n) {
    return ChatPart{EmotePart{n}};
}

}  // namespace

TEST(ChatEmoteParts, MarkupAndBrokenMarkup) {
    const struct Case {
        const char* input;
        std::vector<ChatPart> parts;
    } cases[] = {
        {"", {text("")}},
        {"[emote:7]", {emote(7)}},
        {"<emote num=7>", {emote(7)}},
        {"a[emote:+7]b", {text("a"), emote(7), text("b")}},
        {"[emote:007]", {emote(7)}},
        {"[emote:50]<emote num=1>", {emote(50), emote(1)}},
        // 0, 51, a sign alone, a letter and a missing "]" stay text: the
        // opening character alone, then the rest scanned again.
        {"[emote:0]", {text("["), text("emote:0]")}},
        {"[emote:51]", {text("["), text("emote:51]")}},
        {"<emote num=+>", {text("<"), text("emote num=+>")}},
        {"[emote:-3]", {text("["), text("emote:-3]")}},
        {"[emote:7", {text("["), text("emote:7")}},
        {"x<emote num=4294967297>", {text("x"), text("<"), text("emote num=4294967297>")}},
        // A broken marker does not hide a good one after it.
        {"<emote num=y[emote:2]", {text("<"), text("emote num=y"), emote(2)}},
        // Typed shortcuts become markup first.
        {"[emote:x]", {text("[emote"), emote(11), text("]")}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_emote_parts(c.input), c.parts) << c.input;
}

TEST(ChatTokens, RunsOfSpaceAndOfOtherCharacters) {
    using V = std::vector<std::string_view>;
    const struct Case {
        const char* input;
        V tokens;
    } cases[] = {
        {"", {}},
        {"word", {"word"}},
        {"  two words ", {"  ", "two", " ", "words", " "}},
        {"a\t\tb", {"a", "\t\t", "b"}},
        {"no\xC2\xA0" "break", {"no", "\xC2\xA0", "break"}},  // U+00A0 is white space
        {"h\xC3\xA9llo w", {"h\xC3\xA9llo", " ", "w"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_chat_text_tokens(c.input), c.tokens) << c.input;
        std::string joined;
        for (const auto t : split_chat_text_tokens(c.input)) joined += t;
        EXPECT_EQ(joined, c.input);
    }
}

TEST(ChatSenderRule, NameUnitOnlyForAPlainShortPrefix) {
    const std::string name42(42, 'n'), name41(41, 'n');
    const struct Case {
        std::string input;
        std::optional<std::array<std::string, 3>> split;
    } cases[] = {
        {"Bob: hi", {{"Bob:", " ", "hi"}}},
        {"Bob:\t \tthere", {{"Bob:", "\t \t", "there"}}},
        {"Bob:hi", {{"Bob:", "", "hi"}}},
        {name41 + ": x", {{name41 + ":", " ", "x"}}},
        {" Bob: hi", std::nullopt},
        {name42 + ": x", std::nullopt},
        {":hi", std::nullopt},
        {"no colon", std::nullopt},
        {"two\nlines: x", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = split_sender(c.input);
        ASSERT_EQ(got.has_value(), c.split.has_value()) << c.input;
        if (!got) continue;
        EXPECT_EQ(got->name, (*c.split)[0]);
        EXPECT_EQ(got->blanks, (*c.split)[1]);
        EXPECT_EQ(got->rest, (*c.split)[2]);
    }
}

TEST(ChatRowHeight, CellsOverTheWrapWidth) {
    const struct Case {
        const char* label;
        std::string text;
        bool wide;
        float height;
    } cases[] = {
        {"Area", std::string(30, 'x'), false, 50},  // 37 cells over 29
        {"Area", std::string(30, 'x'), true, 25},
        {"Say", "", false, 25},
        {"Say", "a\nb\r\nc\rd", false, 100},   // four lines
        {"Say", "line\n", false, 50},          // the break adds an empty line
        {"Say", std::string(18, 'x') + "[emote:3][emote:4]", false, 50},  // 6 + 18 + 10 cells
        {"Say", "\xC3\xA9\xC3\xA9", false, 25},                          // characters, not bytes
    };
    for (const auto& c : cases) EXPECT_EQ(estimate_chat_row_height(c.label, c.text, c.wide), c.height) << c.text;
}

TEST(ChatTextLines, BreaksCountOnce) {
    const auto lines = split_text_lines("one\ntwo\r\nthree\r");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "one");
    EXPECT_EQ(lines[1].text, "two");
    EXPECT_EQ(lines[2].text, "three");
    EXPECT_EQ(lines[3].text, "");
    EXPECT_TRUE(lines[2].break_after);
    EXPECT_FALSE(lines[3].break_after);
}

TEST(EmoteStrip, FrameCountRunsToTheLastFrameWithInk) {
    // A 72 x 40 strip: frames of 24 columns, only the top 32 rows counted.
    const auto strip = [](std::vector<std::pair<int, int>> inked) {
        std::vector<std::uint8_t> rgba(72 * 40 * 4, 0);
        for (const auto& [x, y] : inked) rgba[(y * 72 + x) * 4 + 3] = 200;
        return rgba;
    };
    const struct Case {
        std::vector<std::pair<int, int>> inked;
        std::uint32_t count;
    } cases[] = {
        {{}, 1},
        {{{3, 3}, {30, 3}}, 2},       // third frame transparent
        {{{3, 3}, {50, 31}}, 3},      // the gap in frame 2 does not end the run
        {{{3, 3}, {50, 35}}, 1},      // ink below row 32 does not count
    };
    for (const auto& c : cases) {
        const auto rgba = strip(c.inked);
        EXPECT_EQ(detect_emote_frame_count(rgba, 72, 40), c.count);
    }
    // Alpha 8 is not ink; a buffer too short for its size is one frame.
    std::vector<std::uint8_t> faint(72 * 24 * 4, 0);
    faint[(2 * 72 + 60) * 4 + 3] = 8;
    EXPECT_EQ(detect_emote_frame_count(faint, 72, 24), 1u);
    EXPECT_EQ(detect_emote_frame_count(std::vector<std::uint8_t>(10), 72, 24), 1u);
}

TEST(FeelingSheet, TableCountsAndRowMajorGrid) {
    EXPECT_EQ(feeling_table_frame_count(0), 4u);
    EXPECT_EQ(feeling_table_frame_count(12), 10u);
    EXPECT_EQ(feeling_table_frame_count(53), 6u);
    EXPECT_EQ(feeling_table_frame_count(54), std::nullopt);
    // The sheet is cut in quarters, fractions kept: a 10-pixel sheet above
    // feeling 53 has 4 cells of 2.5 pixels, not 5 of 2.
    const struct Sheet {
        std::uint32_t number, width, height;
        FeelingSheetFrames frames;
    } sheets[] = {
        {12, 256, 256, {64, 64, 10}},  // the table's count
        {54, 256, 256, {64, 64, 4}},
        {54, 10, 8, {2.5f, 2, 4}},
        {54, 3, 2, {1, 1, 3}},         // cells of at least one pixel
        {54, 0, 0, {1, 1, 1}},
    };
    for (const auto& c : sheets) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(feeling_sheet_frames(c.number, c.width, c.height), c.frames);
    }
    // Frames of a 4 x 4 grid of 64-pixel cells step on into the later rows.
    const struct Case {
        std::uint32_t index;
        FrameRect rect;
    } grid[] = {
        {0, {0, 0, 64, 64}}, {3, {192, 0, 256, 64}}, {4, {0, 64, 64, 128}},
        {9, {64, 128, 128, 192}}, {15, {192, 192, 256, 256}}, {16, {0, 0, 64, 64}},
    };
    for (const auto& c : grid) EXPECT_EQ(animation_frame_rect(c.index, 64, 64, FEELING_GRID, FEELING_GRID), c.rect);
    // A strip steps along its one row.
    EXPECT_EQ(animation_frame_rect(2, 24, 24, 0, 0), (FrameRect{48, 0, 72, 24}));
}

TEST(PaletteAnimation, FramesOf014Seconds) {
    EXPECT_EQ(animation_frame_index(0.0, 2), 0u);
    EXPECT_EQ(animation_frame_index(0.15, 2), 1u);
    EXPECT_EQ(animation_frame_index(0.29, 2), 0u);
    EXPECT_EQ(animation_frame_index(5.0, 1), 0u);      // one frame never steps
    EXPECT_EQ(animation_frame_index(1e30, 3), 4294967295u % 3);  // saturates
}

TEST(PaletteNames, ButtonNumbersAndPaths) {
    EXPECT_EQ(palette_button_number("Feeling12", "Feeling"), 12u);
    EXPECT_EQ(palette_button_number("Feeling+3", "Feeling"), 3u);
    EXPECT_EQ(palette_button_number("feeling12", "Feeling"), std::nullopt);
    EXPECT_EQ(palette_button_number("Feeling", "Feeling"), std::nullopt);
    EXPECT_EQ(palette_button_number("Emote9x", "Emote"), std::nullopt);
    EXPECT_EQ(emote_texture_paths(7).front(), "INTERFACE\\GCGENERAL\\EM07.DDS");
    EXPECT_EQ(feeling_texture_paths(12),
              (std::vector<std::string>{"INTERFACE\\GCGENERAL\\emotionani012.dds", "INTERFACE\\GCGENERAL\\F0012.DDS",
                                        "INTERFACEUPDATE\\GCGENERAL\\emotionani012.dds",
                                        "INTERFACEUPDATE\\GCGENERAL\\F0012.DDS"}));
    EXPECT_EQ(chat_channel_label("family"), "Guild");
    EXPECT_EQ(chat_channel_label("system"), "Chat");
}
