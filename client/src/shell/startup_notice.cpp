/*
 * Tells the player about a start-up problem in the log, on standard error and, where possible, in
 * a message box. tell_player_at_startup sends the sentence out first and tries the box second, so
 * the words are written however the box fares. A skipped or failed box adds a line of its own.
 */
#include "shell/startup_notice.hpp"

#include <cstdio>

#include "crash_reporting/rolling_log.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "platform/error_box.hpp"
#include "platform/window_system_errors.hpp"

namespace yeln_client {

namespace {
// A file that cannot be opened is passed over silently; a line sent through say still goes to
// standard error then.
void append_log_line(const std::filesystem::path& log_path, const std::string& line) {
    std::FILE* file = crash_reporting::open_for_append(log_path);
    if (file == nullptr) return;
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

void say(const std::filesystem::path& log_path, const std::string& line) {
    append_log_line(log_path, line);
    engine::log::eprintln(line);
}
}  // namespace

void tell_player_at_startup(const std::filesystem::path& log_path, std::string_view sentence) {
    say(log_path, "[STARTUP] " + std::string(sentence));
    if (const auto why = platform::error_box_unavailable_here()) {
        say(log_path, "[STARTUP] No message box is shown (" + *why + "); the sentence above is all the player is told.");
        return;
    }
    const bool shown = platform::error_box_presenter()(STARTUP_NOTICE_TITLE, sentence);
    // What the window system refused while the box was up goes to the log beside it.
    for (const auto& refused : platform::take_window_system_errors()) append_log_line(log_path, "[STARTUP] " + refused);
    if (!shown) {
        const std::string why = platform::take_error_box_failure();
        say(log_path, "[STARTUP] The message box could not be shown" + (why.empty() ? std::string() : " (" + why + ")") +
                          "; the sentence above is all the player is told.");
    }
}

std::string game_archives_sentence(std::string_view game_dir, std::string_view error) {
    // The reader's reason is a sentence of its own; its full stop is ours.
    std::string_view why = engine::text::trim(error);
    while (why.ends_with('.')) why.remove_suffix(1);
    // An error of " no index.. " has become "no index" by now, and the full stop in the next
    // literal closes it.
    return "The game files could not be opened in " + std::string(game_dir) + ": " + std::string(why) +
           ". Set YELN_GAME_DIR to the folder that holds the game's archives, or put the client in that folder.";
}

}  // namespace yeln_client
