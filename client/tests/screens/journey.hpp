#pragma once
// A player's journey through the real client: a loopback game server with the
// newcomer account, the sample game directory, and the client playing a
// script of window-system input (see diagnostics/scripted_input.hpp) until
// it ends. What the run leaves (exit status, standard error, screenshots, the
// server's log) is kept for the test's assertions.
//
//   journey::Run run("play", journey::LOG_IN_AND_PLAY + "wait_frames 30\n");
//   ASSERT_EQ(run.status, 0) << run.stderr_text;
//   EXPECT_TRUE(run.done(12));

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../support/client_process.hpp"
#include "newcomer_run.hpp"
#include "xvfb_server.hpp"
#include "yeln_sample/sample_game_dir.hpp"
#include "yeln_test_game/server.hpp"

namespace journey {

namespace fs = std::filesystem;

// Up to the character screen with Play shown, typed and clicked as a fast
// player does: every key of a field in one frame, each click's press and
// release in one frame.
inline const std::string LOG_IN = R"(wait_state LoginScreen
wait_control FORMLOGIN.DFM EditID
quick_click FORMLOGIN.DFM EditID
fast_type newcomer@example.test
quick_click FORMLOGIN.DFM EditPassword
fast_type yeln-newcomer
quick_click FORMLOGIN.DFM ButtonLogin
wait_state CharacterSelect
wait_control FORMHEROSELECT.DFM ButtonPlay
)";
// LOG_IN, then Play and into the world (line 11 is in the world).
inline const std::string LOG_IN_AND_PLAY = LOG_IN + R"(quick_click FORMHEROSELECT.DFM ButtonPlay
wait_state InGame
)";

// Lines that walk the player to world (x, z) with the area map's Move: M,
// the X and Y boxes, Move, M again to close the map, and the walk's end.
inline std::string walk_with_area_map(int x, int z) {
    return "keys M\nwait_shown FORMMAP.DFM\nquick_click FORMMAP.DFM EditInputX\nfast_type " + std::to_string(x) +
           "\nquick_click FORMMAP.DFM EditInputY\nfast_type " + std::to_string(z) +
           "\nquick_click FORMMAP.DFM BtnMove\nkeys M\nwait_hidden FORMMAP.DFM\nwait_walked\n";
}

// A skill of the skill window dropped on the hotbar's third slot. At 1024 x
// 768 the skill window's edge stands over the middle of that slot (406 to
// 442) up to x 425 and the class window over the rest, and a drop on a
// window is the window's: the class window is closed for the drop, the skill
// lands on the part of the slot that shows, and the class window opens again.
inline std::string drop_skill_on_third_slot(const std::string& node) {
    return "quick_click FORMSK2.DFM button2\nwait_hidden FORMCLASS.DFM\nmove FORMSK2.DFM " + node +
           "\npress\nmove_to 436 735\nrelease\nwait_frames 5\nquick_click FORMSK2.DFM button2\n"
           "wait_shown FORMCLASS.DFM\n";
}

// From the row of the huts (z 121.5) west until the guild registrar shows;
// it is targeted and its name box (its dialogue's answer) cancelled.
inline const std::string TARGET_THE_REGISTRAR = R"(walk_to A 103.5 121.5 1
click_world Guild Registrar
wait_caption FORMTARGET.DFM LabelName Guild Registrar
wait_shown FORMINPUT.DFM
quick_click FORMINPUT.DFM BtnCancel
wait_hidden FORMINPUT.DFM
)";

// The newcomer's account with its one character a game master.
inline void add_game_master(yeln_test_game::GameServer& server) {
    yeln_test_game::Account account{"newcomer@example.test", "Newcomer", "yeln-newcomer", {}, {}};
    auto keeper = yeln_test_game::make_character("5f0c8a1e-2b4d-4c6e-8f10-0a1b2c3d4e5f", "Wanderer");
    keeper.has_seen_prologue = true;
    keeper.is_game_master = true;
    account.characters.push_back(keeper);
    server.add_account(account);
}

// The number of the script's last line, which `done` then tells was played.
inline std::size_t last_line(std::string_view script) {
    return static_cast<std::size_t>(std::ranges::count(script, '\n')) + (script.ends_with('\n') ? 0 : 1);
}

struct Options {
    yeln_test_game::ServerOptions server{};
    // The accounts the server knows; the newcomer with one character by default.
    std::function<void(yeln_test_game::GameServer&)> accounts = screens_fixture::add_newcomer;
    std::vector<std::string> env{};  // more of the client's environment
    // A real window filling an X server of its own of this size (width,
    // height), as on a player's desktop; offscreen at 1024 × 768 without.
    std::optional<std::pair<int, int>> screen{};
    // The client to run: a copy elsewhere keeps a settings file of its own
    // (settings.json lives beside the executable).
    std::string exe = YELN_CLIENT_EXE;
};

// Runs the journey to its end in the constructor. The script is ended with
// "quit", so a script need not say it.
class Run {
  public:
    Run(const std::string& name, const std::string& script, Options options = {})
        : server_(std::make_unique<yeln_test_game::GameServer>(options.server)),
          shots(fs::path(YELN_SCREENS_OUTPUT_DIR) / "journeys" / name) {
        options.accounts(*server_);
        if (!yeln_sample::write_sample_game_dir(game_.path)) {
            stderr_text = "the sample game directory could not be written";
            return;
        }
        fs::remove_all(shots);
        fs::create_directories(shots);
        const auto script_path = work_.path / (name + ".script");
        std::ofstream(script_path) << script << "\nquit\n";
        auto env = screens_fixture::client_env(game_, home_, work_, *server_, script_path);
        env.push_back("YELN_SCRIPTED_INPUT_SHOTS=" + shots.string());
        if (options.screen) {
            display_ = std::make_unique<test_display::Xvfb>(options.screen->first, options.screen->second);
            if (!display_->display()) {
                no_screen = display_->why_not();
                return;
            }
            env.push_back("DISPLAY=" + *display_->display());
            env.push_back("SDL_VIDEODRIVER=x11");
        }
        env.insert(env.end(), options.env.begin(), options.env.end());
        test_support::Client client(env, options.exe);
        const auto run = client.wait(test_support::NO_HEALTHY_RUN_TAKES);
        status = run.status;
        stderr_text = run.stderr_text;
        std::ofstream(shots / "client.stderr.txt") << stderr_text;
    }

    yeln_test_game::GameServer& server() { return *server_; }
    // The player's home folder the client ran with (its per-user files).
    const fs::path& home() const { return home_.path; }
    // Whether the script's line `line` (counted from 1) was played.
    bool done(std::size_t line) const {
        return stderr_text.find("[SCRIPT] line " + std::to_string(line) + " done") != std::string::npos;
    }
    // The world frames the client sent of `type` that hold every one of `parts`.
    std::size_t sent(std::string_view type, std::initializer_list<std::string_view> parts = {}) const {
        const std::string tag = "\"type\":\"" + std::string(type) + "\"";
        std::size_t n = 0;
        for (const std::string& frame : server_->world_frames())
            n += frame.find(tag) != std::string::npos &&
                 std::ranges::all_of(parts, [&](std::string_view p) { return frame.find(p) != std::string::npos; });
        return n;
    }
    // Whether every line of the script was played.
    bool played_all(const std::string& script) const {
        return done(static_cast<std::size_t>(std::count(script.begin(), script.end(), '\n')));
    }
    // How many world frames the server received hold every one of `parts`.
    std::size_t frames_with(std::initializer_list<std::string_view> parts) const {
        std::size_t n = 0;
        for (const std::string& f : server_->world_frames())
            n += std::all_of(parts.begin(), parts.end(), [&](std::string_view p) { return f.find(p) != std::string::npos; });
        return n;
    }
    // The web requests POSTed to `path` whose body holds every one of `parts`.
    std::size_t posted(std::string_view path, std::initializer_list<std::string_view> parts) const {
        const auto requests = server_->requests();
        return static_cast<std::size_t>(std::ranges::count_if(requests, [&](const yeln_test_game::LoggedRequest& r) {
            return r.method == "POST" && r.target == path &&
                   std::ranges::all_of(parts, [&](std::string_view p) { return r.body.find(p) != std::string::npos; });
        }));
    }
    // How often `needle` is in the client's standard error.
    std::size_t count(const std::string& needle) const {
        std::size_t n = 0;
        for (auto at = stderr_text.find(needle); at != std::string::npos; at = stderr_text.find(needle, at + 1)) ++n;
        return n;
    }

    // Where the script's last click (or the `back`-th from the end) on the world entity `name` went, in
    // window pixels, from the click's log line.
    std::optional<std::pair<int, int>> clicked_at(const std::string& name, int back = 1) const {
        const std::string needle = " clicks " + name + " at ";
        auto at = std::string::npos;
        for (int k = 0; k < back; ++k) {
            if (k > 0 && (at == 0 || at == std::string::npos)) return std::nullopt;
            at = stderr_text.rfind(needle, k == 0 ? std::string::npos : at - 1);
        }
        if (at == std::string::npos) return std::nullopt;
        std::istringstream in(stderr_text.substr(at + needle.size(), 32));
        int x = -1, y = -1;
        if (!(in >> x >> y)) return std::nullopt;
        return std::pair{x, y};
    }

  private:
    test_support::TempDir game_, home_, work_;
    std::unique_ptr<yeln_test_game::GameServer> server_;
    std::unique_ptr<test_display::Xvfb> display_;

  public:
    std::string no_screen;  // why the X server asked for could not start (the client did not run)
    int status = -1;  // the client's exit status: 3 a wait timed out, 4 an expectation failed
    std::string stderr_text;
    fs::path shots;  // the screenshots' folder, with the client's standard error
};

}  // namespace journey
