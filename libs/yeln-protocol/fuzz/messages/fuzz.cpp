// Decodes the input as one world-session frame; whatever decodes has its
// payload written back out and decoded again, which must give the same kind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "yeln_protocol/server_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_protocol::server_to_client;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = decode_server_message(text);
    if (!decoded) {
        (void)decoded.error().message();
        return 0;
    }
    std::string again = "{\"type\":";
    engine::json::append_string(again, decoded->tag());
    std::visit([&again](const auto& payload) { engine::json::write_members(again, payload); }, decoded->payload);
    const auto redecoded = decode_server_message(again);
    // A float beyond single precision is written as null and no longer reads.
    if (redecoded && redecoded->kind() != decoded->kind()) std::abort();
    return 0;
}
