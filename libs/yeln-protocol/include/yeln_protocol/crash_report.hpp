#pragma once

// The crash report the client stores and uploads.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "engine/json/record.hpp"

namespace yeln_protocol::crash_report {

enum class ClientCrashKind : std::uint8_t { Panic, UncleanExit };

struct ClientCrashReport {
    std::uint32_t schema_version = 1;
    std::string report_id;
    std::string run_id;
    ClientCrashKind kind = ClientCrashKind::Panic;
    std::uint64_t created_at_unix_seconds = 0;
    std::string client_version;
    std::string operating_system;
    std::string architecture;
    std::string requested_backends;
    std::string reason;
    std::string log_tail;
    friend bool operator==(const ClientCrashReport&, const ClientCrashReport&) = default;
};

// Compact JSON, all keys in table order: the pending file and the upload body.
std::string encode_crash_report(const ClientCrashReport& report);
// The whole text of a pending-report file.
std::expected<ClientCrashReport, engine::json::Error> decode_crash_report(std::string_view text);

const engine::json::EnumDesc& json_enum_desc(const ClientCrashKind*);
const engine::json::RecordDesc& json_record_desc(const ClientCrashReport*);

}  // namespace yeln_protocol::crash_report
