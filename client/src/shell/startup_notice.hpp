#pragma once
// The player's word on a start-up failure: the plain sentence goes to the
// client log and standard error, and into a message box before any other
// window where a display can show one; where none can (offscreen or dummy
// video driver, no display), the log says the box was skipped.

#include <filesystem>
#include <string>
#include <string_view>

namespace yeln_client {

inline constexpr std::string_view STARTUP_NOTICE_TITLE = "YELN";

void tell_player_at_startup(const std::filesystem::path& log_path, std::string_view sentence);

// The sentence for game archives that do not open.
std::string game_archives_sentence(std::string_view game_dir, std::string_view error);

}  // namespace yeln_client
