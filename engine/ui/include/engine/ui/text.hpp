#pragma once
// Text nodes: a caption laid out inside a node's content box.
//
// A node with `Text` and an automatic width takes the text's unwrapped width;
// with a set width the text wraps at the content box and an automatic height
// follows the wrapped lines. Characters the chosen font lacks come from the
// CJK fallback faces (Simplified, then Traditional Chinese).

#include "engine/assets/assets.hpp"
#include "engine/gpu/types.hpp"
#include "engine/text/text.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct Text {
    std::string text;
    // None: the UI's default font (Tahoma, or its bold face for weights of
    // 600 and above).
    std::optional<Handle<text::Font>> font;
    float font_size = 14.0f;  // logical pixels
    std::uint16_t weight = 400;
    gpu::Color color{1.0, 1.0, 1.0, 1.0};
    text::TextAlign align = text::TextAlign::Left;
    text::LineBreak line_break = text::LineBreak::Word;
    // None: the face's own line height (logical pixels).
    std::optional<float> line_height;

    Text() = default;
    explicit Text(std::string s) : text(std::move(s)) {}
    bool operator==(const Text&) const = default;
};

// The default faces of the UI: regular, bold and the CJK fallbacks, opened
// once from the embedded fonts.
struct UiDefaultFonts {
    Handle<text::Font> regular;
    Handle<text::Font> bold;
    Handle<text::Font> cjk_sc;
    Handle<text::Font> cjk_tc;
};

// The laid-out text of a node, in physical pixels from the content box's top
// left; written by layout, read by drawing.
struct ComputedTextLayout {
    text::TextLayout layout;
    std::int32_t pixel_size = 0;                           // physical
    std::vector<std::shared_ptr<text::FontFace>> faces;  // index = PositionedGlyph::face
};

}  // namespace engine
