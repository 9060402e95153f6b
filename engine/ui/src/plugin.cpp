/*
 * Answers whether a point lies on a node, cuts clip rectangles, encodes colours, and wires the UI
 * into an App. UiPlugin::build sets up font, atlas and scale resources first, then registers
 * picking, layout and, when draw is set, drawing. The hit test in shows_at checks the clip in
 * window pixels, then takes the point through the inverse transform into the node's own space,
 * centred on its middle, to test the box and its corners.
 */
#include "engine/ui/ui.hpp"

#include "engine/log/log.hpp"
#include "engine/text/plugin.hpp"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr const char* TARGET = "engine::ui";

double srgb_channel(double c) {
    // Written as a negation so that NaN also ends up as 0.
    if (!(c > 0.0)) return 0.0;
    if (c >= 1.0) return 1.0;
    // Linear 0.5 takes the power branch and gives about 0.735; 0.002 takes the straight one and
    // gives 0.02584.
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

Handle<text::Font> embedded_font(Assets<text::Font>& fonts, std::string_view file, std::uint32_t face) {
    auto font = text::Font::embedded(file, face);
    if (!font) {
        // A font that fails to open is logged and leaves a default handle, so build carries on
        // with the others.
        log::error(TARGET, "[UI] embedded font {} #{}: {}", file, face, font.error().message());
        return {};
    }
    return fonts.add(std::move(*font));
}
}  // namespace

gpu::Color srgb_from_linear(const gpu::Color& linear) {
    return {srgb_channel(linear.r), srgb_channel(linear.g), srgb_channel(linear.b), linear.a};
}

bool ComputedNode::shows_at(const UiGlobalTransform& transform, const CalculatedClip* clip,
                            glm::vec2 physical_point) const {
    if (!visible || !(size.x > 0.0f && size.y > 0.0f) || (clip && !clip->clip.contains(physical_point))) return false;
    auto local = transform.inverse_transform_point(physical_point);
    if (!local) return false;
    glm::vec2 half = size * 0.5f;
    glm::vec2 p = *local;
    if (!(std::abs(p.x) <= half.x && std::abs(p.y) <= half.y)) return false;
    // Outside a rounded corner's circle counts as outside.
    float r = p.x < 0 ? (p.y < 0 ? border_radius.x : border_radius.w) : (p.y < 0 ? border_radius.y : border_radius.z);
    // A radius can't pass half the shorter side. For a 20x10 box with radius 8, r becomes 5 and
    // corner (5, 0); the point (9, 4) then has d = (4, 4), and 32 > 25 puts it outside.
    r = std::min({r, half.x, half.y});
    if (r <= 0.0f) return true;
    glm::vec2 corner = half - glm::vec2(r);
    glm::vec2 d = glm::max(glm::abs(p) - corner, glm::vec2(0.0f));
    return d.x * d.x + d.y * d.y <= r * r;
}

std::optional<glm::vec2> UiGlobalTransform::inverse_transform_point(glm::vec2 window_point) const {
    float det = glm::determinant(matrix);
    // A transform that flattens the node, such as a zero scale, has no inverse; shows_at takes the
    // empty result as a miss.
    if (!(std::abs(det) > 1e-12f)) return std::nullopt;
    return glm::inverse(matrix) * (window_point - translation);
}

UiClipRect UiClipRect::intersect(const UiClipRect& o) const {
    UiClipRect r{glm::max(min, o.min), glm::min(max, o.max)};
    // Rectangles that don't meet would come out inverted: spans 0..10 and 20..30 give min 20 and
    // max 10, which is raised to 20, an empty span.
    r.max = glm::max(r.max, r.min);
    return r;
}

void UiPlugin::build(App& app) {
    app.init_asset<text::Font>().init_resource<text::FontAtlasSet>().init_resource<UiScale>();
    // Defaults inserted before this plugin is built are kept, and the embedded fonts are then not
    // loaded.
    if (!app.world().get_resource<UiDefaultFonts>()) {
        auto& fonts = app.world().init_resource<Assets<text::Font>>();
        UiDefaultFonts d;
        d.regular = embedded_font(fonts, text::TAHOMA_FILE, 0);
        d.bold = embedded_font(fonts, text::TAHOMA_BOLD_FILE, 0);
        d.cjk_sc = embedded_font(fonts, text::NOTO_SANS_CJK_FILE, text::NOTO_SANS_CJK_SC_INDEX);
        d.cjk_tc = embedded_font(fonts, text::NOTO_SANS_CJK_FILE, text::NOTO_SANS_CJK_TC_INDEX);
        app.insert_resource(std::move(d));
    }
    detail::build_ui_picking(app);
    detail::build_ui_layout(app);
    if (draw) detail::build_ui_draw(app);
}

}  // namespace engine
