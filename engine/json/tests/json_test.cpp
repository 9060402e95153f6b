/*
 * Tests the JSON library from three sides: text parsed into a Document, text read into typed
 * records, and records written back as text. The fixture types come first, because the tests reach
 * them through the descriptors that their json_record_desc and json_enum_desc overloads return.
 * Syntax, record and writer tests compare with fixed strings, often down to the line and column of
 * an error. The JsonOnePass tests mostly compare two readers on the same text, from_text and
 * detail::from_document, so a change in what one accepts or reports has to be matched in the
 * other.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/document.hpp"
#include "engine/json/record.hpp"
#include "engine/json/writer.hpp"

namespace fixture {

// The three enumerations have three, two and one names because the unknown-variant message words
// its list differently for each of these counts.
enum class Mode { Calm, Angry, Sleepy };
enum class Pair { Left, Right };
enum class Single { Only };

// The pointer is never read; its type alone selects the overload. The names in wire match the
// enumerators by position, so reordering either list changes what every text means.
const engine::json::EnumDesc& json_enum_desc(const Mode*) {
    static constexpr std::string_view wire[] = {"calm", "angry", "sleepy"};
    static constexpr auto desc = engine::json::enumeration("Mode", wire);
    return desc;
}
const engine::json::EnumDesc& json_enum_desc(const Pair*) {
    static constexpr std::string_view wire[] = {"left", "right"};
    static constexpr auto desc = engine::json::enumeration("Pair", wire);
    return desc;
}
const engine::json::EnumDesc& json_enum_desc(const Single*) {
    static constexpr std::string_view wire[] = {"only"};
    static constexpr auto desc = engine::json::enumeration("Single", wire);
    return desc;
}

struct Point {
    float x = 0;
    float y = 0;
};
// The order of this table is also the order of the array form, so [1.5,-2] sets x to 1.5 and y to
// -2.
const engine::json::RecordDesc& json_record_desc(const Point*) {
    using namespace engine::json;
    static constexpr FieldDesc fields[] = {required<&Point::x>("x"), required<&Point::y>("y")};
    static constexpr RecordDesc desc = record("Point", fields);
    return desc;
}

// One field of every presence and most type words.
struct Sample {
    // No default can stand in for this field: leaving the key out is an error, although the member
    // has an initialiser.
    std::uint32_t count = 0;
    std::optional<std::string> label;
    bool flag = false;
    // Deliberately not the first enumerator: a reader that zeroed the member when the key is
    // absent would yield Calm and be caught.
    Mode mode = Mode::Sleepy;
    Point at;
    // A null inside the list is an element without a value, while null in place of the whole list
    // is an error.
    std::vector<std::optional<std::uint32_t>> slots;
    std::map<std::string, std::int32_t> tags;
    std::optional<std::int64_t> extra;
    std::optional<std::uint8_t> tail;
};
const engine::json::RecordDesc& json_record_desc(const Sample*) {
    using namespace engine::json;
    // Table order decides the order of written members and of the array form. The presence words
    // differ on absence: required fails, optional leaves no value, and defaulted keeps the
    // member's initialiser but refuses null. In the array form optional fields must still be
    // given, and only optional_tail may be left off the end.
    static constexpr FieldDesc fields[] = {
        required<&Sample::count>("count"),
        optional<&Sample::label>("label"),
        defaulted<&Sample::flag>("flag"),
        defaulted<&Sample::mode>("mode"),
        required<&Sample::at>("at"),
        defaulted<&Sample::slots>("slots"),
        defaulted<&Sample::tags>("tags"),
        optional<&Sample::extra>("extra"),
        optional_tail<&Sample::tail>("tail"),
    };
    static constexpr RecordDesc desc = record("Sample", fields);
    return desc;
}

// With a single field, the length messages have to say "1 element" and not "1 elements".
struct One {
    std::string text;
};
const engine::json::RecordDesc& json_record_desc(const One*) {
    using namespace engine::json;
    static constexpr FieldDesc fields[] = {required<&One::text>("text")};
    static constexpr RecordDesc desc = record("One", fields);
    return desc;
}

// One member for each number type. All are defaulted in the table, so a test text can name just
// the one it is about.
struct Numbers {
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;
    std::int32_t i32 = 0;
    std::int64_t i64 = 0;
    float f32 = 0;
    double f64 = 0;
};
const engine::json::RecordDesc& json_record_desc(const Numbers*) {
    using namespace engine::json;
    static constexpr FieldDesc fields[] = {
        defaulted<&Numbers::u8>("u8"),   defaulted<&Numbers::u16>("u16"), defaulted<&Numbers::u32>("u32"),
        defaulted<&Numbers::u64>("u64"), defaulted<&Numbers::i32>("i32"), defaulted<&Numbers::i64>("i64"),
        defaulted<&Numbers::f32>("f32"), defaulted<&Numbers::f64>("f64"),
    };
    static constexpr RecordDesc desc = record("Numbers", fields);
    return desc;
}

struct Strict {
    std::uint32_t a = 0;
    std::optional<std::string> b;
    // Keys go through the wire names of Mode, so a misspelt key is an unknown variant, and the map
    // is ordered by enumerator and not by text.
    std::map<Mode, std::uint32_t> moods;
};
const engine::json::RecordDesc& json_record_desc(const Strict*) {
    using namespace engine::json;
    static constexpr FieldDesc fields[] = {
        required<&Strict::a>("a"),
        optional<&Strict::b>("b"),
        defaulted<&Strict::moods>("moods"),
    };
    // strict_record makes an unlisted key an error; the records declared with plain record skip
    // such keys.
    static constexpr RecordDesc desc = strict_record("Strict", fields);
    return desc;
}

// Names that share a lookup slot: "abcdef" and "abXdef" differ only in a
// byte the name hash does not read, and "1" falls in the slot of "q".
inline constexpr std::array<std::string_view, 3> CLASHING_WIRE = {"abcdef", "abXdef", "zz"};
// These assertions keep the fixture honest: if the hash or the slot function changed so that the
// names no longer met, the tests built on the clash would pass without testing anything, so the
// build stops instead.
static_assert(engine::json::detail::name_hash("abcdef") == engine::json::detail::name_hash("abXdef"));
static_assert(engine::json::detail::key_slot("1") == engine::json::detail::key_slot("q"));

enum class Clashing { First, Second, Last };
const engine::json::EnumDesc& json_enum_desc(const Clashing*) {
    static constexpr auto index = engine::json::detail::name_index<8>(CLASHING_WIRE);
    static constexpr engine::json::EnumDesc desc{"Clashing", CLASHING_WIRE, index.slots};
    return desc;
}

struct ClashingKeys {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t alone = 0;
};
const engine::json::RecordDesc& json_record_desc(const ClashingKeys*) {
    using namespace engine::json;
    static constexpr FieldDesc fields[] = {
        required<&ClashingKeys::first>("abcdef"),
        required<&ClashingKeys::second>("abXdef"),
        defaulted<&ClashingKeys::alone>("q"),
    };
    static constexpr RecordDesc desc = strict_record("ClashingKeys", fields);
    // Confirms that the two clashing names really lead to the shared-slot marker in this record's
    // table, so a lookup for either must go on to compare names.
    static_assert(desc.slots[detail::key_slot("abcdef")] == detail::SHARED_SLOT);
    return desc;
}

// A record whose fields stand flat in the records that embed it.
struct Looks {
    std::optional<std::string> hair;
    std::optional<std::string> coat;
    std::uint32_t size = 0;
};
// The table stands at namespace scope and the overload for Looks below is constexpr, because the
// hosts that flatten this record build their own field tables as constants and need its fields at
// compile time.
inline constexpr engine::json::FieldDesc LOOKS_FIELDS[] = {
    engine::json::optional<&Looks::hair>("hair"),
    engine::json::optional<&Looks::coat>("coat"),
    engine::json::required<&Looks::size>("size"),
};
inline constexpr engine::json::RecordDesc LOOKS = engine::json::record("Looks", LOOKS_FIELDS);
constexpr const engine::json::RecordDesc& json_record_desc(const Looks*) {
    return LOOKS;
}

struct Dressed {
    std::string name;
    Looks looks;
    bool shown = false;
};
const engine::json::RecordDesc& json_record_desc(const Dressed*) {
    using namespace engine::json;
    // The keys of looks are spliced in where flatten stands, which gives name, hair, coat, size,
    // shown. The array form of Dressed therefore has five elements, not three.
    static constexpr auto fields = field_table(required<&Dressed::name>("name"), flatten<&Dressed::looks>(),
                                               defaulted<&Dressed::shown>("shown"));
    static constexpr RecordDesc desc = record("Dressed", fields);
    return desc;
}

// Some of the part's keys, in an order of the host's own.
struct Picked {
    Looks looks;
    std::uint32_t id = 0;
};
const engine::json::RecordDesc& json_record_desc(const Picked*) {
    using namespace engine::json;
    // The listed keys replace the part's own table order: size is written before hair, and coat is
    // not a key of Picked at all, so a coat in the input is skipped like any unlisted key.
    static constexpr auto fields =
        field_table(flatten<&Picked::looks>({"size", "hair"}), required<&Picked::id>("id"));
    static constexpr RecordDesc desc = record("Picked", fields);
    return desc;
}

// Keys of every length around a sixteen-byte compare, some of them absent
// by default, for the one-pass key matching.
struct Keyed {
    // The initialisers 7, 9 and 11 are distinct and not zero, so a test can see whether an absent
    // field kept its own value or was merely zeroed.
    std::int32_t a = 0;
    std::int32_t bb = 7;
    std::optional<std::int32_t> thirteen_bytes;
    std::int32_t fourteen = 9;
    std::optional<std::int32_t> fifteen;
    std::int32_t sixteen = 11;
    std::int32_t twenty = 0;
};
const engine::json::RecordDesc& json_record_desc(const Keyed*) {
    using namespace engine::json;
    // The keys are 1, 2, 13, 14, 15, 16 and 20 bytes long. The required ones come first and last,
    // so a text can leave out any run of fields between them.
    static constexpr FieldDesc fields[] = {
        required<&Keyed::a>("a"),
        defaulted<&Keyed::bb>("bb"),
        optional_tail<&Keyed::thirteen_bytes>("thirteenBytes"),
        defaulted<&Keyed::fourteen>("fourteen_bytes"),
        optional_tail<&Keyed::fifteen>("fifteen_bytes__"),
        defaulted<&Keyed::sixteen>("sixteen_bytes___"),
        required<&Keyed::twenty>("a_key_of_twenty_byte"),
    };
    static constexpr RecordDesc desc = record("Keyed", fields);
    return desc;
}

}  // namespace fixture

namespace {

using engine::json::Document;
using engine::json::from_text;
using engine::json::from_value;
using fixture::Sample;

// Holds the two required members of Sample and nothing else.
constexpr const char* MINIMAL = R"({"count":1,"at":{"x":1,"y":2}})";

// Returns "ok" on success, so one table of expected strings can cover accepted and refused texts.
// The message includes the line and column.
std::string text_error(std::string_view text) {
    auto r = from_text<Sample>(text);
    return r ? std::string("ok") : r.error().message();
}

// The same check through a parsed Document and from_value. Errors raised by from_value carry no
// place here, which is why tests that use both routes keep two expected messages. The prefix sets
// a syntax error apart from a refusal by type.
std::string value_error(std::string_view text) {
    auto doc = Document::parse(text);
    if (!doc) return "parse: " + doc.error().message();
    auto r = from_value<Sample>(doc->root());
    return r ? std::string("ok") : r.error().message();
}

TEST(JsonDocument, KeepsMemberOrderAndRepeatedKeys) {
    auto doc = Document::parse(R"( {"b":1,"a":[true,null,"x\u00e9"],"b":2.5} )");
    ASSERT_TRUE(doc);
    auto root = doc->root();
    ASSERT_TRUE(root.is_object());
    // Three members, because the repeated "b" is kept and counted twice.
    ASSERT_EQ(root.size(), 3u);
    std::vector<std::string> keys;
    for (auto m : root.members()) keys.emplace_back(m.key.as_string());
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b"}));
    auto a = root.find("a");
    ASSERT_TRUE(a && a->is_array());
    std::vector<engine::json::Kind> kinds;
    for (auto e : a->elements()) kinds.push_back(e.kind());
    EXPECT_EQ(kinds, (std::vector{engine::json::Kind::Bool, engine::json::Kind::Null, engine::json::Kind::String}));
    EXPECT_EQ((*a->elements().begin()).as_bool(), true);
    // find returns the first of the repeated keys, so this is 1 and not the later 2.5.
    EXPECT_EQ(root.find("b")->as_int(), 1);
    EXPECT_EQ(a->first().after().after().as_string(), "x\xc3\xa9");
}

TEST(JsonDocument, HandlesSurviveAMove) {
    // Such a short string would sit inside a std::string object under the usual small-string
    // storage and change address in a move. The handle taken below would then point at dead bytes,
    // so the test notices storage of that kind.
    auto doc = Document::parse(R"({"k":"short"})");
    ASSERT_TRUE(doc);
    const auto value = *doc->root().find("k");
    const Document moved = std::move(*doc);
    EXPECT_EQ(value.as_string(), "short");
    EXPECT_EQ(moved.root().find("k")->as_string(), "short");
}

TEST(JsonDocument, NumbersKeepIntegerAndFloatApart) {
    // The third number is the largest unsigned 64-bit value and stays an integer; one more, or one
    // below the smallest signed value, becomes a double. 1.0 and 1e2 are doubles too although they
    // are whole, because the spelling decides and not the value.
    auto doc = Document::parse("[1,-1,18446744073709551615,18446744073709551616,-9223372036854775809,1.0,1e2,0.1]");
    ASSERT_TRUE(doc);
    std::vector<engine::json::Kind> kinds;
    for (auto e : doc->root().elements()) kinds.push_back(e.kind());
    using K = engine::json::Kind;
    EXPECT_EQ(kinds, (std::vector{K::Int, K::Int, K::UInt, K::Double, K::Double, K::Double, K::Double, K::Double}));
    auto it = doc->root().elements().begin();
    // Seven steps lead from the first element to the eighth, 0.1.
    for (int i = 0; i < 7; ++i) ++it;
    EXPECT_EQ((*it).as_double(), 0.1);  // correctly rounded
}

TEST(JsonDocument, DecimalsAreCorrectlyRoundedWhateverTheirShape) {
    // Short decimals take the parser's own value, the rest a second reading:
    // both must give the standard reader's double, bit for bit. Random
    // shapes around the limits of the short path, and known hard cases.
    std::vector<std::string> texts = {"0.1", "-0.0", "9007199254740993.0", "123456789012345.6", "1234567890123456.7",
                                      "1e22", "1e23", "1.5e-22", "1.5e-23", "0.000000000000000000001",
                                      "2.2250738585072014e-308", "1.7976931348623157e308",
                                      "8.98846567431158e307", "0.30000000000000004", "1E+2", "5e-0"};
    // A fixed seed makes every run test the same 20000 texts, so a failure can be repeated.
    std::uint64_t rng = 99;
    auto next = [&](std::uint64_t n) {
        rng = rng * 6364136223846793005u + 1442695040888963407u;
        // The multiplication wraps at 64 bits, which is well defined for unsigned values. The low
        // bits of such a generator repeat after short periods, so the upper ones are used.
        return (rng >> 33) % n;
    };
    for (int k = 0; k < 20000; ++k) {
        std::string t = next(4) == 0 ? "-" : "";
        const auto digits = 1 + next(19);
        // Ranges from 0 to digits inclusive. At either end the loop places no point, and ".5" is
        // appended after it; with 3 digits and point 1 the text has the shape 1.23.
        const auto point = next(digits + 1);
        for (std::uint64_t d = 0; d < digits; ++d) {
            if (d == point && d > 0) t += '.';
            // JSON forbids a leading zero before further digits, so the first of several is drawn
            // from 1 to 9. A lone digit may be 0.
            t += static_cast<char>('0' + (d == 0 && digits > 1 ? 1 + next(9) : next(10)));
        }
        if (point == 0 || point == digits) t += ".5";
        if (next(3) == 0) {
            t += 'e';
            // The exponent runs from -30 to 30, past both ends of the exactly representable powers
            // of ten, which stop at 1e22 for a double.
            t += std::to_string(static_cast<int>(next(61)) - 30);
        }
        texts.push_back(t);
    }
    std::string array = "[";
    for (const auto& t : texts) {
        if (array.size() > 1) array += ',';
        array += t;
    }
    auto doc = Document::parse(array + "]");
    ASSERT_TRUE(doc) << doc.error().message();
    std::size_t i = 0;
    for (auto e : doc->root().elements()) {
        const auto& t = texts[i++];
        double want = 0;
        // std::from_chars rounds correctly, which makes it the reference here.
        std::from_chars(t.data(), t.data() + t.size(), want);
        // Comparing bits instead of values also tells -0.0 from 0.0, which compare equal as
        // doubles.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(e.as_double()), std::bit_cast<std::uint64_t>(want)) << t;
    }
    // Without this check a list that ended early would pass, since the loop compares just the
    // elements it is given.
    EXPECT_EQ(i, texts.size());
}

TEST(JsonDocument, SyntaxErrorsNameTheProblemAndPlace) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Lines and columns count from 1. When the text ends too soon, the column is that of its last
    // byte, so {"a":1 gives 6, but it is never less than 1: an empty text and a text that ends in
    // a newline both give column 1.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 1"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[\"ab", "EOF while parsing a string at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[\"a\\q\"]", "invalid escape at line 1 column 5"},
        {"[\"\x01\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"[\"\xff\"]", "invalid unicode code point at line 1 column 3"},
        {"[tru]", "expected ident at line 1 column 2"},
        {"[1.x]", "invalid number at line 1 column 4"},
        {"[}", "expected value at line 1 column 2"},
        {"[1e400]", "number out of range at line 1 column 2"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {"{}\n\n  {}", "trailing characters at line 3 column 3"},
        {"{\n\"a\":\n", "EOF while parsing a value at line 3 column 1"},
        {"{\"a\":1,", "EOF while parsing an object at line 1 column 7"},
        {"{\"a\":1,\n", "EOF while parsing an object at line 2 column 1"},
    };
    for (const auto& c : cases) {
        auto doc = Document::parse(c.text);
        ASSERT_FALSE(doc) << c.text;
        EXPECT_EQ(doc.error().message(), c.message) << c.text;
    }
}

TEST(JsonDocument, DepthLimitIs127) {
    const auto nested = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    // 127 nested arrays are the deepest text accepted and 128 the shallowest refused, so the two
    // calls pin the limit from both sides.
    EXPECT_TRUE(Document::parse(nested(127)));
    auto deep = Document::parse(nested(128));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().text(), "recursion limit exceeded");
    EXPECT_EQ(deep.error().kind(), engine::json::ErrorKind::RecursionLimit);
    // Objects count the same as arrays.
    std::string objects;
    for (int i = 0; i < 128; ++i) objects += "{\"k\":";
    // The innermost object needs a value, hence the 1 before the 128 closing braces. The text is
    // well formed, so depth is the only thing wrong with it.
    objects += "1" + std::string(128, '}');
    EXPECT_EQ(Document::parse(objects).error().text(), "recursion limit exceeded");
}

TEST(JsonRecord, NamesCompareEqualOnlyByteForByte) {
    using engine::json::detail::same_text;
    // Every length around the word sizes the comparison reads, with one
    // byte changed at each place, and names that differ only in length.
    for (std::size_t n = 0; n <= 25; ++n) {
        // The letters run from a to at most y, so no two bytes of a name are equal, and the "z"
        // appended below never occurs in it.
        std::string a;
        for (std::size_t i = 0; i < n; ++i) a.push_back(static_cast<char>('a' + i));
        const std::string copy = a;
        EXPECT_TRUE(same_text(a, copy)) << n;
        EXPECT_FALSE(same_text(a, a + "z")) << n;
        for (std::size_t i = 0; i < n; ++i) {
            std::string b = a;
            // Flipping 0x20 changes the case of the letter. A difference of one bit is the
            // smallest that a comparison could overlook.
            b[i] = static_cast<char>(b[i] ^ 0x20);
            EXPECT_FALSE(same_text(a, b)) << n << " at " << i;
        }
    }
    // Names inside a longer text, as keys are compared where they stand.
    const std::string text = "xxscenePathyy";
    // The view starts two bytes into the text and has other letters on both sides, so a comparison
    // that let bytes outside the nine count would fail here.
    EXPECT_TRUE(same_text(std::string_view(text).substr(2, 9), "scenePath"));
    EXPECT_FALSE(same_text(std::string_view(text).substr(2, 9), "scenePatH"));
}

TEST(JsonRecord, PresenceAbsentNullAndDefault) {
    auto minimal = from_text<Sample>(MINIMAL);
    ASSERT_TRUE(minimal) << minimal.error().message();
    EXPECT_EQ(minimal->count, 1u);
    EXPECT_FALSE(minimal->label);
    EXPECT_FALSE(minimal->flag);
    EXPECT_EQ(minimal->mode, fixture::Mode::Sleepy);
    EXPECT_TRUE(minimal->slots.empty());
    EXPECT_FALSE(minimal->extra);

    // Gives every field, some in unusual ways: label is present but empty, at uses the array form,
    // the tag "a" is repeated, another tag has an empty key, extra does not fit 32 bits, and tail
    // is the largest value of its type.
    auto full = from_text<Sample>(
        R"({"count":7,"label":"","flag":true,"mode":"angry","at":[1.5,-2],"slots":[null,3],"tags":{"a":1,"a":2,"":-3},"extra":-9000000000,"tail":255})");
    ASSERT_TRUE(full) << full.error().message();
    // An empty string is a value. Treating it as absent would make label empty in the other sense,
    // std::nullopt.
    EXPECT_EQ(full->label, std::string());
    EXPECT_TRUE(full->flag);
    EXPECT_EQ(full->mode, fixture::Mode::Angry);
    EXPECT_EQ(full->at.x, 1.5f);
    EXPECT_EQ(full->at.y, -2.0f);
    EXPECT_EQ(full->slots, (std::vector<std::optional<std::uint32_t>>{std::nullopt, 3u}));
    // A repeated key inside a map is no error and the later value stays, unlike a repeated field
    // of a record, which is refused.
    EXPECT_EQ(full->tags, (std::map<std::string, std::int32_t>{{"a", 2}, {"", -3}}));
    EXPECT_EQ(full->extra, -9000000000);
    EXPECT_EQ(full->tail, 255);

    struct Case {
        const char* text;
        const char* message;
    };
    // The columns follow what went wrong. A scalar of the wrong type is placed at its last byte:
    // null after "flag": fills columns 38 to 41 and reports 41. A number out of range is placed at
    // its first byte, a missing field at the closing brace of its record, and a duplicate at the
    // closing quote of the second key. A sequence is placed one byte before its bracket.
    const Case cases[] = {
        {R"({"count":1,"at":{"x":1,"y":2},"label":null})", "ok"},
        {R"({"count":1,"at":{"x":1,"y":2},"flag":null})", "invalid type: null, expected a boolean at line 1 column 41"},
        {R"({"count":1,"at":{"x":1,"y":2},"slots":null})", "invalid type: null, expected a sequence at line 1 column 42"},
        {R"({"count":1,"at":{"x":1,"y":2},"mode":null})", "expected value at line 1 column 38"},
        {R"({"count":null,"at":{"x":1,"y":2}})", "invalid type: null, expected u32 at line 1 column 13"},
        {R"({"at":{"x":1,"y":2}})", "missing field `count` at line 1 column 20"},
        {R"({})", "missing field `count` at line 1 column 2"},
        {R"({"count":1,"at":{"y":2}})", "missing field `x` at line 1 column 23"},
        {R"({"count":1,"label":null,"label":"x","at":{"x":1,"y":2}})", "duplicate field `label` at line 1 column 31"},
        {R"({"count":1,"at":{"x":1,"y":2},"zz":1,"zz":[{}]})", "ok"},
        // An unknown key's value is skipped whatever it holds, a number too large for a double too.
        {R"({"count":1,"at":{"x":1,"y":2},"zz":1e400,"zy":[-1e999,{"q":2e308}]})", "ok"},
        {R"({"count":1,"at":{"x":1e400,"y":2}})", "number out of range at line 1 column 22"},
        {R"({"count":1e400,"at":{"x":1,"y":2}})", "number out of range at line 1 column 10"},
        {R"({"count":1,"at":{"x":1,"y":2},"mode":1e400})", "number out of range at line 1 column 38"},
        // A value at the start of a line is placed in column 1, not 0.
        {"{\"count\":1,\"at\":\n[1]}", "invalid length 1, expected struct Point with 2 elements at line 2 column 3"},
        {"{\"count\":\n[1],\"at\":{\"x\":1,\"y\":2}}", "invalid type: sequence, expected u32 at line 2 column 1"},
        {R"({"co\u0075nt":1,"at":{"x":1,"y":2}})", "ok"},
        {R"({"count":1,"at":{"x":1,"y":2},"tags":{"a":1.5}})", "invalid type: floating point `1.5`, expected i32 at line 1 column 45"},
        {R"({"count":1,"at":{"x":1,"y":2},"tags":[]})", "invalid type: sequence, expected a map at line 1 column 37"},
        {R"({"count":1,"at":"here"})", "invalid type: string \"here\", expected struct Point at line 1 column 22"},
        {R"({"count":1,"at":{"x":1,"y":2}} 5)", "trailing characters at line 1 column 32"},
        {R"("count")", "invalid type: string \"count\", expected struct Sample at line 1 column 7"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_error(c.text), c.message) << c.text;
}

TEST(JsonRecord, NumbersByTypeWord) {
    struct Case {
        const char* text;
        const char* message;
    };
    // An integer field refuses 1.0 and 1e2 although their values are whole, since it asks for an
    // integer spelling. An integer that does not fit is an invalid value, while one too large for
    // 64 bits has already become a floating point number and is an invalid type. Messages show
    // exponents without a plus, e19, where append_f64 writes e+19.
    const Case cases[] = {
        {R"({"u8":255,"u16":65535,"u32":4294967295,"u64":18446744073709551615,"i32":-2147483648,"i64":-9223372036854775808})", "ok"},
        {R"({"u8":256})", "invalid value: integer `256`, expected u8"},
        {R"({"u16":-1})", "invalid value: integer `-1`, expected u16"},
        {R"({"u32":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"u32":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"u32":1.0})", "invalid type: floating point `1.0`, expected u32"},
        {R"({"u32":1e2})", "invalid type: floating point `100.0`, expected u32"},
        {R"({"u32":"1"})", "invalid type: string \"1\", expected u32"},
        {R"({"u32":true})", "invalid type: boolean `true`, expected u32"},
        {R"({"u64":18446744073709551616})", "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {R"({"i32":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"i64":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"f32":"1"})", "invalid type: string \"1\", expected f32"},
        {R"({"f32":null})", "invalid type: null, expected f32"},
        {R"({"f64":[]})", "invalid type: sequence, expected f64"},
        {R"({"f32":1e-7,"f64":1e300})", "ok"},
    };
    for (const auto& c : cases) {
        auto doc = Document::parse(c.text);
        ASSERT_TRUE(doc) << c.text;
        // Reads through from_value, so the expected messages have no line and column.
        auto r = from_value<fixture::Numbers>(doc->root());
        EXPECT_EQ(r ? std::string("ok") : r.error().message(), c.message) << c.text;
    }
    // This decimal lies nearest to the largest float and must round to it instead of overflowing.
    // The -0.0 must be accepted for a double.
    auto big = from_text<fixture::Numbers>(R"({"f32":3.40282356e38,"f64":-0.0})");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->f32, std::numeric_limits<float>::max());
    // 1e39 fits a double but not a float. The narrowing gives infinity without an error, unlike
    // 1e400, which is out of range for the parser itself.
    auto inf = from_text<fixture::Numbers>(R"({"f32":1e39,"i32":-5})");
    ASSERT_TRUE(inf);
    EXPECT_TRUE(std::isinf(inf->f32));
    EXPECT_EQ(inf->i32, -5);
    auto rounded = from_text<fixture::Numbers>(R"({"f32":0.1,"u8":0})");
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->f32, 0.1f);
}

TEST(JsonRecord, ArrayForm) {
    struct Case {
        const char* text;
        const char* from_text;
        const char* from_value;
    };
    // A list that is too short reports the index of the first field it could not fill. For
    // [1,null] that is 4: flag and mode fall back to their defaults and the required at stops the
    // read. For [1] it is 1, because label is optional and has no default. With too many elements
    // from_text stops at the tenth and calls it trailing, while from_value knows the whole length
    // and reports 10.
    const Case cases[] = {
        {R"([1,null,true,"calm",[0,0],[],{},null,7])", "ok", "ok"},
        {R"([1,null,true,"calm",[0,0],[],{},null])", "ok", "ok"},  // tail field may be left off
        // Defaulted fields before the required `at` do not help.
        {R"([1,null])", "invalid length 4, expected struct Sample with 9 elements at line 1 column 8",
         "invalid length 4, expected struct Sample with 9 elements"},
        {R"([1])", "invalid length 1, expected struct Sample with 9 elements at line 1 column 3",
         "invalid length 1, expected struct Sample with 9 elements"},
        {R"([1,null,true,"calm",[0,0],[],{}])", "invalid length 7, expected struct Sample with 9 elements at line 1 column 32",
         "invalid length 7, expected struct Sample with 9 elements"},
        {R"([])", "invalid length 0, expected struct Sample with 9 elements at line 1 column 2",
         "invalid length 0, expected struct Sample with 9 elements"},
        {R"([1,null,true,"calm",[0,0],[],{},null,7,8])", "trailing characters at line 1 column 40",
         "invalid length 10, expected 9 elements in sequence"},
        {R"([1,null,true,"calm",[0],[],{},null,7])", "invalid length 1, expected struct Point with 2 elements at line 1 column 23",
         "invalid length 1, expected struct Point with 2 elements"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_error(c.text), c.from_text) << c.text;
        EXPECT_EQ(value_error(c.text), c.from_value) << c.text;
    }
    auto one = from_text<fixture::One>(R"([])");
    ASSERT_FALSE(one);
    // text() is the message without its place, where message() adds the line and column.
    EXPECT_EQ(one.error().text(), "invalid length 0, expected struct One with 1 element");
    auto doc = Document::parse(R"(["a","b"])");
    // from_value words a surplus as "1 element in sequence", a different sentence from the one for
    // a shortage.
    EXPECT_EQ(from_value<fixture::One>(doc->root()).error().text(), "invalid length 2, expected 1 element in sequence");
}

TEST(JsonRecord, FlattenedPartsStandAtTheHostsLevel) {
    using fixture::Dressed;
    using fixture::Picked;
    // coat is left without a value, so the expected text also shows that an empty optional of a
    // flattened part is written as null at the host's level.
    const Dressed d{"Bo", {"H", std::nullopt, 3}, true};
    const std::string text = engine::json::to_text(d);
    EXPECT_EQ(text, R"({"name":"Bo","hair":"H","coat":null,"size":3,"shown":true})");
    const auto back = from_text<Dressed>(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(engine::json::to_text(*back), text);

    // Packs the outcome into one string: "ok", then hair or a dash, then size, so "ok X2" means
    // hair X and size 2. On failure it is the error text without its place.
    const auto read = [](std::string_view t) {
        auto r = from_text<Dressed>(t);
        return r ? "ok " + r->looks.hair.value_or("-") + std::to_string(r->looks.size) : r.error().text();
    };
    // The second text nests the part under "looks". That is no key of Dressed, so it is skipped
    // and size counts as missing. In the array form the host's five fields run straight through
    // the part, and a list of three ends just before the required size, hence "invalid length 3".
    const std::pair<const char*, std::string> cases[] = {
        {R"({"size":2,"name":"a","hair":"X"})", "ok X2"},
        {R"({"name":"a","looks":{"size":2}})", "missing field `size`"},
        {R"({"name":"a","size":2,"size":3})", "duplicate field `size`"},
        {R"({"name":"a","size":"2"})", "invalid type: string \"2\", expected u32"},
        {R"(["a","Y",null,4,false])", "ok Y4"},
        {R"(["a","Y",null])", "invalid length 3, expected struct Dressed with 5 elements"},
    };
    for (const auto& [t, result] : cases) EXPECT_EQ(read(t), result) << t;

    const Picked p{{"H", "C", 7}, 1};
    // Size comes before hair as Picked lists them, and the "C" in coat is not written, because
    // coat is not among the picked keys.
    EXPECT_EQ(engine::json::to_text(p), R"({"size":7,"hair":"H","id":1})");
    const auto picked = from_text<Picked>(R"({"id":1,"coat":"C","size":2})");
    ASSERT_TRUE(picked) << picked.error().message();
    EXPECT_FALSE(picked->looks.coat);  // not one of the host's keys
    EXPECT_EQ(picked->looks.size, 2u);
}

TEST(JsonRecord, Enumerations) {
    struct Case {
        const char* mode;
        const char* from_text;
        const char* from_value;
    };
    // A variant may be spelt as its name or as a map with that name as the only key and an empty
    // value. The two readers word several refusals differently, and they even disagree on
    // {"angry":{}}: from_value takes the empty map as the unit and from_text does not.
    const Case cases[] = {
        {R"("calm")", "ok", "ok"},
        {R"({"angry":null})", "ok", "ok"},
        {R"({"angry":{}})", "invalid type: map, expected unit", "ok"},
        {R"({"angry":1})", "invalid type: integer `1`, expected unit", "invalid type: integer `1`, expected unit"},
        {R"({})", "expected value", "invalid value: map, expected map with a single key"},
        {R"({"angry":null,"calm":null})", "expected value", "invalid value: map, expected map with a single key"},
        {R"({"mad":null})", "unknown variant `mad`, expected one of `calm`, `angry`, `sleepy`",
         "unknown variant `mad`, expected one of `calm`, `angry`, `sleepy`"},
        {R"("Calm")", "unknown variant `Calm`, expected one of `calm`, `angry`, `sleepy`",
         "unknown variant `Calm`, expected one of `calm`, `angry`, `sleepy`"},
        {R"(0)", "expected value", "invalid type: integer `0`, expected string or map"},
        {R"(["calm"])", "expected value", "invalid type: sequence, expected string or map"},
    };
    for (const auto& c : cases) {
        // The mode is wrapped in an otherwise valid Sample, so whatever error appears comes from
        // the mode alone.
        const std::string text = std::string(R"({"count":1,"at":[0,0],"mode":)") + c.mode + "}";
        auto r = from_text<Sample>(text);
        EXPECT_EQ(r ? std::string("ok") : r.error().text(), c.from_text) << text;
        EXPECT_EQ(value_error(text), c.from_value) << text;
    }
    // The value argument serves just to name the type E; what is read is the wire text, put in
    // quotes to form a whole document.
    const auto listing = [](auto value, std::string_view wire) {
        using E = decltype(value);
        auto doc = Document::parse(std::string("\"") + std::string(wire) + "\"");
        auto r = from_value<E>(doc->root());
        return r ? std::string("ok") : r.error().text();
    };
    EXPECT_EQ(listing(fixture::Pair::Left, "up"), "unknown variant `up`, expected `left` or `right`");
    EXPECT_EQ(listing(fixture::Single::Only, "up"), "unknown variant `up`, expected `only`");
    EXPECT_EQ(engine::json::wire_name(fixture::Mode::Sleepy), "sleepy");
    EXPECT_EQ(engine::json::to_text(fixture::Pair::Right), "\"right\"");
}

TEST(JsonRecord, ErrorInsideNestedValueIsPlacedThere) {
    const std::string text = "{\n  \"count\": 1,\n  \"at\": {\"x\": 1,\n         \"y\": \"2\"}\n}";
    EXPECT_EQ(text_error(text), "invalid type: string \"2\", expected f32 at line 4 column 17");
}

TEST(JsonWriter, StringsEscapeOnlyWhatMust) {
    std::string out;
    engine::json::append_string(out, std::string("a\"b\\c/\b\t\n\f\r\x01\x1f\x7f\xc3\xa9", 16));
    EXPECT_EQ(out, "\"a\\\"b\\\\c/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\xc3\xa9\"");
    out.clear();
    // A view built from the literal alone would stop at the zero byte and be empty; the explicit
    // length keeps that byte in.
    engine::json::append_string(out, std::string_view("\0", 1));
    EXPECT_EQ(out, "\"\\u0000\"");
}

TEST(JsonWriter, F32Layout) {
    struct Case {
        float value;
        const char* text;
    };
    // The cases sit on both sides of the plain layout's limits: 0.000001 and 1e12 are the last
    // written out, 1e-7 and 1e13 the first with an exponent. The plus sign appears for positive
    // exponents only. The smallest denormal is written as -1e-45, since one digit is enough to
    // read it back.
    const Case cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1.0f, "1.0"},
        {-2.0f, "-2.0"},
        {1.5f, "1.5"},
        {0.25f, "0.25"},
        {100.0f, "100.0"},
        {0.000001f, "0.000001"},
        {1e-7f, "1e-7"},
        {1.5e-7f, "1.5e-7"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e+13"},
        {0.1f, "0.1"},
        {123456.79f, "123456.79"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {-std::numeric_limits<float>::denorm_min(), "-1e-45"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
        {std::numeric_limits<float>::infinity(), "null"},
        {-std::numeric_limits<float>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        engine::json::append_f32(out, c.value);
        EXPECT_EQ(out, c.text);
        // The non-finite values are left out because they are written as null, which an f32 field
        // refuses.
        if (std::isfinite(c.value)) {
            auto back = from_text<fixture::Numbers>("{\"f32\":" + out + "}");
            ASSERT_TRUE(back) << out;
            // The sign is compared on its own, since -0.0 == 0.0 would hide a lost minus.
            EXPECT_EQ(std::signbit(back->f32), std::signbit(c.value));
            EXPECT_EQ(back->f32, c.value) << out;
        }
    }
}

TEST(JsonWriter, RecordsRoundTripInTableOrder) {
    Sample s;
    s.count = 4294967295u;
    s.label = "tab\there";
    s.flag = true;
    s.mode = fixture::Mode::Calm;
    s.at = {0.5f, -2.0f};
    s.slots = {std::nullopt, 5u};
    // The tags are given with b first, yet the text lists a first: a std::map is walked in key
    // order.
    s.tags = {{"b", -1}, {"a", 2}};
    s.tail = 3;
    const auto text = engine::json::to_text(s);
    EXPECT_EQ(text,
              R"({"count":4294967295,"label":"tab\there","flag":true,"mode":"calm","at":{"x":0.5,"y":-2.0},"slots":[null,5],"tags":{"a":2,"b":-1},"extra":null,"tail":3})");
    auto back = from_text<Sample>(text);
    ASSERT_TRUE(back) << back.error().message();
    // Compares the texts of both records; Sample has no equality operator of its own.
    EXPECT_EQ(engine::json::to_text(*back), text);

    // write_members continues an object that the caller has opened and that already holds a
    // member. It adds the comma, the record's own members and the closing brace, which lets a type
    // tag stand before them.
    std::string members = "{\"type\":\"one\"";
    engine::json::write_members(members, fixture::One{"x"});
    EXPECT_EQ(members, R"({"type":"one","text":"x"})");
}

TEST(JsonRecord, ListsOfRecordsFailAsAWhole) {
    auto ok = from_text<std::vector<fixture::Point>>("[[1,2],{\"x\":3,\"y\":4}]");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->size(), 2u);
    auto bad = from_text<std::vector<fixture::Point>>("[[1,2],{\"x\":3}]");
    ASSERT_FALSE(bad);
    // The first point was read without trouble, but the list gives no partial result. Column 14 is
    // the closing brace of the second point, where the missing field is noticed.
    EXPECT_EQ(bad.error().message(), "missing field `y` at line 1 column 14");
    EXPECT_TRUE(from_text<std::vector<fixture::Point>>("[]")->empty());
}

}  // namespace

namespace fixture {
struct Toggles {
    // The initial values are not all alike, so writing a default Toggles also shows that the order
    // of the elements is kept.
    std::array<bool, 3> flags{true, false, true};
};
const engine::json::RecordDesc& json_record_desc(const Toggles*) {
    using namespace engine::json;
    static constexpr FieldDesc fields[] = {required<&Toggles::flags>("flags")};
    static constexpr RecordDesc desc = record("Toggles", fields);
    return desc;
}
}  // namespace fixture

TEST(JsonRecord, FixedLengthArrays) {
    using fixture::Toggles;
    auto ok = engine::json::from_text<Toggles>(R"({"flags":[false,false,true]})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->flags, (std::array<bool, 3>{false, false, true}));
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {R"({"flags":[true]})", "invalid length 1, expected an array of length 3"},
        {R"({"flags":[true,true,true,true]})", "invalid length 4, expected an array of length 3"},
        {R"({"flags":true})", "invalid type: boolean `true`, expected an array of length 3"},
    };
    for (const auto& c : cases) {
        auto r = engine::json::from_text<Toggles>(c.text);
        ASSERT_FALSE(r) << c.text;
        // Checks just the start of the message, so the place that follows it is left open.
        EXPECT_TRUE(r.error().message().starts_with(c.error)) << r.error().message();
    }
    EXPECT_EQ(engine::json::to_text(Toggles{}), R"({"flags":[true,false,true]})");
}

TEST(JsonWriter, PrettyLayoutOfCompactText) {
    // The string "x,{:}\"y" holds each kind of punctuation that breaks lines or adds spaces
    // outside strings, as well as an escaped quote. It must come through untouched, or the
    // in-string state was lost.
    EXPECT_EQ(engine::json::pretty_from_compact(R"({"a":1,"b":[true,false],"c":{},"d":[],"e":"x,{:}\"y"})"),
              "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    false\n  ],\n  \"c\": {},\n  \"d\": [],\n"
              "  \"e\": \"x,{:}\\\"y\"\n}");
    EXPECT_EQ(engine::json::pretty_from_compact("[]"), "[]");
}

TEST(JsonRecord, StrictRecordsRejectUnlistedKeys) {
    struct Case {
        const char* text;
        const char* result;
    };
    // An unlisted key is reported at its closing quote, before its value is read. An unknown name
    // inside moods is a matter of the enumeration and gives the variant message, even though it
    // stands where a key does.
    const Case cases[] = {
        {R"({"a":1,"b":null})", "ok"},
        {R"({"a":1,"c":2})", "unknown field `c`, expected one of `a`, `b`, `moods` at line 1 column 10"},
        // An unlisted key given twice is reported as unlisted, not as repeated.
        {R"({"c":1,"c":1})", "unknown field `c`, expected one of `a`, `b`, `moods` at line 1 column 4"},
        {R"({"a":1,"a":1})", "duplicate field `a` at line 1 column 10"},
        {R"({"a":1,"moods":{"angry":2,"calm":1}})", "ok"},
        {R"({"a":1,"moods":{"Calm":1}})",
         "unknown variant `Calm`, expected one of `calm`, `angry`, `sleepy` at line 1 column 22"},
        {R"({"a":1,"moods":{"calm":-1}})", "invalid value: integer `-1`, expected u32 at line 1 column 25"},
    };
    for (const auto& c : cases) {
        auto r = from_text<fixture::Strict>(c.text);
        EXPECT_EQ(r ? std::string("ok") : r.error().message(), c.result) << c.text;
    }
    // sleepy comes first in the text and is repeated. The map keeps 4 and, being ordered by
    // enumerator, still writes calm first.
    auto r = from_text<fixture::Strict>(R"({"a":1,"moods":{"sleepy":3,"calm":1,"sleepy":4}})");
    ASSERT_TRUE(r);
    // Ordered by the enumeration, the later of a repeated key kept.
    EXPECT_EQ(engine::json::to_text(r->moods), R"({"calm":1,"sleepy":4})");
    // Records declared without strictness still skip unlisted keys.
    EXPECT_EQ(text_error(R"({"count":1,"at":{"x":1,"y":2},"other":[1]})"), "ok");
}

namespace {

// Kinds, numbers and texts of a whole document, for comparing two parses.
std::string render(engine::json::ValueRef v) {
    using K = engine::json::Kind;
    // Strings and keys get different prefixes, s and k, so a parse that confused the two kinds
    // would not compare equal to a correct one.
    switch (v.kind()) {
        case K::Array: {
            std::string out = "[";
            for (auto e : v.elements()) out += render(e) + ",";
            return out + "]";
        }
        case K::Object: {
            std::string out = "{";
            for (auto m : v.members()) out += render(m.key) + ":" + render(m.value) + ",";
            return out + "}";
        }
        case K::String: return "s'" + std::string(v.as_string()) + "'";
        case K::Key: return "k'" + std::string(v.as_string()) + "'";
        default: return engine::json::describe(v);
    }
}

bool points_into(std::string_view part, std::string_view whole) {
    // An empty part returns false, because a view without bytes need not point anywhere in
    // particular. A part counts as inside when all of its bytes lie within whole.
    return !part.empty() && part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

TEST(JsonDocument, ReparsingReusesStorageAndMatchesAFreshParse) {
    const std::string texts[] = {
        R"({"b":1,"a":[true,null,"x\u00e9"],"b":2.5,"esc\"aped":"tab\there","":""})",
        R"([1,-1,18446744073709551615,1e2,0.1,"plain","\ud83d\ude00",{"k":{"k":[]}}])",
        "\"only a string\"",
        R"({"key":1e400})",
        "[1,",
        R"({"a":"\q"})",
        "{\"a\":1,\n",
    };
    // One document goes through all 28 combinations of text, number mode and string mode. Texts
    // that fail stand between texts that parse, so remains of a failed or longer parse would show
    // up in the next result.
    Document reused;
    for (const auto strings : {engine::json::Strings::Copy, engine::json::Strings::Borrow}) {
        for (const auto numbers : {engine::json::Numbers::Strict, engine::json::Numbers::KeepOutOfRange}) {
            for (const std::string& text : texts) {
                const auto fresh = Document::parse(text, numbers);
                const auto again = reused.reparse(text, numbers, strings);
                // The document is read back only if both parses succeeded; after a matching
                // failure the messages are compared instead and there is no tree to render.
                ASSERT_EQ(fresh.has_value(), again.has_value()) << text;
                if (!fresh) {
                    EXPECT_EQ(fresh.error().message(), again.error().message()) << text;
                    continue;
                }
                EXPECT_EQ(render(fresh->root()), render(reused.root())) << text;
            }
        }
    }
    // Borrowed strings without escapes stand in the text itself; escaped ones
    // are unescaped into the document.
    const std::string text = R"({"plain":"value","esc\"aped":"a\nb"})";
    ASSERT_TRUE(reused.reparse(text, engine::json::Numbers::Strict, engine::json::Strings::Borrow));
    const auto members = reused.root().members();
    auto it = members.begin();
    EXPECT_TRUE(points_into((*it).key.as_string(), text));
    EXPECT_TRUE(points_into((*it).value.as_string(), text));
    ++it;
    EXPECT_EQ((*it).key.as_string(), "esc\"aped");
    // The key as stored has no backslash and the text does, so the unescaped bytes cannot be a
    // stretch of the text and must have a place of their own.
    EXPECT_FALSE(points_into((*it).key.as_string(), text));
    EXPECT_EQ((*it).value.as_string(), "a\nb");
    // A copying parse owns every byte: the text may go.
    const auto owned = Document::parse(text);
    EXPECT_FALSE(points_into(owned->root().find("plain")->as_string(), text));
}

namespace fixture {
// A field that holds JSON text of its own, read while the outer read is
// still walking its document.
struct Embedded {
    std::vector<int> values;
};
}  // namespace fixture

template <>
struct engine::json::Codec<fixture::Embedded> {
    // Starts a second from_text on the contents of a string while the outer read is still under
    // way. The string belongs to the outer read, so an inner read that reused the same storage
    // would overwrite the values still to come. An inner failure is reported as a type error on
    // the outer value.
    static bool read(fixture::Embedded& out, ValueRef v, ReadContext& ctx) {
        auto inner = from_text<std::vector<int>>(v.as_string());
        if (!inner) return ctx.invalid_type(v, "embedded list");
        out.values = std::move(*inner);
        return true;
    }
    static void write(const fixture::Embedded&, std::string&) {}
};

TEST(JsonRecord, ReadsNestedInsideAReadKeepTheOuterDocument) {
    // Three elements make the outer read go on after an inner one has finished, twice. The inner
    // lists differ in length and content, so a mix-up between them would show.
    const auto r = from_text<std::vector<fixture::Embedded>>(R"(["[1,2]","[3]","[4,5,6]"])");
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(r->size(), 3u);
    EXPECT_EQ((*r)[0].values, (std::vector<int>{1, 2}));
    EXPECT_EQ((*r)[1].values, (std::vector<int>{3}));
    EXPECT_EQ((*r)[2].values, (std::vector<int>{4, 5, 6}));
}

TEST(JsonDocument, ThreadScratchGivesBackHugeStorage) {
    std::string huge = "[";
    // The text is 9 bytes times 600,000 and more, about 5.4 million bytes, and holds 600,001
    // numbers with the final 0. That is enough to push the document's storage over the 8 MiB
    // checked below.
    for (int i = 0; i < 600'000; ++i) huge += "12345678,";
    huge += "0]";
    {
        // Each block ends the life of its scratch document. The first has to grow past 8 MiB, and
        // the second, made on the same thread afterwards, must start out below 1 MiB and still
        // work.
        engine::json::detail::ScratchDocument doc;
        ASSERT_TRUE(doc->reparse(huge));
        EXPECT_GT(doc->capacity_bytes(), std::size_t{8} << 20);
    }
    {
        engine::json::detail::ScratchDocument doc;
        EXPECT_LT(doc->capacity_bytes(), std::size_t{1} << 20);
        ASSERT_TRUE(doc->reparse("[1,2]"));
        EXPECT_EQ(doc->root().size(), 2u);
    }
    EXPECT_EQ(from_text<std::vector<int>>(huge)->size(), 600'001u);
}

// Lookup by slot must find every name whatever order it comes in, and must
// not take a name for another that shares its slot.
TEST(JsonRecord, NamesSharingALookupSlotAreToldApart) {
    struct Case {
        const char* text;
        const char* result;
    };
    // The first text gives the fields in reverse table order. "abZdef" differs from the two
    // clashing names only in the byte that the hash leaves out, and "1" shares the slot of "q", so
    // both reach an occupied slot and must be refused by comparing the names in full.
    const Case cases[] = {
        {R"({"q":3,"abXdef":2,"abcdef":1})", "ok 1 2 3"},
        {R"({"abcdef":1,"abXdef":2,"abZdef":9})",
         "unknown field `abZdef`, expected one of `abcdef`, `abXdef`, `q` at line 1 column 31"},
        {R"({"abcdef":1,"abXdef":2,"1":9})",
         "unknown field `1`, expected one of `abcdef`, `abXdef`, `q` at line 1 column 26"},
        {R"({"abXdef":2,"abXdef":2})", "duplicate field `abXdef` at line 1 column 20"},
    };
    for (const auto& c : cases) {
        auto r = from_text<fixture::ClashingKeys>(c.text);
        const std::string got =
            r ? "ok " + std::to_string(r->first) + " " + std::to_string(r->second) + " " + std::to_string(r->alone)
              : r.error().message();
        EXPECT_EQ(got, c.result) << c.text;
    }
    using fixture::Clashing;
    // std::nullopt marks the names that must be refused. The empty name is among them, since a
    // lookup has no bytes to go by there.
    const std::pair<const char*, std::optional<Clashing>> variants[] = {
        {R"("abcdef")", Clashing::First},
        {R"("abXdef")", Clashing::Second},
        {R"("zz")", Clashing::Last},
        {R"("abZdef")", std::nullopt},
        {R"("")", std::nullopt},
    };
    for (const auto& [text, expected] : variants) {
        auto r = from_text<Clashing>(text);
        ASSERT_EQ(r.has_value(), expected.has_value()) << text;
        if (expected) {
            EXPECT_EQ(*r, *expected) << text;
        } else {
            // Sixteen characters are exactly the length of "unknown variant " with its closing
            // space, so the names listed after it are not compared.
            EXPECT_EQ(r.error().text().substr(0, 16), "unknown variant ") << text;
        }
    }
}

// A text denser than the first guess of one node per eight bytes grows the
// nodes while the parse is under way: the nodes made before stay intact, and
// a document that keeps its room reads the text the same way again.
TEST(JsonDocument, DenseTextsGrowTheNodesMidParse) {
    std::string text = "[";
    // Each element such as [7] takes four bytes with its comma and holds an array and a number.
    // That is about one node for every two bytes, four times as dense as the guess.
    for (int i = 0; i < 3000; ++i) text += (i ? ",[" : "[") + std::to_string(i % 10) + "]";
    text += "]";
    Document doc;
    // The first pass grows the storage during the parse, the second starts with the storage
    // already grown; both must give the same tree.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(doc.reparse(text)) << pass;
        const auto root = doc.root();
        ASSERT_EQ(root.size(), 3000u);
        int i = 0;
        for (auto e : root.elements()) {
            ASSERT_TRUE(e.is_array()) << i;
            ASSERT_EQ(e.size(), 1u) << i;
            EXPECT_EQ(e.first().as_int(), i % 10) << i;
            ++i;
        }
        EXPECT_EQ(i, 3000);
    }
}

// --- The one-pass reader against the document reader --------------------
// from_text reads in one pass and falls back to the document on anything it
// does not take; both must agree on every text, and the one pass must take
// the ordinary ones itself (or the comparison proves nothing).

namespace {

template <class T>
bool one_pass_takes(std::string_view text) {
    engine::json::detail::Cursor in(text, true);
    T out{};
    // The order matters: the cursor must be usable before a value is read, and finish can judge
    // the end of the text only once the value has been consumed. A false result means the text is
    // left to the document reader, not that it is invalid.
    return in.usable() && engine::json::detail::stream_value(out, in) && in.finish();
}

template <class T>
void expect_same_as_document(std::string_view text) {
    const auto one = from_text<T>(text);
    const auto doc = engine::json::detail::from_document<T>(text);
    // A failed assertion leaves this helper only, so the loops around it go on and report other
    // texts that differ.
    ASSERT_EQ(one.has_value(), doc.has_value()) << text;
    if (one) {
        // The results are compared as written text, which works for every type with a writer and
        // asks no equality operator of the fixtures.
        EXPECT_EQ(engine::json::to_text(*one), engine::json::to_text(*doc)) << text;
    } else {
        EXPECT_EQ(one.error().message(), doc.error().message()) << text;
        EXPECT_EQ(one.error().kind(), doc.error().kind()) << text;
    }
    // Whatever the one pass takes, the document reader reads the same way.
    if (one_pass_takes<T>(text)) {
        ASSERT_TRUE(doc.has_value()) << text;
    }
}

// Every prefix, and every byte replaced by each of a few that break texts.
template <class T>
void expect_mutations_same(const std::string& base) {
    // Starts at the empty text and ends with the whole base, so the unchanged text is checked too.
    for (std::size_t n = 0; n <= base.size(); ++n) expect_same_as_document<T>(std::string_view(base).substr(0, n));
    // The bytes are the structural characters, parts of numbers and literals, a space, a control
    // character, two bytes that break UTF-8 and a plain letter. With 18 of them, a base of 100
    // bytes gives 101 prefixes and 1800 altered texts.
    static constexpr std::string_view BYTES = "\"\\,:[]{}0-.en \x01\xC3\xFFx";
    for (std::size_t i = 0; i < base.size(); ++i) {
        for (const char b : BYTES) {
            std::string t = base;
            t[i] = b;
            expect_same_as_document<T>(t);
        }
    }
}

}  // namespace

TEST(JsonOnePass, TakesOrdinaryTextsAndReadsThemAsTheDocumentDoes) {
    // Mixes what an ordinary text may hold: several escapes, a repeated map key, an unknown key
    // with nested contents, and the integer -9007199254740993, which no double can represent and
    // which must therefore be read as an integer.
    const std::string sample =
        R"({"count":7,"label":"a\"b\\c\/\u00e9\n","flag":true,"mode":"angry","at":{"x":1.5,"y":-2},)"
        R"("slots":[1,null,3],"tags":{"k":-1,"k":2,"\u00e9":3},"extra":-9007199254740993,"tail":255,"skip":[{"a":[]}]})";
    const std::vector<std::string> takes = {
        sample,
        R"( {"count":0,"at":[0,0]} )",
        R"([3,null,false,"calm",{"x":0,"y":0},[],{},null])",
        R"({"count":1,"at":{"x":1e2,"y":0.000125},"mode":"sleepy","label":null,"tail":null})",
    };
    for (const auto& t : takes) {
        EXPECT_TRUE(one_pass_takes<fixture::Sample>(t)) << t;
        expect_same_as_document<fixture::Sample>(t);
    }
    // Here size comes before hair although the table has it after coat, so the one pass must also
    // take keys that are out of table order.
    EXPECT_TRUE(one_pass_takes<fixture::Dressed>(R"({"name":"n","size":2,"hair":"h","coat":null,"shown":true})"));
    EXPECT_TRUE(one_pass_takes<fixture::Picked>(R"({"id":1,"hair":"h","size":2})"));
    EXPECT_TRUE(one_pass_takes<fixture::Strict>(R"({"a":1,"moods":{"calm":1,"angry":2}})"));
    // A codec without a one-pass reader is read through a document of its own.
    EXPECT_TRUE(one_pass_takes<std::vector<fixture::Embedded>>(R"(["[1,2]","[3]"])"));
    expect_same_as_document<std::vector<fixture::Embedded>>(R"(["[1,2]","[3]","[4,5,6]"])");
    // Besides the ordinary text these cover a missing field, a repeated one and the array form,
    // with the flattened part in each of them.
    for (const auto* t : {R"({"name":"n","size":2,"hair":"h","coat":null,"shown":true})", R"({"name":"n"})",
                          R"({"name":"n","size":2,"size":3})", R"(["n",null,null,2,true])"}) {
        expect_same_as_document<fixture::Dressed>(t);
    }
}

TEST(JsonOnePass, AgreesOnTruncatedAndCorruptedTexts) {
    // The base texts are short on purpose, since every byte is replaced many times over, but each
    // holds the features of its type: escapes, nested records, lists with null, maps and an
    // unknown key.
    expect_mutations_same<fixture::Sample>(
        R"({"count":7,"label":"a\"\u00e9","mode":"angry","at":{"x":1.5,"y":-2},"slots":[1,null],"tags":{"k":-1},"z":[{}]})");
    expect_mutations_same<fixture::Strict>(R"({"a":1,"b":"x","moods":{"calm":1}})");
    expect_mutations_same<fixture::Dressed>(R"({"name":"n","size":2,"hair":"h","shown":true})");
    expect_mutations_same<std::vector<fixture::Point>>(R"([{"x":1,"y":2},[3,4.5e-1]])");
}

TEST(JsonOnePass, AgreesOnNumbersStringsAndTypes) {
    // Three groups: values at and just past the limits of the integer types, floating point
    // numbers that are hard to round or fall outside the range, and spellings that JSON does not
    // allow or that are no numbers at all.
    const std::vector<std::string> numbers = {
        "0", "-0", "-1", "255", "256", "65536", "1.5", "-0.0", "0.0", "1e2", "1E+2", "2e-3", "1e400", "-1e400",
        "1e-400", "123456789012345678", "-123456789012345678", "1234567890123456789", "12345678901234567890",
        "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "0.1",
        "3.4028235677973366e38", "3.5e38", "4.9e-324", "2.2250738585072014e-308", "1.7976931348623157e308",
        "9007199254740993", "9007199254740993.0", "0.30000000000000004", "123456.789e-3", "1.0000000000000002",
        "00", "01", "1.", "-", ".5", "+1", "1e", "1e+", "--1", "true", "false", "null", "\"1\"", "[]", "{}", "[1]",
        "nul", "tru", "1x"};
    for (const auto& n : numbers) {
        // Every spelling goes to every number type, so a value that fits one, such as 256 for u16,
        // is also tried where it does not fit.
        for (const auto* key : {"u8", "u16", "u32", "u64", "i32", "i64", "f32", "f64"}) {
            expect_same_as_document<fixture::Numbers>(std::string("{\"") + key + "\":" + n + "}");
        }
        // As an optional element the same text may also be a valid null, and it is followed by a
        // bracket where the fields above have a brace.
        expect_same_as_document<std::vector<std::optional<double>>>("[" + n + "]");
        // Under an unknown key a value is only checked.
        expect_same_as_document<fixture::Numbers>("{\"other\":" + n + ",\"u8\":1}");
    }
    EXPECT_TRUE(one_pass_takes<fixture::Numbers>(
        R"({"u8":255,"i64":-9223372036854775808,"f32":1.5,"f64":0.1,"u64":18446744073709551615})"));
    // Whole and broken Unicode side by side: a proper surrogate pair and single halves, overlong
    // forms such as C0 AF, a surrogate written directly in UTF-8, a code point above 10FFFF, and a
    // sequence cut short. The rest are escapes that are unknown, incomplete or never closed.
    const std::vector<std::string> strings = {
        R"("")", R"("a\u00e9\u20ac")", R"("\ud83d\ude00")", R"("\ud800")", R"("\udc00")", R"("\u0000")",
        "\"\xC3\xA9\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xF0\x9F\x98\x80\"",
        "\"\xE0\x80\x80\"", "\"\xC3\"", "\"\x01\"", R"("a\qb")", R"("\/\b\f\n\r\t\"\\")", R"("\u12")", R"("open)",
        R"("\u00zz")", "\"\x7F\""};
    for (const auto& s : strings) {
        expect_same_as_document<fixture::One>("{\"text\":" + s + "}");
        // The same string now serves as a key that the record does not list, and below as a map
        // key; each of these places has to accept and refuse the same strings as a value does.
        expect_same_as_document<fixture::One>("{" + s + ":1,\"text\":\"t\"}");
        expect_same_as_document<std::map<std::string, int>>("{" + s + ":1}");
    }
}

TEST(JsonOnePass, AgreesOnStringsOfEveryLengthWithTheirStopByteAnywhere) {
    // Plain strings are taken in sixteen-byte steps: every length across
    // several steps, each with a byte that ends the plain run (an escape, a
    // control character, a multi-byte sequence, broken or whole) at every
    // place, and the text ending inside or just after the string.
    struct Stop {
        std::string_view bytes;
        bool valid;  // the one pass takes the string itself
    };
    // The flag says whether the string is still valid with these bytes in it. 0x7F is valid, since
    // JSON counts only bytes below 0x20 as control characters, while a lone C3 is the start of a
    // sequence that never ends.
    static constexpr Stop STOPS[] = {{"\\n", true},  {"\\\"", true}, {"\\u00e9", true}, {"\xC3\xA9", true},
                                     {"\x7F", true}, {"\\q", false}, {"\x01", false},   {"\xC3", false}};
    // Lengths up to 70 cover four full sixteen-byte steps and six bytes more. With every place and
    // eight stops that makes 20448 altered strings.
    for (std::size_t length = 0; length <= 70; ++length) {
        const std::string plain(length, 'a');
        const std::string whole = "{\"text\":\"" + plain + "\"}";
        EXPECT_TRUE(one_pass_takes<fixture::One>(whole)) << length;
        const auto read = from_text<fixture::One>(whole);
        ASSERT_TRUE(read) << length;
        EXPECT_EQ(read->text, plain);
        // The three cuts drop the closing brace, then the closing quote as well, then one more
        // byte, so the text ends just after, at or inside the string.
        for (std::size_t cut = whole.size() - 3; cut < whole.size(); ++cut) {
            expect_same_as_document<fixture::One>(std::string_view(whole).substr(0, cut));
        }
        for (std::size_t at = 0; at <= length; ++at) {
            for (const auto stop : STOPS) {
                std::string text = plain;
                text.insert(at, stop.bytes);
                const std::string record = "{\"text\":\"" + text + "\"}";
                EXPECT_EQ(one_pass_takes<fixture::One>(record), stop.valid) << record;
                expect_same_as_document<fixture::One>(record);
                // In a list the altered string is followed by a plain one, whose start moves with
                // the length and the stop. A reader that stepped too far over the first would
                // misread the second.
                expect_same_as_document<std::vector<std::string>>("[\"" + text + "\",\"" + plain + "\"]");
            }
        }
    }
}

TEST(JsonOnePass, AgreesOnShortDecimalsKeySpellingsAndLiterals) {
    // Decimals around the short-decimal reading: fifteen digits or fewer, a
    // leading zero, signs, trailing zeros, and the forms just past it.
    const std::vector<std::string> decimals = {
        "0.5", "-0.5", "12.75", "-40.125", "0.05", "-0.05", "10.50", "0.000", "-0.000", "-0.0001", "271.5",
        "123456789012.345", "-12345678901234.5", "1234567890123.456", "99999999999999.9", "999999999999999.9",
        "0.123456789012345", "0.1234567890123456", "0.0000000000000001", "1.5e3", "1.5E-3", "0.5e1", "1.25x",
        "1.2.3", "0.", "-0.", "00.5", "-.5", "4294967295.5", "255.0", "-128.75", "0e1", "-0e1", "0E-2", "-7e0",
        "5E2", "123456789012345678e0", "-123456789012345678.5", "2147483648", "-2147483649", "-0x1"};
    for (const auto& n : decimals) {
        for (const auto* key : {"u8", "i32", "f32", "f64"}) {
            expect_same_as_document<fixture::Numbers>(std::string("{\"") + key + "\":" + n + "}");
        }
        // The same number ends once at a comma and once at a bracket, and what follows a short
        // decimal must not influence its value.
        expect_same_as_document<std::vector<double>>("[" + n + "," + n + "]");
    }
    // A key matched by its bytes in table order, and every spelling that
    // must not be taken that way or must be found otherwise.
    const std::vector<std::string> keys = {
        R"({"u8":1,"u16":2,"u32":3,"u64":4,"i32":5,"i64":6,"f32":7,"f64":8})",
        R"({"f64":8,"u8":1,"u16":2})",
        R"({"u8" :1,"u16": 2 , "u32"	:3})",
        R"({"u\u0038":1,"u16":2})",
        R"({"u8":1,"u8":2})",
        R"({"u8":1,"u\u0038":2})",
        R"({"u":1,"u8x":2,"u16":3})",
        R"({"u8":1,"u16")",
        R"({"u8":1,"u16"})",
        R"({"u8":1,"u16":})",
        R"({"u8":1,"u16)",
        R"({"u8":1,"u1)"};
    for (const auto& t : keys) expect_same_as_document<fixture::Numbers>(t);
    // The text with all keys in table order must be taken by the one pass itself; otherwise the
    // comparisons above would only set the document reader against itself.
    EXPECT_TRUE(one_pass_takes<fixture::Numbers>(keys[0]));
    expect_mutations_same<fixture::Numbers>(R"({"u8":1,"f32":-40.125,"f64":0.05,"i32":-7})");
    for (const auto* word : {"true", "false", "tru", "fals", "truex", "falsee", "t", "f", "True", "1", "null", "\"true\""}) {
        expect_same_as_document<fixture::Sample>(std::string(R"({"count":1,"at":[0,0],"flag":)") + word + "}");
        // The same text without its closing brace, so that it ends right after the word and a
        // literal compared in one wider read would meet the end of the text.
        expect_same_as_document<fixture::Sample>(std::string(R"({"count":1,"at":[0,0],"flag":)") + word);
    }
}

TEST(JsonOnePass, AgreesAtTheLimits) {
    // The record around "deep" is a level of its own, so 126 arrays inside it reach the limit of
    // 127 and 127 arrays go past it. In the bare list the arrays count alone and the limit lies
    // one further.
    for (const std::size_t depth : {1u, 98u, 99u, 100u, 126u, 127u, 128u, 200u}) {
        const std::string deep = std::string(depth, '[') + std::string(depth, ']');
        expect_same_as_document<fixture::Sample>(R"({"count":1,"at":[0,0],"deep":)" + deep + "}");
        expect_same_as_document<std::vector<fixture::Point>>(deep);
    }
    std::string long_text(200'000, 'a');
    expect_same_as_document<fixture::One>("{\"text\":\"" + long_text + "\"}");
    std::string many = "[";
    for (int i = 0; i < 100'000; ++i) many += (i ? "," : "") + std::to_string(i);
    expect_same_as_document<std::vector<std::uint32_t>>(many + "]");
    // The numbers run up to 99999, so the 16-bit list must fail at 65536, after tens of thousands
    // of elements have been read.
    expect_same_as_document<std::vector<std::uint16_t>>(many + "]");
    // Without the closing bracket the text fails only at its very end, when the whole list has
    // already been built.
    expect_same_as_document<std::vector<std::uint32_t>>(many);
}

TEST(JsonOnePass, LongListsGrowByTheirOwnRateAndAgreeWithTheDocument) {
    using engine::json::detail::list_capacity;
    // A steady list reaches its final room in one growth; the room is never
    // less than one more element, never more elements than the bytes left
    // can spell, and never far more memory than the bytes left.
    struct Case {
        std::size_t size, read, left, element;
        std::size_t at_least, at_most;
    };
    // In the first case 4 elements took 400 bytes, so 9,600 more bytes promise 96 more, 100 in
    // all, with some slack allowed up to 115. Where a bound holds half of left, it is because an
    // element takes at least two bytes, itself and a comma. In the fifth case the elements are
    // large in memory, and the room is held to about sixteen times the bytes left.
    const Case cases[] = {
        {4, 400, 9'600, 48, 100, 115},              // 100 elements of 100 bytes
        {4, 400, 0, 48, 5, 5},                      // nothing left: one more (the close is read after)
        {4, 8, 1'000'000, 8, 6, 4 + 500'000 + 1},   // tiny elements so far: bounded by the bytes
        {4, 40'000, 20, 48, 5, 4 + 10 + 1},         // huge elements so far, a few bytes left
        {1, 1, 1'000'000, 4096, 2, 2 + 16 * 1'000'000 / 4096},
        {1'000, 10'000, 10, 16, 1'001, 1'000 + 5 + 1},
    };
    for (const auto& c : cases) {
        const auto got = list_capacity(c.size, c.read, c.left, c.element);
        EXPECT_GE(got, c.at_least) << c.size << " " << c.read << " " << c.left;
        EXPECT_LE(got, c.at_most) << c.size << " " << c.read << " " << c.left;
        // Room equal to the current size would leave no place for the element about to be added.
        EXPECT_GT(got, c.size);
    }
    // Lists whose elements change size midway, and lists in lists.
    const auto strings = [](int count, int length) {
        std::string out;
        for (int i = 0; i < count; ++i) out += std::string(out.empty() ? "" : ",") + "{\"text\":\"" + std::string(length, 'a') + "\"}";
        return out;
    };
    // The first list starts with long elements and goes on with many short ones, so an estimate
    // from the start is far too low; in the second it is far too high. Both must still read
    // correctly, whatever was reserved.
    for (const auto& t : {"[" + strings(10, 2'000) + "," + strings(10'000, 1) + "]",
                          "[" + strings(10'000, 1) + "," + strings(10, 2'000) + "]",
                          "[" + strings(5, 0) + "," + strings(3, 50) + "]"}) {
        EXPECT_TRUE(one_pass_takes<std::vector<fixture::One>>(t));
        expect_same_as_document<std::vector<fixture::One>>(t);
    }
    std::string nested = "[";
    // Every seventh inner list is empty, so lists that need no room stand between lists that do.
    for (int i = 0; i < 300; ++i) nested += std::string(i ? "," : "") + "[" + std::string(i % 7 ? "1,2,3,4,5,6" : "") + "]";
    expect_same_as_document<std::vector<std::vector<int>>>(nested + "]");
    // A steady list ends within an eighth or so of its length, not at twice.
    const std::string steady = "[" + strings(20'000, 20) + "]";
    const auto read = from_text<std::vector<fixture::One>>(steady);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 20'000u);
    // At most 25,000 places for 20,000 elements. Growth by doubling from one would end at 32,768
    // and fail here.
    EXPECT_LE(read->capacity(), 20'000u * 5 / 4);
}

TEST(JsonOnePass, KeysMatchedByTheirBytesAtEveryLengthAndGap) {
    // Keys are compared sixteen bytes at a time, the next field's and the
    // two after it (absent fields between): every length across that step,
    // gaps of one to three fields, keys off by one byte before, at and past
    // the sixteenth, and texts ending near or inside a key.
    const std::string all =
        R"({"a":1,"bb":2,"thirteenBytes":3,"fourteen_bytes":4,"fifteen_bytes__":5,"sixteen_bytes___":6,)"
        R"("a_key_of_twenty_byte":7})";
    // Each text leaves out different fields, so the key that comes next is the following field or
    // one further down the table. Others give the last key first, put spaces around a key, or use
    // unlisted names that differ from a real key just by a missing or added byte at the end; those
    // must be skipped and not taken for the field.
    const std::vector<std::string> takes = {
        all,
        R"({"a":1,"thirteenBytes":3,"fourteen_bytes":4,"a_key_of_twenty_byte":7})",
        R"({"a":1,"fourteen_bytes":4,"a_key_of_twenty_byte":7})",
        R"({"a":1,"fifteen_bytes__":5,"a_key_of_twenty_byte":7})",
        R"({"a":1,"sixteen_bytes___":6,"a_key_of_twenty_byte":7})",
        R"({"a_key_of_twenty_byte":7,"a":1,"bb":2})",
        R"({"a":1, "bb" :2,"a_key_of_twenty_byte":7})",
        R"({"a":1,"a_key_of_twenty_bytes":0,"a_key_of_twenty_byte":7})",
        R"({"a":1,"fourteen_byte":0,"fourteen_bytes_":0,"a_key_of_twenty_byte":7})",
    };
    for (const auto& t : takes) {
        EXPECT_TRUE(one_pass_takes<fixture::Keyed>(t)) << t;
        expect_same_as_document<fixture::Keyed>(t);
    }
    // This text has a, fifteen_bytes__ and the last key, so bb and fourteen must show their
    // initialisers.
    const auto read = from_text<fixture::Keyed>(takes[3]);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bb, 7);
    EXPECT_EQ(read->fourteen, 9);
    EXPECT_EQ(read->fifteen, 5);
    EXPECT_EQ(read->twenty, 7);
    // Each byte of each key changed in turn: another key, never the field.
    for (std::size_t at = 1; at < all.size(); ++at) {
        // Quotes, colons and commas are left alone, and so is the byte right after a quote. Digits
        // of values and the closing brace are changed as well, so some of these texts are broken
        // and not merely renamed.
        if (all[at - 1] != '"' && all[at] != '"' && all[at] != ':' && all[at] != ',') {
            std::string t = all;
            // An x turns into a y, since replacing it with itself would test nothing.
            t[at] = t[at] == 'x' ? 'y' : 'x';
            expect_same_as_document<fixture::Keyed>(t);
        }
    }
    expect_same_as_document<fixture::Keyed>(R"({"a":1,"a":2,"a_key_of_twenty_byte":7})");
    // The repeated key is the last field of the table, so the second one arrives when there is no
    // next field left to compare with.
    expect_same_as_document<fixture::Keyed>(R"({"a":1,"a_key_of_twenty_byte":7,"a_key_of_twenty_byte":8})");
    expect_mutations_same<fixture::Keyed>(all);
    // Listed records, made without zeroing, keep their members' initialisers.
    const std::string list = "[" + takes[2] + "," + takes[1] + "]";
    EXPECT_TRUE(one_pass_takes<std::vector<fixture::Keyed>>(list));
    expect_same_as_document<std::vector<fixture::Keyed>>(list);
    const auto listed = from_text<std::vector<fixture::Keyed>>(list);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].bb, 7);
    EXPECT_EQ((*listed)[0].sixteen, 11);
    // An absent optional must be empty in a listed record too, and not hold whatever the memory
    // contained before.
    EXPECT_FALSE((*listed)[1].fifteen.has_value());
}
