/*
 * Keeps the loading screen in step with one DfmLoadingState resource. On each update
 * tick_loading_controller looks up the loading form, stretches it over its parent and shows or
 * hides it. While it is visible, the same pass brings the background, spinner, progress bar and
 * labels in line with the state. A missing background or spinner is spawned under the form with a
 * marker component, by which later ticks find it instead of spawning another. Layout, image and
 * caption updates compare before they write, so an unchanged state leaves those components
 * untouched.
 */
#include "yeln_dfm_client/controller/loading.hpp"

#include <cmath>

#include <fmt/format.h>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/transform/transform.hpp"

namespace yeln_dfm_client::controller::loading {

namespace {

using widget::pack_caption_color;

constexpr std::uint32_t CREAM = pack_caption_color(239, 229, 197, 255);
constexpr std::uint32_t PALE = pack_caption_color(241, 234, 208, 255);
constexpr std::uint32_t RED = pack_caption_color(241, 58, 47, 255);
constexpr std::uint8_t LEFT = 0, RIGHT = 2;
constexpr std::uint8_t LABEL_VARIANT = 3;
constexpr float FIXED_CAPTION_WIDTH = 210.0f;
constexpr std::string_view DEFAULT_TITLE = "Reading data. Please wait.";
constexpr std::size_t SPINNER_FRAMES = 4;
constexpr double SPINNER_FRAME_MS = 120.0;
constexpr engine::gpu::Color ROOT_BACKGROUND{0.015, 0.012, 0.01, 1.0};

// Says where a label's words come from. Hidden labels get no words and are taken out of the
// layout. Tip0 to Tip2 show three consecutive tips, starting at the offset from tip_offset.
enum class LabelText { Title, Hidden, Destination, Tip0, Tip1, Tip2, TipTitle };

struct LabelSpec {
    std::string_view name;
    engine::Val left, right, top, bottom, width, height;
    LabelText text;
    std::uint32_t color;
    float size;
    std::uint8_t alignment;
};

using engine::px;
// A default-constructed Val stands for "not set" in the table below, so an edge or size given as
// AUTO is left to the layout.
constexpr engine::Val AUTO{};
// One row per label, matched by exact, case-sensitive control name. The three tips are anchored to
// the bottom edge at 64, 36 and 8 px, so 20 px high rows sit 28 px apart. LabelLoading2 needs its
// row even though it shows nothing, because the row is what switches its display off.
const LabelSpec LABELS[] = {
    {"LabelLoading", AUTO, px(-84), AUTO, px(4), px(210), px(18), LabelText::Title, CREAM, 10, LEFT},
    {"LabelLoading2", AUTO, AUTO, AUTO, AUTO, AUTO, AUTO, LabelText::Hidden, 0, 0, LEFT},
    {"LabelLoadingArea", AUTO, px(64), px(122), AUTO, px(500), px(22), LabelText::Destination, PALE, 13, RIGHT},
    {"LabelLoadingTip1", px(124), AUTO, AUTO, px(64), px(640), px(20), LabelText::Tip0, PALE, 11, LEFT},
    {"LabelLoadingTip2", px(124), AUTO, AUTO, px(36), px(640), px(20), LabelText::Tip1, PALE, 11, LEFT},
    {"LabelLoadingTip3", px(124), AUTO, AUTO, px(8), px(640), px(20), LabelText::Tip2, PALE, 11, LEFT},
    {"LabelLoadingTipTitle", px(64), AUTO, AUTO, px(64), px(56), px(20), LabelText::TipTitle, PALE, 12, LEFT},
};

engine::Node full_size_node() {
    engine::Node n;
    n.position_type = engine::PositionType::Absolute;
    n.left = px(0);
    n.top = px(0);
    n.width = engine::percent(100);
    n.height = engine::percent(100);
    return n;
}

// Edits a copy of the node and stores it if the result differs, so callers can run it every tick
// without causing needless writes. An entity that has no node is skipped silently.
template <class F>
void edit_node(NodeQuery& nodes, engine::Entity e, F&& edit) {
    auto node = nodes.get(e);
    if (!node) return;
    engine::Node next = **node;
    edit(next);
    node->set_if_neq(std::move(next));
}

void set_image(engine::Query<engine::Mut<engine::ImageNode>>& images, engine::Entity e,
               const engine::Handle<engine::Image>& image) {
    auto current = images.get(e);
    // Handles are compared first, so setting the same picture again every tick writes nothing.
    if (!current || (*current)->image == image) return;
    current->write().image = image;
}

}  // namespace

// The size 13 is repeated as a literal in tip_offset and in the tip cases of
// tick_loading_controller. All of them must change together, or some tips are never shown or an
// index runs past the end.
const std::array<std::string_view, 13> LOADING_TIPS = {
    "Use portals to move between regions.",
    "Your position is synchronized by the world server.",
    "Stay near party members to regroup quickly.",
    "Open the map to confirm your current region.",
    "Quest objectives update after the new region loads.",
    "Enemies can vary by region and time.",
    "Watch your HP and MP before entering combat.",
    "Hotkeys remain available after scene transitions.",
    "Use town portals for safer travel routes.",
    "Some region paths are one-way shortcuts.",
    "The server validates portal entry positions.",
    "Camera direction is restored at your destination.",
    "Loading completes after the destination scene is ready.",
};

// Picks the first text that is not blank: status, then message, then the default title. Trimming
// comes before the test, so a status of spaces falls through to the message.
std::string loading_title(const DfmLoadingState& state) {
    if (auto status = engine::text::trim(state.status); !status.empty()) return std::string(status);
    if (auto message = engine::text::trim(state.message); !message.empty()) return std::string(message);
    return std::string(DEFAULT_TITLE);
}

// A name wins over a map number. Without a name, map 7 gives "Forward MAP 7", while map 0 counts
// as no destination and gives an empty line.
std::string destination_line(const DfmLoadingState& state) {
    if (auto name = engine::text::trim(state.destination_name); !name.empty()) return fmt::format("Forward {}", name);
    if (state.destination_map && *state.destination_map != 0)
        return fmt::format("Forward MAP {}", *state.destination_map);
    return {};
}

// Maps a destination to a starting tip from 0 to 12, the same one every time, so the tips do not
// change while a loading screen is up. For map 4 the wrapped product is 119106029, which leaves 14
// modulo 35, and (14 + 1) % 13 is 2, so tips 2, 3 and 4 appear. Map 0 takes the first tip without
// mixing, and an absent map is treated as map 1.
std::uint32_t tip_offset(std::optional<std::uint32_t> destination_map) {
    const std::uint32_t seed = destination_map.value_or(1);
    if (seed == 0) return 0;
    const std::uint32_t mixed = seed * 1103515245u + 12345u;  // wraps at 2^32
    return (mixed % 35 + 1) % 13;
}

// Turns elapsed time into a frame number from 0 to 3, one step per 120 ms and one round per 480
// ms. At 0.25 s, 250 / 120 floors to 2 and gives frame 2; at 0.5 s it floors to 4 and wraps to
// frame 0.
std::size_t spinner_frame_index(double elapsed_secs) {
    const double n = std::floor(elapsed_secs * 1000.0 / SPINNER_FRAME_MS);
    if (!(n > 0.0)) return 0;  // negative and NaN
    // The bound is 2^64. Converting a double of that size or more, infinity included, to a 64-bit
    // integer is undefined, so such values stop at the last frame.
    if (n >= 18446744073709551616.0) return SPINNER_FRAMES - 1;
    return static_cast<std::size_t>(static_cast<std::uint64_t>(n) % SPINNER_FRAMES);
}

// Puts text on a host control and returns the entity that carries it. The host's own caption is
// used first, then the first child with a caption, and a new child is spawned if neither exists.
// The caller needs the returned entity to attach further components to the right place. The fixed
// width applies to a child caption, found or spawned, and not to a caption on the host itself.
engine::Entity upsert_caption(engine::Commands& commands, engine::Entity host, const ChildrenQuery& children,
                              CaptionQuery& captions, NodeQuery& nodes, std::string_view text, std::uint32_t color,
                              float font_size, std::uint8_t alignment, bool fixed_width) {
    // Takes the existing caption by value and overwrites the fields managed here, so its other
    // fields survive. A new caption starts from the defaults instead.
    auto fill_in = [&](widget::DfmCaption caption) {
        caption.text = std::string(text);
        caption.color = color;
        caption.font_size = font_size;
        caption.alignment = alignment;
        caption.no_outline = false;
        caption.variant = LABEL_VARIANT;
        return caption;
    };
    if (auto own = captions.get(host)) {
        own->set_if_neq(fill_in(**own));
        return host;
    }
    if (auto kids = children.get(host)) {
        for (engine::Entity child : **kids) {
            auto caption = captions.get(child);
            if (!caption) continue;
            caption->set_if_neq(fill_in(**caption));
            if (fixed_width)
                edit_node(nodes, child, [](engine::Node& n) {
                    n.position_type = engine::PositionType::Absolute;
                    n.left = px(0);
                    n.top = px(0);
                    n.right = AUTO;
                    n.bottom = AUTO;
                    n.width = px(FIXED_CAPTION_WIDTH);
                    n.height = engine::percent(100);
                });
            return child;
        }
    }
    engine::Node node;
    node.width = fixed_width ? px(FIXED_CAPTION_WIDTH) : engine::percent(100);
    node.height = engine::percent(100);
    const engine::Entity spawned = commands.spawn(node, fill_in(widget::DfmCaption{})).id();
    commands.entity(host).add_child(spawned);
    return spawned;
}

void tick_loading_controller(engine::Commands commands, engine::Res<DfmLoadingState> state,
                             engine::ResOpt<engine::Time<>> time, engine::Res<form::lifecycle::DfmFormRegistry> registry,
                             LoadingQueries q) {
    const auto form = registry->get_instance(LOADING_FORM);
    // The form may not exist yet, or may not have a node yet. Nothing is spawned in that case, and
    // the next tick tries again.
    if (!form || !q.nodes.get(*form)) return;

    // Runs before the visibility test below, because a hidden form still needs its display set to
    // None.
    edit_node(q.nodes, *form, [&](engine::Node& n) {
        n.display = state->visible ? engine::Display::Flex : engine::Display::None;
        n.position_type = engine::PositionType::Absolute;
        n.left = n.right = n.top = n.bottom = px(0);
        n.width = n.height = engine::percent(100);
    });
    // The loading band is kept by the stacking code; written only when off.
    if (auto style = q.root_style.get(*form)) {
        const auto& [z, background] = *style;
        if (!z || z->value != form::lifecycle::LOADING_FORM_Z)
            commands.entity(*form).insert(engine::ZIndex{form::lifecycle::LOADING_FORM_Z});
        if (!background || background->color != ROOT_BACKGROUND)
            commands.entity(*form).insert(engine::BackgroundColor{ROOT_BACKGROUND});
    }
    if (!state->visible) return;

    const auto form_children = q.children.get(*form);
    // Finds the form's first direct child that matches the given marker query. Deeper descendants
    // are not searched, so the background and spinner must stay immediate children of the form.
    auto first_child_with = [&](const auto& marker) -> std::optional<engine::Entity> {
        if (!form_children) return std::nullopt;
        for (engine::Entity child : **form_children)
            if (marker.get(child)) return child;
        return std::nullopt;
    };

    if (state->background) {
        if (auto existing = first_child_with(q.backgrounds)) {
            set_image(q.images, *existing, *state->background);
        } else {
            engine::Node n = full_size_node();
            // The low z index puts the picture behind the form's other children, although it is
            // added after them.
            const auto bg = commands.spawn(DfmLoadingBackground{}, engine::ImageNode(*state->background), n,
                                           engine::ZIndex{-100})
                                .id();
            commands.entity(*form).add_child(bg);
        }
    }

    if (state->spinner_ring && state->spinner_enabled) {
        const std::size_t index = spinner_frame_index(time ? time->elapsed_secs_f64() : 0.0);
        // Null when fewer frames were supplied than the index asks for. An existing lights image
        // then keeps its current picture instead of reading past the end.
        const engine::Handle<engine::Image>* frame =
            index < state->spinner_frames.size() ? &state->spinner_frames[index] : nullptr;
        // An existing spinner gets a new lights picture and nothing else. The ring and the box are
        // set once, when the spinner is spawned.
        if (auto spinner = first_child_with(q.spinners)) {
            if (frame)
                if (auto kids = q.children.get(*spinner))
                    for (engine::Entity child : **kids)
                        if (q.lights.get(child)) set_image(q.images, child, *frame);
        } else {
            engine::Node box;
            box.position_type = engine::PositionType::Absolute;
            box.right = px(10);
            box.bottom = px(18);
            box.width = px(128);
            box.height = px(128);
            const auto container = commands.spawn(DfmLoadingSpinner{}, box, engine::ZIndex{3}).id();
            const auto ring = commands
                                  .spawn(engine::Name{fmt::format("DfmLoadingSpinnerStatic_{}x{}",
                                                                  state->spinner_size[0], state->spinner_size[1])},
                                         engine::ImageNode(*state->spinner_ring), full_size_node(), engine::ZIndex{1})
                                  .id();
            commands.entity(container).add_child(ring);
            if (frame) {
                const auto lights =
                    commands.spawn(DfmLoadingSpinnerLights{}, engine::ImageNode(*frame), full_size_node(),
                                   engine::ZIndex{2})
                        .id();
                commands.entity(container).add_child(lights);
            }
            commands.entity(*form).add_child(container);
        }
    }

    // NaN has to be caught first, since clamp compares and would hand it back unchanged. Other
    // values are limited to a percentage: -5 becomes 0 and 150 becomes 100.
    const double p = std::isnan(state->progress) ? 0.0 : std::clamp(state->progress, 0.0, 100.0);
    const std::string title = loading_title(*state);
    const std::string destination = destination_line(*state);
    const std::uint32_t offset = tip_offset(state->destination_map);

    for (const auto& [entity, control, owner, bar] : q.controls) {
        // The query covers controls of every open form, so those with a different root are passed
        // over.
        if (owner.form_root != *form) continue;
        // Labels whose names begin with LabelLoading pass even when flagged invisible, because
        // their display is decided by the table here and not by that flag.
        if (!control.visible && !control.name.starts_with("LabelLoading")) continue;
        // A bar counts as the progress bar if its name contains "progress" in any letter case. Its
        // fill child is resized as a percentage of its parent, so progress 42 gives a width of
        // 42%.
        if (bar && engine::text::ascii_upper(control.name).find("PROGRESS") != std::string::npos) {
            if (auto kids = q.children.get(entity))
                for (engine::Entity child : **kids)
                    if (q.fills.get(child))
                        edit_node(q.nodes, child, [&](engine::Node& n) { n.width = engine::percent(float(p)); });
        }
        for (const auto& label : LABELS) {
            if (control.name != label.name) continue;
            const bool hidden = label.text == LabelText::Hidden;
            edit_node(q.nodes, entity, [&](engine::Node& n) {
                n.position_type = engine::PositionType::Absolute;
                n.display = hidden ? engine::Display::None : engine::Display::Flex;
                // A hidden label keeps its old edges and size, as they have no effect while
                // display is None.
                if (hidden) return;
                n.left = label.left;
                n.right = label.right;
                n.top = label.top;
                n.bottom = label.bottom;
                n.width = label.width;
                n.height = label.height;
            });
            if (hidden) break;
            std::string text;
            switch (label.text) {
                case LabelText::Title: text = title; break;
                case LabelText::Destination: text = destination; break;
                // The modulo wraps past the end of the list: with offset 12 the three tips are 12,
                // 0 and 1.
                case LabelText::Tip0: text = LOADING_TIPS[(0 + offset) % 13]; break;
                case LabelText::Tip1: text = LOADING_TIPS[(1 + offset) % 13]; break;
                case LabelText::Tip2: text = LOADING_TIPS[(2 + offset) % 13]; break;
                case LabelText::TipTitle: text = "Tip"; break;
                case LabelText::Hidden: break;
            }
            const bool is_title = label.text == LabelText::Title;
            const engine::Entity carrier = upsert_caption(commands, entity, q.children, q.captions, q.nodes, text,
                                                          label.color, label.size, label.alignment, is_title);
            if (is_title) {
                // The title doubles as a progress display: the fill takes a fraction, so progress
                // 42 is passed as 0.42. It goes on the caption's carrier, which may be a child of
                // the label.
                const widget::DfmCaptionHorizontalFill fill{static_cast<float>(p / 100.0), RED, CREAM};
                auto current = q.caption_fills.get(carrier);
                if (!current || **current != fill) commands.entity(carrier).insert(fill);
            }
            break;
        }
    }
}

void plugin(engine::App& app) {
    // The state must be inserted as a resource because the system takes it as a required
    // parameter, unlike the time, which is optional.
    app.insert_resource(DfmLoadingState{});
    app.add_systems(engine::Update, tick_loading_controller);
}

}  // namespace yeln_dfm_client::controller::loading
