/*
 * Turns a tree name into archive paths and picks the first one the catalog holds. The candidate
 * functions pass their suffixes to named, which adds folder and upper-cased name and lets
 * with_tga_alternates append the TGA forms. List order is preference, because
 * resolve_existing_catalog_path stops at the first hit.
 */
#include "yeln_durizirir/asset_paths.hpp"

#include <initializer_list>

#include <engine/core/text.hpp>

namespace yeln_durizirir::asset_paths {

namespace {

std::vector<std::string> named(std::string_view tree_name, std::initializer_list<std::string_view> suffixes) {
    const std::string stem = std::string(kTreeFolder) + engine::text::ascii_upper(tree_name);
    std::vector<std::string> out;
    for (std::string_view s : suffixes) out.push_back(stem + std::string(s));
    return with_tga_alternates(std::move(out));
}

bool ends_with_dds(std::string_view p) {
    return p.ends_with(".DDS");
}

}  // namespace

// Expects a bare name: "oak" ends in OAK.SPT, but "oak.spt" would end in OAK.SPT.SPT.
std::string resolve_spt_path(std::string_view tree_name) {
    return std::string(kTreeFolder) + engine::text::ascii_upper(tree_name) + ".SPT";
}

std::vector<std::string> leaf_texture_candidates(std::string_view tree_name) {
    return named(tree_name, {"_DIFFUSE.DDS", "_LEAF.DDS", "_LEAVES.DDS", "_FROND.DDS"});
}

std::vector<std::string> frond_texture_candidates(std::string_view tree_name) {
    return named(tree_name, {"_DIFFUSE.DDS", "_FROND.DDS", "_FRONDS.DDS", "_LEAF.DDS", "_LEAVES.DDS"});
}

std::vector<std::string> branch_texture_candidates(std::string_view tree_name) {
    return named(tree_name, {"_BRANCHES.DDS", "_BARK.DDS", "_SKIN.DDS", "_DIFFUSE.DDS"});
}

std::vector<std::string> diffuse_texture_candidates(std::string_view tree_name) {
    return named(tree_name, {"_DIFFUSE.DDS", ".DDS"});
}

// The alternates go after all the originals: {A.DDS, B.DDS} becomes {A.DDS, B.DDS, A.TGA, B.TGA},
// so any DDS is preferred to any TGA.
std::vector<std::string> with_tga_alternates(std::vector<std::string> paths) {
    // Taken before the loop appends, so the added paths are not visited.
    const std::size_t n = paths.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!ends_with_dds(paths[i])) continue;
        // A copy, since push_back may reallocate paths.
        std::string alt = paths[i];
        for (std::size_t at = alt.find(".DDS"); at != std::string::npos; at = alt.find(".DDS", at + 4))
            alt.replace(at, 4, ".TGA");
        paths.push_back(std::move(alt));
    }
    return paths;
}

std::optional<std::string> resolve_existing_catalog_path(const yeln_archive::catalog::LpqCatalog& catalog,
                                                         std::span<const std::string> candidates) {
    for (const std::string& c : candidates)
        if (catalog.has_file_by_path(c)) return c;
    return std::nullopt;
}

}  // namespace yeln_durizirir::asset_paths
