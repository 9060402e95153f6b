/*
 * Serves form files by game path from an archive set that may be absent: without one a read gives
 * nullopt and the existence check gives false, the same as for a missing file.
 */
#include "yeln_dfm_client/catalog_source.hpp"

namespace yeln_dfm_client::catalog_source {

std::optional<std::vector<std::uint8_t>> CatalogDfmFileSource::read_file_by_path(
    std::string_view game_path) const {
    if (archives_ == nullptr) return std::nullopt;
    auto bytes = archives_->read_file_by_path(game_path);
    if (!bytes) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

bool CatalogDfmFileSource::has_file_by_path(std::string_view game_path) const {
    return archives_ != nullptr && archives_->has_file_by_path(game_path);
}

}  // namespace yeln_dfm_client::catalog_source
