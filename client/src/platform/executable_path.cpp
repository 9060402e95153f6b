/*
 * Asks the engine for the executable's directory and puts a fallback in its place, so callers get
 * a path even when that lookup fails.
 */
#include "platform/executable_path.hpp"

#include <system_error>

#include "engine/core/executable_path.hpp"

namespace yeln_client::platform {

std::filesystem::path executable_dir_or_cwd() {
    if (auto dir = engine::executable_dir()) return *dir;
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (!ec) return cwd;
    return ".";
}

std::filesystem::path executable_dir_or_dot() { return engine::executable_dir().value_or("."); }

}  // namespace yeln_client::platform
