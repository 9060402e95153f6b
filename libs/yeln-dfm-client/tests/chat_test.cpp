/*
 * Checks the chat rules on plain values: how channel names map to keys and colours, how line
 * breaks are unified, and how DfmChatState stores what it is given. A pushed message gets its
 * canonical channel key, has its text cut to the length limit and its line breaks unified, and
 * lands at the back of messages, where the oldest drops off the front. The tests build their own
 * DfmChatState, so expected revision numbers count from zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "yeln_dfm_client/controller/chat.hpp"

using namespace yeln_dfm_client::controller::chat;

TEST(ChatChannels, CanonicalKeys) {
    struct Case { std::string_view in, want; };
    // Known names match in any letter case and give the stored key, so NaTiOn becomes kingdom.
    // What matches nothing comes back unchanged: no trimming, and System keeps its capital.
    const Case cases[] = {
        {"", "say"},          {"nation", "kingdom"}, {"NaTiOn", "kingdom"}, {"PRECINCT", "realm"},
        {"World", "world"},   {"SAY", "say"},        {"system", "system"},  {"System", "System"},
        {" say", " say"},     {"say ", "say "},      {"tell", "tell"},      {"kingdom", "kingdom"},
    };
    for (const auto& c : cases) EXPECT_EQ(canonical_channel_key(c.in), c.want) << "[" << c.in << "]";
}

TEST(ChatChannels, RecordsAndColours) {
    ASSERT_NE(channel_by_key("precinct"), nullptr);
    EXPECT_EQ(channel_by_key("precinct")->key, "realm");
    EXPECT_EQ(channel_by_key("precinct")->button, "BtnChannelPrecinct");
    EXPECT_EQ(channel_by_key("Nation")->filter_button, "BtnCheckChannelNation");
    EXPECT_EQ(channel_by_key("family")->label, "Guild");
    EXPECT_EQ(channel_by_key("system"), nullptr);
    EXPECT_EQ(channel_by_key(" say"), nullptr);
    EXPECT_EQ(channel_by_key("")->key, "say");

    // A name without a channel record still gets a colour, white.
    EXPECT_EQ(chat_channel_color("system"), (engine::gpu::Color{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(chat_channel_color("PARTY"), (engine::gpu::Color{0.0, 1.0, 0.0, 1.0}));
    const auto tell = chat_channel_color("tell");
    EXPECT_DOUBLE_EQ(tell.r, 0.8);
    EXPECT_DOUBLE_EQ(tell.g, 0.6);
    EXPECT_DOUBLE_EQ(tell.b, 1.0);
    EXPECT_EQ(tell.a, 1.0);
}

TEST(ChatText, LineBreaksBecomeLineFeeds) {
    struct Case { std::string_view in, want; };
    // A CR LF pair counts as one break, but LF CR as two, since the CR there starts no pair.
    const Case cases[] = {
        {"a\r\nb\rc\nd", "a\nb\nc\nd"},
        {"\r\r\n", "\n\n"},
        {"\n\r", "\n\n"},
        {"x\r", "x\n"},
        {"  keep  blanks ", "  keep  blanks "},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_chat_message_text(c.in), c.want);
}

TEST(ChatState, PushCanonicalisesNormalisesAndKeepsTheNewest80) {
    DfmChatState chat;
    EXPECT_EQ(chat.channel, "say");
    EXPECT_EQ(chat.enabled_channels.size(), CHAT_CHANNELS.size());
    EXPECT_FALSE(chat.enabled_channels.contains("system"));

    chat.push_incoming_message_with_flags("Tell", "Bob: hi\r\nthere", 2.5, 1);
    EXPECT_EQ(chat.messages.back(), (DfmChatMessage{"tell", "Bob: hi\nthere", 2.5, 1}));
    // These pushes use a channel outside enabled_channels, yet they are stored: the log isn't
    // filtered on the way in.
    for (int i = 1; i <= 80; ++i) {
        chat.push_incoming_message_with_flags(std::string("system"), "line " + std::to_string(i), 0.0, 0);
    }
    ASSERT_EQ(chat.messages.size(), MAX_CHAT_MESSAGES);
    EXPECT_EQ(chat.messages.front().text, "line 1");  // the first pushed is gone
    EXPECT_EQ(chat.messages.back().text, "line 80");
    // One step per push, 1 + 80; dropping the oldest message adds none.
    EXPECT_EQ(chat.revision, 81u);
}

// A hostile server's endless line is stored cut, on a character boundary,
// with the mark; a line of exactly the limit is kept whole.
TEST(ChatState, PushCutsAnOverlongLineOnACharacterBoundary) {
    const std::string mark(CHAT_LINE_CUT_MARK);
    const std::size_t n = MAX_CHAT_LINE_CHARACTERS;
    const auto repeat = [](std::string_view piece, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    struct Case {
        std::string in, want;
    };
    // The limit counts characters, not bytes, and the sender prefix uses it up too: "Bob: " takes
    // 5, leaving room for n - 5 four-byte characters. In the last case, n = 8 would keep two whole
    // groups plus "a" and CR, giving "a" LF three times before the mark.
    const Case cases[] = {
        {repeat("a", n), repeat("a", n)},
        {repeat("a", n + 1), repeat("a", n) + mark},
        {repeat("\xC3\xA9", n + 3), repeat("\xC3\xA9", n) + mark},          // two-byte characters
        {"Bob: " + repeat("\xF0\x9F\x98\x80", n), "Bob: " + repeat("\xF0\x9F\x98\x80", n - 5) + mark},
        // Cut first, then each CR LF becomes LF; a cut CR LF leaves its CR, a LF.
        {repeat("a\r\n", n), repeat("a\n", n / 3) + std::string(n % 3 == 2 ? "a\n" : n % 3 == 1 ? "a" : "") + mark},
    };
    for (const auto& c : cases) {
        DfmChatState chat;
        chat.push_incoming_message_with_flags("say", c.in, 0.0, 0);
        EXPECT_EQ(chat.messages.back().text, c.want) << c.in.substr(0, 16);
    }
    // A 16 MiB line keeps only its shown part.
    DfmChatState chat;
    chat.push_incoming_message_with_flags("say", std::string(16u << 20, 'x'), 0.0, 0);
    EXPECT_EQ(chat.messages.back().text.size(), n + mark.size());
    // Capacity is checked as well as size, because a string shortened in place can hold on to its
    // large buffer.
    EXPECT_LT(chat.messages.back().text.capacity(), 4096u);
}

TEST(ChatState, RevisionCountsEveryChangeOfLogAndChannels) {
    DfmChatState chat;
    chat.set_channel("world");
    EXPECT_EQ(chat.revision, 1u);
    chat.set_channel_enabled("rumor", false);
    chat.set_channel_enabled("rumor", false);  // already off
    EXPECT_EQ(chat.revision, 2u);
    EXPECT_FALSE(chat.enabled_channels.contains("rumor"));
    chat.set_channel_enabled("rumor", true);
    chat.set_channel_enabled("rumor", true);
    EXPECT_EQ(chat.revision, 3u);
    // The log is empty here, yet clearing it still counts as a change.
    chat.clear_messages();
    EXPECT_EQ(chat.revision, 4u);
}
