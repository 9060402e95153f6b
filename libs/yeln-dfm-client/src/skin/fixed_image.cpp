/*
 * Chooses which part of a control's texture to show for its current state. A texture name is
 * matched to a grid layout, count_frames works out how many frames the texture holds and in which
 * direction they run, and compute_fixed_image_offset turns grid and state into an x, y shift of
 * whole frames. Button, check box, switch and thumb grids have fixed cells and ignore the counted
 * frames, while Channel and Generic step along the counted row or column. Nothing is stored
 * between calls, so each result depends only on the arguments.
 */
#include "yeln_dfm_client/skin/fixed_image.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"

namespace yeln_dfm_client::skin::fixed_image {

namespace {

std::uint32_t whole(float v) {
    return engine::saturating_cast<std::uint32_t>(v);
}

std::pair<float, float> along(const FixedImageFrames& frames, std::uint32_t index, float w, float h) {
    const float i = static_cast<float>(index);
    return frames.horizontal ? std::pair{i * w, 0.0f} : std::pair{0.0f, i * h};
}

}  // namespace

// The name is upper-cased first and matched by substring, so case, folders and extensions do not
// matter. The first hit wins, which makes the order of the tests part of the result when a name
// contains two of the parts.
FixedImageGrid grid_from_texture_name(std::string_view texture_reference) {
    const std::string upper = engine::text::ascii_upper(texture_reference);
    const auto has = [&](std::string_view part) { return upper.find(part) != std::string::npos; };
    if (has("GCMAINBTNS")) return FixedImageGrid::MainButtons;
    for (const std::string_view toolbar :
         {"GCRADAR", "GCMAPBTN", "GCMAILBTN", "GCDAILYBTN", "GCCHATROOMBTN", "GCRANKINGBTN", "GCAUTOREPLYBTN",
          "GCPROPERTYBTN", "GCHELPBTN", "GCHEROLOG", "GCFORUMBTN", "BUGREPORT"}) {
        if (has(toolbar)) return FixedImageGrid::ToolbarButton;
    }
    if (has("GCCHECK")) return FixedImageGrid::CheckBox;
    if (has("GC_NHK_SWITCHBTN")) return FixedImageGrid::NhkSwitch;
    if (has("GCCHANNEL")) return FixedImageGrid::Channel;
    if (has("GCHTHUMB")) return FixedImageGrid::TrackThumb;
    return FixedImageGrid::Generic;
}

// Three frames along either axis beat two, and on a tie rows beat columns. A 120 by 20 texture
// with a 40 by 20 frame at 0, 0 has one row and three columns, giving {3, true}; a frame of 120 by
// 10 gives {2, false}.
FixedImageFrames count_frames(std::uint32_t texture_width, std::uint32_t texture_height, float x, float y,
                              float width, float height) {
    const std::uint32_t fx = whole(x), fy = whole(y);
    // A size below one pixel counts as one, because both values are divisors below.
    const std::uint32_t fw = std::max<std::uint32_t>(whole(width), 1), fh = std::max<std::uint32_t>(whole(height), 1);
    // The comparison comes before the unsigned subtraction, which would wrap to a huge count if
    // the frame started beyond the texture's edge.
    const std::uint32_t rows = texture_height > fy ? (texture_height - fy) / fh : 0;
    const std::uint32_t columns = texture_width > fx ? (texture_width - fx) / fw : 0;
    if (rows >= 3) return {3, false};
    if (columns >= 3) return {3, true};
    if (rows == 2) return {2, false};
    if (columns == 2) return {2, true};
    return {1, false};
}

// With three frames, Down shares frame 1 with Hover and only Pressed reaches frame 2. With two,
// every state but Normal and Disabled shows frame 1.
std::uint32_t generic_frame_index(DfmSkinState state, const FixedImageFrames& frames) {
    if (frames.count <= 1) return 0;
    const bool first = state == DfmSkinState::Normal || state == DfmSkinState::Disabled;
    if (frames.count == 2) return first ? 0 : 1;
    if (first) return 0;
    return state == DfmSkinState::Pressed ? 2 : 1;
}

std::pair<float, float> compute_fixed_image_offset(FixedImageGrid grid, DfmSkinState state,
                                                   const FixedImageFrames& frames, float w, float h) {
    using S = DfmSkinState;
    // In the fixed grids {w, h} is the cell one step right and one step down. A state that matches
    // no case leaves the inner switch by its break and is placed by the generic rule at the end.
    switch (grid) {
        case FixedImageGrid::MainButtons:
        case FixedImageGrid::ToolbarButton:
            switch (state) {
                case S::Normal: return {0, 0};
                case S::Disabled: return {w, h};
                case S::Hover: return {w, 0};
                case S::Pressed:
                case S::Down: return {0, h};
            }
            break;
        case FixedImageGrid::CheckBox:
            switch (state) {
                case S::Normal:
                case S::Disabled: return {0, 0};
                case S::Hover:
                case S::Pressed: return {0, h};
                case S::Down: return {w, 0};
            }
            break;
        case FixedImageGrid::NhkSwitch:
            switch (state) {
                case S::Normal: return {0, 0};
                case S::Disabled:
                case S::Hover: return {0, h};
                case S::Pressed: return {w, h};
                case S::Down: return {w, 0};
            }
            break;
        case FixedImageGrid::TrackThumb:
            switch (state) {
                case S::Normal:
                case S::Down: return {0, 0};
                case S::Disabled: return {w, h};
                case S::Hover: return {w, 0};
                case S::Pressed: return {0, h};
            }
            break;
        // Only the first two frames are used here, even when three were counted.
        case FixedImageGrid::Channel: {
            const bool first = state == S::Normal || state == S::Disabled;
            return along(frames, first || frames.count <= 1 ? 0 : 1, w, h);
        }
        case FixedImageGrid::Generic: break;
    }
    return along(frames, generic_frame_index(state, frames), w, h);
}

}  // namespace yeln_dfm_client::skin::fixed_image
