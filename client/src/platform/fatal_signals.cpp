/*
 * Writes a panic block to the log from inside a fatal signal handler, then lets the signal take
 * its former course. Installation copies the path into static storage and saves the earlier
 * handlers, because the handler receives just a signal number and must not allocate. The block
 * goes out as many small writes, with digits and date worked out by hand in place of library
 * formatting. On Windows installation does nothing.
 */
#include "platform/fatal_signals.hpp"

#include <cstring>
#include <string>

#include "engine/core/user_file.hpp"
#include "platform/backtrace.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#endif

namespace yeln_client::platform {

#if defined(_WIN32)

void install_fatal_signal_handlers(const std::filesystem::path&) {}

#else

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Runs parallel to kSignals: entry i holds what was installed for kSignals[i], and the handler
// relies on that pairing.
struct sigaction g_previous[sizeof(kSignals) / sizeof(kSignals[0])];
char g_log_path[4096];

// Repeats until all bytes are out, since write may take fewer than asked or be interrupted; on
// another error the rest is dropped, as the handler has nowhere to report it.
void put(int fd, const char* s, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= static_cast<std::size_t>(w);
    }
}
void put(int fd, const char* s) { put(fd, s, std::strlen(s)); }

// Decimal with at least `width` digits, without allocation.
void put_number(int fd, long long v, int width) {
    char buf[24];
    int i = 0;
    bool neg = v < 0;
    // Negating in unsigned arithmetic keeps the smallest long long from overflowing. Digits are
    // stored last first and printed backwards: 7 with width 2 is stored as "7", "0" and written as
    // "07".
    unsigned long long u = neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        buf[i++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0 && i < 23);
    while (i < width && i < 23) buf[i++] = '0';
    if (neg) put(fd, "-", 1);
    while (i > 0) put(fd, &buf[--i], 1);
}

// The same RFC 3339 form as the banner, from clock_gettime (async-signal-safe).
void put_time(int fd) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    long long days = ts.tv_sec / 86400;
    long long secs = ts.tv_sec % 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    // Years here start on 1 March, which puts the leap day last. For 1970-01-01, days is 719468,
    // era 4, doe 135080, yoe 369 and doy 306; mp is then 10, giving day 1, month 1 and year 1969
    // before the correction below.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so 1969 becomes 1970 in the
    // example.
    if (m <= 2) ++y;
    put_number(fd, y, 4);
    put(fd, "-");
    put_number(fd, m, 2);
    put(fd, "-");
    put_number(fd, d, 2);
    put(fd, "T");
    put_number(fd, secs / 3600, 2);
    put(fd, ":");
    put_number(fd, (secs / 60) % 60, 2);
    put(fd, ":");
    put_number(fd, secs % 60, 2);
    put(fd, ".");
    put_number(fd, ts.tv_nsec / 1000, 6);
    put(fd, "Z");
}

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

void on_fatal_signal(int sig) {
    // Never waits on a FIFO in the log's place: a crash must not hang.
    const int fd = engine::open_regular_file_fd(g_log_path, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd >= 0) {
        put(fd, "\n===== YELN client panic =====\n");
        put(fd, "time=");
        put_time(fd);
        put(fd, "\nlocation=<signal>:0:0\npanic=fatal signal ");
        put(fd, signal_name(sig));
        put(fd, "\nbacktrace=\n");
        write_backtrace_to_fd(fd);
        ::close(fd);
    }
    // Hand over to whatever was installed before, then re-raise.
    for (std::size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        if (kSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
    }
    ::raise(sig);
}

}  // namespace

void install_fatal_signal_handlers(const std::filesystem::path& log_path) {
    const std::string path = log_path.string();
    // The longest path that fits is 4095 bytes plus its terminator. An empty or longer one changes
    // nothing: no handlers are installed, and a path set earlier stays in use.
    if (path.empty() || path.size() >= sizeof(g_log_path)) return;
    std::memcpy(g_log_path, path.c_str(), path.size() + 1);
    // Installing twice would record our own handler as the one to hand over
    // to, and the re-raise would loop; later calls only change the path.
    static bool installed = false;
    if (installed) return;
    installed = true;
    prepare_backtrace();
    for (std::size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND restores the default action on entry, so a second fault of the same kind
        // while writing ends the process instead of recursing. SA_NODEFER leaves the signal
        // unblocked, so the final raise takes effect at once.
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

#endif

}  // namespace yeln_client::platform
