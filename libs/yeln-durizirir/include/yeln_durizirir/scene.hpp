#pragma once
// A scene's trees: placements found in the scene bytes, every named tree
// decoded once into the cache, and the placed trees that have geometry.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_archive/catalog.hpp>

#include "yeln_durizirir/ffi.hpp"
#include "yeln_durizirir/mesh_cache.hpp"
#include "yeln_durizirir/placement.hpp"
#include "yeln_durizirir/spt_textures.hpp"

namespace yeln_durizirir::scene {

struct DurizIrirSceneInstance {
    std::string asset_name;
    placement::DurizIrirWorldPlacement placement;
};

// Base rotation of scene trees: half a turn.
std::vector<placement::DurizIrirWorldPlacement> collect_scene_placements(
    std::span<const std::uint8_t> scene_bytes, const placement::PlacementSpace& space, float height_offset);

// Trees that fail to load are left out (one warning each); the rest are placed.
std::vector<DurizIrirSceneInstance> load_durizirir_scene(mesh_cache::DurizIrirAssetCache& cache,
                                                         const yeln_archive::catalog::LpqCatalog& catalog,
                                                         std::span<const std::uint8_t> scene_bytes,
                                                         const placement::PlacementSpace& space,
                                                         float height_offset);

// Nothing when no part has an index.
std::optional<mesh_cache::DurizIrirAssetMesh> decode_asset_from_sdk(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view tree_name,
    std::span<const std::uint8_t> tree_bytes, const ffi::SdkTreeMesh& decoded);

std::vector<DurizIrirSceneInstance> build_scene_instances(
    std::span<const placement::DurizIrirWorldPlacement> placements,
    const mesh_cache::DurizIrirAssetCache& cache);

// The first candidate the catalog has, read and decoded; nothing when it
// cannot be, without trying later candidates.
std::optional<spt_textures::DurizIrirTexture> load_texture_from_catalog(
    const yeln_archive::catalog::LpqCatalog& catalog, std::span<const std::string> candidates,
    bool flip_rows);

}  // namespace yeln_durizirir::scene
