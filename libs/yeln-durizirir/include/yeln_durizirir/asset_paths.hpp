#pragma once
// Archive paths of a tree file and of its textures, derived from the tree's
// name. Every path sits in the tree folder, in upper case.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_archive/catalog.hpp>

namespace yeln_durizirir::asset_paths {

inline constexpr std::string_view kTreeFolder = "DURIZIRIR\\DATA\\TREEMODELS\\";

std::string resolve_spt_path(std::string_view tree_name);
std::vector<std::string> leaf_texture_candidates(std::string_view tree_name);
std::vector<std::string> frond_texture_candidates(std::string_view tree_name);
std::vector<std::string> branch_texture_candidates(std::string_view tree_name);
std::vector<std::string> diffuse_texture_candidates(std::string_view tree_name);

// The paths, then each ".DDS" path again with every ".DDS" made ".TGA".
std::vector<std::string> with_tga_alternates(std::vector<std::string> paths);

std::optional<std::string> resolve_existing_catalog_path(const yeln_archive::catalog::LpqCatalog& catalog,
                                                         std::span<const std::string> candidates);

}  // namespace yeln_durizirir::asset_paths
