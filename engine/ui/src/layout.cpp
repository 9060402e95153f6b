// UI layout: content sizes of text and image nodes, then the flex layout of
// every tree against the primary window, and what follows from it (physical
// rounding, transforms, clips, visibility, stacking, scroll clamping and the
// text layouts drawing uses).

#include "layout_flex.hpp"
#include "text_support.hpp"

#include "engine/ecs/system_param.hpp"
#include "engine/log/log.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

constexpr const char* TARGET = "engine::ui";
// Deeper trees are cut off (with a warning): hostile form files nest freely.
constexpr std::size_t MAX_DEPTH = 128;
// Text measurements nobody asked for in this many frames are dropped.
constexpr std::uint64_t TEXT_CACHE_FRAMES = 120;
// Stands for "unbounded" in a clip rectangle. When a node clips on one axis, the other axis keeps
// these limits unless an ancestor narrowed it.
constexpr float NO_CLIP = 1.0e9f;

// size is filled in as soon as the entry is made, while layout stays null until somebody asks for
// the full result. serial tells this entry from a later one made for the same key after a sweep.
struct TextEntry {
    text::TextSize size;
    std::shared_ptr<const text::TextLayout> layout;  // made on the first full request
    std::uint64_t serial = 0;
    std::uint64_t used = 0;
};

// Measurements and layouts by (text, faces, options); unchanged captions do
// not re-run the line breaker each frame.
struct UiTextCache {
    std::unordered_map<std::string, TextEntry> entries;
    std::uint64_t frame = 0;
    // Starts at 1 because a node that is new to held reads as 0 there, which must not match a real
    // entry.
    std::uint64_t next_serial = 1;
    // Which layout each text node holds, so unchanged ones are not rewritten.
    std::unordered_map<std::uint64_t, std::uint64_t> held;

    // Packs the raw bytes of the faces and options in front of the text. Faces count by address,
    // not by content. The text colour is left out, so recolouring a caption finds the same entry
    // again.
    static std::string key(const Text& t, const std::vector<std::shared_ptr<text::FontFace>>& faces,
                           const text::LayoutOptions& o) {
        std::string k;
        k.reserve(t.text.size() + 64);
        auto put = [&](const auto& v) {
            char buf[sizeof(v)];
            std::memcpy(buf, &v, sizeof(v));
            k.append(buf, sizeof(v));
        };
        for (const auto& f : faces) put(f.get());
        put(o.pixel_size);
        // An unset option is stored as -1, which keeps "no width limit" apart from a limit of 0.
        put(o.max_width ? *o.max_width : -1.0f);
        put(o.line_height ? *o.line_height : -1.0f);
        put(static_cast<int>(o.align));
        put(static_cast<int>(o.line_break));
        k += t.text;
        return k;
    }

    // Finds or makes the entry for this text. The returned reference stays good while more entries
    // are added, since unordered_map does not move its elements, but it must not be kept across
    // sweep().
    TextEntry& get(const Text& t, const std::vector<std::shared_ptr<text::FontFace>>& faces,
                   const text::LayoutOptions& o, bool full) {
        // One lookup serves both cases: fresh says whether the entry was just created and still
        // has to be filled.
        auto [it, fresh] = entries.try_emplace(key(t, faces, o));
        TextEntry& e = it->second;
        if (fresh) {
            e.serial = next_serial++;
            if (full) {
                auto l = std::make_shared<text::TextLayout>(text::layout_text(faces, t.text, o));
                e.size = {l->width, l->height};
                e.layout = std::move(l);
            } else {
                e.size = text::measure_text(faces, t.text, o);
            }
        } else if (full && !e.layout) {
            // An entry that was only measured so far is upgraded in place. It keeps its serial,
            // because the key and therefore the result are the same.
            e.layout = std::make_shared<text::TextLayout>(text::layout_text(faces, t.text, o));
        }
        e.used = frame;
        return e;
    }

    void sweep() {
        // Scans the map every 30th frame only. An entry last used in frame 990 survives the sweep
        // at 1110, where its age is exactly 120, and goes at 1140.
        if (frame % 30 != 0) return;
        std::erase_if(entries, [&](const auto& kv) { return frame - kv.second.used > TEXT_CACHE_FRAMES; });
    }
};

struct WindowInfo {
    glm::vec2 physical{0.0f};
    float scale = 1.0f;
};

// Takes the first primary window the query yields. The scale is the window's factor times UiScale,
// so 1.5 and 2 give 3 physical pixels for one logical pixel.
std::optional<WindowInfo> primary_window(World& world) {
    for (auto [e, window] : query<Entity, const Window&, With<PrimaryWindow>>(world)) {
        (void)e;
        WindowInfo info;
        info.physical = glm::vec2(static_cast<float>(window.physical_width()), static_cast<float>(window.physical_height()));
        float ui = world.get_resource<UiScale>() ? world.get_resource<UiScale>()->scale : 1.0f;
        info.scale = window.scale_factor() * ui;
        // Callers divide by the scale, so zero, negative, infinite and NaN values fall back to 1.
        if (!std::isfinite(info.scale) || !(info.scale > 0.0f)) info.scale = 1.0f;
        return info;
    }
    return std::nullopt;
}

template <class T>
void set_or_insert(World& world, Entity e, T value) {
    if (auto m = world.get_mut<T>(e)) m.set_if_neq(std::move(value));
    else world.insert(e, std::move(value));
}

// The generation fills the upper half, so an entity that reuses an old index gets a key of its
// own. The cleanup at the end of ui_layout_system takes the key apart again and must match this
// packing.
std::uint64_t entity_key(Entity e) { return (std::uint64_t{e.generation} << 32) | e.index; }

// ContentSize of image and text nodes (logical px).
void ui_content_size_system(World& world) {
    auto win = primary_window(world);
    const float scale = win ? win->scale : 1.0f;
    // Results are collected here and written after both queries have ended, so no component is
    // inserted while a query is being walked.
    std::vector<std::pair<Entity, ContentSize>> out;
    if (const auto* images = world.get_resource<Assets<Image>>()) {
        for (auto [e, image, node] : query<Entity, const ImageNode&, const Node&>(world)) {
            glm::vec2 size{0.0f};
            // An explicit rect gives the size even before the image is loaded. The absolute value
            // covers a rect whose corners are given in reverse.
            if (image.rect) {
                size = glm::abs(image.rect->size());
            } else if (const Image* img = images->get(image.image.id())) {
                size = {static_cast<float>(img->width), static_cast<float>(img->height)};
            } else {
                continue;  // not loaded yet
            }
            // Skipping leaves a ContentSize from an earlier run in place.
            if (!std::isfinite(size.x) || !std::isfinite(size.y)) continue;
            out.emplace_back(e, ContentSize{size});
        }
    }
    auto& cache = world.init_resource<UiTextCache>();
    for (auto [e, t, node] : query<Entity, const Text&, const Node&>(world)) {
        auto faces = detail::ui_text_faces(world, t);
        // Measured without a width limit, in physical pixels, then divided by the scale for the
        // logical size. Wrapping is left to the layout pass, which knows the width.
        auto& entry = cache.get(t, faces, detail::ui_text_options(t, scale, std::nullopt), false);
        out.emplace_back(e, ContentSize{glm::vec2(entry.size.width, entry.size.height) / scale});
    }
    // Text comes after images in the list, so an entity with both components ends up with the size
    // of its text.
    for (auto& [e, cs] : out) set_or_insert(world, e, cs);
}

// Sits at the same index as its FlexBox. parent is an index into the same arrays, or -1 for a
// root, and text is null for nodes without a Text component.
struct BoxInfo {
    Entity entity;
    std::int64_t parent = -1;
    std::size_t depth = 0;
    const Text* text = nullptr;
    std::vector<std::shared_ptr<text::FontFace>> faces;
};

// One node's placement in whole physical pixels. clip is what cuts this node and counts only when
// has_clip is set; child_clip is what it hands down to its children.
struct Physical {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 child_shift{0.0f};  // scroll offset of this node (physical)
    bool visible = true;
    bool clips_children = false;
    UiClipRect child_clip{glm::vec2(-NO_CLIP), glm::vec2(NO_CLIP)};
    bool has_clip = false;
    UiClipRect clip{};
};

// Scroll counts as clipping too, since it is not Visible.
bool clips(OverflowAxis a) { return a != OverflowAxis::Visible; }

// Per-frame working storage, kept so its capacity is reused.
struct UiLayoutScratch {
    std::vector<detail::FlexBox> boxes;
    std::vector<BoxInfo> info;
    std::vector<Physical> phys;
    std::vector<glm::vec4> border, padding;
    std::vector<std::uint32_t> stack_index;
};

// Works in passes over a flat array in which a parent comes before its children. That order lets
// the passes for visibility, edges and clips read the parent's finished values without recursion.
void ui_layout_system(World& world) {
    auto win = primary_window(world);
    // Without a primary window nothing is touched: nodes keep their last computed values and the
    // cache's frame count stands still.
    if (!win) return;
    const float scale = win->scale;
    const glm::vec2 viewport = win->physical / scale;
    auto& cache = world.init_resource<UiTextCache>();
    ++cache.frame;

    // The displayed trees, parents before children.
    auto& scratch = world.init_resource<UiLayoutScratch>();
    auto& boxes = scratch.boxes;
    auto& info = scratch.info;
    boxes.clear();
    info.clear();
    std::vector<std::uint32_t> roots;
    std::vector<Entity> hidden;  // display:none subtrees
    bool too_deep = false;
    {
        std::vector<Entity> root_entities;
        for (auto [e, node] : query<Entity, const Node&>(world)) {
            auto p = world.parent(e);
            // A node under a parent that has no Node component starts a tree of its own.
            if (p && world.has<Node>(*p)) continue;
            root_entities.push_back(e);
        }
        struct Visit {
            Entity e;
            std::int64_t parent;
            std::size_t depth;
        };
        // An explicit stack keeps deep trees off the call stack.
        std::vector<Visit> stack;
        for (Entity r : root_entities) {
            stack.push_back({r, -1, 0});
            while (!stack.empty()) {
                Visit v = stack.back();
                stack.pop_back();
                const Node* node = world.get<Node>(v.e);
                // A node that is not displayed gets no box and takes no space, and its subtree is
                // not visited. The list is used at the end to mark these nodes invisible.
                if (node->display == Display::None) {
                    hidden.push_back(v.e);
                    for (Entity d : world.descendants(v.e))
                        if (world.has<Node>(d)) hidden.push_back(d);
                    continue;
                }
                // Roots have depth 0, so depths 0 to 127 are laid out.
                if (v.depth >= MAX_DEPTH) {
                    too_deep = true;
                    continue;
                }
                auto idx = static_cast<std::uint32_t>(boxes.size());
                detail::FlexBox b;
                b.style = node;
                BoxInfo bi{v.e, v.parent, v.depth, nullptr, {}};
                // Text is measured during the flex pass, because its height depends on the width
                // it gets. Other nodes bring a fixed content size.
                if (const auto* t = world.get<Text>(v.e)) {
                    b.has_text = true;
                    bi.text = t;
                    bi.faces = detail::ui_text_faces(world, *t);
                } else if (const auto* cs = world.get<ContentSize>(v.e)) {
                    b.content = cs->size;
                }
                boxes.push_back(std::move(b));
                info.push_back(std::move(bi));
                if (v.parent < 0) roots.push_back(idx);
                else boxes[static_cast<std::size_t>(v.parent)].children.push_back(idx);
                auto kids = world.children(v.e);
                // Pushed in reverse so that the stack yields children in their own order: A, B, C
                // goes on as C, B, A and A is popped first.
                for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                    if (world.has<Node>(*it)) stack.push_back({*it, idx, v.depth + 1});
            }
        }
    }
    if (too_deep) log::warn(TARGET, "[UI] node tree deeper than {} levels; the deeper nodes are not laid out", MAX_DEPTH);

    detail::FlexContext ctx;
    ctx.viewport = viewport;
    // The bridge between units: the solver works in logical pixels, the text cache in physical
    // ones. The width is multiplied by the scale on the way in and the size divided by it on the
    // way out.
    ctx.measure_text = [&](std::uint32_t b, std::optional<float> width) {
        const BoxInfo& bi = info[b];
        std::optional<float> mw;
        // A hair of slack so a box sized to its own text does not wrap it.
        if (width) mw = *width * scale + 0.01f;
        auto& e = cache.get(*bi.text, bi.faces, detail::ui_text_options(*bi.text, scale, mw), false);
        return glm::vec2(e.size.width, e.size.height) / scale;
    };
    for (std::uint32_t r : roots) detail::flex_layout_root(boxes, r, viewport, ctx);

    // Physical placement, visibility, clips and scrolling, parents first.
    auto& phys = scratch.phys;
    phys.assign(boxes.size(), Physical{});
    std::vector<std::pair<Entity, ScrollPosition>> scroll_writes;
    auto rnd = [](float v) { return std::round(v); };
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto& b = boxes[i];
        Physical& p = phys[i];
        const Physical* parent = info[i].parent >= 0 ? &phys[static_cast<std::size_t>(info[i].parent)] : nullptr;
        // Final for a root. For a child this position is relative to its parent and is replaced in
        // the clip pass below.
        p.min = glm::vec2(rnd(b.position.x * scale), rnd(b.position.y * scale));
        p.size = glm::max(glm::vec2(rnd(b.size.x * scale), rnd(b.size.y * scale)), glm::vec2(0.0f));

        bool parent_visible = parent ? parent->visible : true;
        const auto* vis = world.get<Visibility>(info[i].entity);
        // An explicit Visible shows a node even under a hidden parent; only Inherited, or no
        // component, follows the parent.
        p.visible = !vis || *vis == Visibility::Inherited ? parent_visible : *vis == Visibility::Visible;

    }

    // Edges in physical px, computed per node once.
    auto& border = scratch.border;
    auto& padding = scratch.padding;
    border.assign(boxes.size(), glm::vec4(0.0f));
    padding.assign(boxes.size(), glm::vec4(0.0f));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Node& s = *boxes[i].style;
        std::optional<float> base;
        if (info[i].parent >= 0) {
            const auto pi = static_cast<std::size_t>(info[i].parent);
            // Percentages refer to the parent's content width in logical pixels. A parent 200
            // physical pixels wide, with borders of 2 and padding of 10 on both sides at scale 2,
            // gives (200 - 24) / 2 = 88.
            base = std::max(phys[pi].size.x - border[pi].x - border[pi].y - padding[pi].x - padding[pi].y, 0.0f) / scale;
        } else {
            base = viewport.x;
        }
        auto edges = [&](const UiRect& r) {
            // Unresolved and negative values become 0. All four sides use the width as their base,
            // top and bottom included.
            auto one = [&](const Val& v) { return std::max(rnd(detail::resolve_val(v, base, viewport).value_or(0) * scale), 0.0f); };
            return glm::vec4(one(r.left), one(r.right), one(r.top), one(r.bottom));
        };
        border[i] = edges(s.border);
        padding[i] = edges(s.padding);
    }

    // Clips and scroll offsets need the padding boxes: a second pass in order.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Node& s = *boxes[i].style;
        Physical& p = phys[i];
        const Physical* parent = info[i].parent >= 0 ? &phys[static_cast<std::size_t>(info[i].parent)] : nullptr;
        if (parent) {
            // Re-place under the parent's final scroll shift.
            const auto& b = boxes[i];
            // Positions add up from the parent's already rounded corner, so a scrolled parent
            // moves its whole subtree by whole pixels. A parent at y = 100 scrolled by 30, with a
            // child at 18, puts the child at 88.
            p.min = parent->min - parent->child_shift + glm::vec2(rnd(b.position.x * scale), rnd(b.position.y * scale));
            p.has_clip = parent->clips_children;
            if (p.has_clip) p.clip = parent->child_clip;
        } else {
            p.has_clip = false;
        }
        // A clip is passed on even by a node that does not clip itself, so it reaches the whole
        // subtree.
        p.clips_children = p.has_clip || clips(s.overflow.x) || clips(s.overflow.y);
        UiClipRect cc = p.has_clip ? p.clip : UiClipRect{glm::vec2(-NO_CLIP), glm::vec2(NO_CLIP)};
        UiClipRect pad_box{p.min + glm::vec2(border[i].x, border[i].z),
                           p.min + p.size - glm::vec2(border[i].y, border[i].w)};
        // Borders wider than the node would turn the box inside out; this leaves it empty instead.
        pad_box.max = glm::max(pad_box.max, pad_box.min);
        if (clips(s.overflow.x)) {
            cc.min.x = std::max(cc.min.x, pad_box.min.x);
            // The second max keeps rectangles that do not touch from inverting. An inherited range
            // of 0 to 100 against a padding box of 150 to 200 gives 150 to 150, which is empty.
            cc.max.x = std::max(std::min(cc.max.x, pad_box.max.x), cc.min.x);
        }
        if (clips(s.overflow.y)) {
            cc.min.y = std::max(cc.min.y, pad_box.min.y);
            cc.max.y = std::max(std::min(cc.max.y, pad_box.max.y), cc.min.y);
        }
        p.child_clip = cc;

        // Scroll: clamp to the content's end, shift the children.
        p.child_shift = glm::vec2(0.0f);
        const bool sx = s.overflow.x == OverflowAxis::Scroll, sy = s.overflow.y == OverflowAxis::Scroll;
        if (sx || sy) {
            if (const auto* sp = world.get<ScrollPosition>(info[i].entity)) {
                glm::vec2 content_box = p.size - glm::vec2(border[i].x + border[i].y + padding[i].x + padding[i].y,
                                                           border[i].z + border[i].w + padding[i].z + padding[i].w);
                // The furthest useful offset, in logical pixels. Content 500 high in a content box
                // of 300 allows 200, so a stored offset of 250 is pulled back to 200. Content that
                // fits allows 0.
                glm::vec2 max_off = glm::max(boxes[i].content_extent - content_box / scale, glm::vec2(0.0f));
                glm::vec2 off = sp->offset;
                if (!std::isfinite(off.x)) off.x = 0.0f;
                if (!std::isfinite(off.y)) off.y = 0.0f;
                if (sx) off.x = std::clamp(off.x, 0.0f, max_off.x);
                if (sy) off.y = std::clamp(off.y, 0.0f, max_off.y);
                // Corrected offsets are queued and written at the end, after the passes that read
                // the world.
                if (off != sp->offset) scroll_writes.emplace_back(info[i].entity, ScrollPosition{off});
                // An axis that does not scroll shifts nothing, whatever offset is stored for it.
                p.child_shift = glm::vec2(sx ? rnd(off.x * scale) : 0.0f, sy ? rnd(off.y * scale) : 0.0f);
            }
        }
    }

    // Stacking: one context per root and per GlobalZIndex node.
    auto& stack_index = scratch.stack_index;
    stack_index.assign(boxes.size(), 0);
    {
        struct Context {
            std::int32_t global, z;
            std::uint32_t box;
        };
        std::vector<Context> contexts;
        std::vector<std::uint8_t> is_context(boxes.size(), 0);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const auto* g = world.get<GlobalZIndex>(info[i].entity);
            // Children without GlobalZIndex stay in the context of their ancestor.
            if (info[i].parent >= 0 && !g) continue;
            const auto* z = world.get<ZIndex>(info[i].entity);
            contexts.push_back({g ? g->value : 0, z ? z->value : 0, static_cast<std::uint32_t>(i)});
            is_context[i] = 1;
        }
        // The global value decides first, then ZIndex. The stable sort keeps tree order between
        // equals.
        std::stable_sort(contexts.begin(), contexts.end(), [](const Context& a, const Context& b) {
            return std::tie(a.global, a.z) < std::tie(b.global, b.z);
        });
        std::uint32_t next = 0;
        std::vector<std::uint32_t> walk;
        std::vector<std::pair<std::int32_t, std::uint32_t>> kids;
        for (const auto& c : contexts) {
            walk.push_back(c.box);
            while (!walk.empty()) {
                std::uint32_t b = walk.back();
                walk.pop_back();
                // Numbers are handed out on the way down, so a parent comes before the children in
                // its context, even those with a negative ZIndex. Children with z 1, 0 and -1 are
                // numbered in the order -1, 0, 1.
                stack_index[b] = next++;
                kids.clear();
                for (std::uint32_t k : boxes[b].children) {
                    // This child is numbered when its own context comes up; walking it here would
                    // number it twice.
                    if (is_context[k]) continue;
                    const auto* z = world.get<ZIndex>(info[k].entity);
                    kids.emplace_back(z ? z->value : 0, k);
                }
                std::stable_sort(kids.begin(), kids.end(),
                                 [](const auto& x, const auto& y) { return x.first < y.first; });
                for (auto it = kids.rbegin(); it != kids.rend(); ++it) walk.push_back(it->second);
            }
        }
    }

    // Writes.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Entity e = info[i].entity;
        const Node& s = *boxes[i].style;
        const Physical& p = phys[i];
        ComputedNode cn;
        cn.size = p.size;
        cn.content_size = glm::max(boxes[i].content_extent, glm::vec2(0.0f)) * scale;
        cn.content_size = glm::vec2(rnd(cn.content_size.x), rnd(cn.content_size.y));
        cn.inverse_scale_factor = 1.0f / scale;
        cn.border = border[i];
        cn.padding = padding[i];
        const float smaller = std::min(p.size.x, p.size.y);
        auto radius = [&](const Val& v) {
            // Percentages refer to the shorter side, and the result is capped at half of it. In a
            // 100 by 40 box, 50% gives 20, and a radius of 80 pixels is cut to 20 as well.
            float r = v.kind == Val::Kind::Percent ? smaller * v.value / 100.0f
                                                   : detail::resolve_val(v, std::nullopt, viewport).value_or(0) * scale;
            return std::clamp(std::isfinite(r) ? r : 0.0f, 0.0f, smaller / 2);
        };
        cn.border_radius = {radius(s.border_radius.top_left), radius(s.border_radius.top_right),
                            radius(s.border_radius.bottom_right), radius(s.border_radius.bottom_left)};
        cn.stack_index = stack_index[i];
        cn.visible = p.visible;
        set_or_insert(world, e, cn);

        UiGlobalTransform t;
        // The matrix is carried over from the existing transform, so layout replaces just the
        // translation. The translation is the node's centre, not its corner.
        if (const auto* old = world.get<UiGlobalTransform>(e)) t.matrix = old->matrix;
        t.translation = p.min + p.size * 0.5f;
        set_or_insert(world, e, t);

        if (p.has_clip) set_or_insert(world, e, CalculatedClip{p.clip});
        else if (world.has<CalculatedClip>(e)) world.remove<CalculatedClip>(e);

        if (info[i].text) {
            const Text& tx = *info[i].text;
            float cw = std::max(p.size.x - border[i].x - border[i].y - padding[i].x - padding[i].y, 0.0f);
            // The unwrapped width decides whether the text may keep to its natural lines. Text
            // 101.4 wide in a box of 101 is laid out at 101.4, while a box of 90 stays at 90 and
            // wraps.
            auto intrinsic = cache.get(tx, info[i].faces, detail::ui_text_options(tx, scale, std::nullopt), false);
            // Rounding may leave a box sized to its text a pixel short.
            float mw = intrinsic.size.width <= cw + 1.0f ? std::max(cw, intrinsic.size.width) : cw;
            auto opts = detail::ui_text_options(tx, scale, mw);
            auto& entry = cache.get(tx, info[i].faces, opts, true);
            auto& held = cache.held[entity_key(e)];
            // The serial stands for text, faces and options together, so an equal serial means
            // that the node already holds this layout.
            if (held != entry.serial || !world.has<ComputedTextLayout>(e)) {
                held = entry.serial;
                ComputedTextLayout ctl;
                // Copied, because the cached layout may serve other nodes with the same text.
                ctl.layout = *entry.layout;
                ctl.pixel_size = opts.pixel_size;
                ctl.faces = info[i].faces;
                if (auto m = world.get_mut<ComputedTextLayout>(e)) m.write() = std::move(ctl);
                else world.insert(e, std::move(ctl));
            }
        }
    }
    for (Entity e : hidden) {
        // Only the flag changes; size and stack index keep their last values until the node is
        // displayed again.
        if (auto m = world.get_mut<ComputedNode>(e); m && m.get().visible) m.write().visible = false;
    }
    for (auto& [e, sp] : scroll_writes)
        if (auto m = world.get_mut<ScrollPosition>(e)) m.set_if_neq(sp);

    // Forget text nodes that are gone.
    if (cache.frame % 30 == 0)
        std::erase_if(cache.held, [&](const auto& kv) {
            Entity e{static_cast<std::uint32_t>(kv.first & 0xffffffffu), static_cast<std::uint32_t>(kv.first >> 32)};
            // Also covers a live entity that has lost its Text component.
            return !world.is_alive(e) || !world.has<Text>(e);
        });
    // Runs last, when the entries used in this frame carry its number and no reference into the
    // cache is needed any more.
    cache.sweep();
}

}  // namespace

// Runs both steps at once. The order matters, because layout reads the ContentSize values that the
// first step writes.
void update_ui_layout(World& world) {
    ui_content_size_system(world);
    ui_layout_system(world);
}

namespace detail {
// Gives the scheduled systems the same order as update_ui_layout, through the two sets.
// UiLayoutScratch is not registered here, since the layout system creates it on first use.
void build_ui_layout(App& app) {
    app.init_resource<UiScale>()
        .init_resource<UiTextCache>()
        .configure_sets(PostUpdate, set<UiSystems::Prepare>().before(set<UiSystems::Layout>()))
        .add_systems(PostUpdate, system(ui_content_size_system).in_set<UiSystems::Prepare>())
        .add_systems(PostUpdate, system(ui_layout_system).in_set<UiSystems::Layout>());
}
}  // namespace detail

}  // namespace engine
