// How long quitting takes, against the loopback server: the real client is
// logged in and in the world, then quits one way; the time runs from the quit
// input to the end of the process (for a logout: to the login screen shown,
// the world's frozen frame lifted), also in a world flooded with monsters.
// The desktop's end of the program is also timed at points of the start-up
// and of the world entry. Bound: every way out ends the process within 0.5 s.
// Each run also checks that the server got the world socket's close frame
// (not for a logout) and the logout, and reports a failed run as an error.
//
// The quit input's moment is when the client logs the scripted step that
// delivered it (or when the signal is sent); the standard error file is
// polled every millisecond.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/atomic_file.hpp"
#include "screens/newcomer_run.hpp"
#include "yeln_sample/sample_game_dir.hpp"
#include "yeln_test_game/server.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const std::string IN_WORLD = std::string(screens_fixture::LOG_IN_SCRIPT) +
                             "click FORMHEROSELECT.DFM ButtonPlay\nwait_state InGame\nwait_frames 60\n";
constexpr int IN_WORLD_LINE = 12;

std::string done_line(int line) { return "[SCRIPT] line " + std::to_string(line) + " done"; }

enum class Quit { CloseWindow, AltF4, CloseGame, Logout };

struct Outcome {
    std::string failure;  // empty when the run went as it should
    double seconds = 0;
};

// Polls the client's standard error for `needle` every millisecond; the
// moment it shows, or nothing once the client has ended without it.
std::optional<Clock::time_point> seen(test_support::Client& client, const std::string& needle) {
    const auto until = Clock::now() + test_support::NO_HEALTHY_RUN_TAKES;
    while (Clock::now() < until) {
        if (engine::read_file(client.stderr_path()).value_or("").find(needle) != std::string::npos) return Clock::now();
        if (client.ended()) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

bool logged_out(const yeln_test_game::GameServer& server) {
    const auto requests = server.requests();
    return std::ranges::any_of(requests, [](const yeln_test_game::LoggedRequest& r) {
        return r.method == "POST" && r.target == "/api/game/logout";
    });
}

Outcome run_once(Quit quit, std::uint32_t flood_mobs) {
    test_support::TempDir game, home, work;
    if (!yeln_sample::write_sample_game_dir(game.path)) return {"the sample game directory was not written"};
    yeln_test_game::GameServer server(yeln_test_game::ServerOptions{.living = {.flood_mobs = flood_mobs}});
    screens_fixture::add_newcomer(server);
    std::string script = IN_WORLD;
    int quit_line = IN_WORLD_LINE;
    if (quit == Quit::AltF4) {
        script += "keys Alt F4\nwait_frames 600\n";
        quit_line += 1;
    } else if (quit == Quit::CloseGame) {
        script += "key Escape\nwait_control FORMESCMENU.DFM BtnQuitGame\nclick FORMESCMENU.DFM BtnQuitGame\nwait_frames 600\n";
        quit_line += 3;
    } else if (quit == Quit::Logout) {
        script += "key Escape\nwait_control FORMESCMENU.DFM BtnLogin\nclick FORMESCMENU.DFM BtnLogin\n"
                  "wait_state LoginScreen\nwait_frames 600\nquit\n";
        quit_line += 3;
    }
    const auto script_path = work.path / "quit.script";
    std::ofstream(script_path) << script;
    test_support::Client client(screens_fixture::client_env(game, home, work, server, script_path));

    Outcome out;
    Clock::time_point from;
    if (quit == Quit::CloseWindow) {
        if (!seen(client, done_line(quit_line))) return {"never in the world: " + client.wait().stderr_text};
        from = Clock::now();
        client.close_window();
    } else {
        const auto at = seen(client, done_line(quit_line));
        if (!at) return {"the quit input was never delivered: " + client.wait().stderr_text};
        from = *at;
    }
    if (quit == Quit::Logout) {
        // Back once the frozen frame of the world is lifted off the login screen.
        const auto back = seen(client, "Login presentation ready; frozen-frame cover removed");
        if (!back) return {"never back at the login screen: " + client.wait().stderr_text};
        out.seconds = std::chrono::duration<double>(*back - from).count();
        (void)client.wait();
        if (!logged_out(server)) out.failure = "the server got no logout";
        return out;
    }
    while (!client.ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    out.seconds = std::chrono::duration<double>(Clock::now() - from).count();
    const auto run = client.wait();
    if (run.status != 0) out.failure = "the client ended with " + std::to_string(run.status) + ": " + run.stderr_text;
    test_support::polls_until([&] { return server.world_close_frames() > 0 && logged_out(server); });
    if (server.world_close_frames() != 1) out.failure += " no close frame reached the server;";
    if (!logged_out(server)) out.failure += " the server got no logout;";
    return out;
}

// The desktop's end of the program (SIGTERM) as soon as the client's
// standard error shows `moment`: a step of the start-up, or a scripted line
// of the login or the world entry. Timed to the end of the process; the run
// must end cleanly (status 0).
Outcome signal_at(const std::string& script, const std::string& moment) {
    test_support::TempDir game, home, work;
    if (!yeln_sample::write_sample_game_dir(game.path)) return {"the sample game directory was not written"};
    yeln_test_game::GameServer server;
    screens_fixture::add_newcomer(server);
    const auto script_path = work.path / "quit.script";
    std::ofstream(script_path) << script;
    test_support::Client client(screens_fixture::client_env(game, home, work, server, script_path));
    if (!seen(client, moment)) return {"never saw \"" + moment + "\": " + client.wait().stderr_text};
    const auto from = Clock::now();
    client.close_window();
    while (!client.ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Outcome out;
    out.seconds = std::chrono::duration<double>(Clock::now() - from).count();
    const auto run = client.wait();
    if (run.status != 0) out.failure = "the client ended with " + std::to_string(run.status) + ": " + run.stderr_text;
    return out;
}

// Each iteration one run, timed by the run itself; a failed run ends the benchmark as an error.
void time_runs(benchmark::State& state, const std::function<Outcome()>& run) {
    for (auto _ : state) {
        const Outcome out = run();
        if (!out.failure.empty()) {
            state.SkipWithError(out.failure.c_str());
            break;
        }
        state.SetIterationTime(out.seconds);
    }
}

void BM_SignalAt(benchmark::State& state, std::string script, std::string moment) {
    time_runs(state, [&] { return signal_at(script, moment); });
}

const std::string AT_LOGIN = "wait_state LoginScreen\nwait_frames 6000\n";
const std::string AT_PLAY = std::string(screens_fixture::LOG_IN_SCRIPT) +
                            "click FORMHEROSELECT.DFM ButtonPlay\nwait_state InGame\nwait_frames 6000\n";

// Early in the start-up: as the archives are opened, as the engine is built, at the first frames.
BENCHMARK_CAPTURE(BM_SignalAt, start_archives, AT_LOGIN, "Loading archives from")
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SignalAt, start_engine, AT_LOGIN, "scene files.")
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SignalAt, start_first_frames, AT_LOGIN, "[DFM-LOADER] Starting")
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// The login screen up.
BENCHMARK_CAPTURE(BM_SignalAt, login_screen, AT_LOGIN, done_line(1))
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// Play clicked: the world loads behind the loading screen while its session opens.
BENCHMARK_CAPTURE(BM_SignalAt, world_entry, AT_PLAY, done_line(11))
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Quit(benchmark::State& state, Quit quit, std::uint32_t flood_mobs = 0) {
    time_runs(state, [&] { return run_once(quit, flood_mobs); });
}

// The window closed (a desktop's close button: SIGTERM) in the world.
BENCHMARK_CAPTURE(BM_Quit, close_window, Quit::CloseWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// Alt+F4 pressed in the world, as a keyboard sends it.
BENCHMARK_CAPTURE(BM_Quit, alt_f4, Quit::AltF4)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// The window closed in a world a hostile server flooded with 10,000 monsters.
BENCHMARK_CAPTURE(BM_Quit, close_window_mob_flood, Quit::CloseWindow, 10000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// "Close Game" in the escape menu.
BENCHMARK_CAPTURE(BM_Quit, close_game, Quit::CloseGame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// "Logout" in the escape menu, up to the login screen shown.
BENCHMARK_CAPTURE(BM_Quit, logout, Quit::Logout)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
