#pragma once
// The text of one caption node and its per-character colours, as the caption
// rasteriser reads them. Colours are packed RGBA, red in the lowest byte.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yeln_dfm_client::widget {

constexpr std::uint32_t pack_caption_color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16 | std::uint32_t{a} << 24;
}

struct DfmCaption {
    std::string text;
    std::optional<float> font_size;
    std::optional<std::uint32_t> font;
    std::uint32_t color = pack_caption_color(255, 255, 255, 255);
    bool no_outline = false;
    std::uint8_t alignment = 0;  // 0 left, 1 centre, 2 right
    std::uint8_t variant = 0;    // 0 button, 1 shortened button, 2 padded block, 3 label, 4 small outlined
    bool operator==(const DfmCaption&) const = default;
};

struct DfmCaptionColorSpan {
    std::uint64_t start = 0;  // character index, inclusive
    std::uint64_t end = 0;    // exclusive
    std::uint32_t color = 0;
    bool operator==(const DfmCaptionColorSpan&) const = default;
};

struct DfmCaptionColorSpans {
    std::vector<DfmCaptionColorSpan> spans;
    bool operator==(const DfmCaptionColorSpans&) const = default;
};

// Draws the left `fraction` (used within 0..1) of a caption in one colour and
// the rest in another; while present it replaces the caption colour and spans.
struct DfmCaptionHorizontalFill {
    float fraction = 0.0f;
    std::uint32_t filled_color = pack_caption_color(255, 255, 255, 255);
    std::uint32_t rest_color = pack_caption_color(255, 255, 255, 255);
    bool operator==(const DfmCaptionHorizontalFill&) const = default;
};

}  // namespace yeln_dfm_client::widget
