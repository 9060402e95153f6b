/*
 * Tests how the client's addresses are read from environment variables, defaulted and derived from
 * one another, and how errors are worded. The first test changes the variables step by step and
 * calls from_env again each time, so its later checks depend on what earlier steps set.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "yeln_net_client/config.hpp"
#include "yeln_net_client/error.hpp"

using namespace yeln_net_client;

namespace {
// The environment belongs to the whole process, so the variables are cleared on entry and again on
// exit, even when an ASSERT returns early.
struct EnvGuard {
    EnvGuard() { clear(); }
    ~EnvGuard() { clear(); }
    static void clear() {
        for (const char* v : {"YELN_GAME_SERVER_URL", "YELN_WEBSOCKET_URL", "YELN_AUTH_URL", "YELN_VERSION_MANIFEST_URL"}) {
            ::unsetenv(v);
        }
    }
};
}  // namespace

TEST(NetClientConfig, DefaultsAndDerivations) {
    EnvGuard guard;
    const std::string origin(default_origin());
    ASSERT_TRUE(origin.starts_with("https://"));
    auto c = NetClientConfig::from_env();
    EXPECT_EQ(c.game_server_url, origin);
    EXPECT_EQ(c.auth_url, origin);
    EXPECT_EQ(c.websocket_url, "wss://" + origin.substr(8) + "/world");
    EXPECT_EQ(c.version_manifest_url, origin + "/yeln-native/version.json");

    ::setenv("YELN_GAME_SERVER_URL", "http://127.0.0.1:8080/", 1);
    ::setenv("YELN_AUTH_URL", "https://auth.example//", 1);
    c = NetClientConfig::from_env();
    // http becomes ws and the trailing slash is dropped before /world is added.
    EXPECT_EQ(c.websocket_url, "ws://127.0.0.1:8080/world");
    EXPECT_EQ(c.auth_url, "https://auth.example//");  // kept as given
    // The manifest address follows the auth URL, not the game server, and loses both trailing
    // slashes.
    EXPECT_EQ(c.version_manifest_url, "https://auth.example/yeln-native/version.json");

    ::setenv("YELN_WEBSOCKET_URL", "wss://ws.example/x", 1);
    ::setenv("YELN_GAME_SERVER_URL", "", 1);
    c = NetClientConfig::from_env();
    EXPECT_EQ(c.websocket_url, "wss://ws.example/x");
    // A variable set to an empty string counts as given and does not fall back to the default.
    EXPECT_EQ(c.game_server_url, "");

    ::setenv("YELN_GAME_SERVER_URL", "\xFF", 1);  // not Unicode: absent
    ::unsetenv("YELN_WEBSOCKET_URL");
    c = NetClientConfig::from_env();
    EXPECT_EQ(c.game_server_url, origin);
}

TEST(NetClientConfig, WebsocketUrlFromServerBase) {
    struct Case { const char* base; const char* ws; };
    const Case cases[] = {
        {"https://h.example/api/", "wss://h.example/api/world"},
        {"http://h:1//", "ws://h:1/world"},
        {"HTTPS://h", "HTTPS://h/world"},
        {"", "/world"},
        {"h.example", "h.example/world"},
    };
    for (const auto& c : cases) EXPECT_EQ(NetClientConfig::websocket_url_from_server_base(c.base), c.ws) << c.base;
}

TEST(NetError, DisplayAndDebugForms) {
    EXPECT_EQ(NetError::http("timed out").message(), "timed out");
    EXPECT_EQ(NetError::ws("closed").message(), "WebSocket error: closed");
    EXPECT_EQ(NetError::serialization("Missing displayName in login response").message(),
              "Serialization error: Missing displayName in login response");
    EXPECT_EQ(NetError::internal("x").message(), "Internal error: x");
    // The debug form names the kind and escapes quotes inside the text.
    EXPECT_EQ(NetError::ws("a \"b\"").debug(), "Ws(\"a \\\"b\\\"\")");
}
