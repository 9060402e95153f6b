/*
 * Funnels explicit panics and std::terminate into one exit path, which runs the current hook and
 * ends the process with a fixed status. The hook is shared by all threads and guarded by a mutex,
 * while a per-thread flag catches a panic raised by the hook itself.
 */
#include "platform/panic.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <sstream>
#include <thread>

#include <fmt/format.h>

namespace yeln_client::panic {

namespace {
std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}
PanicHandler& current_hook() {
    static PanicHandler* h = new PanicHandler(default_handler);  // lives to the very end
    return *h;
}
thread_local bool t_panicking = false;
}  // namespace

void default_handler(const PanicInfo& info) {
    std::ostringstream id;
    id << std::this_thread::get_id();
    const auto text = fmt::format("thread '{}' panicked at {}:{}:{}:\n{}\n", id.str(), info.file, info.line,
                                  info.column, info.message);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

PanicHandler take_hook() {
    std::lock_guard lock(hook_mutex());
    // A moved-from std::function has an unspecified value, so the default must be assigned before
    // the lock is released. Taking and setting are separate locked steps; a panic between them
    // gets the default handler.
    PanicHandler previous = std::move(current_hook());
    current_hook() = default_handler;
    return previous ? previous : PanicHandler(default_handler);
}

void set_hook(PanicHandler handler) {
    std::lock_guard lock(hook_mutex());
    // An empty handler means a return to the default, so the stored hook stays callable.
    current_hook() = handler ? std::move(handler) : PanicHandler(default_handler);
}

std::string render(const PanicInfo& info) {
    return fmt::format("{}:{}:{}: {}", info.file, info.line, info.column, info.message);
}

namespace {
[[noreturn]] void run_and_exit(const PanicInfo& info) {
    if (t_panicking) {
        // A panic inside the handler: give up at once rather than recurse.
        std::fputs("panic while handling a panic; aborting\n", stderr);
        std::abort();
    }
    t_panicking = true;
    PanicHandler hook;
    {
        std::lock_guard lock(hook_mutex());
        // The hook is copied and then called with the mutex released; a handler that calls
        // take_hook or set_hook would otherwise deadlock.
        hook = current_hook();
    }
    try {
        if (hook) hook(info);
    } catch (...) {
    }
    // _Exit skips stdio flushing, atexit functions and static destructors, so buffered output has
    // to be flushed here or it is lost.
    std::fflush(nullptr);
    std::_Exit(PANIC_EXIT_STATUS);
}
}  // namespace

void panic(std::string message, std::source_location where) {
    run_and_exit(PanicInfo{std::move(message), where.file_name(), where.line(), where.column()});
}

void install_terminate_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::set_terminate([] {
            std::string message = "terminate called without an active exception";
            // Null when terminate was reached with no exception in flight, for example by
            // destroying a joinable std::thread; the first message then stands.
            if (auto e = std::current_exception()) {
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception& ex) {
                    message = std::string("uncaught exception: ") + ex.what();
                } catch (...) {
                    message = "uncaught exception of unknown type";
                }
            }
            run_and_exit(PanicInfo{std::move(message), "<unknown>", 0, 0});
        });
    });
}

}  // namespace yeln_client::panic
