#pragma once
// The scripted input's layout dumps ("dump_layout NAME"): one line per drawn
// UI node, tab-separated, in drawing order, and the checks the screen tests
// make of a screen from them: panels of two forms stand apart unless one of
// them is an overlay, no caption is cut, and every caption on a form or an
// overlay has a picture or a fill under it and none over it, and a dialog
// stands inside the window and off the HUD.

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/atomic_file.hpp"

namespace screens_fixture {

struct LayoutNode {
    std::string kind, form, control;
    unsigned stack = 0;
    float left = 0, top = 0, width = 0, height = 0;
    bool overlay = false;
    float ink_left = 0, ink_top = 0, ink_right = 0, ink_bottom = 0;
    std::string cut, text;

    bool caption() const { return kind == "caption"; }
    // A world thing that hangs like a label (a quest marker): no part of the interface.
    bool world_thing() const { return kind == "world"; }
    bool text_run() const { return kind == "text"; }
    bool on_form() const { return form != "-"; }
    std::string where() const {
        return form + " " + control + (text.empty() ? "" : " \"" + text + "\"") + " at " +
               std::to_string(int(left)) + "," + std::to_string(int(top)) + " " + std::to_string(int(width)) + "x" +
               std::to_string(int(height));
    }
};

inline float layout_number(std::string_view word) {
    float v = 0;
    std::from_chars(word.data(), word.data() + word.size(), v);
    return v;
}

inline std::vector<LayoutNode> parse_layout(std::string_view text) {
    std::vector<LayoutNode> nodes;
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        std::vector<std::string_view> f;
        for (std::size_t at = 0; f.size() < 15;) {
            const auto tab = f.size() == 14 ? line.size() : std::min(line.find('\t', at), line.size());
            f.push_back(line.substr(at, tab - at));
            if (tab >= line.size()) break;
            at = tab + 1;
        }
        if (f.size() < 14) continue;
        LayoutNode n{std::string(f[0]), std::string(f[2]), std::string(f[3])};
        n.stack = static_cast<unsigned>(layout_number(f[1]));
        n.left = layout_number(f[4]);
        n.top = layout_number(f[5]);
        n.width = layout_number(f[6]);
        n.height = layout_number(f[7]);
        n.overlay = f[8] == "1";
        n.ink_left = layout_number(f[9]);
        n.ink_top = layout_number(f[10]);
        n.ink_right = layout_number(f[11]);
        n.ink_bottom = layout_number(f[12]);
        n.cut = std::string(f[13]);
        if (f.size() > 14) n.text = std::string(f[14]);
        nodes.push_back(std::move(n));
    }
    return nodes;
}

inline std::optional<std::vector<LayoutNode>> read_layout(const std::filesystem::path& path) {
    const auto text = engine::read_file(path);
    if (!text) return std::nullopt;
    return parse_layout(*text);
}

// The area two boxes share, in square pixels; a pixel's touch is none.
inline float shared_area(const LayoutNode& a, const LayoutNode& b) {
    const float w = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const float h = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    return w > 1.0f && h > 1.0f ? w * h : 0.0f;
}

// Pairs of forms that the screen layers on purpose, either way round; "*"
// stands for any form.
struct FormPair {
    std::string_view a, b;
};

inline bool layered_on_purpose(const std::vector<FormPair>& layered, const std::string& a, const std::string& b) {
    const auto matches = [](std::string_view pattern, const std::string& form) {
        return pattern == "*" || pattern == form;
    };
    return std::ranges::any_of(layered, [&](const FormPair& p) {
        return (matches(p.a, a) && matches(p.b, b)) || (matches(p.a, b) && matches(p.b, a));
    });
}

// Each pair of drawn nodes of two forms that overlap, neither an overlay.
inline std::vector<std::string> overlapping_forms(const std::vector<LayoutNode>& nodes,
                                                  const std::vector<FormPair>& layered = {}) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            const LayoutNode &a = nodes[i], &b = nodes[j];
            if (!a.on_form() || !b.on_form() || a.form == b.form || a.overlay || b.overlay) continue;
            if (!layered_on_purpose(layered, a.form, b.form) && shared_area(a, b) > 0.0f)
                faults.push_back(a.where() + " under " + b.where());
        }
    return faults;
}

// Captions of forms and overlays whose ink reaches the edge of their picture.
inline std::vector<std::string> cut_captions(const std::vector<LayoutNode>& nodes) {
    std::vector<std::string> faults;
    for (const auto& n : nodes)
        if (n.caption() && (n.on_form() || n.overlay) && n.cut != "-") faults.push_back(n.where() + " cut " + n.cut);
    return faults;
}

// Captions of forms and overlays with no picture or fill drawn before them
// under the middle of their ink (world labels such as nameplates are left out).
inline std::vector<std::string> captions_without_panel(const std::vector<LayoutNode>& nodes) {
    std::vector<std::string> faults;
    for (const auto& n : nodes) {
        if (!n.caption() || (!n.on_form() && !n.overlay)) continue;
        const float x = (n.ink_left + n.ink_right) * 0.5f, y = (n.ink_top + n.ink_bottom) * 0.5f;
        const bool backed = std::ranges::any_of(nodes, [&](const LayoutNode& under) {
            return !under.caption() && !under.world_thing() && under.stack < n.stack && x >= under.left &&
                   x < under.left + under.width && y >= under.top && y < under.top + under.height;
        });
        if (!backed) faults.push_back(n.where());
    }
    return faults;
}

// Captions of a form whose ink a picture, a fill or another control's
// caption of the same form drawn after them hides for a quarter or more (a
// control's own captions may lie on each other, as the radar clock's two
// copies do).
inline LayoutNode ink_of(const LayoutNode& n) {
    LayoutNode ink = n;
    ink.left = n.ink_left;
    ink.top = n.ink_top;
    ink.width = n.ink_right - n.ink_left;
    ink.height = n.ink_bottom - n.ink_top;
    return ink;
}

inline std::vector<std::string> covered_captions(const std::vector<LayoutNode>& nodes) {
    std::vector<std::string> faults;
    for (const auto& n : nodes) {
        if (!n.caption() || (!n.on_form() && !n.overlay)) continue;
        const LayoutNode ink = ink_of(n);
        for (const auto& over : nodes) {
            // Across forms the overlap check speaks; windows stack by design.
            if (over.stack <= n.stack || over.form != n.form || !n.on_form()) continue;
            if (over.caption() && over.control == n.control) continue;
            if (shared_area(over.caption() ? ink_of(over) : over, ink) >= 0.25f * ink.width * ink.height)
                faults.push_back(n.where() + " under " + over.where());
        }
    }
    return faults;
}

// Plain texts that a clip or a panel's edge cuts: a chat row shown half, a
// line running out of its panel.
inline std::vector<std::string> cut_texts(const std::vector<LayoutNode>& nodes) {
    std::vector<std::string> faults;
    for (const auto& n : nodes)
        if (n.text_run() && n.cut != "-") faults.push_back(n.where() + " cut " + n.cut);
    return faults;
}

// Texts of forms and of the client's panels (the system messages among them)
// with no fill or picture under the middle of their ink, their own node's
// backing included: light words on nothing vanish over bright ground.
inline std::vector<std::string> texts_without_backing(const std::vector<LayoutNode>& nodes) {
    std::vector<std::string> faults;
    for (const auto& n : nodes) {
        if (!n.text_run() || !n.on_form()) continue;
        const float x = (n.ink_left + n.ink_right) * 0.5f, y = (n.ink_top + n.ink_bottom) * 0.5f;
        const bool backed = std::ranges::any_of(nodes, [&](const LayoutNode& under) {
            return (under.kind == "fill" || under.kind == "image") && under.stack <= n.stack && x >= under.left &&
                   x < under.left + under.width && y >= under.top && y < under.top + under.height;
        });
        if (!backed) faults.push_back(n.where());
    }
    return faults;
}

// Parts of a form or panel drawn over by something of another one: a text
// or caption of one panel showing through another, drawn above it, or a
// nameplate over a window. Overlays are meant to lie on top.
inline std::vector<std::string> drawn_through(const std::vector<LayoutNode>& nodes,
                                              const std::vector<FormPair>& layered = {}) {
    std::vector<std::string> faults;
    for (const auto& over : nodes) {
        const bool label = over.caption() || over.text_run();
        if (!label || over.overlay || (!over.on_form() && over.control != "NAMEPLATE")) continue;
        const LayoutNode ink = ink_of(over);
        for (const auto& under : nodes)
            if (under.on_form() && under.form != over.form && under.stack < over.stack && !under.overlay &&
                !layered_on_purpose(layered, under.form, over.form) && shared_area(under, ink) > 0.0f) {
                faults.push_back(over.where() + " over " + under.where());
                break;
            }
    }
    return faults;
}

// Nameplates, damage numbers and quest markers that share room with
// anything a form or one of the client's panels draws, under it or over it:
// the world's labels hang under every panel, and one under a see-through
// part of it shows through as if it were the panel's own.
inline std::vector<std::string> world_labels_on_panels(const std::vector<LayoutNode>& nodes) {
    std::vector<std::string> faults;
    for (const auto& label : nodes) {
        if (label.on_form() ||
            (label.control != "NAMEPLATE" && label.control != "NUMBER" && label.control != "MARKER"))
            continue;
        const LayoutNode box = label.caption() || label.text_run() ? ink_of(label) : label;
        for (const auto& panel : nodes)
            if (panel.on_form() && shared_area(panel, box) > 0.0f) {
                faults.push_back(label.where() + (panel.stack < label.stack ? " over " : " under ") + panel.where());
                break;
            }
    }
    return faults;
}

// Drawn nodes of a form that stand outside the form's own panel (what the
// form draws of no control: its frame's pieces): a scroll bar or a row
// hanging past the window's frame.
inline std::vector<std::string> outside_own_form(const std::vector<LayoutNode>& nodes, std::string_view form) {
    std::optional<LayoutNode> frame;
    for (const auto& n : nodes) {
        if (n.form != form || n.control != "-" || n.caption() || n.text_run() || n.overlay) continue;
        if (!frame) {
            frame = n;
            frame->text.clear();
            continue;
        }
        const float right = std::max(frame->left + frame->width, n.left + n.width);
        const float bottom = std::max(frame->top + frame->height, n.top + n.height);
        frame->left = std::min(frame->left, n.left);
        frame->top = std::min(frame->top, n.top);
        frame->width = right - frame->left;
        frame->height = bottom - frame->top;
    }
    if (!frame) return {std::string(form) + " has no panel of its own"};
    std::vector<std::string> faults;
    for (const auto& n : nodes)
        if (n.form == form && !n.overlay &&
            (n.left < frame->left - 1 || n.top < frame->top - 1 || n.left + n.width > frame->left + frame->width + 1 ||
             n.top + n.height > frame->top + frame->height + 1))
            faults.push_back(n.where() + " outside " + frame->where());
    return faults;
}

// A dialog's drawn nodes that leave the window or lie on the HUD a player
// keeps in view: the faceplates, the party frame, the radar, the chat, the
// hotbar and the system buttons. A dialog that draws nothing is a fault too.
inline std::vector<std::string> dialog_off_the_hud(const std::vector<LayoutNode>& nodes, std::string_view dialog,
                                                   float window_width, float window_height) {
    constexpr std::string_view hud[] = {"FORMHERO.DFM",  "FORMTARGET.DFM", "FORMPARTY.DFM",
                                        "FORMRADAR.DFM", "FORMCHAT.DFM",   "FORMNEWHOTKEY.DFM",
                                        "FORMSYSHOTKEY.DFM"};
    std::vector<std::string> faults;
    bool drawn = false;
    for (const auto& n : nodes) {
        if (n.form != dialog || n.overlay) continue;
        drawn = true;
        if (n.left < 0 || n.top < 0 || n.left + n.width > window_width || n.top + n.height > window_height)
            faults.push_back(n.where() + " outside the window");
        for (const auto& face : nodes)
            if (!face.overlay && std::ranges::find(hud, face.form) != std::end(hud) && shared_area(n, face) > 0.0f)
                faults.push_back(n.where() + " on " + face.where());
    }
    if (!drawn) faults.push_back(std::string(dialog) + " is not drawn");
    return faults;
}

// A form's press map from "<NAME>.presses": whether a press on each point of
// a grid over the form's box is the interface's.
struct PressGrid {
    std::string form;
    float left = 0, top = 0, step = 1;
    std::size_t columns = 0, rows = 0;
    std::string bits;  // row by row, '1' where the interface takes the press
    // The point of cell (i, j): the middle of the cell.
    float x(std::size_t i) const { return left + (static_cast<float>(i) + 0.5f) * step; }
    float y(std::size_t j) const { return top + (static_cast<float>(j) + 0.5f) * step; }
    bool taken(std::size_t i, std::size_t j) const { return bits[j * columns + i] == '1'; }
};

inline std::optional<std::vector<PressGrid>> read_presses(const std::filesystem::path& path) {
    const auto text = engine::read_file(path);
    if (!text) return std::nullopt;
    std::vector<PressGrid> grids;
    std::string_view rest(*text);
    while (!rest.empty()) {
        const auto end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        std::vector<std::string_view> f;
        for (std::size_t at = 0;;) {
            const auto tab = std::min(line.find('\t', at), line.size());
            f.push_back(line.substr(at, tab - at));
            if (tab >= line.size()) break;
            at = tab + 1;
        }
        if (f.size() != 7) continue;
        PressGrid g{std::string(f[0]), layout_number(f[1]), layout_number(f[2]), layout_number(f[5])};
        g.columns = static_cast<std::size_t>(layout_number(f[3]));
        g.rows = static_cast<std::size_t>(layout_number(f[4]));
        g.bits = std::string(f[6]);
        if (g.bits.size() != g.columns * g.rows || !(g.step > 0)) continue;
        grids.push_back(std::move(g));
    }
    return grids;
}

inline bool inside(const LayoutNode& n, float x, float y, float margin = 0.0f) {
    return x >= n.left - margin && x < n.left + n.width + margin && y >= n.top - margin &&
           y < n.top + n.height + margin;
}

// Points of a form's box where the interface takes a press though nothing at
// all is drawn there (a panel's empty part holding the world's press), and
// points on a picture, fill or caption of a form or panel where it does not
// (a drawn part letting a press through to the world). Each form's first
// fault of either kind, with how many points have it.
inline std::vector<std::string> presses_apart_from_drawing(const std::vector<PressGrid>& grids,
                                                           const std::vector<LayoutNode>& nodes) {
    std::vector<std::string> faults;
    for (const auto& g : grids) {
        std::size_t empty_taken = 0, drawn_free = 0;
        std::string first_taken, first_free;
        for (std::size_t j = 0; j < g.rows; ++j)
            for (std::size_t i = 0; i < g.columns; ++i) {
                const float x = g.x(i), y = g.y(j);
                const std::string at = std::to_string(int(x)) + "," + std::to_string(int(y));
                if (g.taken(i, j)) {
                    // A pixel of rounding either way is no fault.
                    if (std::ranges::none_of(nodes, [&](const LayoutNode& n) {
                            return !n.world_thing() && inside(n, x, y, 1.0f);
                        }) && !empty_taken++)
                        first_taken = at;
                } else {
                    const auto drawn = std::ranges::find_if(nodes, [&](const LayoutNode& n) {
                        return n.on_form() && !n.text_run() && n.width > 2 && n.height > 2 &&
                               inside(n, x, y, -1.0f);
                    });
                    if (drawn != nodes.end() && !drawn_free++) first_free = at + " on " + drawn->where();
                }
            }
        if (empty_taken)
            faults.push_back(g.form + " takes " + std::to_string(empty_taken) + " presses where nothing is drawn, first at " +
                             first_taken);
        if (drawn_free)
            faults.push_back(g.form + " lets " + std::to_string(drawn_free) + " presses through what it draws, first at " +
                             first_free);
    }
    return faults;
}

}  // namespace screens_fixture
