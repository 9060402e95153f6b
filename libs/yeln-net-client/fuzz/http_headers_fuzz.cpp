// Response headers come from servers: any header lines, in any order and
// with any bytes, must be collected and read without fault. Each line of the
// input (its line break kept) is one line as the HTTP library hands it over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "yeln_net_client/http/http_client.hpp"
#include "yeln_net_client/http/transport.hpp"

using namespace yeln_net_client;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    http::HttpResponse response{200, {}, ""};
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
        http::collect_header_line(response.headers, line);
        rest.remove_prefix(line.size());
    }
    for (const auto& [name, value] : response.headers)
        if (name.find(':') != std::string::npos || value.starts_with(' ')) std::abort();
    for (const std::string_view name : {"set-cookie", "content-type", "location", ""}) (void)response.header_values(name);
    static auto slot = std::make_shared<SessionCookieSlot>();
    static auto client = HttpClient::create("http://a", "http://g", slot);
    if (client) client->extract_cookie(response);
    return 0;
}
