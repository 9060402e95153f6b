/*
 * Collects a text node's font faces in fallback order and turns its style into layout options in
 * physical pixels.
 */
#include "text_support.hpp"

#include "engine/core/num.hpp"

#include <cmath>

namespace engine::detail {

std::vector<std::shared_ptr<text::FontFace>> ui_text_faces(World& world, const Text& t) {
    std::vector<std::shared_ptr<text::FontFace>> faces;
    auto* fonts = world.get_resource<Assets<text::Font>>();
    auto* atlases = world.get_resource_mut_untracked<text::FontAtlasSet>();
    const auto* defaults = world.get_resource<UiDefaultFonts>();
    // Without fonts or atlases there are no faces at all; without defaults a node still gets its
    // own font.
    if (!fonts || !atlases) return faces;
    auto open = [&](AssetId<text::Font> id) {
        const text::Font* font = fonts->get(id);
        if (!font) return;
        auto face = atlases->face(id, *font);
        if (face) faces.push_back(std::move(*face));
    };
    // A font set on the node wins, and its weight then plays no part in the choice.
    if (t.font)
        open(t.font->id());
    else if (defaults)
        open(t.weight >= 600 ? defaults->bold.id() : defaults->regular.id());
    if (defaults) {
        open(defaults->cjk_sc.id());
        open(defaults->cjk_tc.id());
    }
    return faces;
}

text::LayoutOptions ui_text_options(const Text& t, float scale, std::optional<float> max_width) {
    text::LayoutOptions o;
    double px = std::round(static_cast<double>(t.font_size) * static_cast<double>(scale));
    // Glyphs below one pixel or beyond any atlas are not useful sizes.
    o.pixel_size = std::clamp(saturating_cast<std::int32_t>(px), 1, 1024);
    o.max_width = max_width;
    // Scaled but not rounded, unlike the glyph size.
    if (t.line_height) o.line_height = *t.line_height * scale;
    o.align = t.align;
    o.line_break = t.line_break;
    return o;
}

}  // namespace engine::detail
