/*
 * Feeds small JSON documents to the item pack and slice manifest readers and compares the outcome
 * with the expected error text, or with "ok" for success. Helpers build most documents from one
 * valid base by dropping, appending or replacing a member, so a failing row points at one rule.
 * Reader errors begin with "Parse error" and broken content rules with "Invalid value", so the
 * expected text also shows which stage rejects an input. Two tests load the embedded documents
 * instead and check what they contain.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "yeln_content/content_slices.hpp"
#include "yeln_content/item_content_pack.hpp"

using namespace yeln_content;
namespace pack = yeln_content::item_content_pack;
namespace slices = yeln_content::content_slices;

namespace {

// A valid pack document around one template whose members are given as JSON text.
std::string pack_with(std::string_view template_members, std::string_view version = "1") {
    // Doubled braces print as one, so the members end up inside a single template object. The
    // version goes in as raw JSON, without quotes.
    return fmt::format(R"({{"schema_version":{},"content_version":"v1","templates":[{{{}}}]}})", version,
                       template_members);
}

// Members only, without the enclosing braces, so that template_with can cut and append text. The
// raw string keeps both backslashes, which JSON then reads as one.
constexpr std::string_view BASE_TEMPLATE =
    R"("template_id":"potion","display_name":"Potion","description":"","icon_path":"ICONS\\A.DDS",)"
    R"("item_kind":"consumable","max_stack":5,"primary_alias":"potion","aliases":["potion"])";

// An empty replace_key drops nothing, which is how rows add an extra or a duplicate key. Otherwise
// the key must be in the base template, since erase throws std::out_of_range when the search finds
// nothing.
std::string template_with(std::string_view replace_key, std::string_view member) {
    // Drops one key of the base template and appends the given member.
    std::string t(BASE_TEMPLATE);
    if (!replace_key.empty()) {
        const auto at = t.find(fmt::format("\"{}\":", replace_key));
        // A member ends where a comma is followed by a quote, so replacing max_stack erases
        // "max_stack":5 with its comma. This holds only while no base value contains that pair
        // itself, as an array of two strings would.
        const auto end = t.find(",\"", at + 1);
        t.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
        // Dropping the last member, aliases, leaves the comma before it, which would make the JSON
        // malformed.
        if (!t.empty() && t.back() == ',') t.pop_back();
    }
    if (!member.empty()) t += fmt::format(",{}", member);
    return t;
}

// Folds success and failure into one string, so a table needs just one column for the expected
// outcome.
std::string error_of(const std::expected<pack::ItemContentPack, ContentError>& result) {
    return result ? std::string("ok") : result.error().message();
}

// The effects are raw JSON, so a row can pass an array, an object or nested values; the confidence
// is put in quotes here.
std::string use_definition(std::string_view effects, std::string_view confidence = "verified") {
    return fmt::format(R"("use_definition":{{"consume_quantity":1,"effects":{},"evidence_source":"notes",)"
                       R"("confidence":"{}"}})",
                       effects, confidence);
}

}  // namespace

TEST(ItemContentPack, EmbeddedDocumentsLoad) {
    const auto loaded = pack::load_item_content_pack();
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->content_version, "2026.07.20.1");
    // The stand-in holds four blueprints with names; one without a name and index 12 are skipped.
    ASSERT_EQ(loaded->templates.size(), 5U);
    const auto& blessing = loaded->templates[0];
    EXPECT_EQ(blessing.template_id, "dyniyas_blessing");
    EXPECT_EQ(blessing.icon_path, "ICONS\\EQUIP\\2B2379.DDS");
    // The outer parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    EXPECT_EQ(blessing.aliases, (std::vector<std::string>{"dyniyas_blessing", "dyniya_blessing", "2B2379"}));
    EXPECT_FALSE(blessing.use_definition);

    const auto& first = loaded->templates[1];
    EXPECT_EQ(first.template_id, "Fn001409");
    // The id keeps its letter case while the alias is lower-cased. The second alias carries the
    // three-digit index from the stem, so Fn001409 gives legion_blueprint_001.
    EXPECT_EQ(first.primary_alias, "fn001409");
    EXPECT_EQ(first.aliases, (std::vector<std::string>{"fn001409", "legion_blueprint_001"}));
    EXPECT_EQ(first.max_stack, 99U);
    EXPECT_EQ(first.item_kind, "legion_blueprint");
    EXPECT_EQ(first.icon_path, "ICONS\\EQUIP\\3C3168.DDS");
    // 35 characters reach just past the line break, to the space that starts the second line, so
    // both must survive loading.
    EXPECT_EQ(first.description.substr(0, 35), "Blueprint: Logging Camp (Level 1)\n ");

    EXPECT_EQ(loaded->templates[2].template_id, "Fn002409");
    EXPECT_EQ(loaded->templates[2].description, "");  // null description
    EXPECT_EQ(loaded->templates[3].description, "Occupies\na large plot.\n\n");
    EXPECT_EQ(loaded->templates[4].aliases[1], "legion_blueprint_111");
}

// Compares only the start of each message, because what follows, such as the position in the text,
// is not the point here.
TEST(ItemContentPack, ReaderErrors) {
    struct Case {
        std::string_view name;
        std::string text;
        std::string expected;  // start of the message
    };
    // Structs can also be written as arrays, with values in field order, and only a trailing
    // optional value may be left out. A template array with 10 of its 11 values passes and one
    // with 9 fails; a use definition passes with 4 of 5 and fails with 3. Stack limits of -1 and
    // 4294967296 fail here because they do not fit an unsigned 32-bit field, before any content
    // rule is applied.
    const Case cases[] = {
        {"unknown key skipped", pack_with(template_with("", R"("colour":"red")")), "ok"},
        {"duplicate key", pack_with(template_with("", R"("template_id":"again")")),
         "Parse error: duplicate field `template_id`"},
        {"missing key", pack_with(template_with("aliases", "")), "Parse error: missing field `aliases`"},
        {"array form", R"([1,"v1",[["a","A","","I","k",1,null,null,"a",["a"]]]])", "ok"},
        {"short template array", R"([1,"v1",[["a","A","","I","k",1,null,null,"a"]]])",
         "Parse error: invalid length 9, expected struct ItemContentTemplate with 11 elements"},
        {"short pack array", R"([1,"v1"])", "Parse error: invalid length 2, expected struct ItemContentPack with 3 elements"},
        {"wrong type", R"({"schema_version":1,"content_version":"v1","templates":[5]})",
         "Parse error: invalid type: integer `5`, expected struct ItemContentTemplate"},
        {"negative stack", pack_with(template_with("max_stack", R"("max_stack":-1)")), "Parse error: invalid"},
        {"stack beyond 32 bits", pack_with(template_with("max_stack", R"("max_stack":4294967296)")),
         "Parse error: invalid"},
        {"not JSON", "{", "Parse error: "},
        {"short use definition array", pack_with(template_with("", R"("use_definition":[1,[1],"notes"])")),
         "Parse error: invalid length 3, expected struct ItemContentUseDefinition with 5 elements"},
        {"use definition without notes", pack_with(template_with("", R"("use_definition":[1,[1],"n","inferred"])")),
         "ok"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(error_of(pack::parse_item_content_pack(c.text)).starts_with(c.expected))
            << c.name << ": " << error_of(pack::parse_item_content_pack(c.text));
}

// Every document here is well-formed and fits the field types, so the failures come from the
// content rules, and the whole message is compared.
TEST(ItemContentPack, ValidationRules) {
    const std::string long_id(121, 'x');
    const std::string max_id(120, 'x');
    struct Case {
        std::string_view name;
        std::string text;
        std::string expected;
    };
    // A stack limit of 3000000000 fits the field but is refused, while 2147483647, the largest
    // signed 32-bit value, passes. A name must hold more than blanks, but a description need not.
    // Aliases are compared without letter case, so "Foo" and "foo" clash, whereas "Verified" is
    // not accepted for "verified". Ids may have 120 bytes and no white space, including the
    // no-break space. The id rows keep the alias "potion", so an id need not appear among its
    // aliases.
    const Case cases[] = {
        {"schema 2", pack_with(BASE_TEMPLATE, "2"), "Invalid value: unsupported item content pack schema 2"},
        {"blank version", R"({"schema_version":1,"content_version":" \t","templates":[]})",
         "Invalid value: item content version is empty"},
        {"no templates", R"({"schema_version":1,"content_version":"v","templates":[]})", "ok"},
        {"stack 0", pack_with(template_with("max_stack", R"("max_stack":0)")),
         "Invalid value: item template potion has an invalid stack limit"},
        {"stack 3000000000", pack_with(template_with("max_stack", R"("max_stack":3000000000)")),
         "Invalid value: item template potion has an invalid stack limit"},
        {"stack 2147483647", pack_with(template_with("max_stack", R"("max_stack":2147483647)")), "ok"},
        {"blank name", pack_with(template_with("display_name", R"("display_name":"   ")")),
         "Invalid value: item template potion has incomplete presentation metadata"},
        {"blank description", pack_with(template_with("description", R"("description":"  ")")), "ok"},
        {"duplicate alias", pack_with(template_with("aliases", R"("aliases":["potion","Foo","foo"])")),
         "Invalid value: item template potion has a duplicate alias"},
        {"primary alias folded",
         pack_with(R"("template_id":"t","display_name":"T","description":"","icon_path":"I","item_kind":"k",)"
                   R"("max_stack":1,"primary_alias":"FOO","aliases":["foo"])"),
         "ok"},
        {"primary alias missing from aliases", pack_with(template_with("aliases", R"("aliases":["other"])")),
         "Invalid value: item template potion does not include its primary alias"},
        {"blank alias", pack_with(template_with("aliases", R"("aliases":["potion"," "])")),
         "Invalid value: item content alias is invalid"},
        {"spaced primary alias", pack_with(template_with("primary_alias", R"("primary_alias":"a b")")),
         "Invalid value: item content primary alias is invalid"},
        {"121-byte id", pack_with(template_with("template_id", fmt::format(R"("template_id":"{}")", long_id))),
         "Invalid value: item content template is invalid"},
        {"120-byte id", pack_with(template_with("template_id", fmt::format(R"("template_id":"{}")", max_id))), "ok"},
        {"id with a space", pack_with(template_with("template_id", R"("template_id":"a b")")),
         "Invalid value: item content template is invalid"},
        {"id with a no-break space", pack_with(template_with("template_id", "\"template_id\":\"a\u00a0b\"")),
         "Invalid value: item content template is invalid"},
        {"empty effects", pack_with(template_with("", use_definition("[]"))),
         "Invalid value: item template potion has invalid use effects"},
        {"object effects", pack_with(template_with("", use_definition("{}"))),
         "Invalid value: item template potion has invalid use effects"},
        {"effects kept as read", pack_with(template_with("", use_definition(R"([{"kind":"heal","amount":[1,2.5,null]}])"))),
         "ok"},
        {"confidence letter case", pack_with(template_with("", use_definition("[1]", "Verified"))),
         "Invalid value: item template potion has invalid use evidence"},
        {"consume 0", pack_with(template_with("", R"("use_definition":[0,[1],"n","verified"])")),
         "Invalid value: item template potion has an invalid consume quantity"},
    };
    for (const auto& c : cases) {
        const auto result = pack::parse_item_content_pack(c.text);
        EXPECT_EQ(error_of(result), c.expected) << c.name;
    }

    // Two templates with one id; letter case counts.
    const auto twice = fmt::format(R"({{"schema_version":1,"content_version":"v","templates":[{{{}}},{{{}}}]}})",
                                   BASE_TEMPLATE, BASE_TEMPLATE);
    EXPECT_EQ(error_of(pack::parse_item_content_pack(twice)), "Invalid value: duplicate item template potion");
}

TEST(ItemContentPack, PrimaryAliasIsFoldedForTheCheck) {
    // Here the listed alias is in capitals and the primary one is not, the reverse of the "FOO"
    // row in the table, so both sides have to be folded before they are compared.
    auto p = pack::parse_item_content_pack(pack_with(template_with("aliases", R"("aliases":["POTION"])")));
    EXPECT_TRUE(p) << p.error().message();
}

TEST(ItemContentPack, DerivedBlueprintsAreValidatedWithThePack) {
    const std::string pack_text = pack_with(BASE_TEMPLATE);
    // The pack text is valid on its own, so the error has to come from the template derived from
    // the record. It is named by its source stem.
    const auto blank_name = pack::build_item_content_pack(
        pack_text, R"({"records":[{"sourceStem":"Fn005409","displayName":"  ","description":null}]})");
    EXPECT_EQ(error_of(blank_name), "Invalid value: item template Fn005409 has incomplete presentation metadata");
    // One record is an object and the other an array without its last value; both forms must yield
    // the same id for the clash to appear. The extra "audit" key is skipped.
    const auto twice = pack::build_item_content_pack(
        pack_text, R"({"records":[{"sourceStem":"Fn005409","displayName":"A"},["Fn005409","B"]],"audit":{}})");
    EXPECT_EQ(error_of(twice), "Invalid value: duplicate item template Fn005409");
    const auto short_record = pack::build_item_content_pack(pack_text, R"({"records":[[]]})");
    // Column 14 is the bracket that closes the inner empty array: the outer array opens at column
    // 12 and the inner one at 13.
    EXPECT_EQ(error_of(short_record),
              "Parse error: invalid length 0, expected struct RecoveredItemLocalizationRecord with 3 elements at line 1 "
              "column 14");
    const auto no_records = pack::build_item_content_pack(pack_text, R"({"schemaVersion":1})");
    EXPECT_TRUE(error_of(no_records).starts_with("Parse error: missing field `records`"));
    // The document itself may be an array too, so this fails on its length and not on its type.
    const auto short_document = pack::build_item_content_pack(pack_text, "[]");
    EXPECT_TRUE(error_of(short_document)
                    .starts_with("Parse error: invalid length 0, expected struct RecoveredItemLocalizationDocument "
                                 "with 1 element"));
    const auto wrong_type = pack::build_item_content_pack(pack_text, R"({"records":[{"sourceStem":3}]})");
    EXPECT_TRUE(error_of(wrong_type).starts_with("Parse error: invalid type: integer `3`"));
}

TEST(ItemContentPack, BlueprintIndexAndFootprint) {
    struct Case {
        std::string_view stem;
        std::optional<std::uint16_t> index;
    };
    // A stem is "Fn", three characters for the index and "409", eight characters in all and with
    // exact letter case. A plus sign is accepted in the index, so "+01" gives 1, but a minus sign
    // or a space is not. Valid indices run from 1 to 111 without 12 to 14, and the gap is not
    // closed up: 015 stays 15.
    const Case cases[] = {
        {"Fn001409", 1},  {"Fn111409", 111},         {"Fn+01409", 1},          {"Fn011409", 11},
        {"Fn015409", 15}, {"Fn012409", std::nullopt}, {"Fn014409", std::nullopt}, {"Fn000409", std::nullopt},
        {"Fn112409", std::nullopt}, {"Fn00140", std::nullopt}, {"Fn0001409", std::nullopt},
        {"fn001409", std::nullopt}, {"Fn-01409", std::nullopt}, {"Fn 01409", std::nullopt},
        {"Fn001408", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pack::legion_blueprint_index(c.stem), c.index) << c.stem;

    using Footprint = std::pair<std::uint16_t, std::uint16_t>;
    EXPECT_EQ(pack::legion_blueprint_footprint("Fn101409"), (Footprint{11, 9}));
    EXPECT_EQ(pack::legion_blueprint_footprint("Fn081409"), (Footprint{5, 10}));
    EXPECT_EQ(pack::legion_blueprint_footprint("Fn012409"), std::nullopt);
    // Walks the whole index range, so an index without a footprint, or one with a zero side, is
    // reported by its number.
    for (int i = 1; i <= 111; ++i) {
        const auto footprint = pack::legion_blueprint_footprint(fmt::format("Fn{:03}409", i));
        if (i >= 12 && i <= 14) {
            EXPECT_EQ(footprint, std::nullopt) << i;
        } else {
            ASSERT_TRUE(footprint) << i;
            EXPECT_GE(footprint->first, 1) << i;
            EXPECT_GE(footprint->second, 1) << i;
        }
    }
}

namespace {

// Unlike BASE_TEMPLATE this is a complete object with its braces, ready to go straight into the
// slices array.
constexpr std::string_view SLICE =
    R"({"slice_id":"items.v1","domain":"items","implementation_status":"foundation","evidence_sources":["pack"],)"
    R"("confidence":"verified","authoritative_owner":"world","persistence_boundary":"db",)"
    R"("replication_boundary":"owner","authorization_boundary":"server","test_evidence":["t"]})";

// Swaps one value in place and keeps the member order. The new value is raw JSON and must bring
// its own quotes, and the key must be present in SLICE.
std::string slice_with(std::string_view key, std::string_view value) {
    std::string s(SLICE);
    const auto at = s.find(fmt::format("\"{}\":", key));
    const auto start = s.find(':', at) + 1;
    // The old value ends at the next closing bracket or quote, which is enough because the values
    // in SLICE hold no nested arrays or escaped quotes.
    std::size_t end = start;
    if (s[start] == '[') end = s.find(']', start) + 1;
    else end = s.find('"', start + 1) + 1;
    s.replace(start, end - start, value);
    return s;
}

// With the default schema, 54 characters come before the slices, so the first slice starts at
// column 55. Any change to this wrapper moves the columns expected in the table below.
std::string manifest_with(std::string_view slices_json, std::string_view schema = "1") {
    return fmt::format(R"({{"schema_version":{},"manifest_version":"m1","slices":[{}]}})", schema, slices_json);
}

// Gives "ok" for success, as error_of does for packs.
std::string slice_error(const std::string& text) {
    const auto m = slices::parse_content_slice_manifest(text);
    return m ? std::string("ok") : m.error().message();
}

}  // namespace

TEST(ContentSliceManifest, EmbeddedManifestLoads) {
    const auto manifest = slices::load_content_slice_manifest();
    ASSERT_TRUE(manifest) << manifest.error().message();
    EXPECT_EQ(manifest->manifest_version, "2026.07.20.1");
    // Stops the test here if a slice is missing, before the indexing below could run past the end.
    ASSERT_EQ(manifest->slices.size(), 4U);
    EXPECT_EQ(manifest->slices[0].slice_id, "items.authoritative-use-lifecycle-v1");
    EXPECT_EQ(manifest->slices[1].implementation_status, "evidence_only");
    EXPECT_EQ(manifest->slices[2].confidence, "recovered");
    EXPECT_EQ(manifest->slices[3].domain, "social");
    EXPECT_EQ(manifest->slices[3].test_evidence.size(), 3U);
}

TEST(ContentSliceManifest, ValidationAndReaderErrors) {
    // The quotes belong to the JSON text that slice_with expects and do not count towards the 120
    // bytes.
    const std::string id120 = fmt::format("\"{}\"", std::string(120, 'a'));
    const std::string id121 = fmt::format("\"{}\"", std::string(121, 'a'));
    struct Case {
        std::string_view name;
        std::string text;
        std::string expected;
    };
    // The first row breaks three rules at once and must report the schema, which fixes the order
    // of the checks. Slice ids differ by letter case, so "items.v1" and "Items.V1" may stand
    // together, unlike aliases in an item pack. Status and confidence must match exactly, without
    // trimming, and one blank entry spoils a whole evidence list. The ideographic space U+3000
    // counts as blank. Columns mark where reading stopped: ["a","b"] is 9 characters long and
    // starts at 55, so its closing bracket is at 63.
    const Case cases[] = {
        {"schema 0 before anything else", R"({"schema_version":0,"manifest_version":"","slices":[]})",
         "Invalid value: unsupported content slice manifest schema 0"},
        {"blank version", R"({"schema_version":1,"manifest_version":"  ","slices":[]})",
         "Invalid value: content slice manifest version is empty"},
        {"no slices", R"({"schema_version":1,"manifest_version":"m","slices":[]})",
         "Invalid value: content slice manifest has no slices"},
        {"duplicate slice", manifest_with(fmt::format("{},{}", SLICE, SLICE)),
         "Invalid value: duplicate content slice items.v1"},
        {"ids differing in case", manifest_with(fmt::format("{},{}", SLICE, slice_with("slice_id", "\"Items.V1\""))),
         "ok"},
        {"empty id", manifest_with(slice_with("slice_id", "\"\"")), "Invalid value: content slice slice id is empty"},
        {"two-word domain", manifest_with(slice_with("domain", "\"two words\"")),
         "Invalid value: content slice domain is invalid"},
        {"120-byte id", manifest_with(slice_with("slice_id", id120)), "ok"},
        {"121-byte id", manifest_with(slice_with("slice_id", id121)), "Invalid value: content slice slice id is invalid"},
        {"status letter case", manifest_with(slice_with("implementation_status", "\"Active_Runtime\"")),
         "Invalid value: content slice items.v1 has an invalid implementation status"},
        {"confidence with a space", manifest_with(slice_with("confidence", "\" verified\"")),
         "Invalid value: content slice items.v1 has invalid confidence"},
        {"no evidence", manifest_with(slice_with("evidence_sources", "[]")),
         "Invalid value: content slice items.v1 has invalid evidence sources"},
        {"blank evidence", manifest_with(slice_with("evidence_sources", R"(["ok","  "])")),
         "Invalid value: content slice items.v1 has invalid evidence sources"},
        {"blank owner", manifest_with(slice_with("authoritative_owner", "\"\"")),
         "Invalid value: content slice authoritative owner is empty"},
        {"blank persistence", manifest_with(slice_with("persistence_boundary", "\" \"")),
         "Invalid value: content slice persistence boundary is empty"},
        {"blank replication", manifest_with(slice_with("replication_boundary", "\"\\u3000\"")),
         "Invalid value: content slice replication boundary is empty"},
        {"blank authorization", manifest_with(slice_with("authorization_boundary", "\"\"")),
         "Invalid value: content slice authorization boundary is empty"},
        {"no tests", manifest_with(slice_with("test_evidence", "[]")),
         "Invalid value: content slice items.v1 has invalid test evidence"},
        {"duplicate key", manifest_with(std::string(SLICE).insert(1, R"("domain":"x",)")),
         "Parse error: duplicate field `domain` at line 1 column 98"},
        {"short slice array", manifest_with(R"(["a","b"])"),
         "Parse error: invalid length 2, expected struct ContentSliceContract with 10 elements at line 1 column 63"},
        {"short manifest array", "[1]",
         "Parse error: invalid length 1, expected struct ContentSliceManifest with 3 elements at line 1 column 3"},
        {"wrong type", manifest_with("true"),
         "Parse error: invalid type: boolean `true`, expected struct ContentSliceContract at line 1 column 58"},
        {"slice array form",
         manifest_with(R"(["s","d","foundation",["e"],"placeholder","o","p","r","a",["t"]])"), "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(slice_error(c.text), c.expected) << c.name;
    // Cuts the 22 characters of "slice_id":"items.v1" with its comma, right after the opening
    // brace. A longer id in SLICE would need a new count.
    const auto missing = slice_error(manifest_with(std::string(SLICE).replace(1, 22, "")));
    EXPECT_TRUE(missing.starts_with("Parse error: missing field `slice_id`")) << missing;
}

TEST(ContentSliceManifest, RequireIdentifier) {
    EXPECT_TRUE(slices::require_identifier("slice id", "a.b-c"));
    // Blank text is reported as empty, but " a" below as invalid: the outer space is not trimmed
    // away to make it pass. The first argument only labels the message.
    EXPECT_EQ(slices::require_identifier("slice id", " ").error().message(),
              "Invalid value: content slice slice id is empty");
    EXPECT_EQ(slices::require_identifier("domain", " a").error().message(),
              "Invalid value: content slice domain is invalid");
}
