// The run marker, the pending crash reports and the log tail are read back
// from disk, where anything may have been left: any bytes must be read
// without fault. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crash_reporting/crash_session.hpp"
#include "yeln_protocol/crash_report.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0: (void)yeln_client::crash_reporting::RunMarker::parse(text); break;
        case 1: (void)yeln_protocol::crash_report::decode_crash_report(text); break;
        case 2: (void)yeln_client::crash_reporting::sanitize_text(text); break;
    }
    return 0;
}
