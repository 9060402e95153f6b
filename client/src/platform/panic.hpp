#pragma once
// The process-wide panic facility. A panic is every fatal path of the client:
// an explicit `panic(...)`, an uncaught exception on any thread, and (best
// effort) a fatal signal. Handlers chain: whoever installs one takes the
// previous handler and calls it last.

#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace yeln_client::panic {

inline constexpr int PANIC_EXIT_STATUS = 101;

struct PanicInfo {
    std::string message;
    std::string file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

using PanicHandler = std::function<void(const PanicInfo&)>;

// The default handler: "thread '<id>' panicked at file:line:column:\nmessage" on standard error.
void default_handler(const PanicInfo& info);

// Takes the installed handler (the default one when none was set) and leaves
// the default in its place.
PanicHandler take_hook();
void set_hook(PanicHandler handler);

// "file:line:column: message".
std::string render(const PanicInfo& info);

// Runs the handler, then ends the process with status 101.
[[noreturn]] void panic(std::string message, std::source_location where = std::source_location::current());

// Turns uncaught exceptions (std::terminate) into panics. Idempotent.
void install_terminate_handler();

}  // namespace yeln_client::panic
