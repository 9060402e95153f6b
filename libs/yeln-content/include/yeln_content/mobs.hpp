#pragma once
// Monster textures and the monster template record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json/record.hpp"

namespace yeln_content::mobs {

// A numbered colour of a monster: the stem plus two ASCII digits ("MOB0107" of
// "mob01"), compared without regard to ASCII case.
bool is_numeric_mob_chroma_texture(std::string_view mob_stem, std::string_view texture_name);

struct MobTemplateDefinition {
    std::string template_id;
    std::string display_name;
    std::string model_stem;
    std::optional<std::string> texture_stem;
    std::uint32_t level = 0;
};
const engine::json::RecordDesc& json_record_desc(const MobTemplateDefinition*);

}  // namespace yeln_content::mobs
