#pragma once
// The pending-report file form: the protocol's crash-report record as compact JSON.

#include <expected>
#include <string>
#include <string_view>

#include "crash_reporting/crash_session.hpp"

namespace yeln_client::crash_reporting {

struct CrashReport {
    std::uint32_t schema_version = 1;
    std::string report_id;
    std::string run_id;
    CrashKind kind = CrashKind::Panic;
    std::uint64_t created_at_unix_seconds = 0;
    std::string client_version;
    std::string operating_system;
    std::string architecture;
    std::string requested_backends;
    std::string reason;
    std::string log_tail;
};

std::string encode_report(const CrashReport& report);
// The whole text of a report file: one report and nothing but white space after it.
std::expected<CrashReport, std::string> decode_report(std::string_view text);

}  // namespace yeln_client::crash_reporting
