/*
 * Turns scene bytes into drawable tree instances and assembles the textured asset behind each
 * tree. load_durizirir_scene drives the run: it collects placements, reduces them to distinct
 * names, has the cache load those, then pairs each placement with its asset. The cache in turn
 * calls decode_asset_from_sdk, which converts the decoded meshes and finds their textures. Trees
 * that fail to load cost only their own placements; the rest of the scene is still built.
 */
#include "yeln_durizirir/scene.hpp"

#include <numbers>
#include <unordered_set>

#include <fmt/format.h>
#include <engine/core/text.hpp>
#include <engine/log/log.hpp>

#include "yeln_durizirir/asset_paths.hpp"
#include "yeln_durizirir/sce_placement.hpp"

namespace yeln_durizirir::scene {

namespace {

bool has_indices(const sdk_mesh::MergedMeshPart& p) {
    return !p.indices.empty();
}

// ["A", "B"]
std::string quoted_list(std::span<const std::string> items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += "\"" + items[i] + "\"";
    }
    return out + "]";
}

// Each list yields at most one attempt: load_texture_from_catalog picks one path from it, and if
// that file cannot be read or decoded the search moves to the next list, not to the next name.
std::optional<spt_textures::DurizIrirTexture> first_of(
    const yeln_archive::catalog::LpqCatalog& catalog,
    std::initializer_list<const std::vector<std::string>*> lists, bool flip_rows) {
    for (const auto* list : lists)
        if (auto t = load_texture_from_catalog(catalog, *list, flip_rows)) return t;
    return std::nullopt;
}

}  // namespace

std::vector<placement::DurizIrirWorldPlacement> collect_scene_placements(
    std::span<const std::uint8_t> scene_bytes, const placement::PlacementSpace& space, float height_offset) {
    std::vector<sce_placement::SceDurizIrirPlacement> all;
    for (auto& block : sce_placement::find_sce_durizirir_blocks(scene_bytes))
        all.insert(all.end(), std::make_move_iterator(block.placements.begin()),
                   std::make_move_iterator(block.placements.end()));
    auto world = placement::placements_to_world(all, space, height_offset, 0.0f);
    // Overwrites the 0 passed above with half a turn, set directly in radians instead of going
    // through the degree conversion.
    for (auto& w : world) w.base_rotation = std::numbers::pi_v<float>;
    return world;
}

// No match, a failed read and a failed decode all give an empty result, with no log line; callers
// treat them alike.
std::optional<spt_textures::DurizIrirTexture> load_texture_from_catalog(
    const yeln_archive::catalog::LpqCatalog& catalog, std::span<const std::string> candidates,
    bool flip_rows) {
    const auto path = asset_paths::resolve_existing_catalog_path(catalog, candidates);
    if (!path) return std::nullopt;
    auto bytes = catalog.read_file_by_path(*path);
    if (!bytes) return std::nullopt;
    auto chain = yeln_dds::decode_dds_mipmap_chain_to_rgba(*bytes);
    if (!chain) return std::nullopt;
    if (flip_rows) yeln_dds::flip_dds_mip_chain_y(*chain);
    return spt_textures::DurizIrirTexture{*path, std::move(*chain)};
}

std::optional<mesh_cache::DurizIrirAssetMesh> decode_asset_from_sdk(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view tree_name,
    std::span<const std::uint8_t> tree_bytes, const ffi::SdkTreeMesh& decoded) {
    mesh_cache::DurizIrirAssetMesh asset;
    asset.name = std::string(tree_name);
    asset.branches = sdk_mesh::runtime_branches(decoded);
    asset.fronds = sdk_mesh::runtime_fronds(decoded);
    asset.leaves = sdk_mesh::runtime_leaves(decoded);
    asset.card_leaves = sdk_mesh::runtime_card_leaves(decoded);
    asset.images_flipped = decoded.images_flipped;
    // Returning before the texture lookups means an empty tree costs no catalogue reads.
    if (!asset.has_geometry()) return std::nullopt;

    const auto meta = spt_textures::parse_spt_texture_metadata(tree_bytes, tree_name);
    const auto branch = spt_textures::branch_texture_candidates(meta, tree_name);
    const auto frond = spt_textures::frond_texture_candidates(meta, tree_name);
    const auto leaf = spt_textures::leaf_texture_candidates(meta, tree_name);
    const auto diffuse = asset_paths::diffuse_texture_candidates(tree_name);
    // The same flag makes the runtime_* converters keep v as it is; either the image rows or v are
    // flipped, never both.
    const bool flip = decoded.images_flipped;
    asset.branch_texture = first_of(catalog, {&branch, &diffuse}, flip);
    asset.frond_texture = first_of(catalog, {&frond, &diffuse, &leaf}, flip);
    asset.leaf_texture = first_of(catalog, {&leaf, &diffuse}, flip);
    // Leaf and diffuse names have failed by now, so what this can add is a texture found through
    // the frond names.
    if (!asset.leaf_texture) asset.leaf_texture = asset.frond_texture;

    if (!asset.branch_texture) {
        std::vector<std::string> barkish;
        for (const auto& e : meta.embedded)
            if (e.find("BARK") != std::string::npos || e.find("SKIN") != std::string::npos)
                barkish.push_back(e);
        engine::log::eprintln(fmt::format("DurizIrir: no branch/bark texture for {} (embedded: {})",
                                          tree_name, quoted_list(barkish)));
    }
    const bool mesh_leaves = has_indices(asset.leaves);
    const bool card_leaves = has_indices(asset.card_leaves);
    if (!asset.leaf_texture && (mesh_leaves || card_leaves)) {
        // The min keeps the span inside the vector when fewer than ten names exist.
        const std::span<const std::string> first_ten(meta.embedded.data(),
                                                     std::min<std::size_t>(10, meta.embedded.size()));
        engine::log::eprintln(fmt::format(
            "DurizIrir: WARNING \u2014 no leaf texture for {} (mesh_leaves={}, card_leaves={}, embedded={})",
            tree_name, mesh_leaves, card_leaves, quoted_list(first_ten)));
    }
    return asset;
}

std::vector<DurizIrirSceneInstance> build_scene_instances(
    std::span<const placement::DurizIrirWorldPlacement> placements,
    const mesh_cache::DurizIrirAssetCache& cache) {
    std::vector<DurizIrirSceneInstance> out;
    for (const auto& p : placements) {
        const auto* asset = cache.get(p.asset_name);
        // Keeps placement order and drops placements whose tree did not load.
        if (asset == nullptr || !asset->has_geometry()) continue;
        // Uses the asset's own name, so placements spelt "oak" and "OAK" both carry the spelling
        // that was loaded first.
        out.push_back({asset->name, p});
    }
    return out;
}

std::vector<DurizIrirSceneInstance> load_durizirir_scene(mesh_cache::DurizIrirAssetCache& cache,
                                                         const yeln_archive::catalog::LpqCatalog& catalog,
                                                         std::span<const std::uint8_t> scene_bytes,
                                                         const placement::PlacementSpace& space,
                                                         float height_offset) {
    const auto world = collect_scene_placements(scene_bytes, space, height_offset);
    if (world.empty()) return {};
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    // Compares upper-case keys but passes on the first spelling met: "Oak", "OAK", "elm" gives
    // "Oak", "elm".
    for (const auto& w : world)
        if (seen.insert(engine::text::ascii_upper(w.asset_name)).second) names.push_back(w.asset_name);
    // Must come before build_scene_instances, which only looks trees up.
    cache.ensure_loaded(catalog, names);
    return build_scene_instances(world, cache);
}

}  // namespace yeln_durizirir::scene
