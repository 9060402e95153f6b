#pragma once
// One HTTP service connection: a blocking client with its own cookie store,
// the fixed connect and request time-outs, TLS verification left on and the
// system's proxy variables honoured. Used from one thread at a time.
// Redirects are followed only within the request's origin (scheme, host and
// port), so a body never travels to another host or from HTTPS to HTTP; only
// http and https URLs are fetched, on every hop.

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yeln_net_client::http {

enum class Method { Get, Post };

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    Method method = Method::Get;
    std::string url;
    HeaderList headers;
    std::optional<std::string> body;  // sent as given; set content-type through headers
    // Replaces the service's request time-out for this request.
    std::optional<std::chrono::milliseconds> timeout;
};

struct HttpResponse {
    long status = 0;
    HeaderList headers;  // in arrival order, names as received
    std::string body;

    // The values of every header with this name (case-insensitive), in order.
    std::vector<std::string> header_values(std::string_view name) const;
};

inline constexpr std::chrono::seconds CONNECT_TIMEOUT{5};
inline constexpr std::chrono::seconds REQUEST_TIMEOUT{15};
// Every answer of the API fits well within these; a larger one is a broken or
// hostile peer, refused before it fills the memory.
inline constexpr std::size_t MAX_RESPONSE_BODY_BYTES = 4 * 1024 * 1024;
inline constexpr std::size_t MAX_RESPONSE_HEADER_BYTES = 64 * 1024;

// How the transport's own failures begin, for callers that tell them apart.
inline constexpr std::string_view TIMED_OUT = "the request timed out";
inline constexpr std::string_view BODY_TOO_LARGE = "the response body is larger than 4 MiB";
inline constexpr std::string_view HEADERS_TOO_LARGE = "the response headers are larger than 64 KiB";
inline constexpr std::string_view REDIRECT_REFUSED = "refused a redirect to another origin";
inline constexpr std::string_view SCHEME_REFUSED = "unsupported URL scheme";

class HttpService {
public:
    // Fails only when the HTTP library cannot make a client. Raising `stop`
    // aborts the request in flight and every later one.
    // `request_timeout` bounds each request without a time-out of its own.
    static std::expected<HttpService, std::string> create(std::shared_ptr<const std::atomic<bool>> stop = nullptr,
                                                          std::chrono::milliseconds request_timeout = REQUEST_TIMEOUT);
    HttpService(HttpService&&) noexcept;
    HttpService& operator=(HttpService&&) noexcept;
    ~HttpService();

    // No response at all (bad URL, name resolution, connection, TLS, time-out)
    // gives the library's description of the failure; a URL of another scheme
    // than http or https, or a redirect to another origin, says so.
    std::expected<HttpResponse, std::string> send(const HttpRequest& request);

private:
    std::expected<HttpResponse, std::string> send_once(const HttpRequest& request, std::chrono::milliseconds timeout);
    struct Impl;
    explicit HttpService(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The standard reason phrase ("Not Found"), empty for unknown codes.
std::string_view reason_phrase(long status);
// "404 Not Found": the status as its number, a blank and its reason phrase.
std::string status_text(long status);

// One header line of a response as the HTTP library hands it over, added to
// `headers` ("Name: value" with its line break); a new status line (after a
// 100 Continue or a redirect) starts the list again, so only the final
// response's headers remain.
void collect_header_line(HeaderList& headers, std::string_view line);

// Whether two absolute URLs share scheme, host and port (default ports filled in).
bool same_origin(const std::string& from, const std::string& to);

// Every trailing "/" removed.
std::string trim_trailing_slashes(std::string_view url);

}  // namespace yeln_net_client::http
