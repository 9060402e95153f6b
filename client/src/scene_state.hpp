#pragma once
// The game-data resource: the opened archives and the directory they came from.

#include <array>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_durizirir/mesh_cache.hpp>

namespace yeln_client::scene_state {

struct DurizIrirCatalog {
    std::filesystem::path game_dir;
    // Shared so background tasks can keep reading after the resource moves on.
    std::shared_ptr<const yeln_archive::catalog::LpqCatalog> archives;
    // The current scene's decoded trees; empty until a scene's trees load.
    yeln_durizirir::mesh_cache::DurizIrirAssetCache tree_cache;
};

// The 33 index archives the client opens, in the order they are listed.
std::vector<std::string> game_archive_index_names();

// The scenes found in the archives at start-up, in the catalog's order.
struct AvailableScenes {
    std::vector<std::string> paths;
};

// YELN_SCENE_PATH taken as given, else "MAP\\10300.SCE"; not checked against the archives.
std::string resolve_scene_path();

// Opens every listed archive pair of the game directory; a missing index
// archive fails the whole load. The failure is the catalog's message.
std::expected<DurizIrirCatalog, std::string> load_game_catalog(const std::filesystem::path& game_dir);

}  // namespace yeln_client::scene_state
