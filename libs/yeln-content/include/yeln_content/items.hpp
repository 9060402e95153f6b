#pragma once
// The item definition record of content documents.

#include <cstdint>
#include <string>

#include "engine/json/record.hpp"

namespace yeln_content::items {

struct ItemDefinition {
    std::string item_id;
    std::string display_name;
    std::string item_kind;
    std::uint32_t max_stack = 1;
};
const engine::json::RecordDesc& json_record_desc(const ItemDefinition*);

}  // namespace yeln_content::items
