#pragma once
// Every caption of the legacy forms becomes an image on its own node: sized
// from the layout (its own computed size, else its parent's), rasterised once
// and drawn again only when one of the inputs it was drawn from changes. An
// image of unchanged size is rewritten in place, so its handle stays.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/tahoma_font.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

namespace yeln_client::dfm_caption_render {

using yeln_dfm_client::tahoma_font::DfmTahomaFonts;
using yeln_dfm_client::widget::DfmCaption;
using yeln_dfm_client::widget::DfmCaptionColorSpan;
using yeln_dfm_client::widget::DfmCaptionColorSpans;
using yeln_dfm_client::widget::DfmCaptionHorizontalFill;

// On the level caption of a faceplate: sized by its own node alone.
struct DfmLevelCaption {};

// The inputs of a caption's last image, and the image.
struct DfmCaptionRender {
    std::string text;
    std::vector<DfmCaptionColorSpan> spans;
    std::optional<DfmCaptionHorizontalFill> fill;
    engine::Handle<engine::Image> image;
    std::uint32_t host_width = 1;
    std::uint32_t host_height = 1;
    std::uint32_t color = 0;
    std::int32_t font_size = 0;  // rounded; 0 without one
    bool no_outline = false;
    std::uint8_t alignment = 0;
    std::uint8_t variant = 0;
};

// Logical pixels, each at least 1 and at most the largest picture made at
// run time.
struct HostSize {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    bool operator==(const HostSize&) const = default;
};

engine::Image render_caption(DfmTahomaFonts& fonts, const DfmCaption& caption, const DfmCaptionHorizontalFill* fill,
                             std::span<const DfmCaptionColorSpan> spans, std::uint32_t width, std::uint32_t height);

// What a caption's parent offers as a host, from its style and its layout
// (none: not laid out yet); a host below 8 pixels counts only when its style
// gives both sides in pixels.
std::optional<HostSize> parent_host_size_of(const engine::Node& parent, const engine::ComputedNode* computed);

using HostQuery = engine::Query<const engine::Node&, engine::Opt<const engine::ComputedNode&>,
                                engine::Without<DfmCaption>, engine::Without<DfmCaptionRender>>;
std::optional<HostSize> parent_host_size(const engine::ChildOf* parent, const HostQuery& hosts);

// The caption's size: its own layout, else its style against the parent host.
HostSize resolve_caption_host_size(const engine::Node& node, const engine::ComputedNode& computed,
                                   const std::optional<HostSize>& parent);

using NewCaptions =
    engine::Query<engine::Entity, const DfmCaption&, const engine::Node&, engine::Opt<const engine::ComputedNode&>,
                  engine::Opt<const engine::ChildOf&>, engine::Opt<const DfmCaptionHorizontalFill&>,
                  engine::Opt<const DfmCaptionColorSpans&>, engine::Opt<const DfmLevelCaption&>,
                  engine::Without<DfmCaptionRender>>;
using RenderedCaptions =
    engine::Query<engine::Entity, const DfmCaption&, engine::Opt<const DfmCaptionHorizontalFill&>,
                  engine::Opt<const DfmCaptionColorSpans&>, engine::Opt<const engine::ComputedNode&>,
                  engine::Opt<const engine::ChildOf&>, const engine::Node&, engine::Mut<DfmCaptionRender>,
                  engine::Mut<engine::ImageNode>, engine::Opt<const DfmLevelCaption&>>;

void tick_caption_render(engine::ResMut<DfmTahomaFonts> fonts, engine::ResMut<engine::Assets<engine::Image>> images,
                         engine::Commands commands, HostQuery hosts, NewCaptions fresh, RenderedCaptions rendered);

}  // namespace yeln_client::dfm_caption_render
