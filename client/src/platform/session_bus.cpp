#include "platform/session_bus.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace yeln_client::platform {

bool refuse_session_bus_launch() {
#if defined(_WIN32) || defined(__APPLE__)
    return false;
#else
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return false;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        std::error_code error;
        if (std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error)) return false;
    }
    // An address of no known kind: a connection to it fails without a launch.
    return ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0) == 0;
#endif
}

}  // namespace yeln_client::platform
