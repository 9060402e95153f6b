#pragma once
// The capped client log writer and the log layer built on it.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/log/log.hpp"

namespace yeln_client::crash_reporting {

inline constexpr std::uint64_t LOG_CAP_BYTES = 2'097'152;
inline constexpr std::string_view ROTATION_NOTICE = "[YELN log rotated: earlier lines omitted]\n";

// UTC wall-clock time in RFC 3339 form with microseconds.
std::string render_time(std::chrono::system_clock::time_point time);
std::string render_system_time();

// Opens for appending (created when missing), sharing with other writers.
std::FILE* open_for_append(const std::filesystem::path& path);

// A cheap handle to one shared, mutex-guarded log file. The byte count is the
// writer's own estimate: appends through other handles are not counted.
class RollingLogWriter {
public:
    // Opens (creating, keeping contents); the system's reason when it cannot.
    static std::expected<RollingLogWriter, std::string> open(const std::filesystem::path& path);

    // One capped write: rotates first when count + n would pass the cap.
    std::expected<std::size_t, std::error_code> write(std::span<const char> bytes) const;
    // Repeats write until every byte is out; a write of 0 bytes is an error.
    std::expected<void, std::error_code> write_all(std::string_view line) const;

    std::uint64_t byte_count() const;

private:
    struct State;
    explicit RollingLogWriter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// One text line per kept record:
// "2026-12-18T19:30:00.123456Z  INFO ThreadId(140…) target: message\n".
std::string format_log_line(const engine::log::Record& record);

// The output layer over a RollingLogWriter, or none when the file cannot be
// opened; that prints one line on standard error with the path and the reason.
std::shared_ptr<engine::log::Layer> file_log_layer(const std::filesystem::path& path);

}  // namespace yeln_client::crash_reporting
