/*
 * Asks the operating system where the running program's file lies, through the module name on
 * Windows and the /proc/self/exe link elsewhere.
 */
#include "engine/core/executable_path.hpp"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>

#include <string>
#endif

namespace engine {

std::optional<std::filesystem::path> executable_path() {
#if defined(_WIN32)
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A name that fills the buffer was cut off, so n equal to the size counts as failure.
    if (n == 0 || n >= buffer.size()) return std::nullopt;
    buffer.resize(n);
    return std::filesystem::path(buffer);
#else
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
#endif
}

std::optional<std::filesystem::path> executable_dir() {
    auto exe = executable_path();
    if (!exe || !exe->has_parent_path()) return std::nullopt;
    return exe->parent_path();
}

}  // namespace engine
