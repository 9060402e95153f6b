/*
 * Feeds arbitrary bytes to the login preferences parser: accepted text must survive writing and a
 * second parse unchanged, otherwise the trap ends the run as a crash.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "yeln_dfm_client/controller/login.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_dfm_client::controller::login;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto parsed = parse_login_preferences(text)) {
        // Whatever is accepted writes and reads back the same.
        auto again = parse_login_preferences(serialize_login_preferences(*parsed));
        if (!again || !(*again == *parsed)) __builtin_trap();
    }
    return 0;
}
