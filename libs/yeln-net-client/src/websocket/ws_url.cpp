/*
 * Cuts URLs into the parts needed to connect, and holds small helpers for cookies, session URLs
 * and header values. parse_ws_url judges the scheme, leaves the cutting to split_url, then checks
 * the port and builds the request target. cookie_host_matches uses split_url too, so hosts are
 * read by the same rules. Failures come back as text in the expected.
 */
#include "yeln_net_client/websocket/ws_url.hpp"

#include "engine/core/text.hpp"

namespace yeln_net_client::websocket {

namespace {

// An absolute URL of any scheme cut at its parts: the host (IPv6 without
// brackets), the port as written and the rest from the path on.
struct UrlParts {
    std::string host;
    std::string_view port_text;
    std::string_view target;
};

std::expected<UrlParts, std::string> split_url(std::string_view url) {
    UrlParts out;
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::unexpected(std::string("relative URL without a base"));
    std::string_view rest = url.substr(scheme_end + 3);
    const auto authority_end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authority_end);
    out.target = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::unexpected(std::string("invalid IPv6 address"));
        out.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::unexpected(std::string("invalid port"));
            out.port_text = after.substr(1);
        }
    } else {
        // Without a colon, rfind gives npos and substr takes the whole authority as the host.
        const auto colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) out.port_text = authority.substr(colon + 1);
    }
    if (out.host.empty()) return std::unexpected(std::string("empty host"));
    for (unsigned char c : out.host) {
        if (c <= 0x20 || c == 0x7F || c == '/' || c == '\\') return std::unexpected(std::string("invalid domain character"));
    }
    return out;
}

}  // namespace

std::expected<WsUrl, std::string> parse_ws_url(std::string_view url) {
    WsUrl out;
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::unexpected(std::string("relative URL without a base"));
    // The scheme is judged before anything else of the URL.
    const std::string scheme = engine::text::ascii_lower(url.substr(0, scheme_end));
    if (scheme == "wss") {
        out.secure = true;
    } else if (scheme != "ws") {
        return std::unexpected("unsupported URL scheme: " + scheme);
    }
    auto parts = split_url(url);
    if (!parts) return std::unexpected(parts.error());
    out.host = std::move(parts->host);
    const std::string_view port_text = parts->port_text;
    std::string_view target = parts->target;
    if (!port_text.empty()) {
        // Parsed in 32 bits so that 65536 is seen and refused before the narrowing cast, which
        // would turn it into 0. Signs are refused separately, so +80 is no port.
        auto port = engine::text::parse_int<std::uint32_t>(port_text);
        if (!port || *port > 65535 || port_text.front() == '+' || port_text.front() == '-') {
            return std::unexpected(std::string("invalid port number"));
        }
        out.port = static_cast<std::uint16_t>(*port);
    } else {
        out.port = out.secure ? 443 : 80;
    }
    // The fragment is never sent.
    if (const auto hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
    if (target.empty()) {
        out.target = "/";
    } else if (target.front() == '?') {
        out.target = "/" + std::string(target);
    } else {
        out.target = std::string(target);
    }
    for (unsigned char c : out.target) {
        if (c <= 0x20 || c == 0x7F) return std::unexpected(std::string("invalid character in URL path"));
    }
    return out;
}

// Compares hosts only, ignoring ASCII case; scheme, port and path may differ. If either URL cannot
// be split, the answer is false.
bool cookie_host_matches(std::string_view cookie_url, std::string_view world_url) {
    const auto from = split_url(cookie_url);
    const auto to = split_url(world_url);
    return from && to && engine::text::ascii_iequals(from->host, to->host);
}

std::string session_url(std::string_view world_url, std::string_view character_id) {
    return std::string(world_url) + "?characterId=" + std::string(character_id);
}

// Tab is the one control character let through. Bytes from 128 up pass as well, and so does an
// empty value.
bool is_valid_header_value(std::string_view value) {
    for (unsigned char c : value) {
        if ((c < 32 && c != '\t') || c == 127) return false;
    }
    return true;
}

}  // namespace yeln_net_client::websocket
