#pragma once
// Image nodes: a picture drawn over a node's border box.

#include "engine/assets/assets.hpp"
#include "engine/gpu/types.hpp"
#include "engine/render/image.hpp"

#include <glm/vec2.hpp>

#include <cstdint>
#include <optional>

namespace engine {

// A rectangle in image pixels (min inclusive, max exclusive).
struct ImageRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
    bool operator==(const ImageRect&) const = default;
};

// Nine-slice cutting: the four borders in image pixels of the source
// rectangle. Corners keep their size (scaled by the UI scale, and shrunk
// evenly when the node is smaller than two corners), edges stretch along
// one axis and the centre along both.
struct TextureSlicer {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    // The centre is drawn; clear for frames with a hole.
    bool draw_center = true;
    bool operator==(const TextureSlicer&) const = default;
};

enum class NodeImageMode : std::uint8_t { Stretch, Sliced };

struct ImageNode {
    Handle<Image> image;
    gpu::Color color{1.0, 1.0, 1.0, 1.0};  // tint, multiplied with the texels
    // The part of the image shown (image pixels); none: the whole image.
    std::optional<ImageRect> rect;
    bool flip_x = false;
    bool flip_y = false;
    NodeImageMode image_mode = NodeImageMode::Stretch;
    TextureSlicer slicer;  // with image_mode Sliced

    ImageNode() = default;
    explicit ImageNode(Handle<Image> h) : image(std::move(h)) {}
    bool operator==(const ImageNode&) const = default;
};

// Image nodes with an automatic width or height take the size of their
// source rectangle (logical pixels), keeping its aspect when one side is
// set; the UI plugin maintains their ContentSize.

}  // namespace engine
