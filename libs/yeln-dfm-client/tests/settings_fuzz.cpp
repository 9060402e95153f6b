/*
 * Feeds arbitrary bytes to the settings parser and demands that each accepted record survives
 * writing and reading.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "yeln_dfm_client/controller/option_plus.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto parsed = yeln_dfm_client::controller::option_plus::parse_settings(text)) {
        // Whatever parses must write and read back to the same record.
        auto again = yeln_dfm_client::controller::option_plus::parse_settings(
            yeln_dfm_client::controller::option_plus::serialize_settings(*parsed));
        // A lost field, a changed value or output the parser refuses stops the run here.
        if (!again || !(*again == *parsed)) __builtin_trap();
    }
    return 0;
}
