/*
 * Turns a client crash report into JSON text and back. encode_crash_report and decode_crash_report
 * both work from the ClientCrashReport table, so a key changed there changes for both directions
 * at once.
 */
#include "yeln_protocol/crash_report.hpp"

namespace yeln_protocol::crash_report {

using namespace engine::json;

const EnumDesc& json_enum_desc(const ClientCrashKind*) {
    // Words match the enumerators by position: index 0 is written as "panic" and index 1 as
    // "uncleanExit".
    static constexpr std::string_view wire[] = {"panic", "uncleanExit"};
    static constexpr EnumDesc desc = enumeration("ClientCrashKind", wire);
    return desc;
}

const RecordDesc& json_record_desc(const ClientCrashReport*) {
    using T = ClientCrashReport;
    // All rows are marked required, including schema_version, so a new row of that kind would also
    // be demanded of reports written before it existed.
    static constexpr FieldDesc fields[] = {
        required<&T::schema_version>("schemaVersion"),
        required<&T::report_id>("reportId"),
        required<&T::run_id>("runId"),
        required<&T::kind>("kind"),
        required<&T::created_at_unix_seconds>("createdAtUnixSeconds"),
        required<&T::client_version>("clientVersion"),
        required<&T::operating_system>("operatingSystem"),
        required<&T::architecture>("architecture"),
        required<&T::requested_backends>("requestedBackends"),
        required<&T::reason>("reason"),
        required<&T::log_tail>("logTail"),
    };
    static constexpr RecordDesc desc = record("ClientCrashReport", fields);
    return desc;
}

std::string encode_crash_report(const ClientCrashReport& report) { return to_text(report); }

// A failed read comes back as the Error inside the expected, so test the result before using the
// report.
std::expected<ClientCrashReport, Error> decode_crash_report(std::string_view text) {
    return from_text<ClientCrashReport>(text);
}

}  // namespace yeln_protocol::crash_report
