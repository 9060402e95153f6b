/*
 * Picks the folder for per-user settings from three environment values, in the order APPDATA,
 * XDG_CONFIG_HOME, HOME; an empty one counts as unset. It only builds the path and does not check
 * that it exists.
 */
#include "engine/core/user_config_dir.hpp"

#include "engine/core/env.hpp"

namespace engine {

std::optional<std::filesystem::path> user_config_dir_from(const std::optional<std::string>& appdata,
                                                          const std::optional<std::string>& xdg_config_home,
                                                          const std::optional<std::string>& home) {
    if (appdata && !appdata->empty()) return std::filesystem::path(*appdata);
    if (xdg_config_home && !xdg_config_home->empty()) {
        std::filesystem::path xdg(*xdg_config_home);
        // A relative XDG path is passed over, and the search goes on to HOME.
        if (xdg.is_absolute()) return xdg;
    }
    if (home && !home->empty()) return std::filesystem::path(*home) / ".config";
    return std::nullopt;
}

std::optional<std::filesystem::path> user_config_dir() {
    return user_config_dir_from(env::var("APPDATA"), env::var("XDG_CONFIG_HOME"), env::var("HOME"));
}

}  // namespace engine
