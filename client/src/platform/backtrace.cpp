/*
 * Captures the calling thread's stack, at most 64 frames, through glibc, as text or straight to a
 * file descriptor; without glibc the text is "unavailable" and the other two functions do nothing.
 */
#include "platform/backtrace.hpp"

#if defined(__GLIBC__)
#include <execinfo.h>

#include <cstdlib>
#endif

namespace yeln_client::platform {

std::string capture_backtrace() {
#if defined(__GLIBC__)
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, n);
    std::string out;
    for (int i = 0; i < n; ++i) {
        // The symbol array is null when its allocation fails; each frame then still gets a line.
        out += symbols != nullptr ? symbols[i] : "?";
        out += '\n';
    }
    // The array and its strings are one allocation, so a single free releases them, and freeing
    // null is harmless.
    std::free(symbols);
    return out;
#else
    return "unavailable";
#endif
}

void prepare_backtrace() {
#if defined(__GLIBC__)
    void* frames[1];
    (void)::backtrace(frames, 1);
#endif
}

void write_backtrace_to_fd(int fd) {
#if defined(__GLIBC__)
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, fd);
#else
    (void)fd;
#endif
}

}  // namespace yeln_client::platform
