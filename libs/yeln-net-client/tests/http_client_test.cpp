/*
 * Tests the transport under the game client's calls, and the cookie and header rules laid on top
 * of it. HttpService sends one request and gives back either a response or an error text;
 * HttpClient holds separate auth and game stores, builds their URLs and copies the session cookie
 * into a shared slot. Most tests run a small local server and read its request log afterwards, so
 * they check what was really sent as well as what came back. The limits on redirects, sizes,
 * schemes and cancelling are checked here with their exact error texts.
 */
#include <gtest/gtest.h>

#include <thread>

#include "yeln_net_client/http/http_client.hpp"
#include "yeln_test_http/server.hpp"

using namespace yeln_net_client;
using namespace yeln_net_client::http;

TEST(HttpTransport, StatusTextsAndSlashTrimming) {
    EXPECT_EQ(status_text(404), "404 Not Found");
    EXPECT_EQ(status_text(503), "503 Service Unavailable");
    // A code without a known phrase gives the bare number, with no space after it.
    EXPECT_EQ(status_text(299), "299");
    for (const char* base : {"http://h", "http://h/", "http://h///"}) EXPECT_EQ(trim_trailing_slashes(base), "http://h");
    // Nothing is left of a base made only of slashes, so a path appended to it stays a plain path.
    EXPECT_EQ(trim_trailing_slashes("/"), "");
}

TEST(HttpClient, VersionHeadersCookieSlotAndSeparateStores) {
    // Only the login sets a cookie here, so a cookie on the later list request must have come from
    // the game store.
    yeln_test_http::Server game([](const yeln_test_http::Request& r) {
        yeln_test_http::Response res{200, "{}", {}};
        if (r.target == "/api/login") res.headers["Set-Cookie"] = "sid=abc; Path=/; HttpOnly";
        return res;
    });
    // Sets a cookie of its own on every answer, which would turn up at the game server if the two
    // stores were shared.
    yeln_test_http::Server auth([](const yeln_test_http::Request&) {
        return yeln_test_http::Response{200, "{}", {{"Set-Cookie", "authonly=1"}}};
    });
    auto slot = std::make_shared<SessionCookieSlot>();
    // The extra slashes have to be trimmed, or the joined URL below would read "//api/login" and
    // miss the server's route.
    auto client = HttpClient::create(auth.base_url() + "///", game.base_url() + "/", slot);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->game_url("/api/login"), game.base_url() + "/api/login");

    // The auth call goes first on purpose: its cookie is already stored when the game requests are
    // sent, so a leak between the stores would show.
    ASSERT_TRUE(client->auth_client().send({Method::Post, client->auth_url("/api/auth/game-login"), {}, "{}", {}}));
    HttpRequest login{Method::Post, client->game_url("/api/login"), {{"content-type", "application/json"}}, "{}", {}};
    // The headers are added to this one request in place. A request that isn't passed through here
    // goes out without them, as the list request below shows.
    HttpClient::with_client_version_headers(login);
    auto response = client->game_client().send(login);
    ASSERT_TRUE(response);
    client->extract_cookie(*response);
    // The slot keeps the header's full text with its attributes, while the store sends only the
    // name and value back, as the "cookie" check further down shows.
    EXPECT_EQ(slot->get(), "sid=abc; Path=/; HttpOnly");
    ASSERT_TRUE(client->game_client().send({Method::Get, client->game_url("/api/game/characters"), {}, {}, {}}));

    const auto requests = game.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.at("x-yeln-client-version"), "0.1.23");
    EXPECT_EQ(requests[0].headers.at("x-yeln-protocol-version"), "3.14.0");
    EXPECT_EQ(requests[1].headers.count("x-yeln-client-version"), 0u);
    // The game store sends its own cookie back, never the auth server's.
    EXPECT_EQ(requests[1].headers.at("cookie"), "sid=abc");
    // The auth server's log is checked as well, because the version headers are meant for the game
    // server alone.
    EXPECT_EQ(auth.requests().at(0).headers.count("x-yeln-client-version"), 0u);
}

TEST(HttpClient, ExtractCookieRules) {
    auto slot = std::make_shared<SessionCookieSlot>();
    // These hosts are never contacted: the responses below are built by hand and passed straight
    // to extract_cookie.
    auto client = HttpClient::create("http://a", "http://g", slot);
    ASSERT_TRUE(client);
    // A response without the header leaves the slot as it was, here empty. The steps share one
    // slot, so each later expectation builds on the one before.
    HttpResponse none{200, {{"Content-Type", "application/json"}}, ""};
    client->extract_cookie(none);
    EXPECT_FALSE(slot->get().has_value());
    // The header name matches in either case, and the first of two cookies wins.
    HttpResponse two{200, {{"Set-Cookie", "first=1; Path=/"}, {"set-cookie", "second=2"}}, ""};
    client->extract_cookie(two);
    EXPECT_EQ(slot->get(), "first=1; Path=/");
    // A value with a control character is not taken, and the cookie stored before survives.
    HttpResponse bad{200, {{"Set-Cookie", "x=\x01"}}, ""};
    client->extract_cookie(bad);
    EXPECT_EQ(slot->get(), "first=1; Path=/");
    // An empty value does replace the old cookie, so callers have to tell an empty string from no
    // cookie at all.
    HttpResponse empty{200, {{"Set-Cookie", ""}}, ""};
    client->extract_cookie(empty);
    EXPECT_EQ(slot->get(), "");  // present but empty
}

TEST(HttpTransport, TransportFailuresGiveTheLibraryDescription) {
    auto service = HttpService::create();
    ASSERT_TRUE(service);
    auto refused = service->send({Method::Get, "http://127.0.0.1:" + std::to_string(yeln_test_http::closed_port()) + "/x", {}, {}, {}});
    ASSERT_FALSE(refused);
    // Only the presence of a text is checked, since its wording belongs to the library underneath.
    EXPECT_FALSE(refused.error().empty());
    // A URL that can't be parsed, or an empty one, comes back as an error result like any network
    // failure.
    EXPECT_FALSE(service->send({Method::Get, "not a url at all", {}, {}, {}}));
    EXPECT_FALSE(service->send({Method::Get, "", {}, {}, {}}));
}

TEST(HttpTransport, SameOriginRule) {
    struct Case { const char* from; const char* to; bool same; };
    const Case cases[] = {
        {"http://h:8/a", "http://h:8/b?x=1", true},
        {"https://H/a", "https://h:443/b", true},  // default port, host case
        {"http://h/a", "http://h:80/b", true},
        {"https://h/a", "http://h/b", false},      // never from HTTPS to HTTP
        {"https://h:443/a", "http://h:443/b", false},
        {"http://h/a", "https://h/b", false},
        {"http://h:8/a", "http://h:9/a", false},
        {"http://h/a", "http://evil.example/a", false},
        {"http://h/a", "not a url", false},
    };
    // The order is the page that redirects, then its target.
    for (const auto& c : cases) EXPECT_EQ(same_origin(c.from, c.to), c.same) << c.from << " -> " << c.to;
}

TEST(HttpTransport, RedirectsStayWithinTheOrigin) {
    // Would answer 200 if it were reached, so following the redirect could not pass for a failure.
    yeln_test_http::Server elsewhere([](const yeln_test_http::Request&) {
        return yeln_test_http::Response{200, "stolen", {}};
    });
    const std::string away = elsewhere.base_url();
    // The targets cover the redirect kinds: a 307 repeats the method and body, a 303 turns into a
    // GET without a body, "/loop" points to itself, and any other target leads to the second
    // server.
    yeln_test_http::Server server([&](const yeln_test_http::Request& r) {
        if (r.target == "/login") return yeln_test_http::Response{307, "", {{"Location", "/login-here"}}};
        if (r.target == "/login-here") return yeln_test_http::Response{200, "got:" + r.body, {}};
        if (r.target == "/moved") return yeln_test_http::Response{303, "", {{"Location", "/after"}}};
        if (r.target == "/after") return yeln_test_http::Response{200, r.method + ":" + r.body, {}};
        if (r.target == "/loop") return yeln_test_http::Response{302, "", {{"Location", "/loop"}}};
        return yeln_test_http::Response{307, "", {{"Location", away + "/login"}}};
    });
    auto service = HttpService::create();
    ASSERT_TRUE(service);
    const HeaderList json{{"content-type", "application/json"}};
    auto same = service->send({Method::Post, server.base_url() + "/login", json, "{\"password\":\"pw\"}", {}});
    ASSERT_TRUE(same) << same.error();
    EXPECT_EQ(same->status, 200);
    // The echoed body shows that the 307 repeated the POST in full. That is why a 307 to another
    // host matters: it would hand the password over.
    EXPECT_EQ(same->body, "got:{\"password\":\"pw\"}");
    auto seen_other = service->send({Method::Post, server.base_url() + "/moved", json, "body", {}});
    ASSERT_TRUE(seen_other);
    // The handler answers with the method, a colon and the body, so nothing after the colon means
    // the body was dropped.
    EXPECT_EQ(seen_other->body, "GET:");
    auto other = service->send({Method::Post, server.base_url() + "/elsewhere", json, "{\"password\":\"pw\"}", {}});
    ASSERT_FALSE(other);
    EXPECT_TRUE(other.error().starts_with("refused a redirect to another origin")) << other.error();
    // The refusal has to come before anything is sent, not after the other server has seen the
    // password.
    EXPECT_TRUE(elsewhere.requests().empty());
    // A redirect to itself stays within the origin, so the origin rule can't stop it; the call has
    // to end in an error instead of going round for good.
    EXPECT_FALSE(service->send({Method::Get, server.base_url() + "/loop", {}, {}, {}}));
}

TEST(HttpTransport, PostWithoutBodyOrTypeSendsNoContentType) {
    yeln_test_http::Server server([](const yeln_test_http::Request&) { return yeln_test_http::Response{204, "", {}}; });
    auto service = HttpService::create();
    ASSERT_TRUE(service);
    // No body here is std::nullopt, not an empty string, and no type is given, so the server must
    // see no content-type header. The second request shows that a type the caller does give is
    // passed on.
    ASSERT_TRUE(service->send({Method::Post, server.base_url() + "/api/game/logout", {}, std::nullopt, {}}));
    ASSERT_TRUE(service->send({Method::Post, server.base_url() + "/j", {{"content-type", "application/json"}}, "{}", {}}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.count("content-type"), 0u);
    EXPECT_EQ(requests[1].headers.at("content-type"), "application/json");
}

TEST(HttpTransport, StopFlagAbortsACallToAFrozenServer) {
    yeln_test_http::SilentServer frozen;
    // The flag is shared by the service and the thread that raises it, and it is atomic because
    // send() watches it while the other thread writes.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto service = HttpService::create(stop);
    ASSERT_TRUE(service);
    // Raises the flag after 200 ms, when send() is already waiting for the frozen server, so the
    // test covers a call in flight and not one refused at the start.
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop->store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    auto result = service->send({Method::Get, frozen.base_url() + "/x", {}, {}, {}});
    const auto took = std::chrono::steady_clock::now() - start;
    // Joined before the first ASSERT, because a failed ASSERT leaves the function and destroying a
    // thread that is still joinable ends the whole program.
    raiser.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "the request was cancelled");
    // The bound covers the 200 ms before the flag goes up and leaves 1300 ms for the call to
    // notice it.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    // Later calls are refused at once.
    EXPECT_FALSE(service->send({Method::Get, frozen.base_url() + "/y", {}, {}, {}}));
}

TEST(HttpTransport, ResponseBodiesAndHeadersHaveALimit) {
    // A thousand values of 100 bytes make 100,000 bytes before names are counted, well above the
    // limit of 64 KiB, which is 65,536 bytes.
    std::map<std::string, std::string> padding;
    for (int i = 0; i < 1000; ++i) padding["X-Pad-" + std::to_string(i)] = std::string(100, 'p');
    // The two body rows with a fixed size sit on either side of the limit: exactly the limit is
    // accepted, one byte more is refused. The endless body has no end to wait for, so it has to be
    // cut off while it is being read.
    const struct {
        const char* name;
        yeln_test_http::Response response;
        const char* error;  // none: answered
    } cases[] = {
        {"endless body", {200, std::string(64 * 1024, 'x'), {}, true}, "the response body is larger than 4 MiB"},
        {"announced body past the limit", {200, std::string(MAX_RESPONSE_BODY_BYTES + 1, 'x'), {}},
         "the response body is larger than 4 MiB"},
        {"body at the limit", {200, std::string(MAX_RESPONSE_BODY_BYTES, 'x'), {}}, nullptr},
        {"headers past the limit", {200, "ok", padding}, "the response headers are larger than 64 KiB"},
    };
    yeln_test_http::Server server([&](const yeln_test_http::Request& r) {
        // The target is the row's index after a slash: "/2" gives "2" and so the body at the
        // limit.
        return cases[std::stoul(r.target.substr(1))].response;
    });
    auto service = HttpService::create();
    ASSERT_TRUE(service);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        auto result = service->send({Method::Get, server.base_url() + "/" + std::to_string(i), {}, {}, {}});
        // A refusal that came only after a long read would fail here, even with the right error
        // text.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), c.error);
        } else {
            ASSERT_TRUE(result) << result.error();
            // Only the row at the limit gets this far, and its body has to arrive whole, not cut
            // short.
            EXPECT_EQ(result->body.size(), MAX_RESPONSE_BODY_BYTES);
        }
    }
}

TEST(HttpTransport, OnlyHttpAndHttpsAreFetched) {
    auto service = HttpService::create();
    ASSERT_TRUE(service);
    const std::string closed = "127.0.0.1:" + std::to_string(yeln_test_http::closed_port());
    // The network URLs point at a port where nothing listens, and the expected text names the
    // scheme, so a connection error can't pass for the refusal. The scheme is reported in lower
    // case, so FILE: gives "file".
    const std::pair<std::string, std::string> refused[] = {
        {"file:///etc/hostname", "file"}, {"FILE:///etc/hostname", "file"}, {"ftp://" + closed + "/x", "ftp"},
        {"dict://" + closed + "/x", "dict"}, {"gopher://" + closed + "/x", "gopher"}, {"ws://" + closed + "/world", "ws"},
    };
    for (const auto& [url, scheme] : refused) {
        SCOPED_TRACE(url);
        auto r = service->send({Method::Get, url, {}, {}, {}});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "unsupported URL scheme \"" + scheme + "\": only http and https are fetched");
    }
    // The manifest from a file: a clear error, not the file's text.
    auto client = HttpClient::create("http://" + closed, "http://" + closed, std::make_shared<SessionCookieSlot>());
    ASSERT_TRUE(client);
    // The same refusal has to come through the client's public call, with that call's own prefix
    // in front.
    auto manifest = client->check_client_version("file:///etc/hostname");
    ASSERT_FALSE(manifest);
    EXPECT_EQ(manifest.error().message(),
              "Version manifest fetch failed: unsupported URL scheme \"file\": only http and https are fetched");
}
