/*
 * Loads tree assets on demand from the archive catalogue and keeps them for lookup by name.
 * ensure_loaded fills the map and get only reads it, so a name must have been loaded before get
 * can find it. Both fold the name to upper case, which makes the lookup ignore ASCII case.
 */
#include "yeln_durizirir/mesh_cache.hpp"

#include <fmt/format.h>
#include <engine/core/text.hpp>
#include <engine/log/log.hpp>

#include "yeln_durizirir/asset_paths.hpp"
#include "yeln_durizirir/ffi.hpp"
#include "yeln_durizirir/scene.hpp"

namespace yeln_durizirir::mesh_cache {

namespace {

constexpr std::string_view kLogTarget = "yeln_durizirir::mesh_cache";

std::string counts(const ffi::SdkMeshPart& p) {
    return fmt::format("{}v/{}i", p.positions.size() / 3, p.indices.size());
}

}  // namespace

// Indices decide, not vertices: a part with positions but no indices counts as empty.
bool DurizIrirAssetMesh::has_geometry() const {
    return !branches.indices.empty() || !fronds.indices.empty() || !leaves.indices.empty() ||
           !card_leaves.indices.empty();
}

const DurizIrirAssetMesh* DurizIrirAssetCache::get(std::string_view name) const {
    const auto it = assets_.find(engine::text::ascii_upper(name));
    return it == assets_.end() ? nullptr : &it->second;
}

void DurizIrirAssetCache::ensure_loaded(const yeln_archive::catalog::LpqCatalog& catalog,
                                        std::span<const std::string> names) {
    for (const std::string& name : names) {
        std::string key = engine::text::ascii_upper(name);
        // Failed trees are not stored, so a later call with the same name tries the read and
        // decode again.
        if (assets_.contains(key)) continue;
        const std::string path = asset_paths::resolve_spt_path(name);
        auto bytes = catalog.read_file_by_path(path);
        if (!bytes) {
            engine::log::warn(kLogTarget, "[DURIZIRIR] tree {} left out: archive read {}: {}", name, path,
                              bytes.error().message());
            continue;
        }
        auto decoded = ffi::decode_spt(*bytes, name);
        if (!decoded) {
            engine::log::warn(kLogTarget, "[DURIZIRIR] tree {} left out: {}", name, decoded.error());
            continue;
        }
        const auto& c = decoded->card_leaves;
        engine::log::eprintln(fmt::format("[SPT] {}: branches={} fronds={} leaves={} cards={}v/{}i", key,
                                          counts(decoded->branches), counts(decoded->fronds),
                                          counts(decoded->leaves), c.card_centers.size() / 3,
                                          c.card_indices.size()));
        // A tree without drawable geometry comes back empty and is passed over here with no
        // warning. The key is moved last, after the log line above has used it.
        if (auto asset = scene::decode_asset_from_sdk(catalog, name, *bytes, *decoded))
            assets_.emplace(std::move(key), std::move(*asset));
    }
}

}  // namespace yeln_durizirir::mesh_cache
