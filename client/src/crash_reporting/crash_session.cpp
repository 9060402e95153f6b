#include "crash_reporting/crash_session.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <boost/json.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <chrono>
#include <vector>

#include "engine/core/text.hpp"
#include "engine/core/user_file.hpp"
#include "engine/log/log.hpp"
#include "platform/file_lock.hpp"
#include "platform/shared_file.hpp"

namespace yeln_client::crash_reporting {

namespace {
constexpr std::string_view LOG_TARGET = "yeln_client::crash_reporting";
}  // namespace

std::string_view operating_system_name() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

std::string_view architecture_name() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#else
    return "unknown";
#endif
}

std::string new_uuid_v4() {
    thread_local boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}

std::uint64_t unix_seconds_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

// ---- run marker -----------------------------------------------------------

RunMarker RunMarker::for_this_run(std::string requested_backends) {
    return RunMarker{new_uuid_v4(),
                     unix_seconds_now(),
                     std::string(CLIENT_VERSION),
                     std::string(operating_system_name()),
                     std::string(architecture_name()),
                     std::move(requested_backends)};
}

std::string RunMarker::to_json_pretty() const {
    const auto str = [](const std::string& s) { return boost::json::serialize(boost::json::string(s)); };
    std::string out = "{\n";
    out += "  \"runId\": " + str(run_id) + ",\n";
    out += "  \"startedAtUnixSeconds\": " + std::to_string(started_at_unix_seconds) + ",\n";
    out += "  \"clientVersion\": " + str(client_version) + ",\n";
    out += "  \"operatingSystem\": " + str(operating_system) + ",\n";
    out += "  \"architecture\": " + str(architecture) + ",\n";
    out += "  \"requestedBackends\": " + str(requested_backends) + "\n";
    out += "}";
    return out;
}

std::optional<RunMarker> RunMarker::parse(std::string_view text) {
    boost::system::error_code ec;
    boost::json::parse_options options;
    options.max_depth = 64;
    const auto value = boost::json::parse(text, ec, {}, options);
    if (ec || !value.is_object()) return std::nullopt;
    const auto& obj = value.as_object();
    const auto text_of = [&](std::string_view key) -> std::optional<std::string> {
        auto it = obj.find(key);
        if (it == obj.end() || !it->value().is_string()) return std::nullopt;
        return std::string(it->value().as_string());
    };
    RunMarker m;
    auto started = obj.find("startedAtUnixSeconds");
    if (started == obj.end()) return std::nullopt;
    if (started->value().is_uint64()) {
        m.started_at_unix_seconds = started->value().as_uint64();
    } else if (started->value().is_int64() && started->value().as_int64() >= 0) {
        m.started_at_unix_seconds = static_cast<std::uint64_t>(started->value().as_int64());
    } else {
        return std::nullopt;
    }
    auto run_id = text_of("runId");
    auto version = text_of("clientVersion");
    auto os = text_of("operatingSystem");
    auto arch = text_of("architecture");
    auto backends = text_of("requestedBackends");
    if (!run_id || !version || !os || !arch || !backends) return std::nullopt;
    m.run_id = std::move(*run_id);
    m.client_version = std::move(*version);
    m.operating_system = std::move(*os);
    m.architecture = std::move(*arch);
    m.requested_backends = std::move(*backends);
    return m;
}

// ---- redaction ------------------------------------------------------------

namespace {

struct Patterns {
    RE2 email{R"((?i)[a-z0-9._%+\-]+@[a-z0-9.\-]+\.[a-z]{2,})"};
    // Any drive letter: a profile on D: names its user just as well.
    RE2 windows_user{R"((?i)([a-z]):\\users\\[^\\\r\n]+)"};
    RE2 unix_user{R"((?i)/(users|home)/[^/\r\n]+)"};
    // The keyword, an optional closing quote of a JSON key and the separator;
    // where the value ends is decided in code (see secret_value_end).
    RE2 secret{
        R"re((?i)(authorization|password|passwd|pass|pwd|ticket|jwt|bearer|token|cookie|session|secret|api[_-]?key|credentials?)("?\s*[:=]\s*|\s+))re"};
};

const Patterns& patterns() {
    static const Patterns* p = [] {
        auto* made = new Patterns();  // kept for the whole process, shared read-only
        // A pattern that does not compile is a programming error.
        if (!made->email.ok() || !made->windows_user.ok() || !made->unix_user.ok() || !made->secret.ok()) {
            std::abort();
        }
        return made;
    }();
    return *p;
}

// The drive letter is kept, written upper case. A match always holds at least
// one name character, so the scan always moves on.
std::string redact_windows_profiles(const std::string& in, const RE2& re) {
    std::string out;
    const re2::StringPiece input(in);
    re2::StringPiece groups[2];
    std::size_t pos = 0;
    while (pos < in.size() && re.Match(input, pos, in.size(), RE2::UNANCHORED, groups, 2)) {
        const auto start = static_cast<std::size_t>(groups[0].data() - in.data());
        out.append(in, pos, start - pos);
        out += engine::text::ascii_upper(std::string_view(groups[1].data(), groups[1].size()));
        out += ":\\Users\\[redacted]";
        pos = start + groups[0].size();
    }
    if (pos < in.size()) out.append(in, pos, std::string::npos);
    return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool ends_token(char c) { return is_space(c) || c == ',' || c == ';'; }

std::size_t token_end(std::string_view in, std::size_t pos) {
    while (pos < in.size() && !ends_token(in[pos])) ++pos;
    return pos;
}

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
    for (auto w : words) {
        if (engine::text::ascii_iequals(word, w)) return true;
    }
    return false;
}

// Where the secret that starts at `pos` ends. A quoted value goes whole; a
// cookie header to the end of its line (every cookie in it); a typed
// password after "=" or ":" over further words, until a comma, a semicolon,
// a line end or a word that starts another "name=" pair; anything else is one
// token, with its scheme word ("Bearer x").
std::size_t secret_value_end(std::string_view in, std::size_t pos, std::string_view keyword, bool assigned) {
    if (pos >= in.size()) return pos;
    if (in[pos] == '"') {
        std::size_t i = pos + 1;
        while (i < in.size() && in[i] != '"') i += in[i] == '\\' ? 2 : 1;
        return std::min(in.size(), i + 1);
    }
    if (assigned && engine::text::ascii_iequals(keyword, "cookie")) {
        while (pos < in.size() && in[pos] != '\r' && in[pos] != '\n') ++pos;
        return pos;
    }
    std::size_t end = token_end(in, pos);
    const auto skip_blanks = [&](std::size_t i) {
        while (i < in.size() && (in[i] == ' ' || in[i] == '\t')) ++i;
        return i;
    };
    if (assigned && is_one_of(keyword, {"password", "passwd", "pass", "pwd", "secret", "credential", "credentials"})) {
        for (;;) {
            const std::size_t next = skip_blanks(end);
            if (next == end || next >= in.size() || ends_token(in[next])) return end;
            const std::size_t word_end = token_end(in, next);
            const auto word = in.substr(next, word_end - next);
            if (word.find_first_of(":=") != std::string_view::npos) return end;
            end = word_end;
        }
    }
    if (is_one_of(in.substr(pos, end - pos), {"bearer", "basic"})) {
        const std::size_t next = skip_blanks(end);
        if (next > end && next < in.size() && !ends_token(in[next])) end = token_end(in, next);
    }
    return end;
}

std::string redact_secrets(const std::string& in, const RE2& re) {
    std::string out;
    const re2::StringPiece input(in);
    re2::StringPiece groups[3];
    std::size_t pos = 0;
    while (pos < in.size() && re.Match(input, pos, in.size(), RE2::UNANCHORED, groups, 3)) {
        const auto start = static_cast<std::size_t>(groups[0].data() - in.data());
        const std::string_view keyword(groups[1].data(), groups[1].size());
        const std::string_view separator(groups[2].data(), groups[2].size());
        const bool assigned = separator.find_first_of(":=") != std::string_view::npos;
        const std::size_t value_start = start + groups[0].size();
        const std::size_t value_end = secret_value_end(in, value_start, keyword, assigned);
        // A word after a name is a value only where the name always takes
        // one ("Bearer abc", "ticket abc"); the others are words of prose as
        // well ("session restore", "cookie present", "bypass the queue") and
        // are values only as "name=value" or "name: value".
        const bool bare_value = is_one_of(keyword, {"authorization", "password", "ticket", "jwt", "bearer"});
        if (value_end == value_start || (!bare_value && !assigned)) {
            out.append(in, pos, value_start - pos);
            pos = value_start;
            continue;
        }
        out.append(in, pos, start - pos);
        out.append(keyword);
        out += "=[redacted]";
        // A match always holds its keyword, so the scan always moves on.
        pos = value_end;
    }
    if (pos < in.size()) out.append(in, pos, std::string::npos);
    return out;
}

}  // namespace

std::string sanitize_text(std::string_view text) {
    const auto& p = patterns();
    std::string out(text);
    RE2::GlobalReplace(&out, p.email, "[redacted-email]");
    out = redact_windows_profiles(out, p.windows_user);
    RE2::GlobalReplace(&out, p.unix_user, R"(/\1/[redacted])");
    out = redact_secrets(out, p.secret);
    return out;
}

std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t end = max_bytes;
    // Back up over continuation bytes so the cut never splits a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// ---- reports --------------------------------------------------------------

namespace {

std::error_code error_code_of(const engine::UserFileError& error) {
    switch (error.kind) {
        case engine::UserFileErrorKind::NotFound: return std::make_error_code(std::errc::no_such_file_or_directory);
        case engine::UserFileErrorKind::NotRegular: return std::make_error_code(std::errc::invalid_argument);
        case engine::UserFileErrorKind::TooLarge: return std::make_error_code(std::errc::file_too_large);
        case engine::UserFileErrorKind::Io: break;
    }
    return std::make_error_code(std::errc::io_error);
}

std::expected<std::string, std::error_code> read_log_tail(const std::filesystem::path& log_path) {
    auto log = engine::UserFile::open(log_path, engine::UserFileMode::Read);
    if (!log) return std::unexpected(error_code_of(log.error()));
    auto bytes = log->read_tail(LOG_TAIL_BYTES);
    if (!bytes) return std::unexpected(error_code_of(bytes.error()));
    return engine::text::to_valid_utf8_lossy(*bytes);
}

}  // namespace

std::expected<void, std::error_code> write_pending_report(const std::filesystem::path& reports_dir,
                                                          const std::filesystem::path& log_path,
                                                          const RunMarker& marker, CrashKind kind,
                                                          std::string_view reason) {
    std::error_code ec;
    std::filesystem::create_directories(reports_dir, ec);
    if (ec) return std::unexpected(ec);
    yeln_protocol::crash_report::ClientCrashReport report;
    report.report_id = new_uuid_v4();
    report.created_at_unix_seconds = unix_seconds_now();
    report.reason = sanitize_text(cut_at_char_boundary(reason, MAX_REASON_BYTES));
    auto tail = read_log_tail(log_path);
    if (!tail) return std::unexpected(tail.error());
    report.log_tail = sanitize_text(*tail);
    report.run_id = marker.run_id;
    report.kind = kind;
    report.client_version = marker.client_version;
    report.operating_system = marker.operating_system;
    report.architecture = marker.architecture;
    report.requested_backends = marker.requested_backends;
    const std::string json = yeln_protocol::crash_report::encode_crash_report(report);
    auto out = engine::UserFile::open(reports_dir / (report.report_id + ".json"), engine::UserFileMode::Truncate);
    if (!out) return std::unexpected(error_code_of(out.error()));
    if (auto written = out->replace_contents(json); !written) return std::unexpected(error_code_of(written.error()));
    return {};
}

// ---- session --------------------------------------------------------------

std::filesystem::path log_directory(const std::filesystem::path& log_path) {
    auto parent = log_path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

std::string run_marker_file_name(std::uint64_t process_id) {
    return std::string(RUN_MARKER_PREFIX) + "." + std::to_string(process_id) + std::string(RUN_MARKER_SUFFIX);
}

bool is_report_file_name(std::string_view name) {
    return name.size() > REPORT_FILE_SUFFIX.size() && name.ends_with(REPORT_FILE_SUFFIX);
}

bool is_own_report_file_name(std::string_view name) {
    constexpr std::size_t UUID_CHARS = 36;
    if (name.size() != UUID_CHARS + REPORT_FILE_SUFFIX.size() || !name.ends_with(REPORT_FILE_SUFFIX)) return false;
    for (std::size_t i = 0; i < UUID_CHARS; ++i) {
        const char c = name[i];
        const bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash_place ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool is_run_marker_file_name(std::string_view name) {
    return name.starts_with(RUN_MARKER_PREFIX) && name.ends_with(RUN_MARKER_SUFFIX) &&
           name.size() >= RUN_MARKER_PREFIX.size() + RUN_MARKER_SUFFIX.size();
}

namespace {

// Reports every marker whose process is gone (its lock can be taken) and
// removes it; markers of clients still running are left alone.
void judge_stale_markers(const std::filesystem::path& dir, const std::filesystem::path& reports_dir,
                         const std::filesystem::path& log_path) {
    std::vector<std::filesystem::path> markers;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (is_run_marker_file_name(it->path().filename().string())) markers.push_back(it->path());
    }
    std::sort(markers.begin(), markers.end());
    for (const auto& path : markers) {
        auto lock = platform::FileLock::try_lock(path, false);
        if (!lock) {
            // A running client holds its marker; anything but a plain file is
            // never opened or removed, but it is no longer passed over unsaid.
            std::error_code sec;
            const auto status = std::filesystem::symlink_status(path, sec);
            if (!sec && !std::filesystem::is_regular_file(status))
                engine::log::warn(LOG_TARGET, "[CRASH REPORT] The run marker {} is not a plain file; it is left alone",
                                  engine::text::to_valid_utf8_lossy(path.string()));
            continue;
        }
        // Read through the lock: another start may have judged it meanwhile.
        const auto text = lock->read_all(RUN_MARKER_MAX_BYTES);
        if (const auto previous = text ? RunMarker::parse(*text) : std::nullopt) {
            (void)write_pending_report(reports_dir, log_path, *previous, CrashKind::UncleanExit, UNCLEAN_EXIT_REASON);
        } else {
            // No run to name in a report; still worth a line, or the file vanishes unexplained.
            engine::log::warn(LOG_TARGET, "[CRASH REPORT] Removing the run marker {} of an earlier run: {}",
                              engine::text::to_valid_utf8_lossy(path.string()),
                              text ? std::string("it does not name a run") : text.error());
        }
        std::error_code rec;
        std::filesystem::remove(path, rec);
    }
}

// Moves the log to the previous-log name; true when the log may start empty.
// Only a plain file left by an earlier rotation is replaced there; with
// anything else in the way the log keeps its lines and this run appends.
bool rotate_log(const std::filesystem::path& log_path, const std::filesystem::path& previous_log) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(log_path, ec)) return true;
    const auto previous = std::filesystem::symlink_status(previous_log, ec);
    if (std::filesystem::exists(previous) && !std::filesystem::is_regular_file(previous)) {
        engine::log::warn(LOG_TARGET, "[CRASH REPORT] {} is not a plain file; the previous run's log stays in {}",
                          engine::text::to_valid_utf8_lossy(previous_log.string()),
                          engine::text::to_valid_utf8_lossy(log_path.string()));
        return false;
    }
    std::filesystem::rename(log_path, previous_log, ec);
    if (ec) {
        engine::log::warn(LOG_TARGET, "[CRASH REPORT] Could not move {} to {}: {}; this run's lines follow it",
                          engine::text::to_valid_utf8_lossy(log_path.string()),
                          engine::text::to_valid_utf8_lossy(previous_log.string()), ec.message());
        return false;
    }
    return true;
}

void prune_reports(const std::filesystem::path& reports_dir) {
    struct Entry {
        std::filesystem::path path;
        std::filesystem::file_time_type time;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(reports_dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Only the client's own reports: notes, folders or links a player keeps here stay.
        std::error_code tec;
        if (!is_own_report_file_name(it->path().filename().string()) ||
            !std::filesystem::is_regular_file(std::filesystem::symlink_status(it->path(), tec)))
            continue;
        const auto time = std::filesystem::last_write_time(it->path(), tec);
        if (!tec) entries.push_back({it->path(), time});
    }
    if (entries.size() <= MAX_PENDING_REPORTS) return;
    // Oldest first; listings differ between systems, so ties are broken by name.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.time != b.time) return a.time < b.time;
        return a.path.filename() < b.path.filename();
    });
    const std::size_t excess = entries.size() - MAX_PENDING_REPORTS;
    for (std::size_t i = 0; i < excess; ++i) {
        std::error_code rec;
        std::filesystem::remove(entries[i].path, rec);
    }
}

}  // namespace

CrashSession CrashSession::initialize(std::filesystem::path log_path, std::string requested_backends) {
    CrashSession session;
    const auto dir = log_directory(log_path);
    session.marker_path_ = dir / run_marker_file_name(platform::current_process_id());
    const auto previous_log = dir / PREVIOUS_LOG_FILE;
    session.reports_dir_ = dir / REPORTS_DIR;
    session.log_path_ = std::move(log_path);

    std::error_code ec;
    std::filesystem::create_directories(session.reports_dir_, ec);

    judge_stale_markers(dir, session.reports_dir_, session.log_path_);

    if (rotate_log(session.log_path_, previous_log)) {
        if (std::FILE* f = platform::open_shared(session.log_path_, "wb")) std::fclose(f);
    }

    prune_reports(session.reports_dir_);

    session.marker_ = RunMarker::for_this_run(std::move(requested_backends));
    // Locked and filled under a temporary name, then renamed: another start
    // never sees this marker unlocked or half written.
    auto temp = session.marker_path_;
    temp += ".tmp";
    if (auto lock = platform::FileLock::try_lock(temp, true)) {
        if (lock->write_all(session.marker_.to_json_pretty())) {
            std::filesystem::rename(temp, session.marker_path_, ec);
            if (!ec) session.marker_lock_ = std::make_unique<platform::FileLock>(std::move(*lock));
        }
        if (!session.marker_lock_) std::filesystem::remove(temp, ec);
    }
    return session;
}

CrashSession::CrashSession() = default;

CrashSession::CrashSession(CrashSession&& other) noexcept
    : log_path_(std::move(other.log_path_)),
      marker_path_(std::move(other.marker_path_)),
      reports_dir_(std::move(other.reports_dir_)),
      marker_(std::move(other.marker_)),
      owns_marker_(other.owns_marker_),
      marker_lock_(std::move(other.marker_lock_)) {
    other.owns_marker_ = false;
}

CrashSession::~CrashSession() {
    if (!owns_marker_) return;
    std::error_code ec;
    std::filesystem::remove(marker_path_, ec);
}

}  // namespace yeln_client::crash_reporting
