#pragma once
// The four endpoint URLs, read once from the environment.

#include <string>
#include <string_view>

namespace yeln_net_client {

// The built-in origin (scheme and host only), a build setting.
std::string_view default_origin();

struct NetClientConfig {
    std::string auth_url;
    std::string game_server_url;
    std::string websocket_url;
    std::string version_manifest_url;

    bool operator==(const NetClientConfig&) const = default;

    // From YELN_GAME_SERVER_URL, YELN_WEBSOCKET_URL, YELN_AUTH_URL and
    // YELN_VERSION_MANIFEST_URL, each taken unchanged when set; never fails.
    static NetClientConfig from_env();
    static std::string websocket_url_from_server_base(std::string_view base);
};

}  // namespace yeln_net_client
