#pragma once
// Crash reporting: the run marker, pending reports beside the client log, the
// redaction of personal data, and the fatal-error hook.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "yeln_protocol/crash_report.hpp"

namespace yeln_client::platform {
class FileLock;
}

namespace yeln_client::crash_reporting {

// Each running client keeps its own marker, "yeln-client.running.<process id>.json",
// locked for as long as the process lives; an unlocked one belongs to a run
// that is gone. The name without a process id is an older client's.
inline constexpr std::string_view RUN_MARKER_PREFIX = "yeln-client.running";
inline constexpr std::string_view RUN_MARKER_SUFFIX = ".json";
inline constexpr std::string_view PREVIOUS_LOG_FILE = "yeln-client.previous.log";
inline constexpr std::string_view REPORTS_DIR = "yeln-crash-reports";
inline constexpr std::size_t MAX_PENDING_REPORTS = 10;
// The upload reads any "<stem>.json" that parses as a report; pruning deletes
// only "<report id>.json", the names the client gives its own reports.
inline constexpr std::string_view REPORT_FILE_SUFFIX = ".json";
// The most a run marker may hold; a larger one is no marker.
inline constexpr std::uint64_t RUN_MARKER_MAX_BYTES = 64 * 1024;
// The most a report file may hold (a 256 KiB log tail escaped, and the rest).
inline constexpr std::uint64_t REPORT_FILE_MAX_BYTES = 4 * 1024 * 1024;
inline constexpr std::size_t MAX_REASON_BYTES = 2048;
inline constexpr std::uint64_t LOG_TAIL_BYTES = 262'144;
inline constexpr std::string_view UNCLEAN_EXIT_REASON = "The previous client run did not shut down cleanly.";
inline constexpr std::string_view CLIENT_VERSION = "0.1.23";

using CrashKind = yeln_protocol::crash_report::ClientCrashKind;

// The identity of one run, kept on disk while the run is under way.
struct RunMarker {
    std::string run_id;
    std::uint64_t started_at_unix_seconds = 0;
    std::string client_version;
    std::string operating_system;
    std::string architecture;
    std::string requested_backends;

    bool operator==(const RunMarker&) const = default;

    static RunMarker for_this_run(std::string requested_backends);
    // Pretty form: one key per line, two-space indent, no final line feed.
    std::string to_json_pretty() const;
    // All six keys with their types are required; other keys are ignored.
    static std::optional<RunMarker> parse(std::string_view text);
};

// The build target's names as the report states them.
std::string_view operating_system_name();
std::string_view architecture_name();

// A new random (version 4) UUID, lower-case hyphenated.
std::string new_uuid_v4();
std::uint64_t unix_seconds_now();

// Replaces e-mail addresses, profile user names and credentials.
std::string sanitize_text(std::string_view text);

// The longest prefix of at most `max_bytes` that ends on a UTF-8 character boundary.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes);

// "yeln-client.running.<pid>.json".
std::string run_marker_file_name(std::uint64_t process_id);
// Whether a file name is a run marker (of any process, or an older client's).
bool is_run_marker_file_name(std::string_view name);
// Whether a file name in the reports directory is one the client reads and sends.
bool is_report_file_name(std::string_view name);
// Whether a file name is one the client gives a report it writes: a
// lower-case hyphenated UUID and ".json". Only these are ever pruned.
bool is_own_report_file_name(std::string_view name);

std::expected<void, std::error_code> write_pending_report(const std::filesystem::path& reports_dir,
                                                          const std::filesystem::path& log_path,
                                                          const RunMarker& marker, CrashKind kind,
                                                          std::string_view reason);

class CrashSession {
public:
    // Never fails: every file-system failure is ignored and the next step runs.
    static CrashSession initialize(std::filesystem::path log_path, std::string requested_backends);

    CrashSession(CrashSession&& other) noexcept;
    CrashSession& operator=(CrashSession&&) = delete;
    CrashSession(const CrashSession&) = delete;
    // Deletes the run marker: the run ended cleanly.
    ~CrashSession();

    // Routes every fatal path of the process through the crash hook, chaining
    // to the handler that was installed before.
    void install_panic_hook() const;

    // Starts a detached thread that posts the pending reports to
    // base_url + "/api/client/crash-report" and deletes each one accepted.
    void upload_pending_in_background(std::string_view base_url) const;

    const std::filesystem::path& log_path() const { return log_path_; }
    const std::filesystem::path& marker_path() const { return marker_path_; }
    const std::filesystem::path& reports_dir() const { return reports_dir_; }
    const RunMarker& marker() const { return marker_; }

private:
    CrashSession();
    std::filesystem::path log_path_;
    std::filesystem::path marker_path_;
    std::filesystem::path reports_dir_;
    RunMarker marker_;
    bool owns_marker_ = true;
    std::unique_ptr<platform::FileLock> marker_lock_;  // held for the whole run
};

// The log directory: the log path's parent, or "." when it has none.
std::filesystem::path log_directory(const std::filesystem::path& log_path);

// The upload URL for a base URL (trailing slashes dropped).
std::string crash_report_upload_url(std::string_view base_url);

// One upload pass over the reports directory (what the background thread runs).
void upload_pending_reports(const std::filesystem::path& reports_dir, const std::string& upload_url);

}  // namespace yeln_client::crash_reporting
