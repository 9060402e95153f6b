/*
 * Builds the client's server addresses from environment variables, with fallbacks that depend on
 * each other: the websocket address on the game server's, the manifest address on the auth
 * server's.
 */
#include "yeln_net_client/config.hpp"

#include "engine/core/env.hpp"

#ifndef YELN_DEFAULT_SERVER_ORIGIN
#define YELN_DEFAULT_SERVER_ORIGIN "https://game.yeln.example"
#endif

namespace yeln_net_client {

std::string_view default_origin() { return YELN_DEFAULT_SERVER_ORIGIN; }

std::string NetClientConfig::websocket_url_from_server_base(std::string_view base) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    // The cut removes the 8 characters of the https prefix or the 7 of the http one, so port and
    // path survive the change of scheme. The match is case-sensitive; any other base just gains
    // "/world".
    if (base.starts_with("https://")) return "wss://" + std::string(base.substr(8)) + "/world";
    if (base.starts_with("http://")) return "ws://" + std::string(base.substr(7)) + "/world";
    return std::string(base) + "/world";
}

NetClientConfig NetClientConfig::from_env() {
    NetClientConfig config;
    config.game_server_url = engine::env::var("YELN_GAME_SERVER_URL").value_or(std::string(default_origin()));
    // Must come after game_server_url is set, since the fallback is derived from it.
    config.websocket_url = engine::env::var("YELN_WEBSOCKET_URL")
                               .value_or(websocket_url_from_server_base(config.game_server_url));
    config.auth_url = engine::env::var("YELN_AUTH_URL").value_or(std::string(default_origin()));
    if (auto manifest = engine::env::var("YELN_VERSION_MANIFEST_URL")) {
        config.version_manifest_url = *manifest;
    } else {
        std::string_view auth = config.auth_url;
        while (!auth.empty() && auth.back() == '/') auth.remove_suffix(1);
        config.version_manifest_url = std::string(auth) + "/yeln-native/version.json";
    }
    return config;
}

}  // namespace yeln_net_client
