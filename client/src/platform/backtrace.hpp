#pragma once

#include <string>

namespace yeln_client::platform {

// A stack trace of the calling thread, one frame per line.
std::string capture_backtrace();

// Loads what capture needs ahead of time, so the signal path does not allocate for it.
void prepare_backtrace();

// Async-signal-safe: writes the calling thread's frames to a file descriptor.
void write_backtrace_to_fd(int fd);

}  // namespace yeln_client::platform
