#pragma once
// Where the screens show their 3D pictures, read from a layout dump, and
// what a screenshot shows there: a faceplate's portrait disc, the item
// tooltip's picture and the equipment window's photo.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "layout_reader.hpp"
#include "shot_reader.hpp"

namespace screens_fixture {

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

inline Box box_of(const LayoutNode& n) {
    return {int(std::lround(n.left)), int(std::lround(n.top)), int(std::lround(n.width)), int(std::lround(n.height))};
}

// A square inside the portrait disc of a faceplate form: the sample's
// 112-pixel "panelhpmp" stands at 6, 6 in the form and its mask's disc
// reaches 36 pixels from the panel's middle.
inline std::optional<Box> faceplate_disc(const std::vector<LayoutNode>& layout, std::string_view form) {
    const auto root = std::ranges::find_if(
        layout, [&](const LayoutNode& n) { return n.form == form && n.control == "-" && !n.caption(); });
    if (root == layout.end()) return std::nullopt;
    const int middle_x = int(root->left) + 6 + 56, middle_y = int(root->top) + 6 + 56;
    return Box{middle_x - 20, middle_y - 20, 40, 40};
}

// The item tooltip's 3D picture: the image inside its picture frame.
inline std::optional<Box> tooltip_picture(const std::vector<LayoutNode>& layout) {
    const auto picture = std::ranges::find_if(layout, [](const LayoutNode& n) {
        return n.form == "FORMTOOLTIP.DFM" && n.control == "PanelTipPicture" && n.kind == "image" &&
               std::abs(n.width - 114.0f) < 3.0f && n.height > 150.0f;
    });
    if (picture == layout.end()) return std::nullopt;
    return box_of(*picture);
}

// The equipment window's photo of the character.
inline std::optional<Box> equipment_photo(const std::vector<LayoutNode>& layout) {
    const auto photo = std::ranges::find_if(layout, [](const LayoutNode& n) {
        return n.form == "FORMEQUIP.DFM" && n.control == "PanelPhoto" && !n.caption();
    });
    if (photo == layout.end()) return std::nullopt;
    return box_of(*photo);
}

// A stage is cleared to one flat colour, so a small difference from it is
// drawn: the grey stand-in is as light as the equipment window's stage.
inline constexpr int DRAWN_THRESHOLD = 24;

// The colour of a picture's empty stage: its top left, inside any frame.
inline Rgb stage_colour(const Shot& s, const Box& b) { return s.at(b.left + 4, b.top + 4); }

// The box without its outer 3 pixels, where a frame may overlap it.
inline Box inside(const Box& b) { return {b.left + 3, b.top + 3, b.width - 6, b.height - 6}; }

// How many pixels of the box show something on the stage.
inline std::size_t drawn_pixels(const Shot& s, const Box& box) {
    const Box b = inside(box);
    return pixels_unlike(s, b.left, b.top, b.width, b.height, stage_colour(s, box), DRAWN_THRESHOLD);
}

// Down a band 17 pixels wide in the middle of the box (as wide as a body's
// legs, narrower than its shoulders, so the arms do not fill a missing
// chest), the longest run of stage rows between the figure's highest and
// lowest drawn rows: a body missing a part shows the stage through it. -1
// when nothing is drawn there.
inline int longest_gap_in_figure(const Shot& s, const Box& box) {
    const Rgb stage = stage_colour(s, box);
    const Box b = inside(box);
    const int x = b.left + b.width / 2;
    std::vector<bool> drawn;
    for (int y = b.top; y < b.top + b.height; ++y)
        drawn.push_back(pixels_unlike(s, x - 8, y, 17, 1, stage, DRAWN_THRESHOLD) >= 2);
    const auto first = std::ranges::find(drawn, true);
    if (first == drawn.end()) return -1;
    const auto last = std::find(drawn.rbegin(), drawn.rend(), true).base();
    int longest = 0, run = 0;
    for (auto it = first; it != last; ++it) {
        run = *it ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace screens_fixture
