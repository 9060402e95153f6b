/*
 * Fills each open FORMCLASS.DFM form once per frame. One walk over the form's descendants sets
 * captions, pressed buttons and tab visibility by component id and tag, and remembers the title,
 * description and picture controls by name. Those three are then written from the viewed class,
 * which is read from DfmSkillState along with the family tab. The description builds its scroll
 * viewport under its control once, and later frames only update the text and size there. Button
 * states and visibility are written only where they differ, so a frame without changes does not
 * flag them.
 */
#include "skills/dfm_skill_ui.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "engine/app/schedule.hpp"
#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "forms/dfm_caption_util.hpp"
#include "forms/dfm_scrollbar.hpp"
#include "skills/skill_nodes.hpp"
#include "statics/dds_images.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_dfm_client/tahoma_font.hpp"

namespace yeln_client::dfm_skill_ui {

namespace {

namespace widget = yeln_dfm_client::widget;
using widget::pack_caption_color;

// Component ids by which the walk in sync_class_form recognises controls; the control's tag then
// says which class, tab or strip it stands for.
constexpr std::uint32_t HEADING = 50, FAMILY_PANEL = 100, FAMILY_TAB = 200, CLASS_BUTTON = 5555, TAB_STRIP = 6666;
const std::uint32_t WHITE = pack_caption_color(255, 255, 255, 255);

// Zero and negative ids become 1, so an unset class is treated as class 1 and the cast to unsigned
// never wraps: -1 gives 1, 11 gives 11.
std::uint32_t at_least_one(std::int32_t v) { return v <= 0 ? 1 : static_cast<std::uint32_t>(v); }

// Every descendant of the root (not the root), children in order, depth first from the top of a stack.
std::vector<engine::Entity> descendants(engine::Entity root, const ClassWindowQueries& q) {
    // Children are listed when their parent is popped, so siblings stay in order but the last
    // sibling's subtree is expanded first. A root with children A and B, each with one child,
    // gives A, B, B's child, A's child. The first match by name in sync_class_form depends on this
    // order.
    std::vector<engine::Entity> out, stack{root};
    while (!stack.empty()) {
        const engine::Entity e = stack.back();
        stack.pop_back();
        if (const auto kids = q.children.get(e))
            for (const engine::Entity child : (*kids)->entities()) {
                out.push_back(child);
                stack.push_back(child);
            }
    }
    return out;
}

widget::DfmCaption caption_of(std::string text, std::uint8_t variant, std::uint8_t alignment, std::uint32_t colour,
                              std::optional<float> font_size = std::nullopt) {
    widget::DfmCaption c;
    c.text = std::move(text);
    c.font_size = font_size;
    c.variant = variant;
    c.alignment = alignment;
    c.color = colour;
    return c;
}

void caption(engine::Commands& commands, ClassWindowQueries& q, engine::Entity control, std::string text,
             std::uint8_t variant, std::uint8_t alignment, std::uint32_t colour,
             std::optional<float> font_size = std::nullopt) {
    dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.caption_entities, q.captions, control,
                                                caption_of(std::move(text), variant, alignment, colour, font_size));
}

// Gives nothing when the catalog, its archives or the file is absent, which the caller answers
// with a plain caption.
std::optional<engine::Handle<engine::Image>> load_scrollbar_skin(ClassWindowResources& r) {
    if (!r.catalog || !r.catalog->archives) return std::nullopt;
    const auto bytes = r.catalog->archives->read_file_by_path(CLASS_DESC_SCROLLBAR_SKIN);
    if (!bytes) return std::nullopt;
    // The image assets are taken for writing only here, after the file was found, so frames
    // without the skin do not flag them as changed. The span only borrows the bytes, which outlive
    // the call.
    return dds_images::dds_to_engine_image_addressed_with_format(
        std::span<const std::uint8_t>(bytes->data(), bytes->size()), r.images.write(), 3, 3,
        engine::gpu::TextureFormat::Rgba8UnormSrgb, dds_images::DdsSource{&*r.catalog->archives, CLASS_DESC_SCROLLBAR_SKIN});
}

// How tall the description's content must be to hold its caption: the
// estimate, or more where the caption's word wrapping draws more lines than
// it counts (the last lines would lie out of the scroll's reach).
float class_desc_content_height(const std::string& text, float width) {
    const float estimate = dfm_scrollbar::estimate_label_block_height(text, CLASS_DESC_FONT_SIZE, width);
    // Variant, alignment and font size must stay the same as in the captions
    // sync_class_description puts on the content node; otherwise the lines counted here would wrap
    // differently from the ones drawn.
    const auto style = caption_of(text, 3, 0, WHITE, CLASS_DESC_FONT_SIZE);
    // A height far beyond the text's, so the rasteriser wraps it as it draws it.
    constexpr std::uint32_t UNBOUNDED = 1u << 20;
    const auto lines = yeln_dfm_client::tahoma_font::caption_lines(
        yeln_dfm_client::tahoma_font::decode_utf8(text), style, engine::saturating_round<std::uint32_t>(width),
        UNBOUNDED, false);
    // Labels draw their lines 1.25 font sizes apart, as the estimate counts them.
    return std::max(estimate, static_cast<float>(lines.size()) * 1.25f * CLASS_DESC_FONT_SIZE);
}

engine::Node content_node(float width, float height) {
    return engine::Node{.width = engine::px(width), .height = engine::px(height)};
}

// The class description in a scrolling viewport beside a skinned scrollbar,
// built once per opened window; a plain caption while the skin is missing.
void sync_class_description(engine::Commands& commands, engine::Entity control, std::string text,
                            ClassWindowResources& r, ClassWindowQueries& q) {
    ClassDescBox box;
    if (const auto node = q.nodes.get(control)) box = class_desc_box((**node).width, (**node).height);
    const float content_height = class_desc_content_height(text, box.width);

    // The marker on the control says that the viewport, content and scrollbar were already built,
    // so from then on only the text and its size are updated here.
    if (q.desc_viewports.get(control)) {
        // The content node sits below the viewport, not directly below the control, so the search
        // covers all descendants.
        const auto content = skill_nodes::find_descendant(control, q.children,
                                                          [&](engine::Entity e) { return q.desc_contents.get(e).has_value(); });
        if (!content) {
            caption(commands, q, control, std::move(text), 3, 0, WHITE);
            return;
        }
        caption(commands, q, *content, std::move(text), 3, 0, WHITE, CLASS_DESC_FONT_SIZE);
        if (auto node = q.nodes.get(*content)) {
            // Another class's text can be longer or shorter, so the height is set anew each time.
            // Working on a copy with set_if_neq keeps the node unflagged while the same class
            // stays in view.
            engine::Node sized = **node;
            sized.width = engine::px(box.width);
            sized.height = engine::px(content_height);
            node->set_if_neq(sized);
        }
        return;
    }

    if (!r.scroll_setup->skin) {
        auto skin = load_scrollbar_skin(r);
        if (!skin) {
            // The text still shows, without scrolling; the skin is tried again next frame.
            caption(commands, q, control, std::move(text), 3, 0, WHITE);
            return;
        }
        // Stored only after a successful load, so the resource never holds an empty result that
        // would stop later attempts.
        r.scroll_setup.write().skin = *skin;
    }
    // A plain caption from a frame without the skin would show under the viewport.
    dfm_caption_util::clear_caption_on_control(commands, q.children, q.caption_entities, control);
    // Commands are applied after this system, so the marker is seen from the next run on; it keeps
    // that run from building a second viewport.
    commands.entity(control).insert(ClassDescViewport{});
    engine::Node viewport_node{.width = engine::px(box.width), .height = engine::px(box.height)};
    // Only the vertical axis scrolls; the text is already wrapped to the box's width.
    viewport_node.overflow = {engine::OverflowAxis::Visible, engine::OverflowAxis::Scroll};
    const engine::Entity viewport = commands
                                        .spawn(ClassDescScrollHost{}, std::move(viewport_node), engine::ScrollPosition{},
                                               dfm_scrollbar::VerticalScrollViewport{}, engine::ZIndex{80},
                                               engine::ChildOf{control})
                                        .id();
    // The first frame's text goes on with the node: the commands land after this system.
    commands.spawn(ClassDescContent{}, content_node(box.width, content_height),
                   caption_of(std::move(text), 3, 0, WHITE, CLASS_DESC_FONT_SIZE), engine::ChildOf{viewport});
    // class_desc_box takes the bar's width and 2 px off the control's width, so a bar starting at
    // box.width + 2 ends at the control's right edge, unless the minimum text width of 40 applied.
    const engine::Entity bar =
        dfm_scrollbar::spawn_vertical_scrollbar(commands, viewport, *r.scroll_setup->skin, box.width + 2.0f, 0.0f, box.height);
    // The bar belongs to the control and not to the viewport, so it stays in place while the text
    // scrolls.
    commands.entity(bar).insert(engine::ChildOf{control});
}

// Compares before writing, because write() flags the button as changed and this runs every frame.
// An entity without a button is skipped.
void set_down(ClassWindowQueries& q, engine::Entity e, bool down) {
    if (auto b = q.buttons.get(e); b && (**b).down != down) b->write().down = down;
}

// Shown always means Flex: a control brought back here becomes a flex node whatever display it had
// before. Display::None also takes the hidden control out of the layout.
void set_shown(ClassWindowQueries& q, engine::Entity e, bool shown) {
    const engine::Display wanted = shown ? engine::Display::Flex : engine::Display::None;
    if (auto n = q.nodes.get(e); n && (**n).display != wanted) n->write().display = wanted;
}

// The fallback is used both when the shared resources are absent and when they hold no text for
// this section and index.
std::string localized(const ClassWindowResources& r, std::string_view section, std::uint32_t index,
                      std::string_view fallback) {
    if (r.shared)
        if (const auto found = r.shared->bundle.resolve(section, index)) return std::string(*found);
    return std::string(fallback);
}

// Needs r.shared to be present, since the bundle is taken from it unchecked; tick_skill_ui makes
// sure of that before calling.
void sync_class_form(engine::Commands& commands, engine::Entity root, ClassWindowResources& r, ClassWindowQueries& q) {
    const auto& state = *r.skills;
    const std::uint32_t A = at_least_one(state.active_class);
    // The tab is brought into 0 to 3, with 3 standing for a negative value too: -1 gives 3, 0
    // gives 0, 7 gives 3. As the tab button tagged 3 is hidden below, no visible tab button is
    // pressed when the result is 3.
    const std::uint32_t T = state.family_tab < 0 ? 3u : std::min<std::uint32_t>(static_cast<std::uint32_t>(state.family_tab), 3u);
    const auto lineage = yeln_dfm_client::skill_data::class_lineage(at_least_one(state.character_class));
    const auto& bundle = r.shared->bundle;

    // Panels are only collected during the walk, because whether they may be switched depends on
    // finding one that carries the current tab.
    std::vector<engine::Entity> panels;
    bool panel_with_tab = false;
    engine::Entity title{}, description{}, picture{};
    bool has_title = false, has_description = false, has_picture = false;
    for (const engine::Entity e : descendants(root, q)) {
        const auto c = q.controls.get(e);
        if (!c) continue;
        const widget::DfmControl& control = std::get<0>(*c);
        const widget::DfmLabel* label = std::get<1>(*c);
        const auto id = control.component_id;
        if (id == HEADING) {
            // A label set on the control itself wins over the localised text, and "Class" is the
            // last resort.
            const std::string text = label && !label->caption.empty() ? label->caption
                                                                      : localized(r, "uiskill", 2, "Class");
            caption(commands, q, e, text, 2, 0, pack_caption_color(244, 225, 179, 255));
        } else if (id == FAMILY_TAB && control.tag) {
            // Tag 3 is hidden, and the next branch takes only tags below 3 because FALLBACK has
            // three entries. Tag 1, for example, reads entry 151 of "sk_attr" and falls back to
            // "Basic Skills".
            if (*control.tag == 3) {
                set_shown(q, e, false);
            } else if (*control.tag < 3) {
                static constexpr const char* FALLBACK[] = {"Attributes", "Basic Skills", "Primary Skills"};
                set_down(q, e, *control.tag == T);
                caption(commands, q, e, localized(r, "sk_attr", 150 + *control.tag, FALLBACK[*control.tag]), 0, 1,
                        WHITE);
            }
        } else if (id == FAMILY_PANEL) {
            panels.push_back(e);
            // The tag is optional, and an empty one equals no number, so an untagged panel never
            // counts as the tab's panel.
            panel_with_tab = panel_with_tab || control.tag == T;
        } else if (id == CLASS_BUTTON && control.tag) {
            set_down(q, e, *control.tag == A);
            caption(commands, q, e, yeln_dfm_client::skill_data::resolve_class_name(bundle, *control.tag), 0, 1,
                    class_button_colour(*control.tag, A, lineage));
        } else if (id == TAB_STRIP && control.tag && *control.tag >= 1 && *control.tag <= 3) {
            // One row per strip, picked by tag - 1; the range check in the condition keeps the
            // index inside the table.
            static constexpr float STRIP[3][4] = {{6, 146, 56, 24}, {64, 146, 72, 24}, {126, 146, 90, 24}};
            const auto& s = STRIP[*control.tag - 1];
            skill_nodes::set_absolute_px(q.nodes, e, s[0], s[1], s[2], s[3]);
        }
        const auto named = [&](std::string_view n) { return engine::text::ascii_iequals(control.name, n); };
        // The first match in walk order is kept for each of the three; later controls with the
        // same or the alternative name are ignored. Letter case in the name does not matter.
        if (!has_title && (named("LabelClassTitle") || named("LabelOneClass"))) title = e, has_title = true;
        if (!has_description && (named("InfoJobDesc") || named("Info4"))) description = e, has_description = true;
        if (!has_picture && named("Panel2")) picture = e, has_picture = true;
    }
    // When no panel carries the current tab, all panels keep their visibility instead of being
    // hidden together. With tab 3 and panels tagged 0 to 2, nothing is switched.
    if (panel_with_tab)
        for (const engine::Entity p : panels) {
            const auto c = q.controls.get(p);
            set_shown(q, p, c && std::get<0>(*c).tag == T);
        }
    const std::string class_name = yeln_dfm_client::skill_data::resolve_class_name(bundle, A);
    if (has_title) caption(commands, q, title, "-- " + class_name + " --", 3, 1, WHITE);
    if (has_description)
        sync_class_description(commands, description, yeln_dfm_client::skill_data::resolve_class_description(bundle, A),
                               r, q);
    if (!has_picture) return;
    std::optional<engine::Handle<engine::Image>> image;
    if (r.catalog && r.catalog->archives) {
        const std::string path = "INTERFACE\\GCGENERAL\\" + class_picture_file(A);
        // Taken past change detection, so the lookup made on every frame does not mark the atlas
        // cache as changed.
        auto& atlas = r.atlas.bypass_change_detection();
        // The opaque cropped form is preferred; the ordinary load is tried only when that gives
        // nothing.
        image = atlas.load_opaque_cropped(path, *r.catalog->archives, r.images.write());
        if (!image) image = atlas.load(path, *r.catalog->archives, r.images.write());
    }
    // The picture shows the viewed class alone: the name stands in for a
    // missing picture, and another class's picture or name never stays.
    std::vector<engine::Entity> pictures;
    // Only direct children with an ImageNode count as pictures, so a caption child is left alone
    // here and handled by the caption helpers.
    if (const auto kids = q.children.get(picture))
        for (const engine::Entity child : (*kids)->entities())
            if (q.images.contains(child)) pictures.push_back(child);
    if (!image) {
        for (const engine::Entity old : pictures) commands.entity(old).despawn();
        caption(commands, q, picture, class_name, 3, 1, WHITE);
        return;
    }
    dfm_caption_util::clear_caption_on_control(commands, q.children, q.caption_entities, picture);
    // An existing picture is reused by swapping its handle, and only when it differs, so viewing
    // the same class does not touch the image node.
    if (!pictures.empty()) {
        if (auto shown = q.images.get(pictures.front()); shown && (**shown).image != *image)
            shown->write().image = *image;
        return;
    }
    // Reached only while the control has no picture child. The size in percent makes the picture
    // follow the control's size.
    commands.spawn(engine::ImageNode(*image),
                   engine::Node{.width = engine::percent(100), .height = engine::percent(100)},
                   engine::ChildOf{picture});
}

}  // namespace

// The viewed class is tested first, so it keeps its own colour even when it is in the lineage.
// With 11 viewed and a lineage of 1 and 11, button 11 gets 255, 246, 212, button 1 gets 247, 217,
// 143 and button 21 is white.
std::uint32_t class_button_colour(std::uint32_t class_id, std::uint32_t viewed,
                                  std::span<const std::uint32_t> own_lineage) {
    if (class_id == viewed) return pack_caption_color(255, 246, 212, 255);
    if (std::ranges::find(own_lineage, class_id) != own_lineage.end()) return pack_caption_color(247, 217, 143, 255);
    return WHITE;
}

// Both sizes must be in pixels: a single percent or auto value gives the fixed box for both axes.
// The minimum applies to the width only; the height is passed on as it is.
ClassDescBox class_desc_box(const engine::Val& width, const engine::Val& height) {
    if (width.kind != engine::Val::Kind::Px || height.kind != engine::Val::Kind::Px) return {199.0f, 450.0f};
    return {std::max(width.value - dfm_scrollbar::BAR_WIDTH - 2.0f, 40.0f), height.value};
}

// Pads to at least five digits and never cuts: 7 gives SLV_00007.DDS, 123456 gives SLV_123456.DDS.
std::string class_picture_file(std::uint32_t class_id) { return fmt::format("SLV_{:05}.DDS", class_id); }

void tick_skill_ui(engine::Commands commands, ClassWindowResources r, ClassWindowQueries q) {
    // With no shared resources or an empty bundle the form is left as it stands, since names and
    // descriptions are resolved from that bundle.
    if (!r.shared || r.shared->bundle.sections.empty()) return;
    for (auto [root, form] : q.roots)
        if (form.form_name == "FORMCLASS.DFM") sync_class_form(commands, root, r, q);
}

void add_systems(engine::App& app) {
    // tick_skill_ui takes this resource as a required one, so it has to exist before the system
    // first runs.
    app.init_resource<ClassDescScrollSetup>();
    app.add_systems(engine::Update, tick_skill_ui);
}

}  // namespace yeln_client::dfm_skill_ui
