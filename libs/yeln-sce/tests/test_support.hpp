#pragma once
// A catalog over a temporary game directory holding the given files.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/game_dir.hpp>

namespace sce_test {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

struct GameData {
    yeln_fixture::TempGameDir dir;
    yeln_archive::catalog::LpqCatalog catalog;
};

inline GameData make_game_data(const Files& files) {
    // An archive needs at least one entry; a placeholder keeps empty fixtures loadable.
    Files all = files;
    all.emplace("CONFIG\\PLACEHOLDER.TXT", std::vector<std::uint8_t>{'x'});
    auto dir = yeln_fixture::GameDirBuilder().files("map.bhl", all).build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "sce");
    if (!catalog) ADD_FAILURE() << catalog.error().message();
    return GameData{std::move(dir), std::move(*catalog)};
}

inline std::span<const std::uint8_t> bytes_of(const std::vector<std::uint8_t>& v) { return v; }

}  // namespace sce_test
