/*
 * Turns SIGINT and SIGTERM into a flag that the program polls through quit_signal_pending(). If an
 * action has been set, the handler runs it and ends the process with code 0 instead. The flag is
 * never cleared once set.
 */
#include "engine/app/quit_signal.hpp"

#include <atomic>
#include <csignal>
#include <mutex>

#if defined(_WIN32)
#include <cstdlib>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

// Lock-free, so the handler may touch them.
std::atomic<bool> g_quit{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<QuitAtOnce> g_at_once{nullptr};
static_assert(std::atomic<QuitAtOnce>::is_always_lock_free);

void on_quit_signal(int) {
    g_quit.store(true);
    if (const QuitAtOnce action = g_at_once.load()) {
        // Runs inside the signal handler, so on POSIX the action must keep to async-signal-safe
        // calls.
        action();
#if defined(_WIN32)
        std::_Exit(0);
#else
        ::_exit(0);
#endif
    }
}

void install_for(int sig) {
#if defined(_WIN32)
    if (std::signal(sig, on_quit_signal) == SIG_ERR) return;
#else
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) != 0) return;
    // Takes over only a signal that still has its default action; an earlier handler or an ignored
    // signal is left as it is.
    if (current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, nullptr);
#endif
}

}  // namespace

void install_quit_signal_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        install_for(SIGINT);
        install_for(SIGTERM);
    });
}

bool quit_signal_pending() { return g_quit.load(); }

void raise_quit_signal() { g_quit.store(true); }

void set_quit_at_once(QuitAtOnce action) { g_at_once.store(action); }

}  // namespace engine
