#pragma once
// What the hovered item's tooltip asks the preview to show. A thin resource;
// the inventory screens write it.

#include <optional>
#include <string>

namespace yeln_client::dfm_equip_ui {

struct EquipmentTooltipPreviewRequest {
    std::string identity;  // which item the tooltip is for
    std::string model_stem;
    std::string texture_stem;
    bool operator==(const EquipmentTooltipPreviewRequest&) const = default;
};

struct EquipmentTooltipPreviewState {
    std::optional<EquipmentTooltipPreviewRequest> request;
    bool operator==(const EquipmentTooltipPreviewState&) const = default;
};

}  // namespace yeln_client::dfm_equip_ui
