/*
 * Brings the character create screen in line with the stored choices on every run: value labels,
 * hair colour swatch, region markers and two scrolling descriptions. The tick function finds the
 * form instance, turns the choices into text indices and looks these up in the resource bundle.
 * Short texts go out as captions, while long ones go through a routine that builds a viewport,
 * content node and scrollbar the first time and only updates them later. Both descriptions share
 * one scrollbar skin, kept in a resource after its first successful read. Writes are mostly
 * guarded by comparisons, so a run without a new choice changes little.
 */
#include "hud/dfm_create_ui.hpp"

#include <algorithm>
#include <cmath>

#include "core/game_keys.hpp"
#include "forms/dfm_caption_util.hpp"
#include "forms/dfm_control_query.hpp"
#include "hud/dfm_character_select_ui.hpp"
#include "statics/dds_images.hpp"

namespace yeln_client::dfm_create_ui {

using client_state::ClientState;
using yeln_dfm_client::widget::DfmCaption;

namespace {

// Red, green and blue from 0 to 1, indexed by the stored hair colour choice. Reordering the rows
// would change which colour a choice shows, and the first row also serves indices past the end.
constexpr std::array<std::array<float, 3>, 11> HAIR_COLORS{{
    {0.396f, 0.439f, 0.192f}, {0.494f, 0.173f, 0.173f}, {0.592f, 0.529f, 0.376f}, {0.612f, 0.416f, 0.0f},
    {0.408f, 0.408f, 0.408f}, {0.192f, 0.286f, 0.439f}, {0.247f, 0.086f, 0.0f},   {0.529f, 0.420f, 0.212f},
    {0.0f, 0.0f, 0.0f},       {0.592f, 0.333f, 0.098f}, {0.624f, 0.537f, 0.255f},
}};

// Component ids whose controls with tag 0 or 1 have their captions removed in the tick below.
constexpr std::array<std::uint32_t, 7> ARROW_IDS{2113, 2123, 2133, 2143, 2153, 2163, 2173};
constexpr std::uint32_t REGION_MARKER = 2330;
constexpr float FONT_SIZE = 12.0f;

// Sizes in other units have no pixel value here; the empty result makes description_box use its
// default.
std::optional<float> px_of(const engine::Val& v) {
    if (v.kind != engine::Val::Kind::Px) return std::nullopt;
    return v.value;
}

// A text the bundle does not have becomes an empty string, which lets the caller test for it and
// choose another.
std::string text_of(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section, std::uint32_t index) {
    const auto text = bundle.resolve(section, index);
    return text ? std::string(*text) : std::string();
}

// The first content node below the control, depth first.
std::optional<engine::Entity> find_content(engine::Entity entity, const LabelQueries& l, DescriptionQueries& q,
                                           int depth = 0) {
    // Forms are shallow; the bound only stops a malformed tree.
    if (depth > 32) return std::nullopt;
    const auto kids = l.children.get(entity);
    if (!kids) return std::nullopt;
    // A child is tested before its own descendants, and those before the next sibling. The content
    // normally sits two levels down: control, viewport, content.
    for (const engine::Entity child : **kids) {
        if (q.contents.contains(child)) return child;
        if (const auto found = find_content(child, l, q, depth + 1)) return found;
    }
    return std::nullopt;
}

// One style for the first build, later updates and the version without a skin, so captions for the
// same text compare equal and need no rewrite.
DfmCaption plain_caption(std::string text) {
    return DfmCaption{.text = std::move(text),
                      .font_size = FONT_SIZE,
                      .color = 0xFFFFFFFFu,
                      .no_outline = false,
                      .alignment = 0,
                      .variant = 3};
}

}  // namespace

engine::gpu::Color hair_color(std::uint32_t index) {
    // Index 10 is the last row; 11 or more falls back to row 0 instead of reading past the array.
    const auto& c = HAIR_COLORS[index < HAIR_COLORS.size() ? index : 0];
    return engine::gpu::Color{c[0], c[1], c[2], 1.0};
}

// Gender 0 takes the male text ranges and any other value the female ones. Class and region wrap
// round: class index 4 gives 4 % 3 + 1 = 2, and region index 9 gives 200 + 2 = 202.
std::array<LabelText, 8> value_labels(const net::character_flow::CharacterCreateState& s) {
    const bool male = s.gender_index == 0;
    const std::uint32_t clazz = s.class_index % 3 + 1;
    const std::uint32_t region = 200 + s.region_index % 7;
    // 64-bit sums: a stored index near the top of its range must not wrap.
    const auto at = [](std::uint32_t base, std::uint32_t value) {
        // Male hair index 3 gives 11004. With the largest 32-bit index the sum stops at
        // UINT32_MAX, where 32-bit arithmetic would come round to 11000, a different text.
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{base} + value, UINT32_MAX));
    };
    return {{
        {"GenderVal", "uigeneral", male ? 200u : 201u},
        {"LabelHairVal", "uigeneral", at(male ? 11001 : 12001, s.hair_index)},
        {"LabelStyleVal", "uigeneral", at(male ? 21001 : 22001, s.style_index)},
        {"LabelStyle2Val", "uigeneral", at(male ? 30101 : 30201, s.style2_index)},
        {"LabelClazzVal", "classid", clazz},
        {"LabelRegionVal", "uilsherosel", region},
        {"LabelDescClazz", "classid", clazz},
        {"LabelDescRegion", "uilsherosel", region},
    }};
}

// Regions 0 to 5 give 1 to 6 and anything higher gives 7, so the result stays within the tags the
// marker loop handles.
std::uint32_t region_marker_tag(std::uint32_t region_index) { return region_index < 6 ? region_index + 1 : 7; }

DescriptionBox description_box(std::optional<float> width, std::optional<float> height) {
    // A size that is not a finite number of pixels gets the default box.
    if (!width || !height || !std::isfinite(*width) || !std::isfinite(*height)) return {279.0f, 180.0f};
    // Takes the bar and a 2 pixel gap off the width, matching the bar's position at box width + 2
    // in the build step. The text keeps at least 40 pixels however narrow the control is; the
    // height passes through unchanged.
    return {std::max(*width - dfm_scrollbar::BAR_WIDTH - 2.0f, 40.0f), *height};
}

void set_label(engine::Commands& commands, engine::Entity form_root, std::string_view control_name, std::string text,
               const LabelQueries& q) {
    const auto control = dfm_control_query::find_control_by_name(form_root, control_name, q.children, q.controls);
    if (!control) return;
    dfm_character_select_ui::set_label_caption(commands, *control, std::move(text), q.children, q.captions,
                                               q.caption_values, q.labels);
}

// The presence of a content node below the control decides the path. Without one, the viewport,
// content and scrollbar are built; with one, only caption, size and scroll position are brought up
// to date. A control missing from the form is skipped.
void sync_scrollable_description(engine::Commands& commands, engine::Entity form_root, std::string_view control_name,
                                 const std::string& text, DescriptionInputs& in, const LabelQueries& l,
                                 DescriptionQueries& q) {
    const auto control = dfm_control_query::find_control_by_name(form_root, control_name, l.children, l.controls);
    if (!control) return;
    std::optional<float> width, height;
    if (const auto item = q.nodes.get(*control)) {
        width = px_of(std::get<1>(*item)->width);
        height = px_of(std::get<1>(*item)->height);
    }
    const DescriptionBox box = description_box(width, height);

    const auto content = find_content(*control, l, q);
    if (!content) {
        // The skin is loaded at most once: the first description to succeed stores it, and the
        // other one and later builds reuse it.
        if (!in.setup->skin) {
            std::optional<engine::Handle<engine::Image>> skin;
            if (in.game_data && in.game_data->archives && in.images) {
                if (const auto bytes = in.game_data->archives->read_file_by_path(SCROLLBAR_SKIN_PATH)) {
                    skin = dds_images::dds_to_engine_image_addressed_with_format(
                        std::span<const std::uint8_t>(bytes->data(), bytes->size()), in.images.write(), 3, 3,
                        engine::gpu::TextureFormat::Rgba8UnormSrgb,
                        dds_images::DdsSource{&*in.game_data->archives, SCROLLBAR_SKIN_PATH});
                }
            }
            if (!skin) {
                // Without the skin the text still shows, plainly; the read is tried again next frame.
                dfm_caption_util::upsert_caption_if_changed(commands, l.children, l.captions, l.caption_values,
                                                            *control, plain_caption(text));
                return;
            }
            in.setup.write().skin = *skin;
        }
        // An earlier run without the skin may have put the text on the control itself; left there,
        // it would show together with the scrolling copy.
        dfm_caption_util::clear_caption_on_control(commands, l.children, l.captions, *control);
        commands.entity(*control).insert(CreateDescriptionViewport{});
        engine::Node viewport_node{.position_type = engine::PositionType::Absolute,
                                   .left = engine::px(0),
                                   .top = engine::px(0),
                                   .width = engine::px(box.width),
                                   .height = engine::px(box.height)};
        viewport_node.overflow = {engine::OverflowAxis::Visible, engine::OverflowAxis::Scroll};
        // The new entity's id is needed at once, as the content stores it for later scroll resets
        // and both content and bar are tied to it.
        const engine::Entity viewport =
            commands
                .spawn(std::move(viewport_node), engine::ScrollPosition{}, dfm_scrollbar::VerticalScrollViewport{},
                       engine::ChildOf{*control})
                .id();
        // The first frame's text goes on with the node: the commands land after this system.
        const float first_height =
            std::max(dfm_scrollbar::estimate_label_block_height(text, FONT_SIZE, box.width), box.height);
        // The content is never shorter than the box. In a box 180 high, an estimate of 120 gives
        // 180 and nothing to scroll, while 400 gives 400 and leaves 220 to scroll.
        commands.spawn(CreateDescriptionContent{text, viewport}, plain_caption(text),
                       engine::Node{.width = engine::px(box.width), .height = engine::px(first_height)},
                       engine::ChildOf{viewport});
        const engine::Entity bar =
            dfm_scrollbar::spawn_vertical_scrollbar(commands, viewport, *in.setup->skin, box.width + 2.0f, 0.0f, box.height);
        // The bar hangs on the control beside the viewport, not inside it, so it does not move
        // with the scrolled text.
        commands.entity(bar).insert(engine::ChildOf{*control});
        return;
    }

    const float estimate = dfm_scrollbar::estimate_label_block_height(text, FONT_SIZE, box.width);
    dfm_caption_util::upsert_caption_if_changed(commands, l.children, l.captions, l.caption_values, *content,
                                                plain_caption(text));
    if (auto item = q.nodes.get(*content)) {
        auto& node = std::get<1>(*item);
        // The height follows the new text and the width follows the control. Working on a copy
        // keeps the other node fields and avoids a write when the size is the same.
        engine::Node sized = *node;
        sized.width = engine::px(box.width);
        sized.height = engine::px(std::max(estimate, box.height));
        node.set_if_neq(sized);
    }
    auto item = q.contents.get(*content);
    if (!item) return;
    auto& stored = std::get<1>(*item);
    // This check protects the reader's scroll position: the code below returns the view to its
    // default position, which must happen only when another text is shown, not on every run.
    if (stored->text == text) return;
    stored.write().text = text;
    if (auto scroll = q.scrolls.get(stored->viewport)) std::get<1>(*scroll).set_if_neq(engine::ScrollPosition{});
}

void tick_create_ui_labels(engine::Commands commands, CreateScreenInputs in, DescriptionInputs descriptions,
                           LabelQueries labels, DescriptionQueries q,
                           engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                         const yeln_dfm_client::widget::DfmControlOwner&>
                               owned,
                           engine::Query<const engine::BackgroundColor&> backgrounds) {
    if (!in.state || in.state->get() != ClientState::CharacterCreate) return;
    const auto root = in.registry->get_instance(game_keys::HERO_SELECT_FORM);
    if (!root) return;
    // Without the shared resources every lookup runs against this empty bundle. It is static
    // because the reference below may bind to it.
    static const yeln_dfm::DfmResourceBundle NO_TEXTS;
    const auto& bundle = in.shared ? in.shared->bundle : NO_TEXTS;
    const auto& choices = *in.choices;

    for (auto [entity, control, owner] : owned) {
        // The query covers controls of other forms too, so ownership is checked first.
        if (owner.form_root != *root || !control.component_id) continue;
        const std::uint32_t id = *control.component_id;
        // A control without a tag matches neither value and keeps its caption.
        if (std::ranges::find(ARROW_IDS, id) != ARROW_IDS.end() && (control.tag == 0u || control.tag == 1u)) {
            dfm_caption_util::clear_caption_on_control(commands, labels.children, labels.captions, entity);
        }
        if (id == REGION_MARKER && control.tag && *control.tag >= 1 && *control.tag <= 7) {
            if (auto item = q.nodes.get(entity)) {
                // Only markers whose tag matches the chosen region are displayed; the other tags
                // from 1 to 7 are hidden.
                const auto display = *control.tag == region_marker_tag(choices.region_index) ? engine::Display::Flex
                                                                                            : engine::Display::None;
                auto& node = std::get<1>(*item);
                // Reads first and asks for write access only on a real difference, so an unchanged
                // marker is not flagged as modified.
                if (node->display != display) node.write().display = display;
            }
        }
    }

    for (const auto& row : value_labels(choices)) {
        set_label(commands, *root, row.control, text_of(bundle, row.section, row.index), labels);
        // The swatch has no text row of its own; tying it to a single row makes it run once per
        // pass instead of eight times.
        if (row.control != "GenderVal") continue;
        if (const auto swatch =
                dfm_control_query::find_control_by_name(*root, "PanelHairColorVal", labels.children, labels.controls)) {
            const engine::BackgroundColor wanted{hair_color(choices.hair_color_index)};
            const auto current = backgrounds.get(*swatch);
            // Inserts the colour when the swatch has none yet or shows another one, and queues no
            // command otherwise.
            if (!current || **current != wanted) commands.entity(*swatch).insert(wanted);
        }
    }

    // Same wrapping as in value_labels, so the description belongs to the class named in the
    // labels: index 5 gives 3 in both.
    const std::uint32_t clazz = choices.class_index % 3 + 1;
    std::string class_description = text_of(bundle, "classdesc", clazz);
    // A class without a description shows its name in the box instead of leaving it blank.
    if (class_description.empty()) class_description = text_of(bundle, "classid", clazz);
    sync_scrollable_description(commands, *root, "InfoDesc", class_description, descriptions, labels, q);
    sync_scrollable_description(commands, *root, "InfoDescRegion", text_of(bundle, "regiondesc", choices.region_index),
                                descriptions, labels, q);
}

}  // namespace yeln_client::dfm_create_ui
