// The one-pass frame reader against the document reader: the same decoded
// values, and the same errors with the same positions, on every frame.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "engine/json/record.hpp"
#include "message_fixtures.hpp"

namespace {

using namespace message_fixtures;
using yeln_protocol::server_to_client::decode_server_message;
using yeln_protocol::server_to_client::decode_server_message_through_document;

// Repeats one element: n = 2 gives [e,e] and n = 0 gives []. The comma goes before each element
// except the first, so none trails.
std::string list_of(const std::string& element, int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + element;
    return out + "]";
}

// Frames of the hot path (snapshots, movement, combat) and of other kinds.
std::vector<std::string> corpus() {
    // Every frame here must decode, since the first test asserts it and the second damages them
    // from a valid start. Between them they cover a position written as an array, an exponent
    // number for a duration, a nested tag placed last, unknown members, escapes, a trailing
    // newline, and one frame whose type is not its first member.
    return {
        frame("snapshot", {{"players", list_of(world_player().text(), 2)},
                           {"observedPlayers", list_of(observed_player().text(), 2)},
                           {"self", world_player().text()},
                           {"mobs", list_of(mob().text(), 2)}}),
        frame("mobTransform", {{"mobId", q("m-0001")}, {"position", R"({"x":101.5,"y":-3.25,"z":88.0})"},
                               {"sceneId", "100"}, {"scenePath", q("MAP\\\\100.SCE")}, {"yawDegrees", "271.5"},
                               {"state", q("walk")}, {"actionSerial", "42"}}),
        frame("playerTransform", {{"characterId", q("0123abcd-45ef-6789-abcd-ef0123456789")},
                                  {"position", R"({"x":12.75,"y":0.5,"z":-40.125})"}, {"sceneId", "100"},
                                  {"scenePath", q("MAP\\\\100.SCE")}, {"yawDegrees", "90"}}),
        frame("skillHit", {{"casterCharacterId", q("c")}, {"skillId", "1203"}, {"actionName", q("slash")},
                           {"target", R"({"kind":"mob","mobId":"m-0001"})"}, {"damage", "120"},
                           {"currentHp", "880"}, {"maxHp", "1000"}, {"position", POSITION},
                           {"extraDamageComponents", R"([{"damage":30,"damageKind":"elementFire"}])"},
                           {"damageKind", q("magical")}}),
        frame("skillHit", {{"casterCharacterId", q("c")}, {"skillId", "1"}, {"actionName", q("a")},
                           {"target", R"({"kind":"player","characterId":"p","x":[1]})"}, {"damage", "1"},
                           {"currentHp", "1"}, {"maxHp", "1"}, {"position", POSITION}}),
        frame("skillHit", {{"casterCharacterId", q("c")}, {"skillId", "1"}, {"actionName", q("a")},
                           {"target", R"({"mobId":"m1","kind":"mob"})"}, {"damage", "1"}, {"currentHp", "1"},
                           {"maxHp", "1"}, {"position", POSITION}}),
        frame("mobHit", {{"currentHp", "760"}, {"damage", "120"}, {"maxHp", "1000"}, {"mobId", q("m-0001")},
                         {"position", POSITION}, {"experienceGained", "12"}}),
        frame("mobVitals", {{"mobId", q("m-0002")}, {"currentHp", "10"}, {"currentMp", "0"}, {"maxHp", "100"},
                            {"maxMp", "0"}, {"sceneId", "100"}, {"scenePath", q("MAP\\\\100.SCE")}}),
        frame("buffApplied", {{"casterCharacterId", q("a")}, {"targetCharacterId", q("b")}, {"skillId", "5"},
                              {"actionName", q("Haste")}, {"durationSeconds", "1.5e1"}, {"position", "[1,2,3]"},
                              {"kind", q("debuff")}, {"itemIconPath", "null"}}),
        frame("mobSnapshotChunk", {{"mobs", "[" + mob().text() + "]"}, {"sceneId", "1"}, {"scenePath", q("S")},
                                   {"chunkIndex", "0"}, {"chunkCount", "2"}}),
        frame("npcAppearanceChanged",
              {{"placementId", q("p")}, {"sceneId", "1"}, {"scenePath", q("S")}, {"npc", npc().text()}}),
        frame("sceneMeshOverrides", {{"sceneId", "7"}, {"overrides", "[" + mesh_override().text() + "]"}}),
        frame("wallet", {{"crowns", "18446744073709551615"}, {"soulCrowns", "0"}, {"shillings", "1"},
                         {"soulShillings", "2"}}),
        frame("chat", {{"message", chat_message().text()}}),
        frame("partyInviteResult", {{"message", q("Invited \\u00e9\\n")}}),
        R"({"type":"partyUpdate","party":null})",
        R"({"message":"m","type":"tradeInviteResult","x":[1,{"a":null}]})",
        "{\"type\":\"rageState\",\"current\":-5,\"maximum\":100,\"focusActive\":false}\n",
    };
}

// Puts the tag in front of the payload's JSON, so two kinds whose payloads print alike still
// compare as different. Going through text gives one comparison that works for whichever type the
// variant holds.
std::string payload_text(const yeln_protocol::server_to_client::ServerToClient& m) {
    return std::string(m.tag()) + " " +
           std::visit([](const auto& payload) { return engine::json::to_text(payload); }, m.payload);
}

// Success, value and error must match between the two readers, without saying which outcome is
// right; a test can therefore feed it any damaged text.
void expect_same(std::string_view text) {
    bool one_pass = false;
    const auto one = decode_server_message(text, one_pass);
    const auto doc = decode_server_message_through_document(text);
    // Has to be an ASSERT: it leaves the function on a mismatch, and the lines below read a value
    // or an error from both results on the strength of their agreeing.
    ASSERT_EQ(one.has_value(), doc.has_value()) << text;
    if (one) {
        EXPECT_EQ(payload_text(*one), payload_text(*doc)) << text;
    } else {
        // A failed frame must not be reported as read in one pass, so the flag is only ever set
        // together with a decoded value.
        EXPECT_FALSE(one_pass) << text;
        // message() includes the position, unlike the text() used by outcome(), so an error found
        // at a different offset counts as a difference.
        EXPECT_EQ(one.error().message(), doc.error().message()) << text;
        EXPECT_EQ(one.error().kind(), doc.error().kind()) << text;
    }
}

// The end of the value that starts at `p` (strings and nesting skipped).
std::size_t value_end(const std::string& t, std::size_t p) {
    // Counts open braces and brackets alike. That is enough to find where a value ends, without
    // checking that the pairs match.
    int depth = 0;
    for (std::size_t i = p; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"') {
            // Jumps over the string so that brackets and commas inside it are not counted. A
            // backslash skips the character after it, which keeps an escaped quote from ending the
            // string early.
            for (++i; i < t.size() && t[i] != '"'; ++i) {
                if (t[i] == '\\') ++i;
            }
            // At depth 0 the string is the whole value; deeper down it is only a part, and the
            // scan goes on.
            if (depth == 0) return i + 1;
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') {
            // A closing bracket at depth 0 belongs to the enclosing object, so a bare number or
            // word ends just before it. In {"a":12} with p = 5 the result is 7, the index of the
            // brace.
            if (depth == 0) return i;
            // Here the bracket closes the value itself, so the end lies one past it.
            if (--depth == 0) return i + 1;
        }
        if (depth == 0 && c == ',') return i;
    }
    return t.size();
}

}  // namespace

// Keeps the comparison meaningful. If the one-pass reader gave up on every frame and fell back,
// both sides of expect_same would come from the document reader and agree without testing
// anything.
TEST(ServerFrameOnePass, TakesTheCorpusAndDecodesItAsTheDocumentDoes) {
    for (const auto& f : corpus()) {
        bool one_pass = false;
        const auto one = decode_server_message(f, one_pass);
        ASSERT_TRUE(one) << f << "\n" << one.error().message();
        // A frame whose tag is not its first member is read through the document.
        EXPECT_EQ(one_pass, f.starts_with(R"({"type":)")) << f;
        expect_same(f);
    }
}

TEST(ServerFrameOnePass, AgreesOnTruncatedCorruptedAndRetypedFrames) {
    // JSON punctuation, pieces of numbers and words, a control character and bytes that break
    // UTF-8, so that a single replacement can upset structure, a number, a word or the text
    // encoding.
    static constexpr std::string_view BYTES = "\"\\,:[]{}0-.en \x01\xC3\xFFx";
    // Besides the wrong types there are edge values: 1e400 is beyond the range of a double,
    // 18446744073709551616 is 2^64 and so one past u64, {"x":1} is a position lacking two members,
    // and [1,2,3] is a valid position.
    const std::vector<std::string> values = {R"("s")", "1", "-1", "1.5", "-0", "null", "true", "{}", "[]",
                                             "1e400", "18446744073709551616", R"({"x":1})", "[1,2,3]"};
    for (const auto& f : corpus()) {
        // Cuts the frame at each length from empty up to one byte short. The full length is left
        // to the test above.
        for (std::size_t n = 0; n < f.size(); ++n) expect_same(std::string_view(f).substr(0, n));
        for (std::size_t i = 0; i < f.size(); ++i) {
            // Colons inside strings match too, as in the mesh id static:1:2:ROCK. The swap then
            // yields a broken frame instead of a retyped member, which is fine because the readers
            // only have to agree.
            if (f[i] == ':') {
                // Each member's value swapped for one of another type.
                const std::size_t end = value_end(f, i + 1);
                for (const auto& v : values) expect_same(f.substr(0, i + 1) + v + f.substr(end));
            }
            // Skips just the byte replacements; cuts and value swaps were done already. The loop
            // below decodes 18 variants per byte, so a 2000 byte frame means 36,000 comparisons,
            // each over the whole frame.
            if (f.size() > 2000) continue;
            for (const char b : BYTES) {
                // Starts again from the intact frame, so exactly one position is replaced at a
                // time.
                std::string t = f;
                t[i] = b;
                expect_same(t);
            }
        }
    }
}

TEST(ServerFrameOnePass, AgreesOnTagsLimitsAndRepeatedMembers) {
    // All the members a mobVitals frame needs, without the outer braces, so that the frames below
    // can put tags, repeats and extra members on either side of it.
    const std::string vitals = R"("mobId":"m","currentHp":1,"currentMp":0,"maxHp":1,"maxMp":0,"sceneId":1,"scenePath":"S")";
    std::vector<std::string> frames = {
        R"({"type":"mobVitals",)" + vitals + R"(,"type":"mobVitals"})",
        R"({"type":"mobVitals",)" + vitals + R"(,"type":"chat"})",
        R"({"type":"mobVitals",)" + vitals + R"(,"mobId":"n"})",
        R"({"type":"nope",)" + vitals + "}",
        R"({"type":5,)" + vitals + "}",
        R"({"type":null,)" + vitals + "}",
        R"({"type":"mobVitals"})",
        R"({"type":"mobVitals",)" + vitals + "} x",
        R"({"type":"mobVitals",)" + vitals + "},",
        R"([{"type":"mobVitals"}])",
        R"({"typ":"mobVitals",)" + vitals + "}",
        R"({"type":"mobVitals","mobId":")" + std::string(100'000, 'a') + R"(","currentHp":1})",
        R"({"type":"mobVitals","mobId":"m\ud83d\ude00","currentHp":1,"currentMp":0,"maxHp":1,"maxMp":0,"sceneId":1,"scenePath":"S"})",
        "",
        "   ",
    };
    // The depth counts the brackets alone, and the frame's own object adds one level, so 127 here
    // means 128 levels in all. The values cluster around 100 and 128 to catch two readers that
    // stop at different depths.
    for (const std::size_t depth : {1u, 99u, 100u, 126u, 127u, 128u, 300u}) {
        const std::string deep = std::string(depth, '[') + std::string(depth, ']');
        // Places the nesting first in an unknown member, which has to be skipped, and then where a
        // string is expected, so both skipping and rejecting are compared.
        frames.push_back(R"({"type":"mobVitals",)" + vitals + R"(,"extra":)" + deep + "}");
        frames.push_back(R"({"type":"mobVitals","mobId":)" + deep + "}");
    }
    // Tags spelled other than compactly, or escaped, in the envelope and in a nested tagged value.
    for (const auto* head : {R"({"type" :"mobVitals",)", R"({ "type": "mobVitals" ,)", R"({"t\u0079pe":"mobVitals",)",
                             R"({"type":"mob\u0056itals",)", R"({"type":"mobVital",)", R"({"type":"mobVitalss",)"}) {
        frames.push_back(head + vitals + "}");
    }
    const std::string hit = R"({"type":"skillHit","casterCharacterId":"c","skillId":1,"actionName":"a","target":)";
    const std::string rest = R"(,"damage":1,"currentHp":1,"maxHp":1,"position":{"x":1,"y":2,"z":3}})";
    for (const auto* target : {R"({"kind":"mob","mobId":"m"})", R"({"kind" :"mob","mobId":"m"})",
                               R"({"k\u0069nd":"mob","mobId":"m"})", R"({"kind":"m\u006fb","mobId":"m"})",
                               R"({"kind":"mobb","mobId":"m"})", R"({"kind":"mo","mobId":"m"})",
                               R"({"kind":"player","characterId":"p"})", R"({"kind":5,"mobId":"m"})",
                               R"({"kind":"mob","kind":"mob","mobId":"m"})", R"({"kin":"mob","mobId":"m"})"}) {
        frames.push_back(hit + target + rest);
    }
    for (const auto& f : frames) expect_same(f);
}
