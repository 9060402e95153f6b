/*
 * Checks the game client's HTTP calls end to end against servers on the local machine: website
 * login, ticket login, logout, characters, social lists, rankings and the version manifest. A test
 * puts an answer under a request target, makes one client call, and compares the resulting text
 * with a literal; requests the server logged are then read back to check bodies and headers. The
 * answer table is shared between the test and the server handlers, so a mutex guards it. An answer
 * stays in place until another is set for the same target, so the order of set and call matters.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "engine/json/record.hpp"
#include "yeln_net_client/http/http_client.hpp"
#include "yeln_test_http/server.hpp"

using namespace yeln_net_client;
using yeln_protocol::character::CharacterDto;
using yeln_test_http::Request;
using yeln_test_http::Response;

namespace {

// A game and an auth server whose answers tests set per path.
struct Servers {
    // Declared before the two servers because their handlers lock it and read the table below.
    // Members are destroyed in reverse order, so both outlive the servers.
    std::mutex mutex;
    // The key is the exact request target, query string included, and the method plays no part: a
    // GET and a POST to one path get the same answer. Both servers read this one table, so only
    // their own request logs tell which host a call went to.
    std::map<std::string, Response> answers;  // by target
    // The handler captures this, so the struct has to stay where it was built. The mutex member
    // already makes it neither copyable nor movable.
    yeln_test_http::Server game{[this](const Request& r) { return answer(r); }};
    yeln_test_http::Server auth{[this](const Request& r) { return answer(r); }};
    // Shared with the client, so a test can look at, fill or clear the session cookie from outside
    // while the client uses it.
    std::shared_ptr<SessionCookieSlot> slot = std::make_shared<SessionCookieSlot>();
    HttpClient client = *HttpClient::create(auth.base_url(), game.base_url(), slot);

    // Returns a copy made under the lock, so a later set() can't change an answer that is being
    // sent. A target nobody has set gives 404 with an empty body, which makes a call to a wrong
    // path fail in the test.
    Response answer(const Request& r) {
        std::lock_guard lock(mutex);
        auto it = answers.find(r.target);
        return it == answers.end() ? Response{404, "", {}} : it->second;
    }
    // Replaces any earlier answer for the target, headers included: leaving out the last argument
    // drops headers set before.
    void set(const std::string& target, int status, std::string body, std::map<std::string, std::string> headers = {}) {
        std::lock_guard lock(mutex);
        answers[target] = Response{status, std::move(body), std::move(headers)};
    }
};

// The two ids differ only in their last digit, so a request body that swapped the character and
// its target would still show up in an exact comparison.
const yeln_types::CharacterId OWN = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-00000000000a");
const yeln_types::CharacterId OTHER = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-00000000000b");

// Reduces a result to one string so that a table can hold successes and failures in the same
// column. The value of a success is dropped, so tests that care about it look at the result
// itself.
template <class T>
std::string outcome(const std::expected<T, NetError>& r) {
    return r ? std::string("ok") : r.error().message();
}

}  // namespace

TEST(HttpCalls, WebsiteLoginOutcomes) {
    Servers s;
    struct Case { int status; const char* body; const char* expect; };
    // A 200 is not enough: a token that isn't a string gives a serialization error, and a body
    // that isn't JSON gives the general service error. Known refusals map to codes of the client's
    // own, such as "rate_limited" to "login_rate_limited". The 400 with "Invalid_Credentials" is
    // not taken for the 401's "invalid_credentials" and ends as the general error.
    const Case cases[] = {
        {200, R"({"token":"t-1"})", "ok"},
        {200, R"({"token":5})", "Serialization error: Missing token in website login response"},
        {200, "not json", "login_service_error"},
        {401, R"({"error":"invalid_credentials"})", "invalid_credentials"},
        {409, R"({"error":"ambiguous_display_name"})", "ambiguous_display_name"},
        {429, R"({"error":"rate_limited"})", "login_rate_limited"},
        {503, R"({"error":"game_login_unavailable"})", "login_service_unavailable"},
        {400, R"({"error":"Invalid_Credentials"})", "login_service_error"},
        {400, "<html>", "login_service_error"},
    };
    for (const auto& c : cases) {
        s.set("/api/auth/game-login", c.status, c.body);
        // The password holds a quote so that the body check after the loop also covers JSON
        // escaping: pw"1 has to arrive as pw\"1.
        const auto r = s.client.exchange_website_jwt("hero@example.com", "pw\"1");
        EXPECT_EQ(outcome(r), c.expect) << c.body;
    }
    const auto req = s.auth.requests().back();
    // The one name the caller gives is sent under both "email" and "identifier". The comparison is
    // on the raw text, so key order counts as well.
    EXPECT_EQ(req.body, R"({"email":"hero@example.com","identifier":"hero@example.com","password":"pw\"1"})");
    // The website login goes to the auth server without the version headers that the ticket login
    // sends to the game server.
    EXPECT_EQ(req.headers.count("x-yeln-client-version"), 0u);

    // Nobody listening.
    auto dead = *HttpClient::create("http://127.0.0.1:" + std::to_string(yeln_test_http::closed_port()), "", s.slot);
    // A failed connection has a code of its own, apart from "login_service_error", which stands
    // for an answer the client could not use.
    EXPECT_EQ(outcome(dead.exchange_website_jwt("a", "b")), "login_network_error");
}

TEST(HttpCalls, TicketLoginStoresTheCookieBeforeJudgingTheBody) {
    Servers s;
    const std::string account = R"("accountId":"11111111-2222-4333-8444-555555555555")";
    struct Case { int status; std::string body; std::string expect; bool cookie; };
    // The cookie column follows the status, not the outcome: three 200 rows fail on their bodies
    // and still leave a cookie in the slot, while a refused login leaves none although it carries
    // the same Set-Cookie header. Refusal codes are read from "message" here, not from "error" as
    // in the website login, so the last row falls to the general error.
    const Case cases[] = {
        {200, "{" + account + R"(,"displayName":"Hero"})", "ok", true},
        {200, "{" + account + "}", "Serialization error: Missing displayName in login response", true},
        {200, R"({"accountId":"nope","displayName":"x"})", "Serialization error: Invalid account UUID: invalid UUID text: nope", true},
        {200, R"({"displayName":"x"})", "Serialization error: Missing accountId in login response", true},
        {403, R"({"message":"account_already_online"})", "account_already_online", false},
        {403, R"({"message":"game_login_ticket_already_used"})", "login_ticket_expired", false},
        {429, R"({"message":"login_rate_limit_exceeded_ip"})", "login_rate_limited", false},
        {403, R"({"error":"account_already_online"})", "login_service_error", false},
    };
    for (const auto& c : cases) {
        // Without this, a cookie from the row before would make the check of a refused login fail.
        s.slot->clear();
        // The header is the same for every row, so only the client's own rule decides whether the
        // slot is filled.
        s.set("/api/login", c.status, c.body, {{"Set-Cookie", "sid=abc; Path=/"}});
        const auto r = s.client.login_with_ticket("t-1");
        EXPECT_EQ(outcome(r), c.expect) << c.body;
        EXPECT_EQ(s.slot->get().has_value(), c.cookie) << c.body;
        if (r) {
            EXPECT_EQ(r->display_name, "Hero");
        }
    }
    const auto req = s.game.requests().back();
    EXPECT_EQ(req.body, R"({"ticket":"t-1"})");
    // These are literal versions, so a change to the client's or the protocol's version has to be
    // made here too.
    EXPECT_EQ(req.headers.at("x-yeln-client-version"), "0.1.23");
    EXPECT_EQ(req.headers.at("x-yeln-protocol-version"), "3.14.0");

    // A successful logout empties the slot; a refused one leaves it.
    s.slot->set("sid=abc");
    // The slot was filled by hand just before, because the last row of the table left it empty and
    // a refused logout could not be seen to keep anything.
    s.set("/api/game/logout", 500, "");
    EXPECT_EQ(outcome(s.client.logout()), "Logout failed with status: 500 Internal Server Error");
    EXPECT_TRUE(s.slot->get().has_value());
    s.set("/api/game/logout", 204, "");
    EXPECT_EQ(outcome(s.client.logout()), "ok");
    EXPECT_FALSE(s.slot->get().has_value());
}

TEST(HttpCalls, CharacterCallsSendTheirBodiesAndReadTheirRecords) {
    Servers s;
    // The record comes from the DTO's own serializer, so the sample follows the DTO when its
    // fields change.
    const std::string one = engine::json::to_text(CharacterDto{});
    s.set("/api/game/characters", 200, "[" + one + "," + one + "]");
    auto list = s.client.list_characters();
    ASSERT_TRUE(list) << list.error().message();
    EXPECT_EQ(list->size(), 2u);
    // A record without its fields fails the whole call; the client doesn't return a shortened
    // list.
    s.set("/api/game/characters", 200, "[{}]");
    EXPECT_EQ(outcome(s.client.list_characters()), "Failed to parse characters list: error decoding response body");
    s.set("/api/game/characters", 500, "");
    EXPECT_EQ(outcome(s.client.list_characters()), "List characters failed status: 500 Internal Server Error");

    // Creation uses the same path as the list, so this answer replaces the 500. With an empty body
    // the error ends right after the colon, since that is where the server's text goes.
    s.set("/api/game/characters", 400, "");
    // Eight different numbers make a swap of two fields visible. Read against the expected body,
    // the third value is hairIndex, the fourth hairColorIndex, the fifth styleIndex and the sixth
    // style2Index.
    CharacterCreateRequest create{"Hero", 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(outcome(s.client.create_character(create)), "Character creation failed: ");
    EXPECT_EQ(s.game.requests().back().body,
              R"({"classIndex":1,"genderIndex":2,"hairColorIndex":4,"hairIndex":3,"name":"Hero","regionIndex":7,)"
              R"("regionResId":8,"style2Index":6,"styleIndex":5})");

    // The body is not JSON, and the call still succeeds: deletion goes by the status alone.
    s.set("/api/game/characters/delete", 200, "whatever");
    EXPECT_EQ(outcome(s.client.delete_character(OWN)), "ok");
    EXPECT_EQ(s.game.requests().back().body, R"({"characterId":"0a1b2c3d-0000-4000-8000-00000000000a"})");

    // Unlike deletion, this answer carries a character record.
    s.set("/api/game/characters/attribute", 200, one);
    EXPECT_EQ(outcome(s.client.spend_attribute(OWN, "strength")), "ok");
    EXPECT_EQ(s.game.requests().back().body,
              R"({"attribute":"strength","characterId":"0a1b2c3d-0000-4000-8000-00000000000a"})");
    s.set("/api/game/characters/attribute", 409, "no points");
    EXPECT_EQ(outcome(s.client.spend_attribute(OWN, "strength")), "Spend attribute failed: no points");
}

// Every way the character list can fail is refused, and the refusal says why
// in a player's words; a slow answer is judged against an injected time-out.
TEST(HttpCalls, AFailedCharacterListSaysWhyInAPlayersWords) {
    // Answers with a valid empty list, so a client that followed the redirect would succeed and
    // trip the check that the call failed.
    yeln_test_http::Server elsewhere([](const Request&) { return Response{200, "[]", {}}; });
    const std::string one = engine::json::to_text(CharacterDto{});
    // Spaces after a JSON value are allowed, so the padded text is still a correct list and its
    // size of 10,485,760 bytes is the only ground for refusing it.
    std::string padded = "[" + one + "]";
    padded.resize(10u << 20, ' ');
    // In the answers, the fourth value marks a body that never ends and the fifth is the delay
    // between bytes. The delay also picks the client in the loop below.
    const struct {
        const char* name;
        Response answer;
        const char* why;
    } cases[] = {
        {"a list padded to 10 MiB", {200, padded, {}}, "the server's answer is larger than this client accepts"},
        {"a list that never ends", {200, one + ",", {}, true}, "the server's answer is larger than this client accepts"},
        {"a redirect to a file", {302, "", {{"Location", "file:///etc/passwd"}}},
         "the server pointed to another address, which this client does not follow"},
        {"a redirect to another host", {307, "", {{"Location", elsewhere.base_url() + "/api/game/characters"}}},
         "the server pointed to another address, which this client does not follow"},
        {"a refusal", {503, "", {}}, "the server refused to give it (503 Service Unavailable)"},
        {"no list", {200, "[{}]", {}}, "the server's answer is not a list of characters"},
        // Last: the trickle holds the server's one thread a little past the client's time-out.
        {"an answer at a byte per 50 ms", {200, "[" + one + "]", {}, false, std::chrono::milliseconds(50)},
         "the server did not answer in time"},
    };
    // Guards the current answer, which the test writes and the server's handler reads. Both are
    // declared before the server, so they outlive it.
    std::mutex mutex;
    Response current;
    yeln_test_http::Server game([&](const Request&) {
        std::lock_guard lock(mutex);
        return current;
    });
    auto client = *HttpClient::create(game.base_url(), game.base_url(), std::make_shared<SessionCookieSlot>());
    // The trickle needs seconds to finish; a time-out far shorter ends it first, however slow the machine.
    auto impatient = *HttpClient::create(game.base_url(), game.base_url(), std::make_shared<SessionCookieSlot>(), nullptr,
                                         std::chrono::milliseconds(300));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            current = c.answer;
        }
        // Only the trickled answer goes to the client with the short time-out: at 50 ms a byte,
        // about six bytes arrive within its 300 ms. The other rows use the default time-out, so a
        // slow machine can't turn their reason into a time-out.
        const auto list = (c.answer.trickle.count() > 0 ? impatient : client).list_characters();
        ASSERT_FALSE(list);
        // The translation works on the finished error text, not on a code, so rewording an error
        // in the client can break it. The raw message is printed on a mismatch for that reason.
        EXPECT_EQ(character_list_failure(list.error().message()), std::optional<std::string>(c.why))
            << list.error().message();
    }
    // The result alone would not show a request that was sent and then thrown away, so the other
    // host's log is checked too.
    EXPECT_TRUE(elsewhere.requests().empty());
    auto dead = *HttpClient::create("", "http://127.0.0.1:" + std::to_string(yeln_test_http::closed_port()),
                                    std::make_shared<SessionCookieSlot>());
    const auto unreachable = character_list_failure(dead.list_characters().error().message());
    ASSERT_TRUE(unreachable);
    // Only the start is compared, because the bracket holds the transport's own description of the
    // failure.
    EXPECT_TRUE(unreachable->starts_with("the server could not be reached (")) << *unreachable;
    // Other calls' errors are not the list's.
    EXPECT_EQ(character_list_failure("Character creation failed: taken"), std::nullopt);
    EXPECT_EQ(character_list_failure("Malformed payload: x"), std::nullopt);
}

TEST(HttpCalls, SocialListsRelationsAndRankings) {
    Servers s;
    // The character id is part of the table's key, so a call with a wrong or missing query gets
    // the default 404.
    const std::string target = "/api/game/social?characterId=0a1b2c3d-0000-4000-8000-00000000000a";
    const std::string entry = R"({"characterId":"c","name":"N","classId":1,"level":3,"regionResId":2,"online":true})";
    struct Case { std::string body; std::string expect; std::size_t friends; std::size_t blocked; };
    // A missing list counts as empty, but a null one is an error. One unusable entry fails the
    // whole answer, as with the level of -1 and the class of 2147483648, which is one more than a
    // signed 32-bit number can hold.
    const Case cases[] = {
        {"{}", "ok", 0, 0},
        {R"({"friendDetails":[)" + entry + "]}", "ok", 1, 0},
        {R"({"friendDetails":null})", "Failed to parse social response: error decoding response body", 0, 0},
        {R"({"blacklistDetails":[{"characterId":"c","name":"N","classId":1,"level":-1,"regionResId":2}]})",
         "Failed to parse social response: error decoding response body", 0, 0},
        {R"({"friendDetails":[{"characterId":"c","name":"N","classId":2147483648,"level":1,"regionResId":2}]})",
         "Failed to parse social response: error decoding response body", 0, 0},
    };
    for (const auto& c : cases) {
        s.set(target, 200, c.body);
        auto r = s.client.load_social(OWN);
        EXPECT_EQ(outcome(r), c.expect) << c.body;
        if (r) {
            // The pair holds friends first and blocked characters second.
            EXPECT_EQ(r->first.size(), c.friends);
            EXPECT_EQ(r->second.size(), c.blocked);
        }
    }
    s.set(target, 401, "");
    EXPECT_EQ(outcome(s.client.load_social(OWN)), "Load social status failed: 401 Unauthorized");

    // Adding by id and adding by name share this path and the error format, which gives both the
    // status and the server's text. They differ in the body, where the name goes under
    // "targetName" instead of "targetCharacterId".
    s.set("/api/game/social/relations", 404, "not found");
    EXPECT_EQ(outcome(s.client.add_social_relation(OWN, OTHER, "friend")),
              "Add social relation failed (404 Not Found): not found");
    EXPECT_EQ(outcome(s.client.add_social_relation_by_name(OWN, "Rival", "blacklist")),
              "Add social relation failed (404 Not Found): not found");
    EXPECT_EQ(s.game.requests().back().body,
              R"({"characterId":"0a1b2c3d-0000-4000-8000-00000000000a","targetName":"Rival","type":"blacklist"})");
    // Removal has a path of its own, and an empty body is accepted on success.
    s.set("/api/game/social/relations/remove", 200, "");
    EXPECT_EQ(outcome(s.client.remove_social_relation(OWN, OTHER, "friend")), "ok");
    EXPECT_EQ(s.game.requests().back().body,
              R"({"characterId":"0a1b2c3d-0000-4000-8000-00000000000a","targetCharacterId":)"
              R"("0a1b2c3d-0000-4000-8000-00000000000b","type":"friend"})");

    // 5000000000 is above 4294967295, the largest unsigned 32-bit number, so the test fails if
    // experience is ever narrowed to 32 bits.
    s.set("/api/game/rankings/levels", 200,
          R"([{"id":"a","name":"A","level":9,"experience":5000000000,"classId":1,"levelReachedAt":"t"}])");
    auto rows = s.client.load_level_rankings();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->at(0).experience, 5000000000);
    // A level written as 3.0 is refused although its value is whole: the number has to be written
    // as an integer.
    s.set("/api/game/rankings/levels", 200,
          R"([{"id":"a","name":"A","level":3.0,"experience":1,"classId":1,"levelReachedAt":"t"}])");
    EXPECT_EQ(outcome(s.client.load_level_rankings()), "Failed to parse rankings: error decoding response body");
}

TEST(HttpCalls, VersionCheck) {
    Servers s;
    struct Case { std::string latest; std::string minimum; bool available; bool required; std::string message; };
    const Case cases[] = {
        {"0.1.23", "0.1.0", false, false, "Client version 0.1.23 is up to date."},
        {"0.1.24", "0.1.0", true, false, "New version 0.1.24 available."},
        {"0.2.0", "0.2.0", true, true, "Update required. Please download version 0.2.0."},
        {" 0.1.24\\t", "0.1.0", true, false, "New version 0.1.24 available."},
        {"0.1", "0.1.0", false, false, "Client version 0.1.23 is up to date."},
        {"0.01.023", "", false, false, "Client version 0.1.23 is up to date."},
        {"v0.2.0", "0.1.0", true, false, "New version v0.2.0 available."},
        {"0.1.23.1", "0.1.0", true, false, "New version 0.1.23.1 available."},
        {"", "9.9.9", false, true, "Update required. Please download version ."},
    };
    // The manifest's address is passed whole and is not built from the client's base URLs.
    const std::string url = s.auth.base_url() + "/yeln-native/version.json";
    for (const auto& c : cases) {
        s.set("/yeln-native/version.json", 200,
              R"({"latestVersion":")" + c.latest + R"(","minimumVersion":")" + c.minimum + R"(","downloadUrl":" d "})");
        auto r = s.client.check_client_version(url);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(r->update_available, c.available) << c.latest;
        EXPECT_EQ(r->update_required, c.required) << c.latest;
        EXPECT_EQ(r->message, c.message);
        // The download address keeps its spaces, unlike the latest version.
        EXPECT_EQ(r->download_url, " d ");
        EXPECT_EQ(r->current_version, "0.1.23");
    }
    // A message in the manifest wins over the client's own text, even when it is empty.
    s.set("/yeln-native/version.json", 200, R"({"latestVersion":"1","minimumVersion":"1","downloadUrl":"d","message":""})");
    EXPECT_EQ(s.client.check_client_version(url)->message, "");
    // A manifest without a download address is refused as a whole, not filled in with a default.
    s.set("/yeln-native/version.json", 200, R"({"latestVersion":"1","minimumVersion":"1"})");
    EXPECT_EQ(outcome(s.client.check_client_version(url)), "Version manifest parse failed: error decoding response body");
    s.set("/yeln-native/version.json", 404, "");
    EXPECT_EQ(outcome(s.client.check_client_version(url)), "Version manifest returned status: 404 Not Found");
    EXPECT_TRUE(outcome(s.client.check_client_version("http://127.0.0.1:" + std::to_string(yeln_test_http::closed_port())))
                    .starts_with("Version manifest fetch failed: "));
}
