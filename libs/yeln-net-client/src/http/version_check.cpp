// The client version check against the static version manifest.

#include "engine/core/text.hpp"
#include "engine/json/record.hpp"
#include "yeln_net_client/http/http_client.hpp"
#include "yeln_protocol/version.hpp"

namespace yeln_net_client {

// The request's own 3000 ms replace the service's time-out, redirects included. The command loop
// logs an error from here and carries on with the login, so an unreachable manifest does not lock
// the player out.
std::expected<ClientVersionStatusChanged, NetError> HttpClient::check_client_version(std::string_view manifest_url) {
    http::HttpRequest request{http::Method::Get, std::string(manifest_url), {}, std::nullopt,
                              std::chrono::milliseconds(3000)};
    auto response = auth_client_.send(request);
    if (!response) return std::unexpected(NetError::http("Version manifest fetch failed: " + response.error()));
    if (response->status < 200 || response->status > 299) {
        return std::unexpected(NetError::http("Version manifest returned status: " + http::status_text(response->status)));
    }
    return read_version_manifest_body(response->body);
}

std::expected<ClientVersionStatusChanged, NetError> read_version_manifest_body(std::string_view body) {
    auto manifest = engine::json::from_text<VersionManifest>(body);
    // The parser's own error is dropped here; the caller sees only this fixed text.
    if (!manifest) return std::unexpected(NetError::http("Version manifest parse failed: error decoding response body"));

    ClientVersionStatusChanged status;
    status.current_version = std::string(CLIENT_VERSION);
    // Trimmed first, so a version of nothing but blanks counts as empty, and the tests below then
    // skip the comparison.
    status.latest_version = std::string(engine::text::trim(manifest->latest_version));
    status.minimum_version = std::string(engine::text::trim(manifest->minimum_version));
    status.download_url = manifest->download_url;
    using yeln_protocol::version::protocol_version_at_least;
    // Both flags can be true at once. An empty minimum or latest version leaves its flag false,
    // whatever CLIENT_VERSION is.
    status.update_required =
        !status.minimum_version.empty() && !protocol_version_at_least(CLIENT_VERSION, status.minimum_version);
    status.update_available =
        !status.latest_version.empty() && !protocol_version_at_least(CLIENT_VERSION, status.latest_version);
    // The manifest's own message wins even when an update is required. Without one, the required
    // case is tested before the available one, since both may hold.
    if (manifest->message) {
        status.message = *manifest->message;
    } else if (status.update_required) {
        status.message = "Update required. Please download version " + status.latest_version + ".";
    } else if (status.update_available) {
        status.message = "New version " + status.latest_version + " available.";
    } else {
        status.message = "Client version " + std::string(CLIENT_VERSION) + " is up to date.";
    }
    return status;
}

}  // namespace yeln_net_client
