/*
 * Ties the JSON keys of an item definition to its struct members; max_stack is declared as
 * defaulted, the other three as required, and the description is static.
 */
#include "yeln_content/items.hpp"

namespace yeln_content::items {

const engine::json::RecordDesc& json_record_desc(const ItemDefinition*) {
    using namespace engine::json;
    using T = ItemDefinition;
    static constexpr FieldDesc fields[] = {
        required<&T::item_id>("item_id"),
        required<&T::display_name>("display_name"),
        required<&T::item_kind>("item_kind"),
        defaulted<&T::max_stack>("max_stack"),
    };
    static constexpr RecordDesc desc = record("ItemDefinition", fields);
    return desc;
}

}  // namespace yeln_content::items
