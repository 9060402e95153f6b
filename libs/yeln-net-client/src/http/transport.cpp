/*
 * Sends HTTP requests through libcurl and hands back either the response or an error text.
 * HttpService::send sets one deadline for the whole exchange, checks the URL's scheme and calls
 * send_once for each hop; send_once configures the easy handle and perform drives it through the
 * multi handle, while append_header and append_body fill the response and stop it at the size
 * limits. Redirects are followed here rather than by libcurl, and only within the same origin.
 * Both handles, with their cookies and open connections, are shared by every send of a service, so
 * two sends must not overlap.
 */
#include "yeln_net_client/http/transport.hpp"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

#include "engine/core/text.hpp"

namespace yeln_net_client::http {

// Matches names without regard to ASCII case and keeps the order received, so a header sent twice,
// such as Set-Cookie, gives two entries; no match gives an empty vector.
std::vector<std::string> HttpResponse::header_values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : headers) {
        if (engine::text::ascii_iequals(k, name)) out.push_back(v);
    }
    return out;
}

struct HttpService::Impl {
    CURL* curl = nullptr;
    CURLM* multi = nullptr;
    std::shared_ptr<const std::atomic<bool>> stop;
    std::chrono::milliseconds request_timeout{REQUEST_TIMEOUT};
    ~Impl() {
        if (multi != nullptr) curl_multi_cleanup(multi);
        if (curl != nullptr) curl_easy_cleanup(curl);
    }
};

namespace {

bool global_init() {
    // A function-local static runs the initialisation once, even with several threads calling, and
    // remembers the outcome: after a failure each later create fails too, without another try.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

static_assert(MAX_RESPONSE_BODY_BYTES == 4 * 1024 * 1024 && MAX_RESPONSE_HEADER_BYTES == 64 * 1024,
              "the messages name the limits");

// Where one transfer's answer goes, and whether it passed a limit (a callback
// that takes less than it is given stops the transfer).
struct Received {
    std::string* body = nullptr;
    HeaderList* headers = nullptr;
    std::size_t header_bytes = 0;  // every header line of the transfer
    bool body_too_large = false;
    bool headers_too_large = false;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* received = static_cast<Received*>(user);
    const std::size_t n = size * count;
    // The stored size never passes the limit, so the subtraction cannot wrap. With 4,194,000 bytes
    // stored, 304 remain: a chunk of 304 is appended, one of 305 is refused whole.
    if (n > MAX_RESPONSE_BODY_BYTES - received->body->size()) {
        received->body_too_large = true;
        return 0;
    }
    received->body->append(data, n);
    return n;
}

std::size_t append_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* received = static_cast<Received*>(user);
    const std::string_view line(data, size * count);
    received->header_bytes += line.size();
    // The count runs over the whole transfer and is not reset when collect_header_line clears the
    // list at a new status line, so a long run of interim responses meets the limit as well.
    if (received->header_bytes > MAX_RESPONSE_HEADER_BYTES) {
        received->headers_too_large = true;
        return 0;
    }
    collect_header_line(*received->headers, line);
    return size * count;
}

// Called by the HTTP library while a transfer runs: a raised stop flag aborts
// the transfer.
int check_stop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* stop = static_cast<const std::atomic<bool>*>(user);
    return stop != nullptr && stop->load() ? 1 : 0;
}

// How long one wait for socket activity lasts: a stop is seen within it even
// when the peer is silent.
constexpr int STOP_POLL_MS = 20;

// Runs the handle's transfer to its end, looking at the stop flag between
// waits; CURLE_ABORTED_BY_CALLBACK when the flag stopped it.
CURLcode perform(CURLM* multi, CURL* curl, const std::atomic<bool>* stop) {
    // From here to curl_multi_remove_handle the loop is left by break, never by return: a handle
    // left attached could not be added again for the next send.
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (int running = 1;;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        // curl_multi_perform only says that nothing runs any more; success or failure of the
        // transfer itself comes as a CURLMSG_DONE message, without which the result would stay
        // CURLE_OK.
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl) result = message->data.result;
            }
            break;
        }
        if (stop != nullptr && stop->load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, STOP_POLL_MS, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi, curl);
    return result;
}

struct UrlHandle {
    CURLU* url = curl_url();
    ~UrlHandle() { curl_url_cleanup(url); }
    std::optional<std::string> part(CURLUPart which, unsigned flags = 0) const {
        char* out = nullptr;
        if (curl_url_get(url, which, &out, flags) != CURLUE_OK || out == nullptr) return std::nullopt;
        std::string text(out);
        curl_free(out);
        return text;
    }
};

// "scheme://host:port" of an absolute URL, lower-cased, the port always given.
std::optional<std::string> origin_of(const std::string& text) {
    UrlHandle handle;
    if (handle.url == nullptr || curl_url_set(handle.url, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    const auto scheme = handle.part(CURLUPART_SCHEME);
    const auto host = handle.part(CURLUPART_HOST);
    // CURLU_DEFAULT_PORT fills in the scheme's own port when the URL names none: an https URL
    // without a port gives ":443", so it compares equal to the same URL with the port written out.
    const auto port = handle.part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    return engine::text::ascii_lower(*scheme + "://" + *host + ":" + *port);
}

// The library speaks many protocols (file, ftp, dict, ...); the API is http
// and https only, on every hop.
constexpr const char* WEB_PROTOCOLS = "http,https";

// Why the URL is not fetched, or none when its scheme is http or https.
std::optional<std::string> refused_scheme(const std::string& text) {
    UrlHandle handle;
    if (handle.url == nullptr) return std::string("out of memory reading the URL");
    // CURLU_NON_SUPPORT_SCHEME lets a scheme unknown to libcurl through the parser, so that the
    // refusal below can name it; text without a scheme still ends here.
    if (curl_url_set(handle.url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return "not a valid URL: " + text;
    }
    const std::string scheme = engine::text::ascii_lower(handle.part(CURLUPART_SCHEME).value_or(""));
    if (scheme == "http" || scheme == "https") return std::nullopt;
    return std::string(SCHEME_REFUSED) + " \"" + scheme + "\": only http and https are fetched";
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

constexpr int MAX_REDIRECTS = 10;

}  // namespace

void collect_header_line(HeaderList& headers, std::string_view line) {
    // A status line opens a new header block, after an interim 100 response for example, so what
    // was collected before is dropped and only the last block's headers remain.
    if (line.starts_with("HTTP/")) {
        headers.clear();
        return;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Only the first colon separates, so a value may hold more of them: "Location: /a:b" becomes
    // "Location" and "/a:b". The blank line that ends the block has no colon and adds nothing.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
}

bool same_origin(const std::string& from, const std::string& to) {
    const auto a = origin_of(from);
    const auto b = origin_of(to);
    // Two URLs without a readable origin do not count as the same, so a target that cannot be
    // parsed is refused by send.
    return a && b && *a == *b;
}

HttpService::HttpService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete Impl to
// delete it. A moved-from service has no Impl, so send must not be called on it.
HttpService::HttpService(HttpService&&) noexcept = default;
HttpService& HttpService::operator=(HttpService&&) noexcept = default;
HttpService::~HttpService() = default;

std::expected<HttpService, std::string> HttpService::create(std::shared_ptr<const std::atomic<bool>> stop,
                                                            std::chrono::milliseconds request_timeout) {
    if (!global_init()) return std::unexpected(std::string("the HTTP library failed to initialise"));
    auto impl = std::make_unique<Impl>();
    impl->stop = std::move(stop);
    impl->request_timeout = request_timeout;
    impl->curl = curl_easy_init();
    impl->multi = curl_multi_init();
    if (impl->curl == nullptr || impl->multi == nullptr) {
        return std::unexpected(std::string("the HTTP library could not create a client"));
    }
    // An empty cookie file turns on the in-memory store of this handle only.
    curl_easy_setopt(impl->curl, CURLOPT_COOKIEFILE, "");
    return HttpService(std::move(impl));
}

std::expected<HttpResponse, std::string> HttpService::send(const HttpRequest& request) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers all hops: with 3000 ms allowed and 1200 ms spent on the first, the
    // second gets at most 1800 ms.
    const auto deadline = Clock::now() + request.timeout.value_or(impl_->request_timeout);
    HttpRequest hop = request;
    for (int redirects = 0;; ++redirects) {
        if (auto refused = refused_scheme(hop.url)) return std::unexpected(std::move(*refused));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Less than a millisecond left is cut to 0 and ends here. It must not reach send_once,
        // since libcurl takes a time-out of 0 as no limit.
        if (left.count() <= 0) return std::unexpected(std::string(TIMED_OUT));
        if (impl_->stop && impl_->stop->load()) return std::unexpected(std::string("the request was cancelled"));
        auto response = send_once(hop, left);
        if (!response || !is_redirect(response->status)) return response;
        char* location = nullptr;
        // With following switched off, libcurl gives here the absolute URL it would have gone to,
        // even for a relative Location. It is null without a Location, and the string belongs to
        // the handle, so it is copied before the next hop.
        curl_easy_getinfo(impl_->curl, CURLINFO_REDIRECT_URL, &location);
        if (location == nullptr) return response;
        const std::string target(location);
        // A redirect elsewhere would carry the body (a password, say) to a
        // host, or over a protocol, the caller never chose.
        if (!same_origin(hop.url, target)) {
            return std::unexpected(std::string(REDIRECT_REFUSED) + " (" + origin_of(target).value_or("unknown") + ")");
        }
        // Tested after a further redirect has arrived: ten are followed, making eleven requests at
        // most, and the eleventh redirect is the error.
        if (redirects == MAX_REDIRECTS) return std::unexpected(std::string("too many redirects"));
        // As browsers do: 303, and 301 or 302 after a POST, continue as a GET without the body.
        const bool keep_method = response->status == 307 || response->status == 308;
        if (!keep_method && hop.method == Method::Post) {
            hop.method = Method::Get;
            hop.body.reset();
            std::erase_if(hop.headers, [](const auto& h) { return engine::text::ascii_iequals(h.first, "content-type"); });
        }
        hop.url = target;
    }
}

std::expected<HttpResponse, std::string> HttpService::send_once(const HttpRequest& request,
                                                                std::chrono::milliseconds timeout) {
    CURL* curl = impl_->curl;
    HttpResponse response;
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
    const auto add_header = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (next == nullptr) return false;
        (void)headers.release();
        // After the first line the returned head is the same pointer as before, hence the release
        // first: a plain reset would free the list it is about to keep.
        headers.reset(next);
        return true;
    };
    bool has_content_type = false;
    for (const auto& [k, v] : request.headers) {
        has_content_type = has_content_type || engine::text::ascii_iequals(k, "content-type");
        if (!add_header(k + ": " + v)) return std::unexpected(std::string("out of memory building the request"));
    }
    // The HTTP library labels every POST as a form; a request that names no
    // type (a body-less POST) must go out with none.
    if (request.method == Method::Post && !has_content_type && !add_header("Content-Type:")) {
        return std::unexpected(std::string("out of memory building the request"));
    }
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(CONNECT_TIMEOUT).count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // Keeps libcurl from using signals for time-outs: signals act on the whole process, and the
    // command loop makes its HTTP calls on a helper thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, WEB_PROTOCOLS);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, WEB_PROTOCOLS);
    // The progress callback is called only while NOPROGRESS is off; without this line check_stop
    // would never run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_stop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(impl_->stop.get()));
    Received received{&response.body, &response.headers};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &received);
    // A body announced larger is refused before any of it comes.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MAX_RESPONSE_BODY_BYTES));
    if (request.method == Method::Post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        const std::string& body = request.body ? *request.body : std::string();
        // The size has to be set before CURLOPT_COPYPOSTFIELDS, which copies that many bytes;
        // otherwise it would stop at the first zero byte. A POST without a body goes out with
        // length 0.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    } else {
        // Also switches the reused handle back from an earlier POST.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    const CURLcode code = perform(impl_->multi, curl, impl_->stop.get());
    // The list and the error buffer die with this call while the handle lives on, so its pointers
    // to them are cleared.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    // The limit flags are tested before the code, because a callback that stops the transfer shows
    // up there only as a general write error.
    if (received.headers_too_large) return std::unexpected(std::string(HEADERS_TOO_LARGE));
    if (received.body_too_large || code == CURLE_FILESIZE_EXCEEDED) return std::unexpected(std::string(BODY_TOO_LARGE));
    if (code == CURLE_ABORTED_BY_CALLBACK) return std::unexpected(std::string("the request was cancelled"));
    if (code != CURLE_OK) {
        std::string text = error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(code));
        // Told apart by its callers: a server that answers too slowly.
        if (code == CURLE_OPERATION_TIMEDOUT) return std::unexpected(std::string(TIMED_OUT) + " (" + text + ")");
        return std::unexpected(std::move(text));
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

std::string_view reason_phrase(long status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 507: return "Insufficient Storage";
        case 511: return "Network Authentication Required";
        default: return "";
    }
}

std::string status_text(long status) {
    const auto phrase = reason_phrase(status);
    std::string out = std::to_string(status);
    // 404 becomes "404 Not Found", while 599, which has no phrase, stays "599" without a trailing
    // space.
    if (!phrase.empty()) {
        out += ' ';
        out += phrase;
    }
    return out;
}

// Removes all of them, so "api//" gives "api" and text made only of slashes gives an empty string.
std::string trim_trailing_slashes(std::string_view url) {
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    return std::string(url);
}

}  // namespace yeln_net_client::http
