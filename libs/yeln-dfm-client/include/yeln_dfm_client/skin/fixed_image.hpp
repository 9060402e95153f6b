#pragma once
// Frames of a skin texture that holds one picture per button state: how many
// frames a texture has from where the first one sits, and which frame (as an
// offset from the first) a state shows for each frame arrangement.

#include <cstdint>
#include <string_view>
#include <utility>

namespace yeln_dfm_client::skin::fixed_image {

enum class DfmSkinState : std::uint8_t { Normal = 0, Disabled = 1, Hover = 2, Pressed = 3, Down = 4 };

// How the state frames of a texture are arranged, told by its name.
enum class FixedImageGrid : std::uint8_t {
    MainButtons = 0,
    ToolbarButton = 1,
    CheckBox = 2,
    NhkSwitch = 3,
    Channel = 4,
    TrackThumb = 5,
    Generic = 6,
};

// The arrangement of a texture reference (folder part included, any case).
FixedImageGrid grid_from_texture_name(std::string_view texture_reference);

struct FixedImageFrames {
    std::uint32_t count = 1;
    bool horizontal = false;  // side by side along x; else stacked along y
    bool operator==(const FixedImageFrames&) const = default;
};

// The frames of a texture whose first frame is (x, y, width, height): three
// stacked or side by side when they fit, else two, else one. Negative or NaN
// numbers count as 0, a frame side as at least 1.
FixedImageFrames count_frames(std::uint32_t texture_width, std::uint32_t texture_height, float x, float y,
                              float width, float height);

// The frame a state shows on a plain texture: hover and down take the second,
// pressed the third.
std::uint32_t generic_frame_index(DfmSkinState state, const FixedImageFrames& frames);

// Offset (dx, dy) of the state's frame from the first frame.
std::pair<float, float> compute_fixed_image_offset(FixedImageGrid grid, DfmSkinState state,
                                                   const FixedImageFrames& frames, float frame_width,
                                                   float frame_height);

}  // namespace yeln_dfm_client::skin::fixed_image
