// The crash-reporting panic hook: log block, report, marker removal, then the
// previous handler.

#include <cerrno>
#include <cstdio>

#include "crash_reporting/crash_session.hpp"
#include "crash_reporting/rolling_log.hpp"
#include "platform/panic.hpp"
#include "platform/backtrace.hpp"
#include "platform/fatal_signals.hpp"

namespace yeln_client::crash_reporting {

namespace {

// Puts one hook on the process's fatal paths that logs the panic, files a pending report, removes
// the run marker and then calls the earlier handler. The hook works from its own copies of the
// session's paths and marker, so it does not depend on the CrashSession staying in place. The log
// block has to come first, because the report takes its tail from that same log.
struct HookState {
    std::filesystem::path log_path;
    std::filesystem::path reports_dir;
    RunMarker marker;
    std::filesystem::path marker_path;
    panic::PanicHandler previous;
};

void append_panic_block(const HookState& state, const panic::PanicInfo& info) {
    std::FILE* file = open_for_append(state.log_path);
    if (file == nullptr) return;
    constexpr std::string_view header = "\n===== YELN client panic =====\n";
    std::size_t done = 0;
    while (done < header.size()) {
        // Cleared before each try, so an EINTR left by an earlier call cannot cause a retry.
        errno = 0;
        const auto n = std::fwrite(header.data() + done, 1, header.size() - done, file);
        if (n == 0) {
            if (errno == EINTR) {
                std::clearerr(file);
                continue;
            }
            break;  // the header is given up; the lines below are still attempted
        }
        done += n;
    }
    const auto line = [&](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fputc('\n', file);
    };
    line("time=" + render_system_time());
    line("location=" + info.file + ":" + std::to_string(info.line) + ":" + std::to_string(info.column));
    line("panic=" + panic::render(info));
    line("backtrace=" + platform::capture_backtrace());
    // Closing flushes the buffered lines, so the report's read of the log can find them.
    std::fclose(file);
}

}  // namespace

void CrashSession::install_panic_hook() const {
    // The old handler is taken before set_hook runs, so the chain cannot lead back to this hook.
    auto state = std::make_shared<HookState>(
        HookState{log_path_, reports_dir_, marker_, marker_path_, panic::take_hook()});
    panic::set_hook([state](const panic::PanicInfo& info) {
        append_panic_block(*state, info);
        (void)write_pending_report(state->reports_dir, state->log_path, state->marker, CrashKind::Panic,
                                   panic::render(info));
        std::error_code ec;
        // With the marker gone, the next start does not report this run again as an unclean exit.
        std::filesystem::remove(state->marker_path, ec);
        if (state->previous) state->previous(info);
    });
    panic::install_terminate_handler();
    platform::install_fatal_signal_handlers(log_path_);
}

}  // namespace yeln_client::crash_reporting
