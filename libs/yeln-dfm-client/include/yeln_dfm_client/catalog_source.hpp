#pragma once
// The game archives seen through the form layer's two reads.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "yeln_archive/catalog.hpp"
#include "yeln_dfm/archive.hpp"

namespace yeln_dfm_client::catalog_source {

// Without a catalog every file is absent.
class CatalogDfmFileSource final : public yeln_dfm::DfmFileSource {
  public:
    explicit CatalogDfmFileSource(const yeln_archive::catalog::LpqCatalog* archives) : archives_(archives) {}
    std::optional<std::vector<std::uint8_t>> read_file_by_path(std::string_view game_path) const override;
    bool has_file_by_path(std::string_view game_path) const override;

  private:
    const yeln_archive::catalog::LpqCatalog* archives_;
};

}  // namespace yeln_dfm_client::catalog_source
