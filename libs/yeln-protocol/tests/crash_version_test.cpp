/*
 * Covers two separate areas: the JSON text of client crash reports, and the parsing and comparing
 * of protocol versions. The report tests start from one sample, encode it, and then decode that
 * text or damaged variants of it. The version tests run from tables, first for single texts and
 * then for the feature gates, where a version at the minimum must pass and one below it must fail.
 * No state is shared between the tests.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "yeln_protocol/crash_report.hpp"
#include "yeln_protocol/version.hpp"

namespace {

using namespace fixtures;
using namespace yeln_protocol::crash_report;
using namespace yeln_protocol::version;

// Leaves `schema_version` alone, so the 1 expected in the encoded text comes from the struct's own
// default.
ClientCrashReport sample_report() {
    ClientCrashReport r;
    r.report_id = "0123abcd-45ef-4789-abcd-ef0123456789";
    r.run_id = "11111111-2222-4333-8444-555555555555";
    r.kind = ClientCrashKind::UncleanExit;
    r.created_at_unix_seconds = 1766000000;
    r.client_version = "0.1.23";
    r.operating_system = "windows";
    r.architecture = "x86_64";
    r.requested_backends = "vulkan,dx12";
    r.reason = "The previous client run did not shut down cleanly.";
    // Gathers the characters that are hard to encode: quotes, newlines, a tab, a backslash, the
    // control byte 0x01 and a two-byte UTF-8 letter.
    r.log_tail = "line \"one\"\nline\ttwo \\ \x01 \xc3\xa9\n";
    return r;
}

TEST(ClientCrashReport, EncodesAndDecodes) {
    const auto report = sample_report();
    const auto text = encode_crash_report(report);
    // The exact start of the text is compared, so the order of the first two keys is fixed as well
    // as their values.
    EXPECT_TRUE(text.starts_with(R"({"schemaVersion":1,"reportId":")"));
    EXPECT_NE(text.find(R"("kind":"uncleanExit")"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\"logTail\":\"line \\\"one\\\"\\nline\\ttwo \\\\ \\u0001 \xc3\xa9\\n\"}"));
    auto back = decode_crash_report(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, report);

    // Works on a copy, since `report` is needed unchanged for the long-reason check at the end.
    auto panic = report;
    panic.kind = ClientCrashKind::Panic;
    EXPECT_NE(encode_crash_report(panic).find(R"("kind":"panic")"), std::string::npos);

    // Another key order and an extra key read; re-encoding drops the extra key.
    const Obj reordered = Obj{{"logTail", q("tail")}, {"reason", q("r")}, {"requestedBackends", q("b")},
                              {"architecture", q("x86_64")}, {"operatingSystem", q("windows")},
                              {"clientVersion", q("0.1.23")}, {"createdAtUnixSeconds", "18446744073709551615"},
                              {"kind", R"({"panic":null})"}, {"runId", q("run")}, {"reportId", q("rep")},
                              {"schemaVersion", "2"}, {"extra", "{}"}};
    // Whitespace around the object is allowed. The object gives the largest u64 as its time and
    // writes the kind as a one-key map.
    auto stored = decode_crash_report("\n" + reordered.text() + "  \n");
    ASSERT_TRUE(stored) << stored.error().message();
    EXPECT_EQ(stored->kind, ClientCrashKind::Panic);
    // Version 2 is accepted and kept, so decoding does not insist on the version this client
    // writes.
    EXPECT_EQ(stored->schema_version, 2u);
    // Writing restores the fixed key order whatever order was read, and the map form of the kind
    // comes back as a plain string.
    EXPECT_EQ(encode_crash_report(*stored),
              R"({"schemaVersion":2,"reportId":"rep","runId":"run","kind":"panic","createdAtUnixSeconds":18446744073709551615,"clientVersion":"0.1.23","operatingSystem":"windows","architecture":"x86_64","requestedBackends":"b","reason":"r","logTail":"tail"})");

    // A reason of 5000 characters must decode, so any length limit has to lie above that.
    auto long_reason = report;
    long_reason.reason.assign(5000, 'x');
    EXPECT_TRUE(decode_crash_report(encode_crash_report(long_reason)));
}

TEST(ClientCrashReport, DecodeFailures) {
    const auto text = encode_crash_report(sample_report());
    auto doc = engine::json::Document::parse(text);
    // Rebuilds the encoded report as a fixture object, so that single keys can be changed, doubled
    // or turned into an array below.
    Obj fields;
    for (auto m : doc->root().members()) {
        std::string raw;
        if (m.value.is_string()) {
            // The parsed string has lost its quotes and escapes, so it has to be encoded again
            // before it can serve as raw JSON.
            engine::json::append_string(raw, m.value.as_string());
        } else {
            // Every member that is not a string is taken to be an integer. A report field of
            // another type would need its own branch.
            raw = std::to_string(m.value.as_int());
        }
        // `plus` returns the extended object, so the result must be assigned back. Members are
        // appended in encoded order, which the array form relies on.
        fields = fields.plus(m.key.as_string(), raw);
    }
    // Guards the rows below: the array cases count on 11 fields, the number that also appears in
    // their error text.
    ASSERT_EQ(fields.size(), 11u);
    // `message` is only the beginning of the expected error, unlike the full text used in other
    // tables.
    struct Case {
        std::string text;
        std::string message;
    };
    // Only the first row spells out a complete position; the others stop before it, so they do not
    // depend on the sample's length. The last two rows damage the text itself: one adds a second
    // value after the object, and the other cuts off the closing brace.
    const Case cases[] = {
        {"{}", "missing field `schemaVersion` at line 1 column 2"},
        {fields.plus("runId", q("again")).text(), "duplicate field `runId`"},
        {fields.with("kind", q("Panic")).text(), "unknown variant `Panic`, expected `panic` or `uncleanExit`"},
        {fields.with("createdAtUnixSeconds", "-1").text(), "invalid value: integer `-1`, expected u64"},
        {fields.with("schemaVersion", "1.0").text(), "invalid type: floating point `1.0`, expected u32"},
        {fields.with("schemaVersion", q("1")).text(), "invalid type: string \"1\", expected u32"},
        {fields.with("reason", "null").text(), "invalid type: null, expected a string"},
        {fields.with("logTail", "5").text(), "invalid type: integer `5`, expected a string"},
        {fields.array(10), "invalid length 10, expected struct ClientCrashReport with 11 elements"},
        {text + " {}", "trailing characters at line 1 column"},
        {text.substr(0, text.size() - 1), "EOF while parsing an object"},
    };
    for (const auto& c : cases) {
        auto r = decode_crash_report(c.text);
        // Stops here on an unexpected success, because there would be no error to read in the next
        // check.
        ASSERT_FALSE(r) << c.text;
        EXPECT_TRUE(r.error().message().starts_with(c.message)) << r.error().message();
    }
    // With all 11 values present the array form is valid, so the 10-element row fails for its
    // length alone.
    EXPECT_TRUE(decode_crash_report(fields.array()));
}

TEST(ProtocolVersion, Parsing) {
    struct Case {
        std::string text;
        std::optional<ProtocolVersion> result;
    };
    const ProtocolVersion v3140{3, 14, 0};
    // Missing parts count as zero, so "3.14" equals "3.14.0", and leading zeros or one plus per
    // part change nothing. Spaces, a "v", a suffix, a minus or a trailing dot make the text
    // invalid. 4294967295 is the largest part allowed; the next number fails, and so does a run of
    // digits too long even for 64 bits.
    const Case cases[] = {
        {"3", ProtocolVersion{3, 0, 0}},
        {"3.14", v3140},
        {"3.14.0", v3140},
        {"03.014.000", v3140},
        {"+3.+14.+0", v3140},
        {"4294967295", ProtocolVersion{4294967295u, 0, 0}},
        {"", std::nullopt},
        {".", std::nullopt},
        {"3.", std::nullopt},
        {"3..0", std::nullopt},
        {"3.14.", std::nullopt},
        {"3.14.0.", std::nullopt},
        {"3.14.0.1", std::nullopt},
        {" 3.14.0", std::nullopt},
        {"3.14.0 ", std::nullopt},
        {"v3.14.0", std::nullopt},
        {"3.14.0-beta", std::nullopt},
        {"3.-1.0", std::nullopt},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"3.+", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_protocol_version(c.text), c.result) << c.text;
}

TEST(ProtocolVersion, ComparisonAndGates) {
    // Compared as text, "3.10.0" would come before "3.9.0"; these two checks demand numeric order.
    EXPECT_TRUE(protocol_version_at_least("3.10.0", "3.9.0"));
    EXPECT_FALSE(protocol_version_at_least("3.9.0", "3.10.0"));
    EXPECT_TRUE(protocol_version_at_least("3.14", "3.14.0"));
    // Equal texts are not enough: if neither side parses, the answer is still false.
    EXPECT_FALSE(protocol_version_at_least("a", "a"));
    EXPECT_FALSE(protocol_version_at_least("3.14.0", "x"));
    EXPECT_FALSE(protocol_version_at_least("x", "1.0.0"));
    // Together these hold the client version at 0.1.23 or later but below 0.2.0, so moving to
    // 0.2.0 means changing this test.
    EXPECT_TRUE(protocol_version_at_least(CLIENT_VERSION, "0.1.23"));
    EXPECT_FALSE(protocol_version_at_least(CLIENT_VERSION, "0.2.0"));

    EXPECT_TRUE(protocol_supports_legion_creation("3.14.0"));
    // The minor number decides before the patch number is looked at, so 3.13.9 is below 3.14.0.
    EXPECT_FALSE(protocol_supports_legion_creation("3.13.9"));
    EXPECT_TRUE(protocol_supports_equipment_crafting("3.9.0"));
    EXPECT_FALSE(protocol_supports_equipment_crafting("3.8.5"));
    EXPECT_FALSE(protocol_supports_wallet_events("2.99.99"));

    using Gate = bool (*)(std::string_view);
    // Pairs a gate with the lowest version it accepts and one that it must refuse.
    struct Row {
        Gate gate;
        const char* minimum;
        const char* below;
    };
    // Gates are listed by hand, so a new one is tested only once it has a row. No gate starts at
    // 3.8.0, which serves instead as the refused version for equipment crafting.
    const Row gates[] = {
        {protocol_supports_wallet_events, "3.0.0", "2.99.99"},
        {protocol_supports_rage_state, "3.1.0", "3.0.9"},
        {protocol_supports_quest_events, "3.2.0", "3.1.99"},
        {protocol_supports_compact_player_replication, "3.3.0", "3.2.0"},
        {protocol_supports_compact_mob_replication, "3.4.0", "3.3.0"},
        {protocol_supports_spatial_interest, "3.5.0", "3.4.0"},
        {protocol_supports_combat_recipient_policy, "3.6.0", "3.5.0"},
        {protocol_supports_crafting_events, "3.7.0", "3.6.0"},
        {protocol_supports_equipment_crafting, "3.9.0", "3.8.0"},
        {protocol_supports_equipment_forging, "3.10.0", "3.9.0"},
        {protocol_supports_guild_creation, "3.11.0", "3.10.0"},
        {protocol_supports_guild_management, "3.12.0", "3.11.0"},
        {protocol_supports_guild_roles, "3.13.0", "3.12.0"},
        {protocol_supports_legion_creation, "3.14.0", "3.13.0"},
    };
    for (const auto& g : gates) {
        EXPECT_TRUE(g.gate(g.minimum)) << g.minimum;
        EXPECT_FALSE(g.gate(g.below)) << g.minimum;
        // The protocol version built into the code has to open every gate listed, which means it
        // cannot be lower than 3.14.0.
        EXPECT_TRUE(g.gate(PROTOCOL_VERSION)) << g.minimum;
        // A higher major number passes although its minor and patch are zero.
        EXPECT_TRUE(g.gate("4.0.0")) << g.minimum;
        EXPECT_FALSE(g.gate("")) << g.minimum;
        // The suffix makes the text unparsable, so even the 3.0.0 gate stays shut.
        EXPECT_FALSE(g.gate("3.14.0-beta")) << g.minimum;
    }
}

}  // namespace
