// Provisional codec until the protocol library's record lands.
#include "crash_reporting/report_codec.hpp"

#include <boost/json.hpp>

namespace yeln_client::crash_reporting {

// Turns a crash report into one line of compact JSON and back. Encoding writes the keys by hand in
// a fixed order and leaves the quoting and escaping of strings to Boost.JSON. Decoding looks up
// the same eleven keys by name, so their order does not matter and other keys are ignored. A
// missing key, a wrong type or an unknown kind gives an error string, never a half-filled report.
std::string encode_report(const CrashReport& r) {
    const auto str = [](const std::string& s) { return boost::json::serialize(boost::json::string(s)); };
    std::string out = "{";
    out += "\"schemaVersion\":" + std::to_string(r.schema_version);
    out += ",\"reportId\":" + str(r.report_id);
    out += ",\"runId\":" + str(r.run_id);
    out += std::string(",\"kind\":") + (r.kind == CrashKind::Panic ? "\"panic\"" : "\"uncleanExit\"");
    out += ",\"createdAtUnixSeconds\":" + std::to_string(r.created_at_unix_seconds);
    out += ",\"clientVersion\":" + str(r.client_version);
    out += ",\"operatingSystem\":" + str(r.operating_system);
    out += ",\"architecture\":" + str(r.architecture);
    out += ",\"requestedBackends\":" + str(r.requested_backends);
    out += ",\"reason\":" + str(r.reason);
    out += ",\"logTail\":" + str(r.log_tail);
    out += "}";
    return out;
}

std::expected<CrashReport, std::string> decode_report(std::string_view text) {
    boost::system::error_code ec;
    const auto value = boost::json::parse(text, ec);
    if (ec) return std::unexpected(ec.message());
    if (!value.is_object()) return std::unexpected(std::string("expected struct ClientCrashReport"));
    const auto& o = value.as_object();
    CrashReport r;
    // An empty string passes; only a missing key or a non-string value fails.
    const auto s = [&](const char* key, std::string& out) -> bool {
        auto it = o.find(key);
        if (it == o.end() || !it->value().is_string()) return false;
        out = std::string(it->value().as_string());
        return true;
    };
    const auto u = [&](const char* key) -> std::optional<std::uint64_t> {
        auto it = o.find(key);
        if (it == o.end()) return std::nullopt;
        if (it->value().is_uint64()) return it->value().as_uint64();
        // Boost.JSON parses an integer as int64 when it fits and as uint64 only above that, so
        // 1700000000 arrives here. A value of -1 is refused, and so is 1.0, which parses as a
        // double.
        if (it->value().is_int64() && it->value().as_int64() >= 0) return static_cast<std::uint64_t>(it->value().as_int64());
        return std::nullopt;
    };
    auto schema = u("schemaVersion");
    auto created = u("createdAtUnixSeconds");
    std::string kind;
    // Both numbers are tested before schema is dereferenced. The upper bound keeps the later
    // narrowing exact: 4294967296 would otherwise become 0.
    if (!schema || !created || *schema > UINT32_MAX || !s("reportId", r.report_id) || !s("runId", r.run_id) ||
        !s("kind", kind) || !s("clientVersion", r.client_version) || !s("operatingSystem", r.operating_system) ||
        !s("architecture", r.architecture) || !s("requestedBackends", r.requested_backends) ||
        !s("reason", r.reason) || !s("logTail", r.log_tail)) {
        return std::unexpected(std::string("invalid crash report"));
    }
    if (kind == "panic") {
        r.kind = CrashKind::Panic;
    } else if (kind == "uncleanExit") {
        r.kind = CrashKind::UncleanExit;
    } else {
        return std::unexpected(std::string("unknown variant"));
    }
    r.schema_version = static_cast<std::uint32_t>(*schema);
    r.created_at_unix_seconds = *created;
    return r;
}

}  // namespace yeln_client::crash_reporting
