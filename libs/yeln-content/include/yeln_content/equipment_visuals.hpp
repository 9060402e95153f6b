#pragma once
// Model and texture stems of ordinary equipment from its type name and level,
// and the grade of a helmet model.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yeln_content::equipment_visuals {

enum class EquipmentVisualSlot : std::uint8_t {
    Body = 0,
    Hand = 1,
    Foot = 2,
    Pants = 3,
    Cloak = 4,
    Shoulder = 5,
    Helmet = 6,
    Weapon = 7,
    Shield = 8,
};

struct EquipmentVisual {
    std::string model_stem;
    std::string texture_stem;
    EquipmentVisualSlot slot = EquipmentVisualSlot::Body;
    bool operator==(const EquipmentVisual&) const = default;
};

// `second_body_type` picks body digit 2; `class_family` is taken modulo 3, non-negative.
std::optional<EquipmentVisual> ordinary_equipment_visual(std::string_view type_name, std::uint32_t level,
                                                         bool second_body_type, std::int32_t class_family);
// 0 to 4: the level band a helmet stem such as "H13003" stands for.
std::optional<std::uint8_t> helmet_model_grade(std::string_view helmet_stem);

}  // namespace yeln_content::equipment_visuals
