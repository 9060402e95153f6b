// Response bodies and headers come from servers: any bytes must be read
// without fault. The first byte picks the reader, the rest is the body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/json/record.hpp"
#include "yeln_net_client/http/http_client.hpp"

using namespace yeln_net_client;

// Hands everything after the selector byte to one reader and drops the result: a refused body is a
// normal outcome, only a crash counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a selector byte, size - 1 would wrap around to a huge length.
    if (size < 1) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 9) {
        case 0: (void)read_version_manifest_body(body); break;
        case 1: (void)read_login_body(body); break;
        // The selector's top bit doubles as the success flag: 2 % 9 = 2 passes false, 128 % 9 = 2
        // passes true.
        case 2: (void)read_website_login_body((data[0] & 0x80) != 0, body); break;
        case 3: (void)ticket_login_failure(body); break;
        case 4: (void)engine::json::from_text<std::vector<yeln_protocol::character::CharacterDto>>(body); break;
        case 5: (void)engine::json::from_text<yeln_protocol::character::CharacterDto>(body); break;
        case 6: (void)engine::json::from_text<SocialResponse>(body); break;
        case 7: (void)engine::json::from_text<std::vector<RankingsRowDto>>(body); break;
        case 8: {
            // Built once and reused, so the slot can still hold a cookie from an earlier input.
            static auto client = HttpClient::create("http://a", "http://g", std::make_shared<SessionCookieSlot>());
            if (!client) return 0;
            http::HttpResponse response{200, {{"Set-Cookie", std::string(body)}, {"set-cookie", "second=1"}}, ""};
            client->extract_cookie(response);
            break;
        }
    }
    return 0;
}
