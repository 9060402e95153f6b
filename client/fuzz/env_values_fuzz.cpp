// Environment values are typed by whoever starts the client: any value of
// the log directives, the frame cap, the endpoint URLs and the probe
// switches must be read without fault, both through the pure readers and
// through the environment. The first byte picks the variable, the rest
// (cut at its first NUL, as the environment would) is its value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/env_switch.hpp"
#include "diagnostics/frame_limiter.hpp"
#include "engine/log/log.hpp"
#include "yeln_net_client/config.hpp"
#include "yeln_net_client/http/http_client.hpp"
#include "yeln_net_client/http/transport.hpp"
#include "yeln_net_client/websocket/ws_url.hpp"

namespace {

namespace fl = yeln_client::frame_limiter;
namespace net = yeln_net_client;

void log_directives(const std::string& value) {
    const auto filter = engine::log::Filter::parse(value);
    for (const std::string_view target :
         {std::string_view(), std::string_view("yeln_client"), std::string_view("yeln_client::net::ws"), std::string_view(value)})
        (void)filter.enabled(engine::log::Level::Debug, target);
    (void)filter.min_level();
    ::setenv("YELN_LOG", value.c_str(), 1);
    engine::log::init_from_env();
}

void fps_cap(const std::string& value) {
    const auto cap = fl::parse_env_cap(value);
    if (cap.cap && !(*cap.cap > 0.0)) std::abort();
    (void)fl::configured_mode_from(value, nullptr);
    ::setenv("YELN_FPS_CAP", value.c_str(), 1);
    (void)fl::configured_mode(nullptr);
    (void)fl::configured_fps_cap_hz(nullptr);
}

void url(const std::string& value, std::uint8_t which) {
    static constexpr const char* NAMES[] = {"YELN_GAME_SERVER_URL", "YELN_WEBSOCKET_URL", "YELN_AUTH_URL",
                                            "YELN_VERSION_MANIFEST_URL"};
    ::setenv(NAMES[which % 4], value.c_str(), 1);
    const auto config = net::NetClientConfig::from_env();
    ::unsetenv(NAMES[which % 4]);
    (void)net::websocket::parse_ws_url(value);
    (void)net::websocket::parse_ws_url(config.websocket_url);
    (void)net::websocket::parse_ws_url(net::NetClientConfig::websocket_url_from_server_base(value));
    (void)net::websocket::parse_ws_url(net::websocket::session_url(value, "00000000-0000-0000-0000-000000000001"));
    (void)net::http::same_origin(value, config.game_server_url);
    (void)net::http::same_origin(net::http::trim_trailing_slashes(value), value);
    (void)net::HttpClient::create(config.auth_url, config.game_server_url, std::make_shared<net::SessionCookieSlot>());
}

void probe_switch(const std::string& value) {
    namespace sw = yeln_client::env_switch;
    (void)sw::switch_in(value, true, {"1", "on"});
    (void)sw::switch_in(value, false, {"1", "on"});
    (void)sw::flag_value(value, true);
    ::setenv("YELN_SKIP_TERRAIN", value.c_str(), 1);
    (void)sw::switch_on("YELN_SKIP_TERRAIN");
    (void)sw::flag("YELN_SKIP_TERRAIN", false);
    ::unsetenv("YELN_SKIP_TERRAIN");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The warnings about bad values are formatted and filtered, not printed.
    static const bool quiet = (engine::log::set_stderr_output(false), true);
    (void)quiet;
    if (size < 1) return 0;
    std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
    value.resize(std::string_view(value).find('\0') == std::string_view::npos ? value.size() : value.find('\0'));
    switch (data[0] % 4) {
        case 0: log_directives(value); break;
        case 1: fps_cap(value); break;
        case 2: url(value, static_cast<std::uint8_t>(data[0] >> 2)); break;
        default: probe_switch(value); break;
    }
    return 0;
}
