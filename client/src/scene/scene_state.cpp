/*
 * Names, requests and compares scenes, and opens the game's archives. Loading the catalog hands
 * the fixed list of index names to the archive reader and wraps the result for sharing. A scene
 * request is only a path put into the pending record; no scene is loaded here. The path helpers
 * work on text alone and do not check that a scene exists.
 */
#include "scene/scene_state.hpp"

#include "engine/core/env.hpp"

#include <algorithm>

namespace yeln_client::scene_state {

std::vector<std::string> game_archive_index_names() {
    static constexpr std::array<std::string_view, 8> map_names = {
        "map.bhl",     "map1.bhl",     "map2.bhl",          "mapupdate.bhl",
        "mapdata.bhl", "mapdata2.bhl", "mapdataupdate.bhl", "MapData1.bhl",
    };
    static constexpr std::array<std::string_view, 25> other_names = {
        "shore.bhl",     "shoreupdate.bhl",     "durizirir.bhl",   "durizirir2.bhl", "durizirirupdate.bhl",
        "mesh.bhl",      "mesh2.bhl",           "meshupdate.bhl",  "lights.bhl",     "lights2.bhl",
        "lightsupdate.bhl", "audio.bhl",        "audioupdate.bhl", "effect.bhl",     "effect2.bhl",
        "effectupdate.bhl", "interface.bhl",    "interfaceupdate.bhl", "config.bhl", "configupdate.bhl",
        "font.bhl",      "fontupdate.bhl",      "icons.bhl",       "iconsupdate.bhl", "Icons1.bhl",
    };
    std::vector<std::string> names(map_names.begin(), map_names.end());
    for (std::string_view name : other_names) {
        // Names are compared with their case, and the first spelling keeps its place, so a name
        // put in both lists is still opened once, at its map position.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    }
    return names;
}

std::expected<DurizIrirCatalog, std::string> load_game_catalog(const std::filesystem::path& game_dir) {
    auto catalog = yeln_archive::catalog::LpqCatalog::load_archive_pairs(game_dir, game_archive_index_names());
    if (!catalog) return std::unexpected(catalog.error().message());
    DurizIrirCatalog out;
    out.game_dir = game_dir;
    // The catalog moves into shared const storage, so copies of the resource read one opened set.
    // tree_cache is left as default-made.
    out.archives = std::make_shared<const yeln_archive::catalog::LpqCatalog>(std::move(*catalog));
    return out;
}

std::string resolve_scene_path() { return engine::env::var("YELN_SCENE_PATH").value_or("MAP\\10300.SCE"); }

void queue_initial_scene(PendingSceneLoad& pending, std::string path) {
    pending.path = std::move(path);
    pending.error.reset();
}

namespace {
std::string with_backslashes(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// The suffix must not be empty: every text ends with an empty one, and the loop would never
// finish.
void strip_repeated_suffix(std::string_view& text, std::string_view suffix) {
    while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
}
}  // namespace

std::string scene_id_from_path(std::string_view path) {
    const std::string normal = with_backslashes(path);
    std::string_view name = normal;
    if (const auto slash = name.rfind('\\'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // The order counts: "A.sce.SCE" loses both endings and gives "A", while "A.SCE.sce" loses only
    // the last one and gives "A.SCE".
    strip_repeated_suffix(name, ".SCE");
    strip_repeated_suffix(name, ".sce");
    return std::string(name);
}

bool scene_paths_match(std::string_view a, std::string_view b) {
    // Asked for every held world event every frame: compare in place.
    if (a.size() != b.size()) return false;
    const auto fold = [](char c) {
        if (c == '/') return '\\';
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}


}  // namespace yeln_client::scene_state
