/*
 * Checks three caption text helpers: wrap_text against a table of budgets and expected lines,
 * collapse_caption_whitespace on ASCII and Unicode blanks, and contains_cjk_text on samples from
 * several scripts. The tests share no state. Most texts beyond ASCII are spelled as UTF-8 byte
 * escapes.
 */
#include "yeln_dfm_client/tahoma_font.hpp"

#include <gtest/gtest.h>

namespace {

using namespace yeln_dfm_client::tahoma_font;
using Lines = std::vector<std::string>;

TEST(CaptionText, WrapsByCharacterBudget) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t budget;
        Lines lines;
    };
    // With "ab  cd   ef" and budget 6, "ab  cd" fills the line exactly, the three blanks at the
    // break vanish and "ef" starts the next line. Budgets 0 and 1 give one character per line
    // instead, and there blanks, and at 0 the line feed, stay as lines of their own.
    const std::vector<Case> cases = {
        {"two words, tight", "hello world", 5, {"hello", "world"}},
        {"two words, room", "hello world", 11, {"hello world"}},
        {"long word cut", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"long word starts a line", "ab abcdefgh", 4, {"ab", "abcd", "efgh"}},
        {"crlf paragraphs", "a\r\n\r\nb", 10, {"a", "", "b"}},
        {"trailing line feed", "a\n", 10, {"a", ""}},
        {"leading spaces dropped", "   x", 10, {"x"}},
        {"spaces only", "   ", 10, {""}},
        {"empty", "", 10, {""}},
        {"budget one: every character", "a b", 1, {"a", " ", "b"}},
        {"budget zero", "a\nb", 0, {"a", "\n", "b"}},
        {"inner spaces kept, trailing trimmed", "ab  cd   ef", 6, {"ab  cd", "ef"}},
        {"characters, not bytes", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C", 2,
         {"\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xB8\x96\xE7\x95\x8C"}},
    };
    // EXPECT_EQ carries on after a mismatch, so the name tells which rows failed.
    for (const auto& c : cases) EXPECT_EQ(wrap_text(c.text, c.budget), c.lines) << c.name;
}

TEST(CaptionText, CollapsesEveryUnicodeWhitespace) {
    EXPECT_EQ(collapse_caption_whitespace(" \tA \xE3\x80\x80 B\n"), "A B");
    // U+00A0 and U+0085 side by side merge into one space; U+202F becomes one too.
    EXPECT_EQ(collapse_caption_whitespace("a\xC2\xA0\xC2\x85z\xE2\x80\xAF!"), "a z !");
    EXPECT_EQ(collapse_caption_whitespace(" \n\t "), "");
    // Invalid bytes are kept as replacement characters, not dropped.
    EXPECT_EQ(collapse_caption_whitespace("a\xFF b"), "a\xEF\xBF\xBD b");
}

TEST(CaptionText, CjkRanges) {
    struct Case {
        const char* text;
        bool cjk;
    };
    // One matching character is enough: U+4F60 after "Lv 10 " makes the whole text true.
    for (const Case c : {Case{"", false}, Case{"Level 10", false}, Case{"Lv 10 \xE4\xBD\xA0", true},
                         Case{"\xE3\x81\x82\xE3\x82\xA2", false},     // kana
                         Case{"\xED\x95\x9C", false},                  // Hangul
                         Case{"\xEF\xBC\xA1", true},                   // U+FF21
                         Case{"\xE3\x80\x80", true},                   // U+3000
                         Case{"\xEF\xBF\xB0", false},                  // U+FFF0
                         Case{"\xF0\xA0\x80\x80", false}})             // above U+FFFF
        EXPECT_EQ(contains_cjk_text(c.text), c.cjk) << c.text;
}

}  // namespace
