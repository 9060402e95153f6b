/*
 * Sizes and places a tree of boxes by the flexbox model, in logical pixels. flex_layout_root hands
 * the root to place_absolute, which calls compute, and compute recurses through the children. It
 * runs in two modes: measuring only returns a size and is remembered per box, while layout also
 * writes position, size and content_extent into the boxes. The tree is a flat vector linked by
 * index, which must not grow during a solve because references into it are held across the
 * recursion. Positions are relative to the parent's border box.
 */
#include "layout_flex.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace engine::detail {

using OptF = std::optional<float>;

namespace {

// Marks an unknown width or height in a memo entry, where a plain float is stored.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct Edges {
    float l = 0, r = 0, t = 0, b = 0;
    float h() const { return l + r; }
    float v() const { return t + b; }
};

// NaN never equals itself, so "unknown" needs its own test. Known sizes must match exactly.
bool same(float a, OptF b) { return b ? a == *b : std::isnan(a); }

// Working values of one in-flow child, held by main and cross axis so that rows and columns share
// the code below. basis is the size before flexing, hypo the basis within its limits, main and
// cross the results.
struct Item {
    std::uint32_t box = 0;
    Edges margin;
    bool auto_main_start = false, auto_main_end = false, auto_cross_start = false, auto_cross_end = false;
    float basis = 0, hypo = 0, main = 0, cross = 0;
    float min_main = 0, max_main = 0, min_cross = 0, max_cross = 0;
    bool cross_definite = false;
    bool frozen = false;
    float pos_main = 0, pos_cross = 0;
    float margin_main() const { return margin_sum_main; }
    float margin_sum_main = 0, margin_sum_cross = 0, margin_main_start = 0, margin_cross_start = 0;
};

// A run of neighbouring items, as a range in the item vector. pos is measured from the start of
// the content box on the cross axis.
struct Line {
    std::size_t first = 0, count = 0;
    float cross = 0, pos = 0;
};

struct Solver {
    std::vector<FlexBox>& boxes;
    const FlexContext& ctx;

    OptF res(const Val& v, OptF base) const { return resolve_val(v, base, ctx.viewport); }
    Edges edges(const UiRect& r, OptF base) const {
        // Auto margins and other values that do not resolve count as 0; auto margins get their
        // share of free space later.
        return {res(r.left, base).value_or(0), res(r.right, base).value_or(0), res(r.top, base).value_or(0),
                res(r.bottom, base).value_or(0)};
    }
    // The lower limit is applied last and so wins a conflict: 100 with limits 80 and 60 becomes
    // 60, then 80.
    static float clampf(float v, OptF lo, OptF hi) {
        if (hi) v = std::min(v, *hi);
        if (lo) v = std::max(v, *lo);
        return v;
    }

    // The border box of `i`. kw / kh are sizes the parent decided; pw / ph
    // the percent bases. With `layout` the children are placed too.
    glm::vec2 compute(std::uint32_t i, OptF kw, OptF kh, OptF pw, OptF ph, bool layout);
    // Measures through a small memo. A parent measures a child for its basis and again for its
    // cross size, and without the memo this repetition would multiply with each level of nesting.
    glm::vec2 compute_measure(std::uint32_t i, OptF kw, OptF kh, OptF pw, OptF ph) {
        auto& memo = boxes[i].memo;
        for (const auto& m : memo)
            if (same(m.w, kw) && same(m.h, kh)) return m.size;
        glm::vec2 s = compute(i, kw, kh, pw, ph, false);
        // Holds six results per box and drops the oldest first.
        if (memo.size() >= 6) memo.erase(memo.begin());
        memo.push_back({kw.value_or(NaN), kh.value_or(NaN), s});
        return s;
    }
    void place_absolute(std::uint32_t c, const Edges& bor, const Edges& pad, float pbw, float pbh, glm::vec2& extent);
};

glm::vec2 Solver::compute(std::uint32_t i, OptF kw, OptF kh, OptF pw, OptF ph, bool layout) {
    FlexBox& box = boxes[i];
    const Node& s = *box.style;
    const Edges pad = edges(s.padding, pw), bor = edges(s.border, pw);
    // Space taken by padding and border. It is also the least a border box can measure.
    const float edge_h = std::max(0.0f, pad.h() + bor.h()), edge_v = std::max(0.0f, pad.v() + bor.v());
    const OptF min_w = res(s.min_width, pw), max_w = res(s.max_width, pw);
    const OptF min_h = res(s.min_height, ph), max_h = res(s.max_height, ph);
    // The edges have the last word over the style limits: a width of 10 with padding of 8 on both
    // sides gives 16.
    auto clamp_w = [&](float v) { return std::max(clampf(v, min_w, max_w), edge_h); };
    auto clamp_h = [&](float v) { return std::max(clampf(v, min_h, max_h), edge_v); };
    // A ratio that is zero, negative or not finite counts as none, which keeps the divisions below
    // well defined.
    const OptF ar = s.aspect_ratio && std::isfinite(*s.aspect_ratio) && *s.aspect_ratio > 0.0f ? s.aspect_ratio
                                                                                              : std::nullopt;

    // Sizes decided by the parent are taken as they are. The box's own style only fills in what
    // the parent left open.
    OptF w = kw, h = kh;
    if (!w) {
        if (auto v = res(s.width, pw)) w = clamp_w(*v);
    }
    if (!h) {
        if (auto v = res(s.height, ph)) h = clamp_h(*v);
    }
    if (ar) {
        // The ratio supplies one missing side from the other: a width of 160 with ratio 2 gives a
        // height of 80. With both sides known it has no effect.
        if (w && !h) h = clamp_h(*w / *ar);
        else if (h && !w) w = clamp_w(*h * *ar);
    }

    // Layout works on known sizes: settle them first, then place.
    if (layout && (!w || !h)) {
        glm::vec2 sz = compute_measure(i, w, h, pw, ph);
        // Both sizes are known in this second call, so it does not come back to this branch.
        return compute(i, sz.x, sz.y, pw, ph, true);
    }

    const bool has_flow = !box.children.empty();
    // Only a box without children takes its size from its text or content.
    if (!has_flow) {
        glm::vec2 c{0.0f};
        if (box.has_text && ctx.measure_text) {
            c = ctx.measure_text(i, w ? OptF(std::max(*w - edge_h, 0.0f)) : std::nullopt);
            if (!w) {
                float fw = clamp_w(c.x + edge_h);
                // The text was first measured unwrapped. If a limit makes the box narrower, it is
                // measured again at the real width to get the wrapped height. Text 300 wide with
                // edges of 20 and a maximum of 200 is measured again at 180.
                if (fw < c.x + edge_h) c = ctx.measure_text(i, std::max(fw - edge_h, 0.0f));
                w = fw;
            }
        } else if (box.content) {
            c = *box.content;
            // Content keeps its proportions when one side is given. An image of 200 by 100 in a
            // box 120 wide with edges of 20 becomes 100 by 50.
            if (w && !h && c.x > 0.0f) c.y = std::max(*w - edge_h, 0.0f) * c.y / c.x;
            else if (h && !w && c.y > 0.0f) c.x = std::max(*h - edge_v, 0.0f) * c.x / c.y;
        }
        if (!w) w = clamp_w(c.x + edge_h);
        if (!h) h = clamp_h(c.y + edge_v);
        if (layout) box.content_extent = c;
        else if (ar && !kh && !res(s.height, ph)) h = clamp_h(*w / *ar);
    }

    const bool row = s.flex_direction == FlexDirection::Row || s.flex_direction == FlexDirection::RowReverse;
    const bool reverse =
        s.flex_direction == FlexDirection::RowReverse || s.flex_direction == FlexDirection::ColumnReverse;
    const bool wrap = s.flex_wrap != FlexWrap::NoWrap;
    const bool wrap_reverse = s.flex_wrap == FlexWrap::WrapReverse;

    // The content box. An unknown outer size leaves it unknown, and then percentages against it,
    // wrapping and flexing have nothing to work with.
    OptF inner_w = w ? OptF(std::max(*w - edge_h, 0.0f)) : std::nullopt;
    OptF inner_h = h ? OptF(std::max(*h - edge_v, 0.0f)) : std::nullopt;
    glm::vec2 extent{0.0f};

    if (has_flow) {
        const OptF inner_main = row ? inner_w : inner_h;
        const OptF inner_cross = row ? inner_h : inner_w;
        // The gap between columns separates the items of a row, and the gap between rows those of
        // a column.
        const float gap_main = std::max(0.0f, res(row ? s.column_gap : s.row_gap, inner_main).value_or(0));
        const float gap_cross = std::max(0.0f, res(row ? s.row_gap : s.column_gap, inner_cross).value_or(0));
        AlignItems items_align = s.align_items == AlignItems::Default ? AlignItems::Stretch : s.align_items;

        std::vector<Item> items;
        std::vector<std::uint32_t> absolutes;
        items.reserve(box.children.size());
        for (std::uint32_t c : box.children) {
            const Node& cs = *boxes[c].style;
            // Absolute children take no space in the flow. They wait until the container's final
            // size is known.
            if (cs.position_type == PositionType::Absolute) {
                absolutes.push_back(c);
                continue;
            }
            Item it;
            it.box = c;
            it.margin = edges(cs.margin, inner_w);
            const bool al = cs.margin.left.is_auto(), ar_ = cs.margin.right.is_auto(), at = cs.margin.top.is_auto(),
                       ab = cs.margin.bottom.is_auto();
            it.auto_main_start = row ? al : at;
            it.auto_main_end = row ? ar_ : ab;
            it.auto_cross_start = row ? at : al;
            it.auto_cross_end = row ? ab : ar_;
            it.margin_sum_main = row ? it.margin.h() : it.margin.v();
            it.margin_sum_cross = row ? it.margin.v() : it.margin.h();
            it.margin_main_start = row ? it.margin.l : it.margin.t;
            it.margin_cross_start = row ? it.margin.t : it.margin.l;

            const Edges cpad = edges(cs.padding, inner_w), cbor = edges(cs.border, inner_w);
            const float c_edge_main = std::max(0.0f, row ? cpad.h() + cbor.h() : cpad.v() + cbor.v());
            const float c_edge_cross = std::max(0.0f, row ? cpad.v() + cbor.v() : cpad.h() + cbor.h());
            const OptF mn = res(row ? cs.min_width : cs.min_height, inner_main);
            const OptF mx = res(row ? cs.max_width : cs.max_height, inner_main);
            const OptF cmn = res(row ? cs.min_height : cs.min_width, inner_cross);
            const OptF cmx = res(row ? cs.max_height : cs.max_width, inner_cross);
            // Limits that include the edges. The maximum is raised to the minimum where they
            // conflict, since std::clamp needs its lower bound not to exceed the upper one.
            it.min_main = std::max(mn.value_or(0.0f), c_edge_main);
            it.max_main = std::max(mx.value_or(std::numeric_limits<float>::infinity()), it.min_main);
            it.min_cross = std::max(cmn.value_or(0.0f), c_edge_cross);
            it.max_cross = std::max(cmx.value_or(std::numeric_limits<float>::infinity()), it.min_cross);

            AlignSelf self = cs.align_self;
            const bool stretch = self == AlignSelf::Stretch || (self == AlignSelf::Auto && items_align == AlignItems::Stretch);
            OptF cross_style = res(row ? cs.height : cs.width, inner_cross);
            OptF stretched;
            // With a single line and a known cross size, the stretched size is certain before
            // measuring. Text in a column 300 wide with side margins of 10 is therefore measured
            // at 280 and wraps there. Wrapping containers cannot know this yet.
            if (!cross_style && stretch && !wrap && inner_cross && !it.auto_cross_start && !it.auto_cross_end)
                stretched = std::clamp(*inner_cross - it.margin_sum_cross, it.min_cross, it.max_cross);
            OptF known_cross = cross_style ? OptF(std::clamp(*cross_style, it.min_cross, it.max_cross)) : stretched;

            // The starting size comes from flex_basis, else from the style's main size, else from
            // measuring the child.
            OptF basis = res(cs.flex_basis, inner_main);
            if (!basis) basis = res(row ? cs.width : cs.height, inner_main);
            if (!basis) {
                glm::vec2 m = row ? compute_measure(c, std::nullopt, known_cross, inner_w, inner_h)
                                  : compute_measure(c, known_cross, std::nullopt, inner_w, inner_h);
                basis = row ? m.x : m.y;
            }
            it.basis = std::max(*basis, c_edge_main);
            it.hypo = std::clamp(it.basis, it.min_main, it.max_main);
            items.push_back(it);
        }

        // Lines.
        std::vector<Line> lines;
        {
            Line line;
            float used = 0;
            for (std::size_t k = 0; k < items.size(); ++k) {
                float outer = items[k].hypo + items[k].margin_sum_main;
                // The first item of a line goes in even if it is too wide, so a line is never
                // closed empty. Items of 100 with gaps of 10 in 300: two use 210, the third would
                // need 320 and starts a new line. The small tolerance absorbs float rounding.
                if (wrap && inner_main && line.count > 0 && used + gap_main + outer > *inner_main + 0.001f) {
                    lines.push_back(line);
                    line = Line{k, 0};
                    used = 0;
                }
                used += (line.count ? gap_main : 0) + outer;
                ++line.count;
            }
            // Leaves at least one line even without in-flow items; lines[0] and lines.size() - 1
            // below depend on that.
            if (line.count || lines.empty()) lines.push_back(line);
        }

        // Flexible lengths.
        for (auto& line : lines) {
            auto span = std::span(items).subspan(line.first, line.count);
            for (auto& it : span) it.main = it.hypo;
            // With no known main size there is no space to share out, so the items keep their
            // hypothetical size.
            if (!inner_main || span.empty()) continue;
            const float gaps = gap_main * static_cast<float>(span.size() - 1);
            float used = gaps;
            for (auto& it : span) used += it.hypo + it.margin_sum_main;
            // Decided once per line from the hypothetical sizes: the whole line either grows or
            // shrinks.
            const bool grow = *inner_main - used > 0.0f;
            for (auto& it : span) {
                const Node& cs = *boxes[it.box].style;
                float factor = grow ? cs.flex_grow : cs.flex_shrink;
                // Items without a factor sit out, and so do items whose limits already moved them
                // against the direction of the change.
                it.frozen = !(factor > 0.0f) || (grow && it.basis > it.hypo) || (!grow && it.basis < it.hypo);
                it.main = it.hypo;
            }
            // Shares out the space, clamps, freezes the items that hit a limit and repeats for the
            // rest. Take 300 for two items with basis 0 and grow 1, one with a maximum of 100:
            // both aim at 150, the limited one freezes at 100, and the next round gives the other
            // 200.
            for (std::size_t round = 0; round <= span.size(); ++round) {
                float remaining = *inner_main - gaps;
                float factors = 0.0f;
                bool any = false;
                for (auto& it : span) {
                    const Node& cs = *boxes[it.box].style;
                    remaining -= (it.frozen ? it.main : it.basis) + it.margin_sum_main;
                    if (!it.frozen) {
                        any = true;
                        // Shrinking is weighted by basis, so large items give up more. Items of
                        // 300 and 100 in 300 must lose 100: they lose 75 and 25 and end at 225 and
                        // 75.
                        factors += grow ? cs.flex_grow : cs.flex_shrink * it.basis;
                    }
                }
                if (!any) break;
                float violation = 0.0f;
                for (auto& it : span) {
                    if (it.frozen) continue;
                    const Node& cs = *boxes[it.box].style;
                    float share = factors > 0.0f ? (grow ? cs.flex_grow : cs.flex_shrink * it.basis) / factors : 0.0f;
                    float target = it.basis + remaining * share;
                    // An infinite or NaN target would spread into the positions of the items after
                    // it.
                    if (!std::isfinite(target)) target = it.basis;
                    float clamped = std::clamp(target, it.min_main, it.max_main);
                    // Positive when the minimums added more than the maximums took away. The sign
                    // chooses which side is frozen next; at zero the shares fit and the rest is
                    // frozen.
                    violation += clamped - target;
                    it.main = clamped;
                }
                for (auto& it : span) {
                    if (it.frozen) continue;
                    if (violation == 0.0f || (violation > 0.0f && it.main <= it.min_main) ||
                        (violation < 0.0f && it.main >= it.max_main))
                        it.frozen = true;
                }
            }
        }

        // Cross sizes.
        for (auto& it : items) {
            const Node& cs = *boxes[it.box].style;
            OptF cross_style = res(row ? cs.height : cs.width, inner_cross);
            const OptF car = cs.aspect_ratio && std::isfinite(*cs.aspect_ratio) && *cs.aspect_ratio > 0.0f
                                 ? cs.aspect_ratio
                                 : std::nullopt;
            if (cross_style) {
                it.cross = std::clamp(*cross_style, it.min_cross, it.max_cross);
                // Marks sizes that come from the style or the ratio, so that stretching leaves
                // them alone later.
                it.cross_definite = true;
            } else if (car) {
                it.cross = std::clamp(row ? it.main / *car : it.main * *car, it.min_cross, it.max_cross);
                it.cross_definite = true;
            } else {
                // Measured at the final main size, since flexing may have changed the width at
                // which text wraps.
                glm::vec2 m = row ? compute_measure(it.box, it.main, std::nullopt, inner_w, inner_h)
                                  : compute_measure(it.box, std::nullopt, it.main, inner_w, inner_h);
                it.cross = std::clamp(row ? m.y : m.x, it.min_cross, it.max_cross);
            }
        }
        for (auto& line : lines) {
            line.cross = 0.0f;
            for (std::size_t k = line.first; k < line.first + line.count; ++k)
                line.cross = std::max(line.cross, items[k].cross + items[k].margin_sum_cross);
        }
        // A single line fills a known cross size, so alignment works against the container and not
        // against the tallest item.
        if (!wrap && inner_cross) lines[0].cross = *inner_cross;

        // The container's own automatic size.
        float content_main = 0.0f, content_cross = 0.0f;
        // The longest line gives the main size, and the sum of the lines with their gaps gives the
        // cross size.
        for (std::size_t l = 0; l < lines.size(); ++l) {
            float m = gap_main * static_cast<float>(lines[l].count ? lines[l].count - 1 : 0);
            for (std::size_t k = lines[l].first; k < lines[l].first + lines[l].count; ++k)
                m += items[k].main + items[k].margin_sum_main;
            content_main = std::max(content_main, m);
            content_cross += lines[l].cross + (l ? gap_cross : 0.0f);
        }
        if (!w) w = clamp_w((row ? content_main : content_cross) + edge_h);
        if (!h) h = clamp_h((row ? content_cross : content_main) + edge_v);

        // Measuring needs the size alone and is done here.
        if (layout) {
            inner_w = std::max(*w - edge_h, 0.0f);
            inner_h = std::max(*h - edge_v, 0.0f);
            const float im = row ? *inner_w : *inner_h;
            const float ic = row ? *inner_h : *inner_w;

            // Lines across the cross axis.
            float lines_cross = gap_cross * static_cast<float>(lines.size() - 1);
            for (const auto& l : lines) lines_cross += l.cross;
            // Negative when the lines overflow. End and Center then move the start before the
            // content box.
            float free_cross = ic - lines_cross;
            float start = 0.0f, between = 0.0f;
            const std::size_t nl = lines.size();
            if (wrap) {
                switch (s.align_content) {
                    case AlignContent::Default:
                    case AlignContent::Stretch:
                        if (free_cross > 0.0f)
                            for (auto& l : lines) l.cross += free_cross / static_cast<float>(nl);
                        break;
                    case AlignContent::Start:
                    case AlignContent::FlexStart: break;
                    case AlignContent::End:
                    case AlignContent::FlexEnd: start = free_cross; break;
                    case AlignContent::Center: start = free_cross / 2; break;
                    case AlignContent::SpaceBetween:
                        if (free_cross > 0.0f && nl > 1) between = free_cross / static_cast<float>(nl - 1);
                        break;
                    case AlignContent::SpaceAround:
                        // With 60 free and three lines, there are 20 between lines and 10 at both
                        // ends. On overflow the lines are centred instead.
                        if (free_cross > 0.0f) {
                            between = free_cross / static_cast<float>(nl);
                            start = between / 2;
                        } else {
                            start = free_cross / 2;
                        }
                        break;
                    case AlignContent::SpaceEvenly:
                        // Gaps and ends are equal: 60 free and three lines give 15 each.
                        if (free_cross > 0.0f) start = between = free_cross / static_cast<float>(nl + 1);
                        else start = free_cross / 2;
                        break;
                }
            }
            float cursor = start;
            for (auto& l : lines) {
                // Reversed wrapping mirrors the line in the container: in 200, a first line of 50
                // lands at 150.
                l.pos = wrap_reverse ? ic - cursor - l.cross : cursor;
                cursor += l.cross + gap_cross + between;
            }

            for (auto& line : lines) {
                auto span = std::span(items).subspan(line.first, line.count);
                if (span.empty()) continue;
                // Main axis: auto margins take free space first, then justify.
                float used = gap_main * static_cast<float>(span.size() - 1);
                int auto_margins = 0;
                for (auto& it : span) {
                    used += it.main + it.margin_sum_main;
                    auto_margins += int(it.auto_main_start) + int(it.auto_main_end);
                }
                float free = im - used;
                float jstart = 0.0f, jbetween = 0.0f, per_auto = 0.0f;
                const float n = static_cast<float>(span.size());
                if (auto_margins > 0) {
                    // Auto margins share positive free space only, and their presence switches
                    // justify_content off for this line.
                    per_auto = std::max(free, 0.0f) / static_cast<float>(auto_margins);
                } else {
                    switch (s.justify_content) {
                        case JustifyContent::Default:
                        case JustifyContent::Stretch:
                        case JustifyContent::FlexStart: break;
                        // Positions run from the main start and are mirrored below when reversed,
                        // so Start has to skip the free space to reach the unreversed start. In
                        // 300 an item of 100 gets 200 here and is mirrored to 0, while FlexStart
                        // would leave it at 200.
                        case JustifyContent::Start: jstart = reverse ? free : 0.0f; break;
                        case JustifyContent::End: jstart = reverse ? 0.0f : free; break;
                        case JustifyContent::FlexEnd: jstart = free; break;
                        case JustifyContent::Center: jstart = free / 2; break;
                        case JustifyContent::SpaceBetween:
                            // A single item has no neighbour to be spaced from; the check also
                            // prevents a division by zero.
                            if (free > 0.0f && span.size() > 1) jbetween = free / (n - 1);
                            break;
                        case JustifyContent::SpaceAround:
                            if (free > 0.0f) {
                                jbetween = free / n;
                                jstart = jbetween / 2;
                            } else {
                                jstart = free / 2;
                            }
                            break;
                        case JustifyContent::SpaceEvenly:
                            if (free > 0.0f) jstart = jbetween = free / (n + 1);
                            else jstart = free / 2;
                            break;
                    }
                }
                float pos = jstart;
                for (auto& it : span) {
                    pos += it.margin_main_start + (it.auto_main_start ? per_auto : 0.0f);
                    // The cursor moves the same way in both directions; only the stored position
                    // is mirrored.
                    it.pos_main = reverse ? im - pos - it.main : pos;
                    pos += it.main + (it.margin_sum_main - it.margin_main_start) + (it.auto_main_end ? per_auto : 0.0f) +
                           gap_main + jbetween;
                }

                // Cross axis inside the line.
                for (auto& it : span) {
                    const Node& cs = *boxes[it.box].style;
                    // The container's setting applies unless the child names its own.
                    AlignItems a = items_align;
                    switch (cs.align_self) {
                        case AlignSelf::Auto: break;
                        case AlignSelf::Start: a = AlignItems::Start; break;
                        case AlignSelf::End: a = AlignItems::End; break;
                        case AlignSelf::FlexStart: a = AlignItems::FlexStart; break;
                        case AlignSelf::FlexEnd: a = AlignItems::FlexEnd; break;
                        case AlignSelf::Center: a = AlignItems::Center; break;
                        case AlignSelf::Baseline: a = AlignItems::Baseline; break;
                        case AlignSelf::Stretch: a = AlignItems::Stretch; break;
                    }
                    const bool auto_cross = it.auto_cross_start || it.auto_cross_end;
                    if (a == AlignItems::Stretch && !it.cross_definite && !auto_cross)
                        it.cross = std::clamp(line.cross - it.margin_sum_cross, it.min_cross, it.max_cross);
                    float free_c = line.cross - it.cross - it.margin_sum_cross;
                    float off = 0.0f;
                    if (auto_cross) {
                        float fc = std::max(free_c, 0.0f);
                        // Two auto margins centre the item, one at the start pushes it to the end,
                        // and one at the end leaves it at the start.
                        off = it.auto_cross_start && it.auto_cross_end ? fc / 2 : it.auto_cross_start ? fc : 0.0f;
                    } else {
                        switch (a) {
                            case AlignItems::Default:
                            case AlignItems::Stretch:
                            case AlignItems::Baseline:
                            case AlignItems::Start: off = 0.0f; break;
                            case AlignItems::End: off = free_c; break;
                            // FlexStart and FlexEnd change sides when the wrapping is reversed;
                            // Start and End do not.
                            case AlignItems::FlexStart: off = wrap_reverse ? free_c : 0.0f; break;
                            case AlignItems::FlexEnd: off = wrap_reverse ? 0.0f : free_c; break;
                            case AlignItems::Center: off = free_c / 2; break;
                        }
                    }
                    it.pos_cross = line.pos + off + it.margin_cross_start;
                }
            }

            for (auto& it : items) {
                const Node& cs = *boxes[it.box].style;
                // Back from main and cross to x and y.
                glm::vec2 p = row ? glm::vec2(it.pos_main, it.pos_cross) : glm::vec2(it.pos_cross, it.pos_main);
                glm::vec2 sz = row ? glm::vec2(it.main, it.cross) : glm::vec2(it.cross, it.main);
                // Relative offsets shift the box after flex placed it.
                if (auto l = res(cs.left, inner_w)) p.x += *l;
                else if (auto r = res(cs.right, inner_w)) p.x -= *r;
                // When both sides are given, top wins over bottom, as left wins over right.
                if (auto t = res(cs.top, inner_h)) p.y += *t;
                else if (auto b = res(cs.bottom, inner_h)) p.y -= *b;
                FlexBox& cb = boxes[it.box];
                cb.position = glm::vec2(bor.l + pad.l, bor.t + pad.t) + p;
                // Both sizes are fixed at this point, so the child lays out its own subtree
                // without measuring itself again.
                cb.size = compute(it.box, sz.x, sz.y, inner_w, inner_h, true);
                // Measured from the content box corner and including the trailing margins, so that
                // a scrolled container can reach the space after its last item.
                extent = glm::max(extent, p + cb.size + glm::vec2(it.margin.r, it.margin.b));
            }
            for (std::uint32_t c : absolutes)
                place_absolute(c, bor, pad, std::max(*w - bor.h(), 0.0f), std::max(*h - bor.v(), 0.0f), extent);
            box.content_extent = glm::max(extent, glm::vec2(0.0f));
        }
    }
    // Both are set by now, either in the leaf branch or from the content of the lines.
    return {*w, *h};
}

// Places one out-of-flow child against the parent's padding box, of size pbw by pbh, and lays out
// its subtree. The offsets are resolved before sizing because a pair of them can decide the size.
void Solver::place_absolute(std::uint32_t c, const Edges& bor, const Edges& pad, float pbw, float pbh,
                            glm::vec2& extent) {
    const Node& cs = *boxes[c].style;
    const Edges m = edges(cs.margin, pbw);
    const OptF l = res(cs.left, pbw), r = res(cs.right, pbw), t = res(cs.top, pbh), b = res(cs.bottom, pbh);
    OptF w = res(cs.width, pbw), h = res(cs.height, pbh);
    // Opposite offsets stretch a child without a size of its own: 400 wide with left 10 and right
    // 30 gives 360, less the margins. Offsets that cross give 0.
    if (!w && l && r) w = std::max(pbw - *l - *r - m.h(), 0.0f);
    if (!h && t && b) h = std::max(pbh - *t - *b - m.v(), 0.0f);
    // The child resolves (and clamps) its own style sizes; it is given
    // only what the offsets decide.
    glm::vec2 sz = compute(c, w && !res(cs.width, pbw) ? w : std::nullopt,
                           h && !res(cs.height, pbh) ? h : std::nullopt, pbw, pbh, true);
    FlexBox& cb = boxes[c];
    cb.size = sz;
    glm::vec2 p;
    // left wins when both are given. Otherwise right counts back from the far edge: 400 wide,
    // right 20 and a child of 100 give 280 from the inner edge of the border. With neither, the
    // child starts at the content corner.
    if (l) p.x = bor.l + *l + m.l;
    else if (r) p.x = bor.l + pbw - *r - m.r - cb.size.x;
    else p.x = bor.l + pad.l + m.l;
    if (t) p.y = bor.t + *t + m.t;
    else if (b) p.y = bor.t + pbh - *b - m.b - cb.size.y;
    else p.y = bor.t + pad.t + m.t;
    cb.position = p;
    // The padding and border are subtracted because the extent counts from the content box, while
    // the position counts from the border box.
    extent = glm::max(extent, p - glm::vec2(bor.l + pad.l, bor.t + pad.t) + cb.size + glm::vec2(m.r, m.b));
}

}  // namespace

// Lays out one tree against the given area and leaves the results in boxes. The boxes should
// arrive with empty memos, since sizes remembered from other styles would be taken as current.
void flex_layout_root(std::vector<FlexBox>& boxes, std::uint32_t root, glm::vec2 parent, const FlexContext& ctx) {
    Solver solver{boxes, ctx};
    // Required by place_absolute but not used afterwards, as the window has no content extent.
    glm::vec2 extent{0.0f};
    // A root sits in the window as an absolute box in a box without edges.
    solver.place_absolute(root, Edges{}, Edges{}, parent.x, parent.y, extent);
}

}  // namespace engine::detail
