/*
 * Pins down how world positions read and write as JSON, and how character ids parse, print,
 * compare and hash. Reading cases run through a helper that reduces parsing and conversion to one
 * string, so success and the exact error wording share one table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

#include "yeln_types/character_id.hpp"
#include "yeln_types/world_position.hpp"

namespace {

using yeln_types::CharacterId;
using yeln_types::WorldPosition;

// The "parse: " prefix keeps malformed JSON distinct from a well-formed document that does not
// convert.
std::string read_error(std::string_view text) {
    auto doc = engine::json::Document::parse(text);
    if (!doc) return "parse: " + doc.error().message();
    auto r = engine::json::from_value<WorldPosition>(doc->root());
    return r ? std::string("ok") : r.error().message();
}

TEST(WorldPosition, ReadsObjectAndArrayForms) {
    struct Case {
        const char* text;
        const char* result;
    };
    const Case cases[] = {
        {R"({"x":1,"y":2,"z":3})", "ok"},
        {R"({"x":1,"y":2,"z":3,"w":4})", "ok"},
        {R"({"x":1,"y":2,"w":[],"z":3,"w":{}})", "ok"},
        {R"({"\u0078":1,"y":2,"z":3})", "ok"},
        {R"([1,2,3])", "ok"},
        {R"({"x":1,"x":2,"y":2,"z":3})", "duplicate field `x`"},
        {R"({"x":1,"x":"bad"})", "duplicate field `x`"},
        {R"({"y":2,"z":3})", "missing field `x`"},
        {R"({})", "missing field `x`"},
        {R"([1,2])", "invalid length 2, expected struct WorldPosition with 3 elements"},
        {R"([1,2,3,4])", "invalid length 4, expected 3 elements in sequence"},
        {R"({"x":"1","y":2,"z":3})", "invalid type: string \"1\", expected f32"},
        {R"({"x":null,"y":2,"z":3})", "invalid type: null, expected f32"},
        {R"(7)", "invalid type: integer `7`, expected struct WorldPosition"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.result) << c.text;

    // The table above sees only "ok"; this checks that the values land in the right fields.
    auto doc = engine::json::Document::parse(R"({"x":1,"y":2,"z":3,"w":4})");
    auto p = engine::json::from_value<WorldPosition>(doc->root());
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (WorldPosition{1.0f, 2.0f, 3.0f}));
}

TEST(WorldPosition, WritesCompactTableOrder) {
    EXPECT_EQ(engine::json::to_text(WorldPosition{0.5f, -2.0f, 10000000000000.0f}), R"({"x":0.5,"y":-2.0,"z":1e+13})");
    // JSON has no NaN, so it is written as null, which reading then rejects: such a position does
    // not survive a round trip.
    const auto nan = engine::json::to_text(WorldPosition{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
    EXPECT_EQ(nan, R"({"x":null,"y":0.0,"z":0.0})");
    EXPECT_FALSE(engine::json::from_text<WorldPosition>(nan));
    // The comparison below is exact, so the text must carry enough digits to restore the same
    // floats.
    const WorldPosition odd{0.1f, -123456.7f, 3.0e-9f};
    auto back = engine::json::from_text<WorldPosition>(engine::json::to_text(odd));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, odd);
}

TEST(CharacterId, ParsesTheStandardTextForms) {
    const std::string canonical = "0123abcd-45ef-6789-abcd-ef0123456789";
    const char* accepted[] = {
        "0123abcd-45ef-6789-abcd-ef0123456789",
        "0123ABCD-45EF-6789-ABCD-EF0123456789",
        "0123abcd45ef6789abcdef0123456789",
        "{0123abcd-45ef-6789-abcd-ef0123456789}",
        "urn:uuid:0123abcd-45ef-6789-abcd-ef0123456789",
    };
    for (const char* text : accepted) {
        auto id = CharacterId::parse(text);
        ASSERT_TRUE(id) << text;
        EXPECT_EQ(id->to_string(), canonical) << text;
    }
    // Several of these have an accepted length and must fail on content: the misplaced hyphens
    // make 36 characters, the parentheses 38, the misspelt prefix 45, and the leading space with
    // 31 digits 32.
    const char* rejected[] = {
        "",
        "abc",
        "0123abcd-45ef-6789-abcd-ef012345678",     // 35
        "0123abcd-45ef-6789-abcd-ef01234567890",   // 37
        "0123abcd45ef-6789-abcd-ef0123456789-",    // hyphens misplaced
        "0123abcg-45ef-6789-abcd-ef0123456789",    // not hex
        "(0123abcd-45ef-6789-abcd-ef0123456789)",
        "urn:uuix:0123abcd-45ef-6789-abcd-ef0123456789",
        " 0123abcd45ef6789abcdef012345678",
    };
    for (const char* text : rejected) EXPECT_FALSE(CharacterId::parse(text)) << text;
}

TEST(CharacterId, IsAValueType) {
    // The two ids differ only in their last byte, so ordering them has to compare all the way to
    // the end.
    const auto a = *CharacterId::parse("00000000-0000-0000-0000-000000000001");
    const auto b = *CharacterId::parse("00000000000000000000000000000002");
    EXPECT_NE(a, b);
    EXPECT_LT(a, b);
    EXPECT_TRUE(CharacterId().is_nil());
    // The repeated a collapses only if hash and equality agree on it.
    std::unordered_set<CharacterId> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
