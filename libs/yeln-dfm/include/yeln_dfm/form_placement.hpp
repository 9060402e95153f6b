#pragma once
// A form's size, position and anchoring in the 1024 by 768 reference screen.

#include "yeln_dfm/types.hpp"

namespace yeln_dfm {
inline namespace form_placement {

inline constexpr float REFERENCE_WIDTH = 1024.0f;
inline constexpr float REFERENCE_HEIGHT = 768.0f;

struct DfmFormPlacement {
    float left = 0.0f;
    float top = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    bool center_horizontal = false;
    bool center_vertical = false;
    bool anchor_right = false;
    bool anchor_bottom = false;

    // Reads Width, Height, Left, Top and AnchorKind of a form's root object.
    static DfmFormPlacement from_node(const DfmObjectNode& node);

    bool operator==(const DfmFormPlacement&) const = default;
};

}  // namespace form_placement
}  // namespace yeln_dfm
