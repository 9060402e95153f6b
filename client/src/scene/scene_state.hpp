#pragma once
// Scene requests and scene identity, and the game-data resource: the opened
// archives and the directory they came from.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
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

// The scene to load next. Writers set `path`; the scene loader takes it when
// idle, so a request written during a load waits, and a later request before
// the loader looks replaces an earlier one.
struct PendingSceneLoad {
    std::optional<std::string> path;
    // Why the last request was refused or failed to prepare.
    std::optional<std::string> error;
    bool operator==(const PendingSceneLoad&) const = default;
};

struct GameplaySpawnOverride {
    std::string scene_path;
    std::uint32_t scene_id = 0;
    glm::vec3 position{0.0f};
    float yaw_degrees = 0.0f;
    bool operator==(const GameplaySpawnOverride&) const = default;
};

// Where the local player appears at the next world entry, when set.
struct PendingGameplaySpawnOverride {
    std::optional<GameplaySpawnOverride> spawn;
    bool operator==(const PendingGameplaySpawnOverride&) const = default;
};

// The scenes found in the archives at start-up, in ascending scene number.
struct AvailableScenes {
    std::vector<std::string> scenes;
};

// While open, keyboard movement, hotkeys and skill casting ignore the keyboard.
struct ScenePickerState {
    bool open = false;
    bool operator==(const ScenePickerState&) const = default;
};

// YELN_SCENE_PATH taken as given (an empty value too), else "MAP\\10300.SCE";
// not checked against the archives.
std::string resolve_scene_path();

// Replaces any earlier request and clears the last error.
void queue_initial_scene(PendingSceneLoad& pending, std::string path);

// The file stem that names a scene's files: "MAP\\10300.SCE" gives "10300".
// Repeated ".SCE" then ".sce" endings are all removed; ".Sce" stays.
std::string scene_id_from_path(std::string_view path);

// Equal after turning "/" into "\\", ignoring ASCII letter case; no trimming.
bool scene_paths_match(std::string_view a, std::string_view b);

// Opens every listed archive pair of the game directory; a missing index
// archive fails the whole load. The failure is the catalog's message.
std::expected<DurizIrirCatalog, std::string> load_game_catalog(const std::filesystem::path& game_dir);

}  // namespace yeln_client::scene_state
