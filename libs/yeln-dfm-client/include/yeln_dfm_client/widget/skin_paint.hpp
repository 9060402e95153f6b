#pragma once
// What a skin image node below a control remembers of its frame layout, so
// the per-frame skin painting can switch the shown frame with the control's
// state without reading the form file again.

#include <cstdint>
#include <optional>

#include "yeln_dfm_client/skin/fixed_image.hpp"

namespace yeln_dfm_client::widget {

using skin::fixed_image::DfmSkinState;
using skin::fixed_image::FixedImageFrames;
using skin::fixed_image::FixedImageGrid;

enum class DfmSkinKind : std::uint8_t { FixedImage = 0, NineSlice = 1, HorizontalSlice = 2 };

// Source widths of a bar's caps and middle, and its source height.
struct DfmHorzSlices {
    float left = 0, middle = 0, right = 0, height = 0;
    bool operator==(const DfmHorzSlices&) const = default;
};

struct DfmSkinPaint {
    std::optional<DfmHorzSlices> slices;  // only on the pieces of a bar
    FixedImageFrames frames;
    std::uint32_t texture_width = 1, texture_height = 1;
    float frame_x = 0, frame_y = 0;
    // One frame; for a bar the whole left + middle + right width.
    float frame_width = 1, frame_height = 1;
    DfmSkinKind kind = DfmSkinKind::FixedImage;
    FixedImageGrid grid = FixedImageGrid::Generic;
    bool operator==(const DfmSkinPaint&) const = default;
};

// Which piece of a bar a node shows.
enum class DfmHorzSegment : std::uint8_t { Left = 0, Middle = 1, Right = 2 };

// The thumb node of a track bar; its left edge is the bar's percentage.
struct DfmTrackBarThumb {};

}  // namespace yeln_dfm_client::widget
