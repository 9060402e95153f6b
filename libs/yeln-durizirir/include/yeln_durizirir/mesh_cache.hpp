#pragma once
// Decoded, render-ready tree assets of one scene, by upper-cased tree name.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <yeln_archive/catalog.hpp>

#include "yeln_durizirir/sdk_mesh.hpp"
#include "yeln_durizirir/spt_textures.hpp"

namespace yeln_durizirir::mesh_cache {

struct DurizIrirAssetMesh {
    std::string name;
    sdk_mesh::MergedMeshPart branches;
    sdk_mesh::MergedMeshPart fronds;
    sdk_mesh::MergedMeshPart leaves;
    sdk_mesh::MergedMeshPart card_leaves;
    std::optional<spt_textures::DurizIrirTexture> branch_texture;
    std::optional<spt_textures::DurizIrirTexture> frond_texture;
    std::optional<spt_textures::DurizIrirTexture> leaf_texture;
    bool images_flipped = false;

    // Whether some part has a triangle to draw.
    [[nodiscard]] bool has_geometry() const;
};

class DurizIrirAssetCache {
  public:
    DurizIrirAssetCache() = default;

    // Reads and decodes each name not cached yet. A tree that cannot be read
    // or decoded is left out with one warning naming it; the others still load.
    void ensure_loaded(const yeln_archive::catalog::LpqCatalog& catalog, std::span<const std::string> names);
    [[nodiscard]] const DurizIrirAssetMesh* get(std::string_view name) const;
    void clear() { assets_.clear(); }

    [[nodiscard]] bool empty() const { return assets_.empty(); }
    [[nodiscard]] std::size_t size() const { return assets_.size(); }
    [[nodiscard]] const std::unordered_map<std::string, DurizIrirAssetMesh>& assets() const {
        return assets_;
    }

  private:
    std::unordered_map<std::string, DurizIrirAssetMesh> assets_;
};

}  // namespace yeln_durizirir::mesh_cache
