#pragma once
// Where the running executable lives, when the OS can tell.

#include <filesystem>
#include <optional>

namespace engine {

std::optional<std::filesystem::path> executable_path();
// The executable's directory; none when its path is unknown or has no parent.
std::optional<std::filesystem::path> executable_dir();

}  // namespace engine
