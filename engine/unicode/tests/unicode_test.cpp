/*
 * Checks case mapping, mark detection and both decoders by comparing raw input bytes with the
 * expected UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/unicode/unicode.hpp"

using namespace engine::unicode;

TEST(Unicode, FullCaseMapping) {
    // The literal is split because a hex escape takes in every hex digit that follows, so the "e"
    // would become part of it.
    EXPECT_EQ(to_upper("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_EQ(to_upper("formlogin.dfm"), "FORMLOGIN.DFM");
    EXPECT_EQ(to_lower("\xC3\x84" "BC"), "\xC3\xA4" "bc");
    EXPECT_EQ(to_upper("a\xFF"), "A\xEF\xBF\xBD");
}

TEST(Unicode, DecodesByByteOrderMarkAndBig5) {
    // After the two mark bytes, 2D 4E is the little-endian unit 0x4E2D, which is E4 B8 AD in
    // UTF-8.
    const std::vector<std::uint8_t> le = {0xFF, 0xFE, 'h', 0, 'i', 0, 0x2D, 0x4E};
    std::size_t bom = 0;
    ASSERT_EQ(detect_bom(le, Encoding::Big5, &bom), Encoding::Utf16Le);
    EXPECT_EQ(bom, 2u);
    EXPECT_EQ(decode(std::span(le).subspan(bom), Encoding::Utf16Le).value(), "hi\xE4\xB8\xAD");
    const std::vector<std::uint8_t> be = {0x00, 'A', 0xD8, 0x00};  // lone high surrogate at the end
    EXPECT_EQ(decode(be, Encoding::Utf16Be).value(), "A\xEF\xBF\xBD");
    EXPECT_FALSE(decode(std::vector<std::uint8_t>{1, 2, 3}, Encoding::Utf16Le).has_value());
    const std::vector<std::uint8_t> big5 = {0xA4, 0xA4, 0xA4, 0xE5};  // 中文
    EXPECT_EQ(decode(big5, Encoding::Big5).value(), "\xE4\xB8\xAD\xE6\x96\x87");
    // A4 A4 begins no mark, so the fallback comes back; the length pointer may be left out.
    EXPECT_EQ(detect_bom(big5, Encoding::Big5), Encoding::Big5);
}

TEST(Unicode, LossyDecodingNeverFails) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        Encoding encoding;
        std::string expected;
    };
    // In the UTF-16 rows the whole units survive and the odd byte adds exactly one U+FFFD, even
    // when it is D8, the first half of a surrogate. The last row pins empty input to an empty
    // string rather than a replacement.
    const Case cases[] = {
        {{'A', 0, 'B'}, Encoding::Utf16Le, "A\xEF\xBF\xBD"},          // odd trailing byte
        {{0x00, 'A', 0xD8}, Encoding::Utf16Be, "A\xEF\xBF\xBD"},
        {{0xA4}, Encoding::Big5, "\xEF\xBF\xBD"},                       // truncated double-byte
        {{0x80, 'a', 0xFF}, Encoding::Big5, "\xEF\xBF\xBD" "a\xEF\xBF\xBD"},
        {{0xA4, 0xA4, 'x'}, Encoding::Big5, "\xE4\xB8\xAD" "x"},
        {{'o', 0xFF, 'k'}, Encoding::Utf8, "o\xEF\xBF\xBD" "k"},
        {{}, Encoding::Big5, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_lossy(c.bytes, c.encoding), c.expected);
    }
}
