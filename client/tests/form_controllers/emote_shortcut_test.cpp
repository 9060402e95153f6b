// Typed emote shortcuts rewritten into the stored "[emote:N]" form.

#include <gtest/gtest.h>

#include "yeln_dfm_client/controller/emote.hpp"

namespace {

namespace emote = yeln_dfm_client::controller::emote;

TEST(EmoteShortcuts, RewritesShortcutsOnlyWhereTheyEndCleanly) {
    struct Case {
        std::string_view typed, sent;
    };
    const Case cases[] = {
        {"", ""},
        {"hi :D", "hi [emote:2]"},
        {":Dx", ":Dx"},
        {":D!", "[emote:2]!"},
        {":p :P", "[emote:18] [emote:44]"},  // byte for byte
        {":|5", ":|5"},
        {"abc/bye now", "abc[emote:45] now"},
        {"emote50", "[emote:50]"},
        {"emote51 emote0 emote123", "emote51 emote0 emote123"},
        {"EMOJI7", "[emote:7]"},
        {"emote07", "[emote:7]"},
        {"[emote:12]", "[emote:12]"},  // already stored form stays
        {"\xe4\xbd\xa0:)]", "\xe4\xbd\xa0[emote:35]"},
        {":-D", "[emote:43]"},
    };
    for (const auto& c : cases) EXPECT_EQ(emote::normalize_chat_emote_shortcuts(c.typed), c.sent) << c.typed;
}

TEST(EmoteShortcuts, NumberedWordsReportTheirLength) {
    EXPECT_EQ(emote::numeric_emote_shortcut_at("Emote9 x", "emote"), (emote::EmoteMatch{9, 6}));
    EXPECT_EQ(emote::numeric_emote_shortcut_at("emoji42", "emoji"), (emote::EmoteMatch{42, 7}));
    EXPECT_EQ(emote::numeric_emote_shortcut_at("emote", "emote"), std::nullopt);
    EXPECT_EQ(emote::numeric_emote_shortcut_at("emote9a", "emote"), std::nullopt);
    EXPECT_EQ(emote::chat_emote_shortcut_at("x:D"), std::nullopt);  // only at the first byte
}

}  // namespace
