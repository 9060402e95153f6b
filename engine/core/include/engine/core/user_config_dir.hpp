#pragma once
// The folder that holds per-user files: the one APPDATA names where the system
// sets it, otherwise the XDG configuration folder ($XDG_CONFIG_HOME, or
// ~/.config), so the same sub-folder works on systems without APPDATA.

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// None when no variable gives a usable folder.
std::optional<std::filesystem::path> user_config_dir();

// The rule on given values (none: unset or not valid UTF-8). An empty value
// counts as unset; an XDG_CONFIG_HOME that is not absolute is ignored, as the
// XDG rule says.
std::optional<std::filesystem::path> user_config_dir_from(const std::optional<std::string>& appdata,
                                                          const std::optional<std::string>& xdg_config_home,
                                                          const std::optional<std::string>& home);

}  // namespace engine
