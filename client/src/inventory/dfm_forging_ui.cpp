/*
 * Picks out of the backpack the items and the shard stack that a forging may use, with one
 * eligibility test shared by the listing and the selection.
 */
#include "inventory/dfm_forging_ui.hpp"

namespace yeln_client::dfm_forging_ui {

bool is_eligible_equipment(const DfmBackpackItem& item) {
    return item.equipment && item.equipment->star_level <= MAX_FORGEABLE_STAR && !item.equipment->sky_crystal_bound;
}

std::vector<std::pair<std::uint32_t, const DfmBackpackItem*>> eligible_equipment(const DfmBackpackState& backpack) {
    std::vector<std::pair<std::uint32_t, const DfmBackpackItem*>> out;
    // The map is ordered by slot already.
    for (const auto& [slot, item] : backpack.items)
        if (is_eligible_equipment(item)) out.emplace_back(slot, &item);
    // The pointers lead into the backpack's own map, so they hold only until their item is removed
    // from it.
    return out;
}

const DfmBackpackItem* selected_mithril(const DfmBackpackState& backpack, std::uint32_t shards) {
    // One stack must cover the whole amount: stacks of 2 and 3 do not serve a request for 4.
    for (const auto& [slot, item] : backpack.items)
        if (item.template_id == MITHRIL_SHARD_TEMPLATE && item.quantity >= shards) return &item;
    return nullptr;
}

bool select_equipment_instance(ForgingUiState& forging, const DfmBackpackState& backpack,
                               std::string_view instance_id) {
    for (const auto& [slot, item] : backpack.items) {
        if (item.instance_id != instance_id || !is_eligible_equipment(item)) continue;
        forging.selected_instance_id = item.instance_id;
        forging.render_signature.reset();
        return true;
    }
    return false;
}

}  // namespace yeln_client::dfm_forging_ui
