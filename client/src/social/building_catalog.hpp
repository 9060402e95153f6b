#pragma once
// The legion building catalogue (MBUILDING.XML): read as plain text, not as
// XML, and scanned once into an index that answers every blueprint lookup.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_dfm/archive.hpp"

namespace yeln_client::dfm_legion_blueprint_ui {

// One building kind of the catalogue.
struct BuildingDefinition {
    std::string model;  // trimmed; may be empty
    std::uint32_t mesh_class = 0;
    std::uint16_t width = 0;   // along the map's x axis, in map units
    std::uint16_t height = 0;  // along the map's y axis
    bool operator==(const BuildingDefinition&) const = default;
};

inline constexpr std::array<std::string_view, 2> BUILDING_CATALOG_PATHS{"CONFIGUPDATE\\CONFIG\\MBUILDING.XML",
                                                                        "CONFIG\\MBUILDING.XML"};

// The text between the first "<name>" and the first "</name>" after it,
// untrimmed; none when either is missing.
std::optional<std::string_view> xml_tag(std::string_view text, std::string_view name);

// Unsigned decimal with an optional leading '+', nothing else, fitting 16 or
// 32 bits; the text is trimmed first.
std::optional<std::uint16_t> catalog_u16(std::string_view text);
std::optional<std::uint32_t> catalog_u32(std::string_view text);

// What one catalogue file answers. An entry found with a bad value answers
// "nothing from this file", which sends the lookup on to the next file.
struct BuildingCatalogFile {
    // The first element of each Type 0 to 10 (for blueprint indices 1 to 11).
    std::array<std::optional<std::optional<BuildingDefinition>>, 11> first_of_type;
    // Every element of Type 15, in file order (indices 15 and up).
    std::vector<std::optional<BuildingDefinition>> decorations;

    std::optional<BuildingDefinition> lookup(std::uint16_t blueprint_index) const;
};

// Scans one file's text (any bytes; invalid UTF-8 is replaced).
BuildingCatalogFile scan_building_catalog_text(std::string_view bytes);

// Both files, in lookup order; a file that cannot be read answers nothing.
struct BuildingCatalog {
    std::vector<BuildingCatalogFile> files;

    std::optional<BuildingDefinition> lookup(std::uint16_t blueprint_index) const;
};

BuildingCatalog scan_building_catalog(const yeln_dfm::DfmFileSource& source);

// The catalogue entry of a blueprint's item template id; none for an id that
// is not a blueprint or has no usable entry.
std::optional<BuildingDefinition> blueprint_definition(std::string_view template_id, const BuildingCatalog& catalog);

// The shop tab (0 Floor, 1 Gardening, 2 Decorations, 3 Sundries) of an index.
std::uint64_t blueprint_category(std::uint16_t blueprint_index);

}  // namespace yeln_client::dfm_legion_blueprint_ui
