/*
 * Draws captions in two passes over their entities: those without a DfmCaptionRender get a first
 * image, and the others are compared with that cache and redrawn on a difference. For both, the
 * size runs from the layout through logical_size and resolve_caption_host_size into
 * render_caption. The cache is the state carried between frames: inputs_of fills it and
 * same_inputs reads it, so the two have to stay in step.
 */
#include "forms/dfm_caption_render.hpp"

#include <algorithm>
#include <cmath>

#include "core/system_probe.hpp"
#include "engine/core/num.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"

namespace yeln_client::dfm_caption_render {

namespace {

struct Logical {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Layout sizes are scaled back to logical pixels: 200 with an inverse scale factor of 0.5 gives
// 100.
Logical logical_size(const engine::ComputedNode& computed) {
    const double s = computed.inverse_scale_factor;
    return {engine::saturating_round<std::int64_t>(computed.size.x * s),
            engine::saturating_round<std::int64_t>(computed.size.y * s)};
}

std::int64_t rounded(float v) {
    return engine::saturating_round<std::int64_t>(v);
}

// The clamp comes before the narrowing, so a negative length becomes 1 instead of wrapping to a
// huge unsigned number.
std::uint32_t side(std::int64_t v) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(v, 1, yeln_dfm_client::skin::atlas_cache::MAX_RUNTIME_IMAGE_SIDE));
}

bool is_px(const engine::Val& v) {
    return v.kind == engine::Val::Kind::Px;
}

// One axis of a caption's host: its own length, else its style against the
// parent's length, else the pixel style or the default.
std::uint32_t caption_side(std::int64_t own, const engine::Val& style, std::optional<std::uint32_t> parent,
                           std::uint32_t fallback) {
    if (own > 0) return side(own);
    // With a parent of 200, a style of 50 percent gives 100 and one of 30 px gives 30. Other kinds
    // of length, and pixel lengths of zero or less, take the full 200.
    if (parent) {
        if (style.kind == engine::Val::Kind::Percent)
            return side(engine::saturating_round<std::int64_t>(double{style.value} * *parent / 100.0));
        if (is_px(style) && style.value > 0) return side(rounded(style.value));
        return side(*parent);
    }
    // Without a parent a percentage has nothing to refer to, so it ends at the fallback.
    if (is_px(style) && style.value > 0) return side(rounded(style.value));
    return fallback;
}

// The cache and the comparison both use this rounding, so a change from 12.1 to 12.3 causes no
// redraw.
std::int32_t rounded_font_size(const DfmCaption& caption) {
    return caption.font_size ? engine::saturating_round<std::int32_t>(*caption.font_size) : 0;
}

std::span<const DfmCaptionColorSpan> spans_of(const DfmCaptionColorSpans* spans) {
    return spans ? std::span<const DfmCaptionColorSpan>(spans->spans) : std::span<const DfmCaptionColorSpan>();
}

DfmCaptionRender inputs_of(const DfmCaption& caption, const DfmCaptionHorizontalFill* fill,
                           const DfmCaptionColorSpans* spans, HostSize host, engine::Handle<engine::Image> image) {
    const auto s = spans_of(spans);
    return DfmCaptionRender{.text = caption.text,
                            .spans = {s.begin(), s.end()},
                            .fill = fill ? std::optional(*fill) : std::nullopt,
                            .image = std::move(image),
                            .host_width = host.width,
                            .host_height = host.height,
                            .color = caption.color,
                            .font_size = rounded_font_size(caption),
                            .no_outline = caption.no_outline,
                            .alignment = caption.alignment,
                            .variant = caption.variant};
}

// Has to compare what inputs_of stores. A field stored but not compared would let a change go
// unseen; one compared but not stored would keep its default and could redraw the caption every
// frame.
bool same_inputs(const DfmCaptionRender& cached, const DfmCaption& caption, const DfmCaptionHorizontalFill* fill,
                 const DfmCaptionColorSpans* spans, HostSize host) {
    const auto s = spans_of(spans);
    return cached.host_width == host.width && cached.host_height == host.height && cached.text == caption.text &&
           cached.variant == caption.variant && cached.alignment == caption.alignment &&
           cached.color == caption.color && cached.no_outline == caption.no_outline &&
           cached.font_size == rounded_font_size(caption) && cached.fill.has_value() == (fill != nullptr) &&
           (!fill || *cached.fill == *fill) && std::ranges::equal(cached.spans, s);
}

// A level caption is given no parent size, so before it has a layout of its own it uses its pixel
// style or 64 by 20.
HostSize host_of(const engine::Node& node, const engine::ComputedNode& computed,
                                const engine::ChildOf* parent, bool level_caption, const HostQuery& hosts) {
    return resolve_caption_host_size(node, computed, level_caption ? std::nullopt : parent_host_size(parent, hosts));
}

}  // namespace

// With a fill, the text is drawn twice at the same size, once in each colour, and the left columns
// of the filled picture are copied over the other. Colour spans are used only without a fill.
engine::Image render_caption(DfmTahomaFonts& fonts, const DfmCaption& caption, const DfmCaptionHorizontalFill* fill,
                             std::span<const DfmCaptionColorSpan> spans, std::uint32_t width, std::uint32_t height) {
    namespace tahoma = yeln_dfm_client::tahoma_font;
    if (fill == nullptr) return tahoma::render_caption_image_with_color_spans(fonts, caption.text, caption, width, height, spans);
    DfmCaption rest = caption, filled = caption;
    rest.color = fill->rest_color;
    filled.color = fill->filled_color;
    engine::Image image = tahoma::render_caption_image_with_color_spans(fonts, caption.text, rest, width, height, {});
    const engine::Image left = tahoma::render_caption_image_with_color_spans(fonts, caption.text, filled, width, height, {});
    // A fraction that is negative or not a number fails the comparison and counts as 0; one above
    // 1 is cut to 1.
    const double fraction = fill->fraction > 0.0f ? std::min(double{fill->fraction}, 1.0) : 0.0;
    // A fraction of 0.25 on a width of 64 gives 16 columns, which is 64 bytes copied per row at
    // four bytes a pixel.
    const std::uint32_t columns = std::min(engine::saturating_round<std::uint32_t>(fraction * image.width), image.width);
    const std::size_t row = std::size_t{image.width} * 4;
    // The row copy below needs two buffers of equal size with four bytes for each pixel. Otherwise
    // the picture in the rest colour is returned as it is.
    if (left.data.size() != image.data.size() || image.data.size() < row * image.height) return image;
    for (std::size_t y = 0; y < image.height; ++y) {
        std::copy_n(left.data.begin() + static_cast<std::ptrdiff_t>(y * row), std::size_t{columns} * 4,
                    image.data.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    return image;
}

std::optional<HostSize> parent_host_size_of(const engine::Node& parent, const engine::ComputedNode* computed) {
    if (computed != nullptr) {
        auto [w, h] = logical_size(*computed);
        // A side laid out as zero takes its pixel style, or 64 by 20 where there is none. A parent
        // laid out at 0 by 0 with percentage styles therefore offers 64 by 20, which passes the
        // check below.
        if (w <= 0) w = is_px(parent.width) ? rounded(parent.width.value) : 64;
        if (h <= 0) h = is_px(parent.height) ? rounded(parent.height.value) : 20;
        if (h >= 8 && w >= 8) return HostSize{side(w), side(h)};
    }
    if (is_px(parent.width) && parent.width.value > 0 && is_px(parent.height) && parent.height.value > 0)
        return HostSize{side(rounded(parent.width.value)), side(rounded(parent.height.value))};
    return std::nullopt;
}

std::optional<HostSize> parent_host_size(const engine::ChildOf* parent, const HostQuery& hosts) {
    if (parent == nullptr) return std::nullopt;
    // HostQuery leaves out entities that are captions themselves, so a caption under another
    // caption gets no parent size.
    const auto host = hosts.get(parent->parent);
    if (!host) return std::nullopt;
    const auto& [node, computed] = *host;
    return parent_host_size_of(node, computed);
}

HostSize resolve_caption_host_size(const engine::Node& node, const engine::ComputedNode& computed,
                                   const std::optional<HostSize>& parent) {
    const Logical own = logical_size(computed);
    return {caption_side(own.width, node.width, parent ? std::optional(parent->width) : std::nullopt, 64),
            caption_side(own.height, node.height, parent ? std::optional(parent->height) : std::nullopt, 20)};
}

void tick_caption_render(engine::ResMut<DfmTahomaFonts> fonts, engine::ResMut<engine::Assets<engine::Image>> images,
                         engine::Commands commands, HostQuery hosts, NewCaptions fresh, RenderedCaptions rendered) {
    system_probe::profile("dfm_caption_render", [&] {
        // The face caches are no state anyone waits on.
        DfmTahomaFonts& faces = fonts.bypass_change_detection();
        for (auto [entity, caption, node, computed, parent, fill, spans, level] : fresh) {
            if (computed == nullptr) continue;  // laid out in a later frame
            const HostSize host = host_of(node, *computed, parent, level != nullptr, hosts);
            auto handle = images.write().add(
                render_caption(faces, caption, fill, spans_of(spans), host.width, host.height));
            engine::ImageNode image(handle);
            image.image_mode = engine::NodeImageMode::Stretch;
            // Adding both components moves the caption from the first query, which excludes
            // DfmCaptionRender, to the second, which requires it and the ImageNode.
            commands.entity(entity).insert(std::move(image),
                                           inputs_of(caption, fill, spans, host, std::move(handle)));
        }
        for (auto [entity, caption, fill, spans, computed, parent, node, cache, image, level] : rendered) {
            // A caption without a computed layout keeps its last size, so the lack of a layout
            // alone causes no redraw.
            const HostSize host = computed ? host_of(node, *computed, parent, level != nullptr, hosts)
                                           : HostSize{cache->host_width, cache->host_height};
            if (same_inputs(*cache, caption, fill, spans, host)) continue;
            engine::Image pixels = render_caption(faces, caption, fill, spans_of(spans), host.width, host.height);
            engine::Handle<engine::Image> handle = cache->image;
            if (host.width == cache->host_width && host.height == cache->host_height) {
                // A vanished asset drops the pixels; the cache still moves on.
                if (engine::Image* existing = images.write().get_mut(handle.id())) *existing = std::move(pixels);
            } else {
                // A new size gets a new asset, so the node has to be pointed at the new handle
                // below.
                handle = images.write().add(std::move(pixels));
            }
            // Edits a copy, which keeps the node's other fields. After a rewrite in place the
            // handle is the same, so the copy normally equals the node and set_if_neq leaves it
            // unmarked.
            engine::ImageNode shown = *image;
            shown.image = handle;
            shown.image_mode = engine::NodeImageMode::Stretch;
            image.set_if_neq(std::move(shown));
            // Comes last because the size check above still needs the old cache and this moves the
            // handle away. Without it, the same difference would be found again next frame.
            cache.write() = inputs_of(caption, fill, spans, host, std::move(handle));
        }
    });
}

}  // namespace yeln_client::dfm_caption_render
