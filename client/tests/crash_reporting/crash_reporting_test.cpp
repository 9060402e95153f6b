/*
 * Drives the client's log and crash records on real files in temporary directories.
 * CrashSession::initialize is the hub: it turns markers left by runs that are gone into JSON
 * reports carrying the old log's tail, moves that log aside, prunes old reports and writes this
 * run's marker, which the end of the session removes. Most tests lay out an earlier state by hand,
 * start a session and read the directory back. Upload is tested apart, against a local server.
 * Forked children play the other client and the runs that die.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "crash_reporting/crash_session.hpp"
#include "yeln_protocol/crash_report.hpp"
#include "crash_reporting/rolling_log.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/log/log.hpp"
#include "platform/panic.hpp"
#include "platform/file_lock.hpp"
#include "shell/startup.hpp"
#include "../support/client_process.hpp"
#include "shell/startup_log.hpp"
#include "yeln_test_http/server.hpp"

namespace fs = std::filesystem;
using namespace yeln_client;
using namespace yeln_client::crash_reporting;
using yeln_protocol::crash_report::ClientCrashReport;

namespace {
std::string encode_report(const ClientCrashReport& r) { return yeln_protocol::crash_report::encode_crash_report(r); }
auto decode_report(std::string_view text) { return yeln_protocol::crash_report::decode_crash_report(text); }
}  // namespace

namespace {

using test_support::TempDir;

// A missing file reads as "<missing>", so it can never pass for an empty one when a test expects
// "".
std::string slurp(const fs::path& p) { return engine::read_file(p).value_or("<missing>"); }

// Binary mode keeps line ends as given, and the stream closes on return, so the next reader sees
// the whole text.
void spit(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Lists every entry, not just reports, so it also serves to look through the log's own directory.
// A missing directory gives an empty list through the error code, and sorting is needed because
// directory order is unspecified.
std::vector<fs::path> reports_in(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Only the id differs between samples, which lets the upload test tell them apart by their bodies.
// The quotes and the line end in the log tail make the encoder escape something.
ClientCrashReport sample_report(std::string id) {
    ClientCrashReport r;
    r.report_id = std::move(id);
    r.run_id = "run";
    r.kind = CrashKind::UncleanExit;
    r.created_at_unix_seconds = 5;
    r.client_version = "0.1.23";
    r.operating_system = "linux";
    r.architecture = "x86_64";
    r.requested_backends = "Gl";
    r.reason = "why";
    r.log_tail = "tail \"quoted\"\n";
    return r;
}

}  // namespace

TEST(RollingLog, RotatesOnlyWhenALineWouldPassTheCap) {
    TempDir dir;
    const auto path = dir.path / "client.log";
    auto writer = RollingLogWriter::open(path);
    ASSERT_TRUE(writer);
    // Ten bytes short of the cap, so the ten bytes of "123456789\n" fill the file exactly.
    const std::string fill(LOG_CAP_BYTES - 10, 'a');
    ASSERT_TRUE(writer->write_all(fill));
    ASSERT_TRUE(writer->write_all("123456789\n"));  // exactly at the cap: no rotation
    EXPECT_EQ(fs::file_size(path), LOG_CAP_BYTES);
    ASSERT_TRUE(writer->write_all("x\n"));  // one byte past: rotate first
    EXPECT_EQ(slurp(path), std::string(ROTATION_NOTICE) + "x\n");
    // Rotation restarts the count at the notice, which takes up room under the cap like any other
    // text; the 2 is "x\n".
    EXPECT_EQ(writer->byte_count(), ROTATION_NOTICE.size() + 2);

    // A line longer than the cap is written whole after the notice, and the next one rotates again.
    const std::string huge(LOG_CAP_BYTES + 100, 'b');
    // The file holds the notice and "x\n" here, so this write rotates first. The size that follows
    // therefore has the notice and the long line but no trace of "x\n".
    ASSERT_TRUE(writer->write_all(huge));
    EXPECT_EQ(fs::file_size(path), ROTATION_NOTICE.size() + huge.size());
    ASSERT_TRUE(writer->write_all("y\n"));
    EXPECT_EQ(slurp(path), std::string(ROTATION_NOTICE) + "y\n");
}

TEST(RollingLog, StartsCountingAtTheExistingSizeAndAppendsAfterOtherWriters) {
    TempDir dir;
    const auto path = dir.path / "client.log";
    // The size found on opening must count: these 3 MiB are what makes the very first record
    // rotate. A count starting at zero would let the log grow past its cap after each restart.
    spit(path, std::string(3 * 1024 * 1024, 'z'));
    auto layer = file_log_layer(path);
    ASSERT_TRUE(layer);
    engine::log::Record record{engine::log::Level::Warn, "yeln_client::net", "[NET] lost", {}};
    layer->on_record(record);
    const auto after_first = slurp(path);
    EXPECT_TRUE(after_first.starts_with(ROTATION_NOTICE));
    EXPECT_NE(after_first.find(" WARN ThreadId("), std::string::npos);
    EXPECT_TRUE(after_first.ends_with("yeln_client::net: [NET] lost\n"));

    append_startup_log(path, "between");  // another handle appends meanwhile
    layer->on_record(record);
    const auto text = slurp(path);
    const auto banner = text.find("\n===== between =====\ntime=");
    ASSERT_NE(banner, std::string::npos);
    // Both records carry the same words, so the search runs from the end to find the second one.
    // Had the layer written at an offset it remembered, that record would have landed on top of
    // the banner.
    EXPECT_GT(text.rfind("[NET] lost"), banner);  // the banner survived the next line
}

// A set variable is taken as it stands, even when relative or empty; only an unset one leads to
// the default file name. The variable belongs to the whole process, so it is unset again before
// later tests run.
TEST(StartupLog, PathRuleAndBanner) {
    ::setenv("YELN_LOG_FILE", "relative/custom.log", 1);
    EXPECT_EQ(resolve_log_path(), fs::path("relative/custom.log"));
    ::setenv("YELN_LOG_FILE", "", 1);
    EXPECT_EQ(resolve_log_path(), fs::path(""));
    append_startup_log("", "nothing happens");  // an empty path cannot be opened
    {
        // A log that cannot be opened says so once, with the path and the reason.
        engine::log::Capture capture;
        EXPECT_EQ(file_log_layer(""), nullptr);
        TempDir blocked;
        // A plain file used as a folder fails with "Not a directory" for every user, whereas a
        // permission bit would not stop a test run as root.
        spit(blocked.path / "file", "x");
        EXPECT_EQ(file_log_layer(blocked.path / "file" / "yeln-client.log"), nullptr);
        // The empty path still takes its place in the message, which is why a blank stands before
        // the first colon. Comparing the whole list also proves that each failure gives one line
        // and no more.
        EXPECT_EQ(capture.stderr_lines(),
                  (std::vector<std::string>{"Could not open the client log : no path given",
                                            "Could not open the client log " +
                                                (blocked.path / "file" / "yeln-client.log").string() +
                                                ": Not a directory"}));
    }
    ::unsetenv("YELN_LOG_FILE");
    EXPECT_EQ(resolve_log_path().filename(), "yeln-client.log");

    TempDir dir;
    const auto path = dir.path / "yeln-client.log";
    spit(path, "kept\n");
    append_startup_log(path, "YELN client starting");
    const auto text = slurp(path);
    // The banner brings its own leading line break, so a blank line parts it from earlier text
    // that already ended in one.
    ASSERT_TRUE(text.starts_with("kept\n\n===== YELN client starting =====\ntime="));
    EXPECT_TRUE(text.ends_with("Z\n"));
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

// Keys match in any case and keep their spelling, while the separator becomes a plain "=": "TICKET
// abc" turns into "TICKET=[redacted]". In the JSON case the key's closing quote and the value's
// quotes go too, so redacted text may no longer parse as JSON.
TEST(Redaction, RemovesPersonalDataAndCredentials) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"mail bob.smith+x@example.co.uk now", "mail [redacted-email] now"},
        {"at c:\\USERS\\Bob Smith\\AppData\\x.log", "at C:\\Users\\[redacted]\\AppData\\x.log"},
        {"at D:\\Users\\alice\\game", "at D:\\Users\\[redacted]\\game"},
        {"/home/alice/.config and /Users/Bob/x", "/home/[redacted]/.config and /Users/[redacted]/x"},
        {"Password:  hunter2, next", "Password=[redacted], next"},
        {"TICKET abc;rest", "TICKET=[redacted];rest"},
        {"jwt=a.b.c end", "jwt=[redacted] end"},
        // The whole credential after a scheme word goes, not just the word.
        {"Authorization: Bearer abc.def.ghi tail", "Authorization=[redacted] tail"},
        {"bearer xyz tail", "bearer=[redacted] tail"},
        // JSON-quoted keys and values.
        {"{\"password\":\"p w\",\"user\":1}", "{\"password=[redacted],\"user\":1}"},
        {"token=t0k secret=s session=abc", "token=[redacted] secret=[redacted] session=[redacted]"},
        // A value with spaces goes whole, up to the next pair or separator.
        {"password=correct horse battery staple", "password=[redacted]"},
        {"password=correct horse user=bob, next", "password=[redacted] user=bob, next"},
        // Every cookie of one header, not just the first.
        {"Cookie: sid=abc; theme=dark; csrf=xyz\nnext line", "Cookie=[redacted]\nnext line"},
        {"api_key=k1 pass=p2 pwd: p3 passwd=p4 credential=c5 credentials: c6",
         "api_key=[redacted] pass=[redacted] pwd=[redacted] passwd=[redacted] credential=[redacted] credentials=[redacted]"},
        // Short words only as pairs; a keyword with nothing after it stays.
        {"bypass the queue", "bypass the queue"},
        {"end of session", "end of session"},
        {"nothing to hide", "nothing to hide"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_text(c.in), c.out) << c.in;
}

// After session, cookie or token a blank alone does not announce a value; "=" or ":" must follow
// the name directly. In "session restore=abc session: def" the first session is followed by a word
// and stays, and only the second loses its value.
TEST(Redaction, WordsThatFollowAKeyNameAreNoValues) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        // The client's own lines keep their words.
        {"Requesting character list after successful login/session restore...",
         "Requesting character list after successful login/session restore..."},
        {"WorldConnect: cookie present = true", "WorldConnect: cookie present = true"},
        {"WS connection attempted without session cookie - will likely be rejected",
         "WS connection attempted without session cookie - will likely be rejected"},
        {"Unexpected token at offset 3", "Unexpected token at offset 3"},
        {"Your login session expired. Please try again.", "Your login session expired. Please try again."},
        // Values given to those names still go.
        {"session restore=abc session: def", "session restore=abc session=[redacted]"},
        {"cookie=sid=1; x=2", "cookie=[redacted]"},
        {"token: t0k", "token=[redacted]"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_text(c.in), c.out) << c.in;
}

TEST(CrashReport, ReasonCutKeepsWholeCharacters) {
    std::string reason(2047, 'r');
    reason += "\xE4\xB8\xAD";  // a three-byte character straddling byte 2048
    reason += std::string(950, 's');
    // Byte 2048 is the first of the character's three, so a cut there would leave a broken
    // sequence; the cut steps back one byte to 2047.
    EXPECT_EQ(cut_at_char_boundary(reason, MAX_REASON_BYTES).size(), 2047u);
    std::string two(2046, 'r');
    two += "\xE4\xB8\xAD";
    // Here two of the three bytes would fit under the limit, and the cut has to step back by two,
    // to 2046.
    EXPECT_EQ(cut_at_char_boundary(two, MAX_REASON_BYTES).size(), 2046u);
    EXPECT_EQ(cut_at_char_boundary("short", MAX_REASON_BYTES), "short");
}

TEST(CrashReport, LogTailIsTheLast256KiBDecodedAndRedacted) {
    TempDir dir;
    const auto marker = RunMarker::for_this_run("Gl");
    struct Case { std::size_t size; std::size_t expect; };
    for (const Case c : {Case{262'144, 262'144}, Case{262'145, 262'144}, Case{10, 10}}) {
        const auto log = dir.path / "log";
        std::string text(c.size, 'l');
        // The F marks the head of the log. With 262'144 bytes the tail still begins with it; with
        // 262'145 exactly that one byte falls off.
        text[0] = 'F';
        spit(log, text);
        // A folder for each size keeps the count below at one report.
        const auto reports = dir.path / ("reports" + std::to_string(c.size));
        ASSERT_TRUE(write_pending_report(reports, log, marker, CrashKind::Panic, "boom at /home/me/x"));
        auto files = reports_in(reports);
        ASSERT_EQ(files.size(), 1u);
        auto report = decode_report(slurp(files[0]));
        ASSERT_TRUE(report) << report.error().message();
        EXPECT_EQ(report->log_tail.size(), c.expect);
        EXPECT_EQ(report->log_tail.front() == 'F', c.size <= 262'144);
        // The reason passes through the same redaction as the log tail, since a panic message can
        // quote a path with the player's name in it.
        EXPECT_EQ(report->reason, "boom at /home/[redacted]/x");
        EXPECT_EQ(report->run_id, marker.run_id);
        // The name is the report's own id. Pruning recognises its files by that shape, so a report
        // named otherwise would never be cleared away.
        EXPECT_EQ(files[0].filename().string(), report->report_id + ".json");
    }
    // A cut multi-byte character at the start becomes U+FFFD.
    const auto log = dir.path / "cut";
    spit(log, std::string(1, '\x80') + std::string(300'000, 'k'));
    ASSERT_TRUE(write_pending_report(dir.path / "r2", log, marker, CrashKind::Panic, "x"));
    // Without a readable log there is no report at all: the call signals failure and leaves no
    // file behind.
    EXPECT_FALSE(write_pending_report(dir.path / "r3", dir.path / "no-such-log", marker, CrashKind::Panic, "x"));
    EXPECT_TRUE(reports_in(dir.path / "r3").empty());
}

TEST(CrashSession, FirstStartCleanExitAndKilledRun) {
    TempDir dir;
    const auto log = dir.path / "yeln-client.log";
    // An older client's marker name; this one names its own by process id.
    const auto marker_path = dir.path / "yeln-client.running.json";
    RunMarker first_marker;
    {
        // The block stands for one whole run. Leaving it destroys the session, and that is the
        // clean exit whose effect is checked after the brace.
        auto session = CrashSession::initialize(log, "Gl");
        EXPECT_EQ(session.marker_path(), dir.path / run_marker_file_name(static_cast<std::uint64_t>(::getpid())));
        EXPECT_TRUE(fs::is_directory(dir.path / "yeln-crash-reports"));
        EXPECT_TRUE(reports_in(dir.path / "yeln-crash-reports").empty());
        // The log has to exist and be empty here; an absent one would read as "<missing>".
        EXPECT_EQ(slurp(log), "");
        const auto text = slurp(session.marker_path());
        EXPECT_TRUE(text.starts_with("{\n  \"runId\": \""));
        EXPECT_TRUE(text.ends_with("\n}"));
        first_marker = *RunMarker::parse(text);
        EXPECT_EQ(first_marker, session.marker());
        // The run id is a UUID in text form: 32 hex digits and four dashes.
        EXPECT_EQ(first_marker.run_id.size(), 36u);
        EXPECT_EQ(first_marker.client_version, "0.1.23");
    }
    for (const auto& p : reports_in(dir.path)) {
        EXPECT_FALSE(is_run_marker_file_name(p.filename().string())) << p << ": a clean exit removes the marker";
    }

    // A killed run leaves its marker and its log behind.
    const auto killed = RunMarker::for_this_run("Vulkan | Gl");
    spit(marker_path, killed.to_json_pretty());
    spit(log, "last words of the killed run\n");
    {
        auto session = CrashSession::initialize(log, "Gl");
        auto files = reports_in(dir.path / "yeln-crash-reports");
        ASSERT_EQ(files.size(), 1u);
        auto report = decode_report(slurp(files[0]));
        ASSERT_TRUE(report);
        EXPECT_EQ(report->kind, CrashKind::UncleanExit);
        EXPECT_EQ(report->run_id, killed.run_id);
        // Copied from the dead run's marker; the session that writes the report was itself started
        // with "Gl" alone.
        EXPECT_EQ(report->requested_backends, "Vulkan | Gl");
        EXPECT_EQ(report->reason, UNCLEAN_EXIT_REASON);
        EXPECT_EQ(report->log_tail, "last words of the killed run\n");
        // The old lines end up in two places, the report's tail and the previous log, before this
        // run goes on with an empty file. Emptying the log before the report had its tail would
        // lose the last words.
        EXPECT_EQ(slurp(dir.path / "yeln-client.previous.log"), "last words of the killed run\n");
        EXPECT_EQ(slurp(log), "");
        EXPECT_NE(session.marker().run_id, killed.run_id);
    }

    // A marker lacking a key is no marker: no report, and it is removed.
    spit(marker_path, R"({"runId":"x","startedAtUnixSeconds":1,"clientVersion":"v","operatingSystem":"o","architecture":"a"})");
    // Clears the report of the step before, so that an empty folder afterwards proves this marker
    // gave none.
    fs::remove_all(dir.path / "yeln-crash-reports");
    {
        auto session = CrashSession::initialize(log, "Gl");
        EXPECT_TRUE(reports_in(dir.path / "yeln-crash-reports").empty());
        EXPECT_FALSE(fs::exists(marker_path));
        EXPECT_TRUE(RunMarker::parse(slurp(session.marker_path())).has_value());
    }
}

// What shows that a run is alive is the lock on its marker. The system drops a lock when its
// holder ends, however it ends, so a crashed client cannot go on looking alive.
TEST(CrashSession, TwoClientsBesideOneExecutableJudgeOnlyGoneRuns) {
    TempDir dir;
    const auto log = dir.path / "yeln-client.log";
    const auto reports = dir.path / "yeln-crash-reports";
    // A running client's marker, held by another process.
    const auto running = dir.path / run_marker_file_name(999'999'999);
    const auto other = RunMarker::for_this_run("Gl");
    // The child that will hold this file has a different process id from the one in the name, so
    // looking up the number would wrongly call the run gone; the lock has to decide.
    spit(running, other.to_json_pretty());
    // One pipe tells the child when to leave, the other tells the parent that the lock is held.
    // Without that second signal the session could start before the lock exists and report a live
    // client.
    int to_child[2];
    int from_child[2];
    ASSERT_EQ(::pipe(to_child), 0);
    ASSERT_EQ(::pipe(from_child), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto lock = platform::FileLock::try_lock(running, false);
        char c = lock ? 'y' : 'n';
        (void)!::write(from_child[1], &c, 1);
        (void)!::read(to_child[0], &c, 1);  // hold the lock until told
        // Leaves at once, without running destructors or exit handlers, so the marker stays on
        // disk as after a crash and the child never goes on into the remaining tests.
        std::_Exit(0);
    }
    char ready = 0;
    ASSERT_EQ(::read(from_child[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');
    {
        auto first = CrashSession::initialize(log, "Gl");
        // The live client is not reported, and its marker stays.
        EXPECT_TRUE(reports_in(reports).empty());
        EXPECT_TRUE(fs::exists(running));
    }
    // Our clean exit removed only our own marker.
    EXPECT_TRUE(fs::exists(running));
    // The other client dies without cleaning up: the next start reports it once.
    char go = 'x';
    ASSERT_EQ(::write(to_child[1], &go, 1), 1);
    int status = 0;
    // Waiting until the child is really gone matters: the lock could otherwise still be held when
    // the next session looks at the marker.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    {
        auto next = CrashSession::initialize(log, "Gl");
        const auto files = reports_in(reports);
        ASSERT_EQ(files.size(), 1u);
        auto report = decode_report(slurp(files[0]));
        ASSERT_TRUE(report);
        EXPECT_EQ(report->run_id, other.run_id);
        EXPECT_FALSE(fs::exists(running));
    }
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);
}

TEST(CrashSession, PrunesToTheTenNewestReports) {
    TempDir dir;
    const auto reports = dir.path / "yeln-crash-reports";
    fs::create_directories(reports);
    const auto base = fs::file_time_type::clock::now();
    std::vector<fs::path> written;
    for (int i = 0; i < 12; ++i) {
        written.push_back(reports / (new_uuid_v4() + ".json"));
        spit(written.back(), "{}");
        // Files written in one burst could share a timestamp and leave the order open, so the ages
        // are set by hand: 12 hours for the first down to 1 hour for the last.
        fs::last_write_time(written.back(), base - std::chrono::hours(12 - i));  // the first is the oldest
    }
    // The player's own file, older than every report, among twelve of them.
    spit(reports / "my-notes.json", "{\"mine\": true}");
    fs::last_write_time(reports / "my-notes.json", base - std::chrono::hours(50));
    auto session = CrashSession::initialize(dir.path / "yeln-client.log", "Gl");
    const auto left = reports_in(reports);
    // Ten reports and the player's notes. The notes are 50 hours old and would have gone first if
    // age alone decided.
    ASSERT_EQ(left.size(), 11u);
    EXPECT_FALSE(fs::exists(written[0]));
    EXPECT_FALSE(fs::exists(written[1]));
    EXPECT_TRUE(fs::exists(written[2]));
    EXPECT_EQ(slurp(reports / "my-notes.json"), "{\"mine\": true}");
}

// Pruning may delete only what this rule accepts: a lower-case UUID with its dashes in place, then
// ".json" and nothing more. Loosening it puts a player's own files at risk.
TEST(CrashSession, ReportNamesAreTheClientsOwn) {
    struct Case {
        std::string name;
        bool own;
    };
    const Case cases[] = {
        {new_uuid_v4() + ".json", true},
        {"0f8fad5b-d9cb-469f-a165-70867728950e.json", true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E.json", false},  // the client writes lower case
        {"0f8fad5b-d9cb-469f-a165-70867728950e.json.bak", false},
        {"0f8fad5bd-9cb-469f-a165-70867728950e.json", false},  // a dash out of place
        {"0f8fad5b-d9cb-469f-a165-70867728950.json", false},
        {"0f8fad5b-d9cb-469f-a165-70867728950g.json", false},
        {"my-notes.json", false},
        {".json", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_own_report_file_name(c.name), c.own) << c.name;
}

// Upload is less strict about names than pruning: accept.json is sent although it is no UUID. It
// still needs something before ".json", and a file is deleted only once the server has taken it.
TEST(CrashUpload, AcceptedReportsAreDeletedOthersStay) {
    EXPECT_EQ(crash_report_upload_url("https://h.example///"), "https://h.example/api/client/crash-report");
    EXPECT_EQ(crash_report_upload_url("https://h.example"), "https://h.example/api/client/crash-report");

    TempDir dir;
    const auto reports = dir.path / "reports";
    // A folder with a report's suffix must be passed over, not read or sent.
    fs::create_directories(reports / "sub.json");
    spit(reports / "accept.json", encode_report(sample_report("accept")));
    spit(reports / "refuse.json", encode_report(sample_report("refuse")));
    // An extra key is read and not sent; a missing key keeps the file unsent.
    auto extra = encode_report(sample_report("extra"));
    // Position 1 is just behind the opening brace, so the text stays valid JSON with one key too
    // many.
    extra.insert(1, "\"unknownKey\":true,");
    spit(reports / "extra.json", extra);
    spit(reports / "broken.json", R"({"schemaVersion":1})");
    spit(reports / "notes.txt", encode_report(sample_report("txt")));
    spit(reports / ".json", encode_report(sample_report("dot")));

    yeln_test_http::Server server([](const yeln_test_http::Request& req) {
        // The report id in the body picks the answer: "refuse" gets a 500 and keeps its file, the
        // others get a 201.
        return yeln_test_http::Response{req.body.find("\"refuse\"") != std::string::npos ? 500 : 201, "{}", {}};
    });
    upload_pending_reports(reports, crash_report_upload_url(server.base_url() + "/"));

    EXPECT_FALSE(fs::exists(reports / "accept.json"));
    EXPECT_FALSE(fs::exists(reports / "extra.json"));
    EXPECT_TRUE(fs::exists(reports / "refuse.json"));
    EXPECT_TRUE(fs::exists(reports / "broken.json"));
    EXPECT_TRUE(fs::exists(reports / "notes.txt"));
    EXPECT_TRUE(fs::exists(reports / ".json"));
    const auto requests = server.requests();
    // accept, extra and refuse. broken.json does not decode and is never sent; the text file,
    // ".json" and the folder do not qualify by name or kind.
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& req : requests) {
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.target, "/api/client/crash-report");
        EXPECT_EQ(req.headers.at("content-type"), "application/json");
        // What goes out is the decoded report encoded anew, not the bytes of the file, so a key
        // the client does not know never reaches the server.
        EXPECT_EQ(req.body.find("unknownKey"), std::string::npos);
        EXPECT_TRUE(decode_report(req.body).has_value());
    }

    // Nobody listening: every report stays.
    upload_pending_reports(reports, crash_report_upload_url("http://127.0.0.1:" +
                                                           std::to_string(yeln_test_http::closed_port())));
    EXPECT_TRUE(fs::exists(reports / "refuse.json"));
}

// Each fatal path runs in a child process: the log block, the report, the
// marker and the exit status are checked from the parent.
class FatalPath : public ::testing::TestWithParam<int> {};

namespace {
// Left unscoped so that the values convert to the int the test is parameterised on.
enum Path { ExplicitPanic, UncaughtException, UncaughtInThread, FatalSignal };

// Runs in the forked child and must not come back. The session is opened here, after the fork, so
// its marker carries the child's process id, which is how the parent finds it.
[[noreturn]] void run_child(const fs::path& log, int path) {
    auto session = CrashSession::initialize(log, "Gl");
    session.install_panic_hook();
    switch (path) {
        case ExplicitPanic: panic::panic("the sky fell on /home/someone/x");
        case UncaughtException: {
            // noexcept keeps the exception from reaching the test framework's own catch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wterminate"
            auto fault = []() noexcept { throw std::runtime_error("nobody caught me"); };
#pragma GCC diagnostic pop
            fault();
            break;
        }
        case UncaughtInThread: {
            // An exception that leaves a thread's function ends the whole process through
            // std::terminate, on that thread and not the main one; the join never gets to return.
            std::thread([] { throw std::logic_error("thread fault"); }).join();
            break;
        }
        // Raises SIGABRT directly with no exception in flight, so this path tests the signal
        // handler.
        case FatalSignal: std::abort();
    }
    // Reached only if a fatal path came back. Leaving here keeps the child from running the
    // parent's remaining tests a second time.
    std::_Exit(0);
}
}  // namespace

TEST_P(FatalPath, RecordsTheBlockTheReportAndRemovesTheMarker) {
    TempDir dir;
    const auto log = dir.path / "yeln-client.log";
    const int path = GetParam();
    std::fflush(nullptr);  // the child must not flush the parent's buffered output again
    // Each path kills its process, hence the child; the parent keeps the pid to read the exit
    // status and to rebuild the marker's name.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) run_child(log, path);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    const auto text = slurp(log);
    EXPECT_NE(text.find("\n===== YELN client panic =====\ntime="), std::string::npos) << text;
    EXPECT_NE(text.find("\nbacktrace="), std::string::npos);
    const auto reports = reports_in(dir.path / "yeln-crash-reports");
    if (path == FatalSignal) {
        // Only async-signal-safe work in the handler: the marker stays and the
        // next start reports the run as an unclean exit.
        ASSERT_TRUE(WIFSIGNALED(status));
        // The handler writes its block and then lets the signal take its course, so the parent
        // sees a death by SIGABRT and not an exit status.
        EXPECT_EQ(WTERMSIG(status), SIGABRT);
        EXPECT_NE(text.find("panic=fatal signal SIGABRT"), std::string::npos);
        EXPECT_TRUE(fs::exists(dir.path / run_marker_file_name(static_cast<std::uint64_t>(pid))));
        EXPECT_TRUE(reports.empty());
        auto next = CrashSession::initialize(log, "Gl");
        const auto after = reports_in(dir.path / "yeln-crash-reports");
        ASSERT_EQ(after.size(), 1u);
        auto report = decode_report(slurp(after[0]));
        ASSERT_TRUE(report);
        EXPECT_EQ(report->kind, CrashKind::UncleanExit);
        // The report's kind says no more than that the run ended uncleanly; the signal is named
        // only in the log tail, which is why the handler has to write its block to the log.
        EXPECT_NE(report->log_tail.find("fatal signal SIGABRT"), std::string::npos);
        return;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), panic::PANIC_EXIT_STATUS);
    // The report is already on disk, so the marker has to go; left behind, it would make the next
    // start report the same run again.
    EXPECT_FALSE(fs::exists(dir.path / run_marker_file_name(static_cast<std::uint64_t>(pid))));
    ASSERT_EQ(reports.size(), 1u);
    auto report = decode_report(slurp(reports[0]));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->kind, CrashKind::Panic);
    // The block must be in the log before the report is built, or the tail would lack the very
    // crash it describes.
    EXPECT_NE(report->log_tail.find("===== YELN client panic ====="), std::string::npos);
    // The explicit message also checks redaction on this path: "someone" after /home/ must not
    // reach the report.
    const char* expected = path == ExplicitPanic ? "the sky fell on /home/[redacted]/x"
                           : path == UncaughtException ? "nobody caught me"
                                                       : "thread fault";
    // A substring is enough, since the reason may hold more than the bare message.
    EXPECT_NE(report->reason.find(expected), std::string::npos) << report->reason;
    // The next start finds no marker and so writes no second report.
    auto next = CrashSession::initialize(log, "Gl");
    EXPECT_EQ(reports_in(dir.path / "yeln-crash-reports").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(AllPaths, FatalPath,
                         ::testing::Values(ExplicitPanic, UncaughtException, UncaughtInThread, FatalSignal));

TEST(StartupShell, BannersMarkerAndStandardErrorLines) {
    TempDir dir;
    const auto log = dir.path / "yeln-client.log";
    ::setenv("YELN_LOG_FILE", log.c_str(), 1);
    // Nothing listens there, so the background upload finds no server.
    const auto closed = "http://127.0.0.1:" + std::to_string(yeln_test_http::closed_port());
    ::setenv("YELN_GAME_SERVER_URL", closed.c_str(), 1);
    engine::log::Capture capture;
    // Kept so that it can be put back once the shell is gone; later tests in this process should
    // meet the hook that was there before.
    const auto previous = panic::take_hook();
    {
        auto shell = open_shell("renderer: OpenGL", "Gl");
        EXPECT_EQ(shell.log_path, log);
        EXPECT_TRUE(fs::exists(shell.crash_session->marker_path()));
        const auto text = slurp(log);
        const auto first = text.find("===== YELN client starting =====");
        const auto second = text.find("===== renderer: OpenGL =====");
        ASSERT_NE(first, std::string::npos);
        EXPECT_GT(second, first);
        // The whole list is compared, in order, so any further line on standard error fails the
        // test as well.
        EXPECT_EQ(capture.stderr_lines(),
                  (std::vector<std::string>{"renderer: OpenGL", "Writing client log to " + log.string()}));
    }
    // The name is rebuilt from the process id because the shell, and the session in it, no longer
    // exists to be asked.
    EXPECT_FALSE(fs::exists(dir.path / run_marker_file_name(static_cast<std::uint64_t>(::getpid()))));
    panic::set_hook(previous);
    ::unsetenv("YELN_LOG_FILE");
    ::unsetenv("YELN_GAME_SERVER_URL");

    ::setenv("YELN_GAME_DIR", "  spaced dir ", 1);
    // Blanks can be part of a folder's name, so the value is not trimmed.
    EXPECT_EQ(resolve_game_dir(), fs::path("  spaced dir "));
    ::unsetenv("YELN_GAME_DIR");
    // The expected folder depends on how the test binary was started. A path such as "./tests" has
    // a parent, and the executable's real folder is expected; a bare name found through the search
    // path has none, and "." is.
    EXPECT_EQ(resolve_game_dir(), fs::path(::testing::internal::GetArgvs()[0]).parent_path().empty()
                                      ? fs::path(".")
                                      : fs::canonical("/proc/self/exe").parent_path());
}

TEST(CrashSession, APreviousLogPlaceThatIsNoFileKeepsTheOldLog) {
    TempDir dir;
    const auto log = dir.path / "yeln-client.log";
    // The inner folder makes this place non-empty, so anything lost from it would show.
    fs::create_directories(dir.path / "yeln-client.previous.log" / "inner");
    spit(log, "the earlier run\n");
    engine::log::Capture capture;
    {
        auto session = CrashSession::initialize(log, "Gl");
        // Neither the folder nor the earlier lines are lost; this run appends.
        EXPECT_TRUE(fs::is_directory(dir.path / "yeln-client.previous.log" / "inner"));
        EXPECT_EQ(slurp(log), "the earlier run\n");
    }
    EXPECT_EQ(capture.count_containing("yeln-client.previous.log is not a plain file"), 1u);

    // An empty folder there is not the client's to remove either.
    fs::remove_all(dir.path / "yeln-client.previous.log");
    // The harder case: a plain remove refuses a full folder but would quietly take an empty one.
    fs::create_directories(dir.path / "yeln-client.previous.log");
    { auto session = CrashSession::initialize(log, "Gl"); }
    EXPECT_TRUE(fs::is_directory(dir.path / "yeln-client.previous.log"));
    EXPECT_EQ(slurp(log), "the earlier run\n");
}

TEST(CrashSession, PruningTakesOnlyTheClientsReports) {
    TempDir dir;
    const auto reports = dir.path / "yeln-crash-reports";
    // A folder whose name ends like a report's, to show that the suffix alone does not make an
    // entry prunable.
    fs::create_directories(reports / "kept-folder.json");
    const auto base = fs::file_time_type::clock::now();
    // The player's notes are the oldest entries; 30 reports follow.
    spit(reports / "notes.txt", "mine");
    spit(reports / ".json", "mine too");
    // The times are set after the files are written, since writing renews them. At 100 hours these
    // entries would be the first to go if pruning went by age alone.
    for (const auto& p : {reports / "notes.txt", reports / ".json", reports / "kept-folder.json"})
        fs::last_write_time(p, base - std::chrono::hours(100));
    std::vector<std::string> ids;
    for (int i = 0; i < 30; ++i) {
        ids.push_back(new_uuid_v4());
        const auto p = reports / (ids.back() + ".json");
        spit(p, "{}");
        fs::last_write_time(p, base - std::chrono::hours(30 - i));
    }
    { auto session = CrashSession::initialize(dir.path / "yeln-client.log", "Gl"); }
    EXPECT_EQ(slurp(reports / "notes.txt"), "mine");
    EXPECT_EQ(slurp(reports / ".json"), "mine too");
    EXPECT_TRUE(fs::is_directory(reports / "kept-folder.json"));
    std::size_t left = 0;
    for (int i = 0; i < 30; ++i) left += fs::exists(reports / (ids[i] + ".json"));
    EXPECT_EQ(left, MAX_PENDING_REPORTS);
    EXPECT_TRUE(fs::exists(reports / (ids[29] + ".json")));
    // With ten kept, ids[20] to ids[29] remain, so ids[19] is the youngest report to be deleted
    // and marks the exact edge.
    EXPECT_FALSE(fs::exists(reports / (ids[19] + ".json")));
}

TEST(CrashSession, AMarkerNameThatIsNoPlainFileIsLeftAloneWithAWarning) {
    TempDir dir;
    const auto log = dir.path / "yeln-client.log";
    const auto fifo = dir.path / run_marker_file_name(999'999'997);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir.path / run_marker_file_name(999'999'996));
    engine::log::Capture capture;
    // Never opened, so the start does not wait on a reader that never comes.
    { auto session = CrashSession::initialize(log, "Gl"); }
    // symlink_status asks about the entry itself and opens nothing, so the check cannot block on
    // the pipe either.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_TRUE(fs::is_directory(dir.path / run_marker_file_name(999'999'996)));
    EXPECT_TRUE(reports_in(dir.path / "yeln-crash-reports").empty());
    EXPECT_EQ(capture.count_containing("[CRASH REPORT] The run marker " + fifo.string() + " is not a plain file"), 1u);
    // One warning for the pipe and one for the folder; neither hides the other.
    EXPECT_EQ(capture.count_containing("is not a plain file; it is left alone"), 2u);
}

TEST(CrashSession, AStaleMarkerThatNamesNoRunIsReportedInTheLogOnce) {
    TempDir dir;
    const auto log = dir.path / "yeln-client.log";
    const auto marker_path = dir.path / run_marker_file_name(999'999'998);
    // Text cut off in the middle of a string, as when a run dies while writing its marker. Nobody
    // holds its lock, so it counts as stale.
    spit(marker_path, "{\"runId\": \"half written");
    engine::log::Capture capture;
    { auto session = CrashSession::initialize(log, "Gl"); }
    // It can never name a run, so it is removed; if it stayed, every later start would warn about
    // it again.
    EXPECT_FALSE(fs::exists(marker_path));
    EXPECT_TRUE(reports_in(dir.path / "yeln-crash-reports").empty());
    ASSERT_EQ(capture.count_containing("[CRASH REPORT] Removing the run marker " + marker_path.string()), 1u);
    { auto again = CrashSession::initialize(log, "Gl"); }
    // The capture spans both starts, so a total of 1 means the second one found nothing left to
    // say.
    EXPECT_EQ(capture.count_containing("[CRASH REPORT]"), 1u);

    // A marker that does name its run still gives the unclean-exit report.
    const auto killed = RunMarker::for_this_run("Gl");
    spit(marker_path, killed.to_json_pretty());
    spit(log, "last words\n");
    { auto session = CrashSession::initialize(log, "Gl"); }
    const auto files = reports_in(dir.path / "yeln-crash-reports");
    ASSERT_EQ(files.size(), 1u);
    const auto report = decode_report(slurp(files[0]));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->run_id, killed.run_id);
    EXPECT_EQ(report->kind, CrashKind::UncleanExit);
    EXPECT_EQ(report->log_tail, "last words\n");
    // Still 1 after three starts: a killed run that can be reported gets its file without a
    // further line under this tag.
    EXPECT_EQ(capture.count_containing("[CRASH REPORT]"), 1u);
}
