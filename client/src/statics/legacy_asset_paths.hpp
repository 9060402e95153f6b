#pragma once
// Scene files name models by a bare name and models name textures by short
// tokens; these find the archive file a name stands for by trying a fixed list
// of candidate paths against the catalog. Every candidate is a catalog key,
// never a file-system path, and no file is read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_archive/name_hash.hpp>

namespace yeln_client::legacy_asset_paths {

struct ResolvedArchivePath {
    std::string path;                             // the candidate as composed (case of its pieces kept)
    yeln_archive::name_hash::HashPair hash_pair;  // read it with read_file_by_hash_pair
    bool operator==(const ResolvedArchivePath&) const = default;
};

// The model folders in search order without a hint.
inline constexpr std::string_view MODEL_FOLDERS[] = {"MESH\\BUILDING", "MESH\\ARTICLE", "MESH\\NATURE",
                                                     "MESH\\INTERIOR", "MESH\\TREASURE"};

// F\STEM.OBJ in the first folder that holds it: the hinted folder (0 building,
// 1 article, 2 nature, 3 interior; other values are no hint), then the rest.
std::optional<ResolvedArchivePath> resolve_mesh_path(const yeln_archive::catalog::LpqCatalog& catalog,
                                                     std::string_view name,
                                                     std::optional<std::uint32_t> folder_hint);

// The first existing texture candidate of a model's segment; `model_path` is
// the resolved path of the model, `token` the segment's texture token.
std::optional<ResolvedArchivePath> resolve_texture_path(const yeln_archive::catalog::LpqCatalog& catalog,
                                                        std::string_view model_path,
                                                        std::optional<std::string_view> token,
                                                        std::uint32_t variant);

// Every texture candidate in the order they are tried (at most 37), composed;
// for diagnostics — resolution itself composes only the hit.
std::vector<std::string> texture_path_candidates(std::string_view model_path,
                                                 std::optional<std::string_view> token,
                                                 std::uint32_t variant);

// A texture name without its trailing characters other than ".", ASCII digits
// and letters, upper-cased: "wood01.bmp \0" → "WOOD01.BMP".
std::string texture_token(std::string_view name);

// The models a scene does not show, by model stem.
struct SceneMeshExclusion {
    std::vector<std::string> stems;
    bool should_exclude(std::string_view model_path) const;
};

}  // namespace yeln_client::legacy_asset_paths
