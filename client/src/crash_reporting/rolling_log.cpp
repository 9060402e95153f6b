/*
 * Appends log records to a capped text file and renders the UTC timestamps they carry.
 * file_log_layer opens a RollingLogWriter and wraps it in a layer; each record that reaches the
 * layer becomes one line, which write_all pushes out through write. Copies of a writer share one
 * State, so the file, its running byte count and the mutex are common to them. When a write would
 * take the count past the cap, the file is emptied and restarted with a notice.
 */
#include "crash_reporting/rolling_log.hpp"

#include <cerrno>
#include <cstring>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "platform/shared_file.hpp"

namespace yeln_client::crash_reporting {

std::string render_time(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Floor, not truncation, keeps the fraction non-negative before 1970: a quarter second before
    // the epoch gives second -1 and 750000 microseconds, rendered as 23:59:59.750000.
    const auto secs = floor<seconds>(time);
    const auto micros = duration_cast<microseconds>(time - secs).count();
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                       hms.minutes().count(), hms.seconds().count(), micros);
}

std::string render_system_time() { return render_time(std::chrono::system_clock::now()); }

std::FILE* open_for_append(const std::filesystem::path& path) { return platform::open_shared(path, "ab"); }

// Held through a shared_ptr, so the file closes when the last copy of the writer goes. The mutex
// guards file and count.
struct RollingLogWriter::State {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::uint64_t count = 0;
    std::uint64_t cap = LOG_CAP_BYTES;
    ~State() {
        if (file != nullptr) std::fclose(file);
    }
};

namespace {
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // Compares against the room left above a, because a + b itself could wrap round to a small
    // number and hide that the cap was passed.
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}
// A stream call can fail without setting errno; EIO then stands in, since code 0 would read as
// success.
std::error_code last_error() { return std::error_code(errno != 0 ? errno : EIO, std::generic_category()); }
}  // namespace

std::expected<RollingLogWriter, std::string> RollingLogWriter::open(const std::filesystem::path& path) {
    if (path.empty()) return std::unexpected(std::string("no path given"));
    // Append mode: every write lands at the current end, so blocks that the
    // banner writer or the panic hook appended meanwhile survive.
    std::string reason;
    std::FILE* file = platform::open_shared(path, "a+b", &reason);
    if (file == nullptr) return std::unexpected(reason);
    // The starting position of an append stream varies between C libraries, so seek to the end
    // before ftell. The size found counts towards the cap: a file of 2,000,000 bytes has 97,152
    // left before it rotates.
    if (std::fseek(file, 0, SEEK_END) != 0) {
        // The reason is taken before fclose, which may overwrite errno.
        const std::string reason = std::strerror(errno);
        std::fclose(file);
        return std::unexpected(reason);
    }
    const long size = std::ftell(file);
    if (size < 0) {
        const std::string reason = std::strerror(errno);
        std::fclose(file);
        return std::unexpected(reason);
    }
    auto state = std::make_shared<State>();
    state->file = file;
    state->count = static_cast<std::uint64_t>(size);
    return RollingLogWriter(std::move(state));
}

std::expected<std::size_t, std::error_code> RollingLogWriter::write(std::span<const char> bytes) const {
    std::lock_guard lock(state_->mutex);
    auto& s = *state_;
    // Filling the cap exactly is allowed: with 100 bytes left, a write of 100 stays and one of 101
    // rotates. A single write larger than the cap still goes out whole after the rotation.
    if (saturating_add(s.count, bytes.size()) > s.cap) {
        if (!platform::truncate_to_zero(s.file)) return std::unexpected(last_error());
        std::size_t done = 0;
        while (done < ROTATION_NOTICE.size()) {
            errno = 0;
            const auto n = std::fwrite(ROTATION_NOTICE.data() + done, 1, ROTATION_NOTICE.size() - done, s.file);
            if (n == 0) {
                if (errno == EINTR) {
                    std::clearerr(s.file);
                    continue;
                }
                return std::unexpected(last_error());
            }
            done += n;
        }
        // Set only when the whole notice is out. If rotation fails earlier, the old count stays
        // and the next write that would pass the cap tries again.
        s.count = ROTATION_NOTICE.size();
    }
    errno = 0;
    const auto written = std::fwrite(bytes.data(), 1, bytes.size(), s.file);
    // No buffering: the tail must be complete when a crash report reads it.
    std::fflush(s.file);
    if (written == 0 && !bytes.empty()) {
        if (errno == EINTR) {
            std::clearerr(s.file);
            return std::unexpected(std::make_error_code(std::errc::interrupted));
        }
        return std::unexpected(last_error());
    }
    // Counts what was really written, which may be less than asked; write_all then sends the
    // remainder.
    s.count = saturating_add(s.count, written);
    return written;
}

std::expected<void, std::error_code> RollingLogWriter::write_all(std::string_view line) const {
    std::span<const char> rest(line.data(), line.size());
    while (!rest.empty()) {
        auto n = write(rest);
        if (!n) {
            if (n.error() == std::errc::interrupted) continue;
            return std::unexpected(n.error());
        }
        // No progress and no error would otherwise repeat this loop for ever.
        if (*n == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
        rest = rest.subspan(*n);
    }
    return {};
}

std::uint64_t RollingLogWriter::byte_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->count;
}

std::string format_log_line(const engine::log::Record& record) {
    // This is the thread running the formatter, not a field of the record, so the line must be
    // formatted on the thread that logged it.
    const auto thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    return fmt::format("{} {:>5} ThreadId({}) {}: {}\n", render_time(record.time),
                       engine::log::level_name(record.level), thread, record.target, record.message);
}

namespace {
class FileLogLayer final : public engine::log::Layer {
public:
    explicit FileLogLayer(RollingLogWriter writer) : writer_(std::move(writer)) {}
    void on_record(const engine::log::Record& record) override {
        // A failed line is dropped without a report: the log must never stop the client.
        (void)writer_.write_all(format_log_line(record));
    }

private:
    RollingLogWriter writer_;
};
}  // namespace

std::shared_ptr<engine::log::Layer> file_log_layer(const std::filesystem::path& path) {
    auto writer = RollingLogWriter::open(path);
    if (!writer) {
        // The client runs on without its file; say so once, or the missing log goes unnoticed.
        engine::log::eprintln("Could not open the client log " + engine::text::to_valid_utf8_lossy(path.string()) +
                              ": " + writer.error());
        return nullptr;
    }
    return std::make_shared<FileLogLayer>(std::move(*writer));
}

}  // namespace yeln_client::crash_reporting
