/*
 * Keeps the faceplate texts and the two hover tooltips in step with the HUD states. The label
 * system sets the target form's display, then finds each form's root through the registry and
 * walks the controls that name this root as their owner. The tooltip systems look for a hovered
 * panel, turn its computed node into a logical rectangle, derive a position from that and spawn a
 * framed root with caption children. Numbers, lines and positions come from plain functions
 * without side effects. The marker components on spawned entities carry what one run must know of
 * the last: through them a system finds its caption or tooltip again to update, keep or despawn
 * it.
 */
#include "hud/dfm_hud_captions.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "hud/hud_nodes.hpp"

namespace yeln_client::dfm_hud_composite {

namespace {

using hud_nodes::absolute;

using engine::text::ascii_iequals;
using yeln_dfm_client::widget::DfmCaption;
using yeln_dfm_client::widget::pack_caption_color;

constexpr engine::gpu::Color TOOLTIP_BACKGROUND{0.07, 0.18, 0.42, 0.98};
constexpr engine::gpu::Color TOOLTIP_BORDER{0.93, 0.97, 1.0, 0.96};
const std::uint32_t NAME_COLOUR = pack_caption_color(255, 247, 214, 255);
const std::uint32_t WHITE = pack_caption_color(255, 255, 255, 255);
const std::uint32_t MP_COLOUR = pack_caption_color(118, 209, 255, 255);
const std::uint32_t RAGE_COLOUR = pack_caption_color(255, 211, 72, 255);
const std::uint32_t EXP_COLOUR = pack_caption_color(115, 255, 84, 255);
// Logical pixels kept free between a tooltip and the window's border, and also the gap between a
// panel and a tooltip beside or below it.
constexpr float EDGE = 6.0f;

DfmCaption tooltip_caption(std::string text, std::uint32_t colour) {
    return DfmCaption{.text = std::move(text), .font_size = 13.0f, .color = colour, .no_outline = false,
                      .alignment = 0, .variant = 3};
}

// The tooltip's frame; overlays leave the form bands through the global z-index.
engine::EntityCommands spawn_tooltip_root(engine::Commands& commands, glm::vec2 at, float width, float height) {
    // Ignoring picking matters here: where the window is too small, a tooltip can land on its own
    // panel, and must not take the hover that keeps it open. The entity commands are returned so
    // that the caller can add its marker and children.
    engine::Node node = absolute(engine::px(at.x), engine::px(at.y), engine::px(width), engine::px(height));
    node.border = engine::UiRect::all(engine::px(1));
    return commands.spawn(node, engine::BackgroundColor{TOOLTIP_BACKGROUND}, engine::BorderColor{TOOLTIP_BORDER},
                          engine::Pickable::ignore(),
                          engine::GlobalZIndex{yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z});
}

// The caption fills a box of its own, so a row is placed and sized through the box alone.
void spawn_caption_box(engine::ChildSpawner& parent, engine::Node box, DfmCaption caption) {
    parent.spawn(box, engine::Pickable::ignore()).with_children([&](engine::ChildSpawner& inner) {
        inner.spawn(std::move(caption),
                    absolute(engine::px(0), engine::px(0), engine::percent(100), engine::percent(100)));
    });
}

std::optional<engine::Entity> form_root(const yeln_dfm_client::form::lifecycle::DfmFormRegistry* registry,
                                        std::string_view form) {
    // A missing registry reads like a form without an instance, so callers have one optional to
    // test.
    if (!registry) return std::nullopt;
    return registry->get_instance(form);
}

// Brings the level caption of each portrait under this root to the wanted state: removed when
// `show` is false, rewritten when the text differs, spawned when there is none. It may run every
// frame, since a caption that is already right is left alone.
void update_faceplate_level(engine::Commands& commands, engine::Entity root, bool show, std::uint32_t level,
                            const ControlQuery& controls, LevelCaptions& levels, const CaptionQueries& q) {
    const std::string text = std::to_string(level);
    for (auto [control, c, owner, label] : controls) {
        if (owner.form_root != root || !ascii_iequals(c.name, "panelportrait")) continue;
        std::optional<engine::Entity> existing;
        // The caption is recognised by its marker among the portrait's children; a portrait
        // without a child list simply has none yet.
        if (const auto kids = q.children.get(control)) {
            for (engine::Entity child : **kids) {
                if (levels.contains(child)) {
                    existing = child;
                    break;
                }
            }
        }
        if (!show) {
            if (existing) commands.entity(*existing).despawn();
            continue;
        }
        if (existing) {
            // The text is compared before `write()` is called, so an unchanged level is not
            // written anew each frame.
            if (auto caption = levels.get(*existing); caption && std::get<1>(*caption)->text != text)
                std::get<1>(*caption).write().text = text;
            continue;
        }
        // Left and right are both pinned while the width is auto, so the caption stretches with
        // the portrait: 100 px wide leaves 100 - 32 - 34 = 34 px for the text.
        engine::Node node = absolute(engine::px(32), engine::auto_val(), engine::auto_val(), engine::px(16));
        node.right = engine::px(34);
        node.bottom = engine::px(27);
        // Being a child of the portrait and carrying the marker is what lets the search above find
        // this caption in a later run.
        commands.spawn(DfmLevelCaption{},
                       DfmCaption{.text = text, .font_size = 12.0f, .color = WHITE, .no_outline = false,
                                  .alignment = 1, .variant = 3},
                       node, engine::ZIndex{20}, engine::ChildOf{control});
    }
}

void set_faceplate_name(engine::Commands& commands, engine::Entity root, const std::string& name,
                        const ControlQuery& controls, const CaptionQueries& q) {
    for (auto [control, c, owner, label] : controls) {
        if (owner.form_root != root || !ascii_iequals(c.name, "LabelName")) continue;
        DfmCaption caption{.text = name, .font_size = std::nullopt, .color = NAME_COLOUR, .no_outline = false,
                           .alignment = 1, .variant = 3};
        // The label's own alignment, font size and outline setting win over the defaults; colour
        // and variant stay as set here. A label without a font size leaves the caption's size
        // unset.
        if (label) {
            caption.alignment = label->alignment;
            if (label->font_size) caption.font_size = static_cast<float>(*label->font_size);
            caption.no_outline = label->no_outline;
        }
        dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.captions, q.values, control,
                                                    std::move(caption));
    }
}

// Converts a node from physical to logical pixels; the transform gives the centre, not the corner.
// With an inverse scale of 0.5, a 300 x 120 node centred at (400, 200) becomes 150 x 60 at left
// 125, top 70.
Rect logical_rect(const engine::ComputedNode& node, const engine::UiGlobalTransform& transform) {
    const glm::vec2 size = node.size * node.inverse_scale_factor;
    const glm::vec2 centre = transform.translation * node.inverse_scale_factor;
    return {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
}

const engine::Window* single_window(const engine::Query<const engine::Window&>& windows) {
    const engine::Window* found = nullptr;
    std::size_t count = 0;
    for (const engine::Window& w : windows) {
        found = &w;
        ++count;
    }
    // With two or more windows it is unclear which one the HUD belongs to, so the result is null
    // just as with none.
    return count == 1 ? found : nullptr;
}

}  // namespace

std::uint64_t shown_number(double v) {
    return engine::saturating_round<std::uint64_t>(v);
}

// Values are rounded first and capped afterwards, so the shown current value can't exceed the
// shown maximum: 99.6 of 99.4 gives 99 / 99, not 100 / 99. Maximum HP is at least 1, while the
// maxima of MP and rage may be 0. The order of the six entries is relied on by `vitals_lines` and
// by the tooltip's height.
std::array<std::uint64_t, 6> vitals_numbers(const hud::DfmHeroHudState& hero) {
    const std::uint64_t max_hp = std::max<std::uint64_t>(shown_number(hero.max_hp), 1);
    const std::uint64_t max_mp = shown_number(hero.max_mp);
    const std::uint64_t max_rage = shown_number(hero.max_rage);
    return {std::min(shown_number(hero.hp), max_hp), max_hp, std::min(shown_number(hero.mp), max_mp), max_mp,
            std::min(shown_number(hero.rage), max_rage), max_rage};
}

std::vector<std::string> vitals_lines(const hud::DfmHeroHudState& hero, const std::array<std::uint64_t, 6>& n) {
    std::vector<std::string> lines{fmt::format("HP: {} / {}", n[0], n[1]), fmt::format("MP: {} / {}", n[2], n[3])};
    // The rounded maximum decides: 0.4 becomes 0 and gives no third line.
    if (n[5] > 0) lines.push_back(fmt::format("{}: {} / {}", hero.resource_name, n[4], n[5]));
    return lines;
}

// A negative current value shows as 0 and the span as at least 1, so a current value of -3 with a
// span of 0 reads "EXP 0 / 1".
std::string exp_tooltip_text(const hud::DfmExpState& exp) {
    return fmt::format("EXP {} / {}", shown_number(std::max(exp.current, 0.0)), shown_number(std::max(exp.span, 1.0)));
}

// Prefers the panel's right side and flips to the left when the tooltip would cross the window's
// margin. In a window 1024 wide, a panel at left 800 and 200 wide gives 1006, and 1006 + 128 is
// past 1018, so left becomes 800 - 128 - 6 = 666.
glm::vec2 vitals_tooltip_place(const Rect& panel, float window_width, float window_height, float tooltip_height) {
    float left = panel.left + panel.width + EDGE;
    if (left + VITALS_TOOLTIP_WIDTH > window_width - EDGE) left = std::max(panel.left - VITALS_TOOLTIP_WIDTH - EDGE, EDGE);
    float top = panel.top + 48.0f;
    // A tooltip too low is pushed up, not flipped: with height 70 in a window 768 high, the lowest
    // top is 768 - 70 - 6 = 692.
    if (top + tooltip_height > window_height - EDGE) top = std::max(window_height - tooltip_height - EDGE, EDGE);
    return {left, std::max(top, EDGE)};
}

// Sits above the panel and goes below it when there is no room. A panel at top 20 and 20 high
// gives 20 - 34 - 8 = -22, so top becomes 20 + 20 + 6 = 46. Without a known window the first
// position stands unclamped.
glm::vec2 exp_tooltip_place(const Rect& panel, std::optional<glm::vec2> window) {
    float left = panel.left + 8.0f;
    float top = panel.top - EXP_TOOLTIP_HEIGHT - 8.0f;
    if (window) {
        if (left + EXP_TOOLTIP_WIDTH > window->x - EDGE) left = std::max(window->x - EXP_TOOLTIP_WIDTH - EDGE, EDGE);
        if (top < EDGE) top = std::min(panel.top + panel.height + EDGE, std::max(window->y - EXP_TOOLTIP_HEIGHT - EDGE, EDGE));
    }
    return {left, top};
}

void tick_faceplate_labels_and_target_visibility(
    engine::Commands commands, engine::Res<hud::DfmHeroHudState> hero, engine::Res<hud::DfmTargetHudState> target,
    engine::ResOpt<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry, RootNodes roots,
    ControlQuery controls, LevelCaptions levels, CaptionQueries captions) {
    const auto* reg = registry ? &*registry : nullptr;
    const auto target_root = form_root(reg, TARGET_FORM);
    const auto hero_root = form_root(reg, HERO_FORM);
    if (target_root) {
        if (auto node = roots.get(*target_root)) {
            // The same test as in `vitals_for_form`, so the form is hidden in just those cases
            // where its bars have no values. The display is written only on a difference.
            const auto display = target->target_id && !target->kind.empty() ? engine::Display::Flex : engine::Display::None;
            if ((*node)->display != display) node->write().display = display;
        }
    }
    if (hero_root) update_faceplate_level(commands, *hero_root, true, hero->level, controls, levels, captions);
    if (target_root)
        update_faceplate_level(commands, *target_root, target->level.has_value(), target->level.value_or(0), controls,
                               levels, captions);
    // The level passes stand above this return, so a portrait that appears while both states rest
    // still gets its caption. A change in either state refreshes both names.
    if (!hero.is_changed() && !target.is_changed()) return;
    if (hero_root) set_faceplate_name(commands, *hero_root, hero->name, controls, captions);
    if (target_root) set_faceplate_name(commands, *target_root, target->name, controls, captions);
}

void tick_faceplate_vitals_tooltip(engine::Commands commands, engine::Res<hud::DfmHeroHudState> hero,
                                   engine::Query<const engine::Window&> windows, PanelPlaces panels,
                                   OwnerQuery owners, FormRootQuery forms,
                                   engine::Query<engine::Entity, const DfmFaceplateVitalsTooltipRoot&> tooltips,
                                   engine::UiNodeHits hits) {
    const auto despawn_all = [&] {
        for (auto [e, root] : tooltips) commands.entity(e).despawn();
    };
    const engine::Window* window = single_window(windows);
    // Without a single window or a pointer nothing can be hovered, so a tooltip left from an
    // earlier run must go.
    if (!window || !hits.pointer()) return despawn_all();
    std::optional<Rect> panel;
    for (auto [e, control, computed, transform, interaction] : panels) {
        if (!ascii_iequals(control.name, VITAL_PANEL)) continue;
        // The target's faceplate has a panel of the same name, so the owning form must be checked
        // as well.
        const auto form = owner_form_name(e, owners, forms);
        if (!form || !ascii_iequals(*form, HERO_FORM) || !hits.under_pointer(e)) continue;
        panel = logical_rect(computed, transform);
        break;
    }
    if (!panel) return despawn_all();
    const auto numbers = vitals_numbers(*hero);
    // Compares the numbers as shown, so HP creeping from 99.6 to 99.9 (both 100) does not rebuild
    // the tooltip.
    for (auto [e, root] : tooltips)
        if (root.numbers == numbers) return;
    despawn_all();
    // Rows start at 7 and are 20 px apart and 18 px high: two end at 45, three at 65, which leaves
    // 5 px below the last in either case.
    const float height = numbers[5] > 0 ? 70.0f : 50.0f;
    const glm::vec2 at = vitals_tooltip_place(*panel, window->width(), window->height(), height);
    const auto lines = vitals_lines(*hero, numbers);
    // Indexed in step with `vitals_lines`, which returns at most three lines; a fourth line there
    // would need a fourth colour here.
    const std::uint32_t colours[] = {WHITE, MP_COLOUR, RAGE_COLOUR};
    spawn_tooltip_root(commands, at, VITALS_TOOLTIP_WIDTH, height)
        .insert(DfmFaceplateVitalsTooltipRoot{numbers})
        .with_children([&](engine::ChildSpawner& root) {
            for (std::size_t i = 0; i < lines.size(); ++i)
                spawn_caption_box(root,
                                  absolute(engine::px(9), engine::px(7.0f + 20.0f * static_cast<float>(i)),
                                           engine::px(110), engine::px(18)),
                                  tooltip_caption(lines[i], colours[i]));
        });
}

void tick_exp_tooltip(engine::Commands commands, engine::Res<hud::DfmExpState> exp,
                      engine::Query<const engine::Window&> windows, PanelPlaces panels, OwnerQuery owners,
                      FormRootQuery forms, engine::Query<engine::Entity, engine::With<DfmExpTooltipRoot>> tooltips) {
    std::optional<Rect> panel;
    for (auto [e, control, computed, transform, interaction] : panels) {
        // The experience bar only, not any control that happens to say "EXP".
        if (!ascii_iequals(control.name, EXP_PANEL)) continue;
        const auto form = owner_form_name(e, owners, forms);
        if (!form || !ascii_iequals(*form, EXP_BAR_FORM)) continue;
        if (!interaction) {
            // A plain panel learns of the pointer once it asks for it; it
            // lets clicks through to what lies below.
            commands.entity(e).insert(engine::Interaction::None,
                                      engine::Pickable{.should_block_lower = false, .is_hoverable = true});
            continue;
        }
        // The interaction added above can be seen in a later run at the earliest. Any state other
        // than hovered counts as not resting on the bar and closes the tooltip.
        if (*interaction != engine::Interaction::Hovered) continue;
        panel = logical_rect(computed, transform);
        break;
    }
    if (!panel) {
        for (engine::Entity e : tooltips) commands.entity(e).despawn();
        return;
    }
    // Without this return, each frame of hovering would spawn one more tooltip.
    if (!tooltips.is_empty()) return;
    // Unlike the vitals tooltip, this one still opens without a single window; only the clamping
    // is dropped.
    const engine::Window* window = single_window(windows);
    const auto size = window ? std::optional<glm::vec2>(glm::vec2{window->width(), window->height()}) : std::nullopt;
    spawn_tooltip_root(commands, exp_tooltip_place(*panel, size), EXP_TOOLTIP_WIDTH, EXP_TOOLTIP_HEIGHT)
        .insert(DfmExpTooltipRoot{})
        .with_children([&](engine::ChildSpawner& root) {
            // The box keeps 9 px free on both sides: 9 + 156 + 9 = 174, the tooltip's width.
            spawn_caption_box(root, absolute(engine::px(9), engine::px(7), engine::px(156), engine::px(22)),
                              tooltip_caption(exp_tooltip_text(*exp), EXP_COLOUR));
        });
}

// Adds systems only: the hero, target and experience states they take must already exist as
// resources.
void caption_plugin(engine::App& app) {
    app.add_systems(engine::Update, tick_faceplate_labels_and_target_visibility, tick_faceplate_vitals_tooltip,
                    tick_exp_tooltip);
}

}  // namespace yeln_client::dfm_hud_composite
