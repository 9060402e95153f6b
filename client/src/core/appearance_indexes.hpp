#pragma once
// The seven indices that choose a player character's looks: picked on the
// create screen, sent with the create request and turned into part stems by
// the appearance recipes. One record for all of them.

#include <cstdint>

namespace yeln_client::character_appearance {

struct AppearanceIndexes {
    std::uint32_t class_index = 0;
    std::uint32_t gender_index = 0;
    std::uint32_t hair_index = 0;
    std::uint32_t hair_color_index = 0;
    std::uint32_t style_index = 0;
    std::uint32_t style2_index = 0;
    std::uint32_t region_index = 0;  // carried, not used for stems
    bool operator==(const AppearanceIndexes&) const = default;
};

}  // namespace yeln_client::character_appearance
