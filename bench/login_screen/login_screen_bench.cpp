// The client on the sample game directory, offscreen, as the executable puts
// it together: the time from opening the archives to the end of the first
// frame, and the login screen's frame with the views it draws. Bounds on an
// optimised build: the first frame within 0.5 s, at most 3 views per frame
// at the login screen (the sky and scene, the interface, and the water
// reflection when water is in view).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <engine/app/state.hpp>
#include <engine/render/render.hpp>
#include <engine/window/window.hpp>

#include "core/client_state.hpp"
#include "scene/scene_state.hpp"
#include "shell/app_assembly.hpp"
#include "yeln_sample/sample_game_dir.hpp"

namespace {

using namespace yeln_client;
using Clock = std::chrono::steady_clock;

constexpr double FIRST_FRAME_BUDGET_S = 0.5;
constexpr double LOGIN_VIEWS_BUDGET = 3.0;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double process_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The sample directory, written once per process; the client never reaches
// a server here.
const std::filesystem::path& sample_dir() {
    static const std::filesystem::path dir = [] {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        for (const char* name : {"YELN_GAME_SERVER_URL", "YELN_AUTH_URL", "YELN_VERSION_MANIFEST_URL"})
            ::setenv(name, "http://127.0.0.1:9", 1);
        auto path = std::filesystem::temp_directory_path() / ("yeln-login-bench-" + std::to_string(::getpid()));
        if (auto written = yeln_sample::write_sample_game_dir(path); !written) {
            std::fprintf(stderr, "sample game directory: %s\n", written.error().c_str());
            std::exit(1);
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("yeln-login-bench-" + std::to_string(::getpid())), ec);
        });
        return path;
    }();
    return dir;
}

// Where a start-up's time went, in seconds.
struct StartupSplit {
    double archives = 0.0;
    double assembly = 0.0;
    double first_update = 0.0;
};

// The executable's start-up up to the first frame: the archives, the scene
// list, the assembly and one update.
std::unique_ptr<engine::App> start_client(StartupSplit* split = nullptr) {
    StartupSplit times;
    auto start = Clock::now();
    auto catalog = scene_state::load_game_catalog(sample_dir());
    if (!catalog) return nullptr;
    scene_state::AvailableScenes scenes{catalog->archives->discover_map_scene_paths()};
    times.archives = seconds_since(start);
    start = Clock::now();
    auto app = std::make_unique<engine::App>();
    app_assembly::assemble(*app, {.engine = {.windowed = true,
                                             .initial_scene = "MAP\\10300.SCE",
                                             .window_backend = engine::WindowBackend::Offscreen},
                                  .catalog = std::move(*catalog),
                                  .scenes = std::move(scenes)});
    times.assembly = seconds_since(start);
    start = Clock::now();
    if (!app->update()) return nullptr;
    times.first_update = seconds_since(start);
    if (split) *split = times;
    return app;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    sample_dir();
    std::vector<double> firsts;
    StartupSplit slowest;
    for (auto _ : state) {
        const auto start = Clock::now();
        StartupSplit split;
        auto app = start_client(&split);
        const double first = seconds_since(start);
        if (!app) {
            state.SkipWithError("the client did not start on the sample directory");
            return;
        }
        firsts.push_back(first);
        slowest.archives = std::max(slowest.archives, split.archives);
        slowest.assembly = std::max(slowest.assembly, split.assembly);
        slowest.first_update = std::max(slowest.first_update, split.first_update);
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    // The first start of the process is the one a player waits for; the
    // median is the steadier figure.
    state.counters["process_first_s"] = firsts.front();
    std::sort(firsts.begin(), firsts.end());
    state.counters["first_frame_s"] = firsts[firsts.size() / 2];
    state.counters["slowest_s"] = firsts.back();
    state.counters["archives_s"] = slowest.archives;
    state.counters["assembly_s"] = slowest.assembly;
    state.counters["first_update_s"] = slowest.first_update;
#ifdef NDEBUG
    if (firsts[firsts.size() / 2] > FIRST_FRAME_BUDGET_S)
        state.SkipWithError("start-up to the first frame took more than 0.5 s");
#endif
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Frames at the login screen once the client has asked for it (the splash
// may still cover it; the scene and the interface draw all the same).
void BM_LoginScreenFrame(benchmark::State& state) {
    auto app = start_client();
    if (!app) {
        state.SkipWithError("the client did not start on the sample directory");
        return;
    }
    auto& w = app->world();
    for (int frame = 0; frame < 600; ++frame) {
        const auto* current = w.get_resource<engine::State<client_state::ClientState>>();
        if (current && current->get() == client_state::ClientState::LoginScreen && frame > 30) break;
        if (!app->update()) break;
    }
    std::uint64_t views = 0, frames = 0, most = 0;
    const double cpu_start = process_cpu_seconds();
    for (auto _ : state) {
        app->update();
        const auto* stats = w.get_resource<engine::RenderStats>();
        const std::uint64_t drawn = stats ? stats->views : 0;
        views += drawn;
        most = std::max(most, drawn);
        ++frames;
    }
    const double n = static_cast<double>(std::max<std::uint64_t>(frames, 1));
    state.counters["views"] = static_cast<double>(views) / n;
    state.counters["views_max"] = static_cast<double>(most);
    state.counters["cpu_ms"] = (process_cpu_seconds() - cpu_start) * 1000.0 / n;
#ifdef NDEBUG
    if (static_cast<double>(most) > LOGIN_VIEWS_BUDGET) state.SkipWithError("the login screen drew more than 3 views");
#endif
}
BENCHMARK(BM_LoginScreenFrame)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

}  // namespace
