/*
 * Shows one shared tooltip panel beside the skill node, hotkey slot or status icon under the
 * pointer. While something is hovered, each run builds its text lines and compares skill, learned
 * level and item name with what DfmSkillTooltipOverlay remembers. A difference hides the panel,
 * replaces its line nodes and starts a countdown before it is shown again; height and position are
 * refreshed even without one. The panel's entities outlive a hover and are reused, and are spawned
 * anew if they have disappeared.
 */
#include "skills/dfm_skill_tooltip.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/text.hpp"
#include "forms/dfm_caption_util.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::dfm_skill_tooltip {

namespace {

namespace widget = yeln_dfm_client::widget;
namespace tip = yeln_dfm_client::skill_tooltip;

constexpr std::size_t STATUS_WRAP = 45;
constexpr std::int32_t PANEL_Z = 9999;
constexpr float FONT_SIZE = 14.0f;

// Negative values become 0 and values above the 32-bit maximum stop there, where a plain cast
// would wrap.
std::uint32_t saturating_u32(std::int64_t v) {
    return v <= 0 ? 0u : v >= 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

// item_name is set only for a status icon, and its presence is what makes the tooltip use item
// text in place of skill text. Position and size are in logical pixels.
struct Hovered {
    std::uint32_t skill_id = 0;
    std::optional<std::string> item_name;
    std::optional<std::string> item_description;
    glm::vec2 top_left{0.0f};
    glm::vec2 size{0.0f};
};

Hovered hovered_at(std::uint32_t skill_id, const engine::ComputedNode& computed,
                   const engine::UiGlobalTransform& transform) {
    // Layout results are in physical pixels and the translation marks the centre. At a scale
    // factor of 2, a 64 px square node centred on (200, 100) becomes 32 px with its top left
    // corner at (84, 34).
    const glm::vec2 size = computed.size * computed.inverse_scale_factor;
    const glm::vec2 centre = transform.translation * computed.inverse_scale_factor;
    return Hovered{.skill_id = skill_id, .top_left = centre - size * 0.5f, .size = size};
}

std::optional<Hovered> find_source(const TooltipSources& src) {
    for (auto [node, interaction, computed, transform] : src.skill_nodes)
        if (interaction == engine::Interaction::Hovered) return hovered_at(node.skill_id, computed, transform);
    for (auto [slot, interaction, computed, transform] : src.slots) {
        if (interaction != engine::Interaction::Hovered) continue;
        // An empty slot gives way to a status icon under the pointer.
        if (slot.skill) return hovered_at(*slot.skill, computed, transform);
        break;
    }
    for (auto [icon, interaction, computed, transform] : src.statuses) {
        if (interaction != engine::Interaction::Hovered) continue;
        Hovered h = hovered_at(icon.skill_id, computed, transform);
        h.item_name = icon.item_name;
        h.item_description = icon.item_description;
        return h;
    }
    return std::nullopt;
}

}  // namespace

std::vector<SkillTooltipLine> build_status_tooltip_lines(std::string_view item_name,
                                                         const std::optional<std::string>& item_description) {
    std::vector<SkillTooltipLine> lines;
    lines.push_back(SkillTooltipLine{.text = {std::string(item_name), {}}, .base_color = tip::TITLE_COLOR});
    if (!item_description) return lines;
    std::vector<std::string> words;
    std::string word;
    for (std::size_t pos = 0; pos < item_description->size();) {
        const std::size_t start = pos;
        // decode_utf8 moves pos past what it read, and the loop relies on that to end. Bytes that
        // do not decode are copied into the word as they are.
        const auto cp = engine::text::decode_utf8(*item_description, pos);
        if (cp && engine::text::is_unicode_whitespace(*cp)) {
            // Only non-empty words are kept, so runs of whitespace and line breaks in the
            // description shrink to a single space or a wrap.
            if (!word.empty()) words.push_back(std::move(word)), word.clear();
            continue;
        }
        word.append(*item_description, start, pos - start);
    }
    if (!word.empty()) words.push_back(std::move(word));
    // Width is counted in code points, not bytes, so non-ASCII text wraps at the same count as
    // ASCII.
    const auto characters = [](std::string_view s) {
        std::size_t n = 0;
        for (std::size_t pos = 0; pos < s.size(); ++n) engine::text::decode_utf8(s, pos);
        return n;
    };
    std::string line;
    std::size_t line_chars = 0;
    const auto close_line = [&] {
        // Only the title is in the list when the first description line closes, so a size of 1
        // puts the gap just below the title.
        lines.push_back(SkillTooltipLine{.text = {std::move(line), {}},
                                         .base_color = tip::TEXT_COLOR,
                                         .gap_before = lines.size() == 1});
        line.clear();
        line_chars = 0;
    };
    // Greedy wrap: with 40 characters on the line, a 3-letter word makes 44 and fits, while a
    // 4-letter word makes 45 and starts a new line. A single word over the limit keeps a line to
    // itself, uncut.
    for (const std::string& w : words) {
        const std::size_t n = characters(w);
        if (line.empty()) {
            line = w;
            line_chars = n;
        } else if (line_chars + 1 + n < STATUS_WRAP) {
            line += ' ';
            line += w;
            line_chars += 1 + n;
        } else {
            close_line();
            line = w;
            line_chars = n;
        }
    }
    if (!line.empty()) close_line();
    return lines;
}

float tooltip_height(const std::vector<SkillTooltipLine>& lines) {
    // 14 is the content node's top and bottom padding of 7 px each, so the two must change
    // together.
    float h = 14.0f;
    for (const auto& line : lines) h += LINE_HEIGHT + (line.gap_before ? GAP_HEIGHT : 0.0f);
    return h;
}

// Works in logical pixels. The panel goes to the right of the icon, and is kept inside the window
// only when the window size is known.
glm::vec2 place_tooltip(glm::vec2 icon_top_left, glm::vec2 icon_size, float panel_height,
                        std::optional<glm::vec2> window) {
    float x = icon_top_left.x + icon_size.x + PANEL_SPACING;
    float y = icon_top_left.y - PANEL_SPACING;
    if (!window) return {x, y};
    const float flip = PANEL_WIDTH + PANEL_SPACING;
    // Too little room on the right moves the panel to the icon's left, but not past the left
    // margin, even if it then covers the icon.
    if (x > window->x - flip) x = std::max(PANEL_SPACING, icon_top_left.x - flip);
    // For a panel too tall for the window the bottom limit falls back to PANEL_SPACING, so the
    // title stays in view and the overflow is at the bottom.
    y = std::min(std::max(PANEL_SPACING, window->y - panel_height - PANEL_SPACING), std::max(PANEL_SPACING, y));
    return {x, y};
}

tip::SkillFormulaCharacter formula_character(const yeln_dfm_client::controller::player_profile::DfmPlayerProfile& p) {
    return tip::SkillFormulaCharacter{.level = saturating_u32(p.level),
                                      .str = saturating_u32(p.strength),
                                      .dex = saturating_u32(p.dexterity),
                                      .int_value = saturating_u32(p.intelligence),
                                      .sta = saturating_u32(p.stamina),
                                      .con = saturating_u32(p.willpower),
                                      .kar = saturating_u32(p.luck),
                                      .attack = saturating_u32(p.physical_attack),
                                      .defence = saturating_u32(p.physical_defense),
                                      .magic_attack = saturating_u32(p.magic_attack),
                                      .magic_defence = saturating_u32(p.magic_defense)};
}

void local_despawn_recursive(engine::Commands& commands, const engine::Query<const engine::Children&>& children,
                             engine::Entity entity) {
    // An explicit stack keeps a deep subtree off the call stack; children go before their parent.
    std::vector<std::pair<engine::Entity, bool>> stack{{entity, false}};
    while (!stack.empty()) {
        // Copied, not referenced, because emplace_back below may reallocate the stack.
        auto [e, expanded] = stack.back();
        if (expanded) {
            stack.pop_back();
            commands.entity(e).try_despawn();
            continue;
        }
        // Marked before the children are pushed, while back() is still this entity; it comes up
        // again, and is despawned, once they are done.
        stack.back().second = true;
        if (const auto kids = children.get(e))
            for (const engine::Entity child : (*kids)->entities()) stack.emplace_back(child, false);
    }
}

void tick_skill_tooltip(engine::Commands commands, engine::ResMut<DfmSkillTooltipOverlay> overlay, TooltipSources src,
                        TooltipData data, TooltipPanel panel) {
    // Edits bypass change detection, so ticking the countdown does not mark the overlay changed;
    // set_changed() is called where the remembered state moves.
    auto& o = overlay.bypass_change_detection();
    // If either entity is gone, the remembered skill is cleared along with both handles. That
    // makes the comparison below fail and the panel be spawned again, which is what lets later
    // code dereference root and content.
    if (!o.root || !o.content || !panel.roots.contains(*o.root) || !panel.contents.contains(*o.content)) {
        if (o.root || o.content) overlay.set_changed();
        o.root.reset();
        o.content.reset();
        o.skill_id.reset();
        o.learned_level.reset();
        o.key.reset();
    }

    const auto source = find_source(src);
    if (!source) {
        if (auto only = panel.root_nodes.single()) std::get<1>(*only).set_if_neq(engine::Visibility::Hidden);
        if (o.skill_id || o.key || o.reveal_countdown != 0) overlay.set_changed();
        // Forgetting the skill makes the next hover count as new, even over the same icon, so it
        // rebuilds and waits again. The panel entities are kept.
        o.skill_id.reset();
        o.learned_level.reset();
        o.key.reset();
        o.reveal_countdown = 0;
        return;
    }

    std::vector<SkillTooltipLine> lines;
    if (source->item_name) {
        lines = build_status_tooltip_lines(*source->item_name, source->item_description);
    } else if (data.data) {
        // Empty defaults stand in for absent resources, so a tooltip can still be built from the
        // skill data alone.
        static const yeln_dfm::DfmResourceBundle no_bundle;
        static const yeln_dfm_client::controller::player_profile::DfmPlayerProfile no_profile;
        const tip::LearnedSkillLevels no_learned;
        lines = tip::build_skill_tooltip_lines(data.shared ? data.shared->bundle : no_bundle, source->skill_id,
                                               data.skills ? data.skills->learned_levels : no_learned,
                                               formula_character(data.profile ? *data.profile : no_profile),
                                               *data.data);
    }

    // An unlearned skill counts as level 0. Keeping the level in the comparison refreshes the text
    // when it changes under the pointer.
    std::uint32_t learned = 0;
    if (data.skills)
        if (const auto it = data.skills->learned_levels.find(source->skill_id);
            it != data.skills->learned_levels.end())
            learned = it->second;

    const bool same = o.skill_id == source->skill_id && o.learned_level == learned && o.key == source->item_name;
    if (!same) {
        overlay.set_changed();
        o.skill_id = source->skill_id;
        o.learned_level = learned;
        o.key = source->item_name;
        // Set to N, this keeps the panel hidden for N runs, this one included, and shows it on the
        // next.
        o.reveal_countdown = REVEAL_FRAMES;
        if (!o.root) {
            // The ids are usable at once, so lines can be attached below, but queries find the new
            // entities only after the commands are applied.
            const engine::Entity content =
                commands
                    .spawn(DfmSkillTooltipContent{},
                           engine::Node{.width = engine::percent(100),
                                        .padding = engine::UiRect::px(9, 9, 7, 7),
                                        .flex_direction = engine::FlexDirection::Column},
                           engine::Pickable::ignore())
                    .id();
            const engine::Entity root =
                commands
                    .spawn(DfmSkillTooltipRoot{},
                           engine::Node{.position_type = engine::PositionType::Absolute,
                                        .width = engine::px(PANEL_WIDTH),
                                        .border = engine::UiRect::all(engine::px(1)),
                                        .flex_direction = engine::FlexDirection::Column},
                           engine::BackgroundColor{{0.13, 0.14, 0.34, 0.95}},
                           engine::BorderColor{{0.70, 0.72, 0.96, 0.94}}, engine::ZIndex{PANEL_Z},
                           engine::GlobalZIndex{yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z},
                           engine::Visibility::Hidden, engine::Pickable::ignore())
                    .id();
            commands.entity(root).add_child(content);
            o.root = root;
            o.content = content;
        } else {
            if (auto root = panel.root_nodes.get(*o.root)) std::get<1>(*root).set_if_neq(engine::Visibility::Hidden);
            if (const auto kids = panel.children.get(*o.content))
                for (const engine::Entity child : (*kids)->entities())
                    if (panel.lines.contains(child)) local_despawn_recursive(commands, panel.children, child);
        }
        // Fresh line nodes have no children yet, so each gets its one caption child.
        for (const SkillTooltipLine& line : lines) {
            if (line.text.text.empty()) continue;
            const engine::Entity node =
                commands
                    .spawn(DfmSkillTooltipLineMarker{},
                           engine::Node{.width = engine::percent(100),
                                        .min_height = engine::px(LINE_HEIGHT),
                                        .align_items = engine::AlignItems::Center,
                                        .flex_direction = engine::FlexDirection::Row},
                           engine::Pickable::ignore())
                    .id();
            const engine::Entity caption = dfm_caption_util::upsert_caption_on_control(
                commands, panel.children, panel.captions, node, line.text.text, 3, 0, line.base_color, FONT_SIZE, false);
            if (!line.text.spans.empty()) {
                widget::DfmCaptionColorSpans spans;
                for (const auto& s : line.text.spans) spans.spans.push_back({s.start, s.end, s.color});
                commands.entity(caption).insert(std::move(spans));
            }
            commands.entity(*o.content).add_child(node);
        }
    }

    const float height = tooltip_height(lines);
    const bool reveal = o.reveal_countdown == 0;
    if (!reveal) --o.reveal_countdown;

    std::optional<glm::vec2> window;
    if (const auto w = src.windows.single())
        window = glm::vec2(static_cast<float>((*w)->physical_width()), static_cast<float>((*w)->physical_height())) /
                 (*w)->scale_factor();
    const glm::vec2 at = place_tooltip(source->top_left, source->size, height, window);
    // A panel spawned in this run is not found yet and gets its place on a later one.
    if (const auto root = panel.root_nodes.get(*o.root)) {
        auto [node, visibility] = *root;
        if (reveal) visibility.set_if_neq(engine::Visibility::Visible);
        // The node is edited as a copy and written back only if it differs, so an unmoved tooltip
        // does not mark its layout changed.
        engine::Node wanted = *node;
        wanted.width = engine::px(PANEL_WIDTH);
        wanted.height = engine::px(height);
        wanted.left = engine::px(at.x);
        wanted.top = engine::px(at.y);
        node.set_if_neq(wanted);
    }
}

void add_systems(engine::App& app) {
    app.init_resource<DfmSkillTooltipOverlay>();
    app.add_systems(engine::Update, tick_skill_tooltip);
}

}  // namespace yeln_client::dfm_skill_tooltip
