/*
 * Builds the bytes of synthetic scenes in memory and turns them into a catalog that the loader can
 * read. A test fills a Files map through add_scene, then hands it to make_game_data, which builds
 * a temporary game directory from it and opens the catalog there. ScopedEnv stands apart from that
 * path and sets environment switches for one scope.
 */
#pragma once
// Small synthetic scenes in a temporary game directory, for the scene tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/blk.hpp>
#include <yeln_fixture/game_dir.hpp>
#include <yeln_fixture/sce.hpp>

namespace scene_fixture {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Sets (or, for a null value, unsets) a variable for the scope.
struct ScopedEnv {
    std::string name;
    ScopedEnv(std::string n, const char* value) : name(std::move(n)) {
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }
    // The variable ends up unset even if it held a value before the scope; the earlier value is
    // not kept.
    ~ScopedEnv() { ::unsetenv(name.c_str()); }
    // A copy would unset the variable a second time, perhaps while another scope still needs it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
};

// A 17 × 17 heightmap over 2 × 2 terrain cells and `placements` placed
// things of twenty kinds on a 12-unit grid.
inline std::vector<std::uint8_t> scene_bytes(std::size_t placements = 1) {
    yeln_fixture::SceWriter w;
    w.zeros(3).heightmap(std::vector<std::uint8_t>(17 * 17, 4));
    std::vector<std::array<std::uint8_t, 8>> records(4, {0, 0, 0, 0, 0, 0, 0x01, 0});
    w.terrain_cells(records);
    std::vector<yeln_fixture::SceObjectDefinitionSpec> definitions;
    for (std::uint32_t d = 1; d <= 20; ++d) definitions.push_back({d, 0, 0, "thing" + std::to_string(d)});
    std::vector<yeln_fixture::SceObjectPlacementSpec> placed(placements);
    // Rows hold 100 things. For i = 105 the definition is 1 + 5 = 6, x is 640 + 5 * 12 = 700 and z
    // is 320 + 1 * 12 = 332.
    for (std::size_t i = 0; i < placements; ++i) {
        placed[i].instance_id = static_cast<std::uint32_t>(i);
        placed[i].definition_id = 1 + static_cast<std::uint32_t>(i % 20);
        placed[i].x = 640 + static_cast<std::int32_t>(i % 100) * 12;
        placed[i].z = 320 + static_cast<std::int32_t>(i / 100) * 12;
    }
    w.placements(definitions, placed);
    return w.take();
}

// The scene file and its terrain atlas; `blk` adds a walkability grid.
inline void add_scene(Files& files, const std::string& number, std::optional<std::vector<std::string_view>> blk = {},
                      std::size_t placements = 1) {
    files["MAP\\" + number + ".SCE"] = scene_bytes(placements);
    files["MAPDATA\\" + number + "_TE.DDS"] = yeln_fixture::solid_rgba_dds(512, 256, {90, 120, 30, 255});
    // The grid width is the length of the first row, so a given grid needs at least one row.
    if (blk) {
        const auto cells = yeln_fixture::blk_cells_from_ascii(*blk);
        files["MAP\\" + number + ".BLK"] =
            yeln_fixture::blk_file(static_cast<std::uint32_t>((*blk)[0].size()), cells);
    }
}

struct GameData {
    // Declared before the catalog, so this struct lets go of the catalog before the directory
    // object is destroyed.
    yeln_fixture::TempGameDir dir;
    std::shared_ptr<const yeln_archive::catalog::LpqCatalog> catalog;
};

inline GameData make_game_data(Files files) {
    // Keeps the map from being empty when a test passes no files; emplace leaves an existing entry
    // alone.
    files.emplace("CONFIG\\PLACEHOLDER.TXT", std::vector<std::uint8_t>{'x'});
    auto dir = yeln_fixture::GameDirBuilder().files("map.bhl", files).build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "scene");
    if (!catalog) ADD_FAILURE() << catalog.error().message();
    return GameData{std::move(dir),
                    std::make_shared<const yeln_archive::catalog::LpqCatalog>(std::move(*catalog))};
}

}  // namespace scene_fixture
