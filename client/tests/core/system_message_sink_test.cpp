// The system-message sink: which texts it keeps, how many, and how its
// generation counts the changes the panel redraws for.

#include <gtest/gtest.h>

#include <string>

#include "core/dfm_system_message.hpp"

using yeln_client::dfm_system_message_ui::DfmSystemMessageState;

TEST(SystemMessageSink, BlankTextsChangeNothingOthersAreKeptAsPushed) {
    struct Case {
        std::string text;
        bool kept;
    } cases[] = {
        {"", false},
        {" \t\r\n ", false},
        {"\u00A0\u3000\u2028", false},  // Unicode white space beyond ASCII
        {"\u200B", true},               // a zero-width space is no white space
        {"  padded  ", true},
        {"\xFF", true},  // stray bytes are not blank
    };
    for (const auto& c : cases) {
        DfmSystemMessageState sink;
        sink.push(std::string_view(c.text));
        sink.push(std::string(c.text));
        EXPECT_EQ(sink.lines.size(), c.kept ? 2u : 0u) << c.text;
        EXPECT_EQ(sink.generation, c.kept ? 2u : 0u) << c.text;
        if (c.kept) EXPECT_EQ(sink.lines.back(), c.text);
    }
}

TEST(SystemMessageSink, KeepsTheNewestEightyAndCountsEveryChange) {
    DfmSystemMessageState sink;
    sink.clear();
    EXPECT_EQ(sink.generation, 0u) << "clearing nothing is no change";
    for (int i = 1; i <= 81; ++i) sink.push("line " + std::to_string(i));
    ASSERT_EQ(sink.lines.size(), 80u);
    EXPECT_EQ(sink.lines.front(), "line 2");
    EXPECT_EQ(sink.lines.back(), "line 81");
    EXPECT_EQ(sink.generation, 81u);
    sink.clear();
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(sink.generation, 82u);
}
