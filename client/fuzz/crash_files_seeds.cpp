/*
 * Prepares inputs for the three crash file readers. The number given to selector_seed is the case
 * in the fuzz target's switch: 0 for the run marker, 1 for a crash report, 2 for the text
 * sanitizer.
 */
#include <cstdint>
#include <string_view>
#include <vector>

#include <yeln_fixture/fuzz_seed.hpp>

#include "crash_reporting/crash_session.hpp"
#include "yeln_protocol/crash_report.hpp"

using yeln_fixture::selector_seed;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    using namespace yeln_client::crash_reporting;
    // These values are positional, so they must follow the order of the marker's fields.
    RunMarker marker{"0a1b2c3d-0000-4000-8000-00000000000a", 5, "0.1.23", "linux", "x86_64", "Gl"};
    yeln_protocol::crash_report::ClientCrashReport report;
    report.report_id = "r";
    report.run_id = "run";
    report.kind = CrashKind::Panic;
    report.reason = "why";
    report.log_tail = "tail\n";
    // The first marker and the report come from the program's own encoders and so follow changes
    // of format; the second marker is written by hand to carry a negative start time.
    return {
        selector_seed(0, marker.to_json_pretty()),
        selector_seed(0, R"({"runId":"x","startedAtUnixSeconds":-1,"clientVersion":"v","operatingSystem":"o","architecture":"a","requestedBackends":"b"})"),
        selector_seed(1, yeln_protocol::crash_report::encode_crash_report(report)),
        selector_seed(2, "mail a@b.cc at C:\\Users\\Bob\\x and /home/al/y password=correct horse, Cookie: a=1; b=2\n"
                "{\"token\":\"t\\\"q\",\"api_key\":\"k\"} Authorization: Bearer x.y.z pwd: p"),
    };
}
