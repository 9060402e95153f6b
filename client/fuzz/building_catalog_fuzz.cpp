// MBUILDING.XML comes from the game data: any bytes must scan without fault,
// and every answer must be valid text whose lookup repeats itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/text.hpp"
#include "social/building_catalog.hpp"

namespace legion = yeln_client::dfm_legion_blueprint_ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const legion::BuildingCatalog catalog{{legion::scan_building_catalog_text(text)}};
    if (catalog.files[0].decorations.size() > size) std::abort();
    for (std::uint16_t index = 1; index <= 111; ++index) {
        const auto found = catalog.lookup(index);
        if (!found) continue;
        if (!engine::text::is_valid_utf8(found->model)) std::abort();
        if (engine::text::trim(found->model).size() != found->model.size()) std::abort();
        if (catalog.lookup(index) != found) std::abort();
    }
    return 0;
}
