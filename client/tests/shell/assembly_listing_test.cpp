// What the assembly registers, as one listing: every system of every schedule
// and every resource present before the first frame. Moving modules between
// folders or plugins between groups must leave it as it is; a change that
// means to add or remove a registration updates the listing beside this file
// (YELN_UPDATE_ASSEMBLY_LISTING=1 writes it).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <yeln_fixture/game_dir.hpp>

#include "engine/app/schedule.hpp"
#include "scene/scene_state.hpp"
#include "shell/app_assembly.hpp"

using namespace yeln_client;

namespace {

// Runs during static initialisation, before any test body, so the service addresses already point
// at a local port when the app is assembled. The final 1 makes setenv overwrite values exported by
// the shell. The bool only gives the lambda an initialiser to run in.
[[maybe_unused]] const bool network_kept_local = [] {
    for (const char* name : {"YELN_GAME_SERVER_URL", "YELN_AUTH_URL", "YELN_VERSION_MANIFEST_URL"})
        ::setenv(name, "http://127.0.0.1:9", 1);
    return true;
}();

std::filesystem::path listing_path() {
    return std::filesystem::path(YELN_CLIENT_TESTS_DIR) / "shell" / "assembly_listing.txt";
}

// Assembles the whole app without a window and never updates it, so the lines show registration
// alone. An empty result means the catalog failed to load, which the test's ASSERT_FALSE turns
// into a stop.
std::string assembled_listing() {
    yeln_fixture::GameDirBuilder builder;
    // Empty archives under the expected names stand in for real game data.
    for (const auto& name : scene_state::game_archive_index_names()) builder.empty_archive(name);
    auto game = builder.build();
    auto catalog = scene_state::load_game_catalog(game.path());
    EXPECT_TRUE(catalog) << catalog.error();
    // EXPECT records the failure but does not return, and ASSERT cannot be used in a function that
    // returns a value, so this line keeps the bad catalog from being dereferenced.
    if (!catalog) return {};
    engine::App app;
    app_assembly::assemble(app, {.engine = {.window_backend = engine::WindowBackend::None},
                                 .catalog = std::move(*catalog)});

    std::vector<std::string> lines;
    std::vector<engine::ScheduleLabel> labels;
    for (auto* schedule : app.schedules().all()) labels.push_back(schedule->label());
    for (const auto& label : labels) {
        auto info = app.schedule_info(label);
        EXPECT_TRUE(info) << info.error();
        if (!info) continue;
        for (const auto& system : info->systems) lines.push_back("system " + info->label + " " + system.name);
    }
    for (const auto& name : app.world().resource_type_names()) lines.push_back("resource " + name);
    // Makes the listing independent of registration order, and std::set_difference in the test
    // relies on it. Duplicates stay: a system registered twice under one label gives two lines.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

}  // namespace

TEST(AssemblyListing, RegistersTheSameSystemsAndResourcesAsTheListing) {
    const std::string now = assembled_listing();
    ASSERT_FALSE(now.empty());
    // Only the exact value 1 rewrites the listing; with anything else the comparison runs.
    if (const char* update = std::getenv("YELN_UPDATE_ASSEMBLY_LISTING"); update && std::string(update) == "1") {
        std::ofstream(listing_path(), std::ios::binary) << now;
        GTEST_SKIP() << "listing written to " << listing_path();
    }
    std::ifstream in(listing_path(), std::ios::binary);
    ASSERT_TRUE(in) << "missing " << listing_path();
    std::stringstream kept;
    kept << in.rdbuf();
    const std::string before = kept.str();
    if (now == before) return;
    // Name the lines that differ rather than dumping both listings.
    auto split = [](const std::string& text) {
        std::vector<std::string> v;
        std::istringstream s(text);
        for (std::string line; std::getline(s, line);) v.push_back(line);
        return v;
    };
    const auto a = split(before), b = split(now);
    std::vector<std::string> gone, added;
    // Both sides must be sorted, so a hand edit of the listing has to keep the order. Repeats
    // count: a line held twice before and once now is reported gone once.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(gone));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(added));
    std::string report;
    for (const auto& line : gone) report += "  - " + line + "\n";
    for (const auto& line : added) report += "  + " + line + "\n";
    ADD_FAILURE() << "the assembly's registrations changed:\n" << report;
}
