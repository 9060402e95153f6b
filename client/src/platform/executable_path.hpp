#pragma once

#include <filesystem>
#include <optional>

namespace yeln_client::platform {

// The directory holding the executable; else the working directory; else ".".
std::filesystem::path executable_dir_or_cwd();

// The executable's directory, or "." when the executable path is unknown or has no parent.
std::filesystem::path executable_dir_or_dot();

}  // namespace yeln_client::platform
