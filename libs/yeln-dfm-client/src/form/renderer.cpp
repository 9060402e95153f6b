/*
 * Builds the entity tree of a form from its parsed document. The root is spawned first, then each
 * object recursively, as a child of the object that contains it and with a link to the form root.
 * For each control the class decides which components and inner children it gets and may adjust
 * the layout, which is inserted only afterwards. Skin images follow the control's own children and
 * precede its nested objects, so the order of the spawn calls matters. Numbers from the document
 * go through small helpers that deal with missing and out-of-range values.
 */
#include "yeln_dfm_client/form/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/caption_resolve.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/skin_renderer.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/window.hpp"

namespace yeln_dfm_client::form::renderer {

namespace {

using yeln_dfm::DfmObjectNode;
using namespace yeln_dfm_client::widget;

constexpr double MAX_PIXELS = 1'000'000.0;
constexpr engine::gpu::Color TRANSPARENT{0.0, 0.0, 0.0, 0.0};
constexpr float FRAME_BACKING_INSET = 12.0f;
constexpr engine::gpu::Color FRAME_BACKING{0.055, 0.05, 0.045, 1.0};

bool iequals(std::string_view a, std::string_view b) {
    return engine::text::ascii_iequals(a, b);
}

// A missing value matches nothing, not even a list that contains 0.
bool is_one_of(std::optional<std::uint32_t> value, std::initializer_list<std::uint32_t> wanted) {
    return value && std::ranges::find(wanted, *value) != wanted.end();
}

double number_or(const DfmObjectNode& node, std::string_view name, double fallback) {
    return node.get_numeric_property(name).value_or(fallback);
}

bool bool_or(const DfmObjectNode& node, std::string_view name, bool fallback) {
    return node.get_boolean_property(name).value_or(fallback);
}

// Controls with one of these commands draw their own background, so build_control gives them a
// transparent one in place of the flat colour.
bool is_skinned(const DfmObjectNode& node) {
    return node.get_command("BkImage9") || node.get_command("BkImageHorz") || node.get_command("BkImage");
}

bool is_vertical(const DfmObjectNode& node) {
    const auto orientation = node.get_string_property("Orientation");
    // A missing orientation, or another word, means horizontal.
    return orientation && iequals(*orientation, "vertical");
}

// The numbers of the TextColor list, other items skipped.
std::vector<double> text_color_numbers(const DfmObjectNode& node) {
    // Stays empty when the property is missing or is not a list. Since other items are skipped,
    // the positions count numbers only: a word in front of four numbers does not shift them.
    std::vector<double> numbers;
    const auto* value = node.get_property("TextColor");
    if (value == nullptr || value->as_list() == nullptr) return numbers;
    for (const auto& item : *value->as_list()) {
        if (const auto* n = item.as_number()) numbers.push_back(*n);
    }
    return numbers;
}

// A label's own colour skips the list's first number.
std::optional<engine::gpu::Color> label_color(const DfmObjectNode& node) {
    const auto numbers = text_color_numbers(node);
    // Four numbers are needed because the first is passed over: 0, 255, 51, 0 gives red 1.0, green
    // 0.2 and blue 0.0, always opaque.
    if (numbers.size() < 4) return std::nullopt;
    return engine::gpu::Color{numbers[1] / 255.0, numbers[2] / 255.0, numbers[3] / 255.0, 1.0};
}

engine::Node base_node(float left, float top, float width, float height, bool displayed) {
    // Positions are absolute, as the document gives left and top relative to the containing
    // object. A node with display None takes its whole subtree off the screen.
    return engine::Node{.display = displayed ? engine::Display::Flex : engine::Display::None,
                        .position_type = engine::PositionType::Absolute,
                        .left = engine::px(left),
                        .top = engine::px(top),
                        .width = engine::px(width),
                        .height = engine::px(height)};
}

// The object and its subtree are left out of this form.
bool is_dropped(const DfmObjectNode& node, std::string_view form_key,
                std::optional<std::uint32_t> component_id) {
    // All three conditions must hold; an object without a component id is kept, because an empty
    // optional never equals a number.
    return iequals(form_key, "FORMHEROSELECT.DFM") && iequals(node.name, "panel_logo") &&
           component_id == 100u;
}

bool is_clickable_panel(std::string_view form_key, std::optional<std::uint32_t> component_id) {
    // Panels have no interaction by default. The listed pairs of form and component id are the
    // ones that build_control makes pressable.
    return (iequals(form_key, "FORMHEROSELECT.DFM") && component_id == 1110u) ||
           (iequals(form_key, "FORMSHOP.DFM") && component_id == 102u) ||
           (iequals(form_key, "FORMFORGE.DFM") && component_id == 10u);
}

void spawn_caption_child(engine::Commands& commands, engine::Entity control, const DfmObjectNode& node,
                         std::string caption, bool enabled, bool button) {
    DfmCaption component{.text = std::move(caption)};
    // Without a FontSize the caption component keeps its own default size.
    if (const auto size = node.get_numeric_property("FontSize"))
        component.font_size = static_cast<float>(*size);
    component.font = identifier(node.get_numeric_property("Font"));
    // Falls back to opaque white when the node gives fewer than four numbers.
    auto rgba = parse_text_color_rgba(node).value_or(std::array<std::uint8_t, 4>{255, 255, 255, 255});
    // A disabled control keeps its colour and only has its alpha scaled down, so text that was
    // already half clear becomes fainter still.
    if (!enabled) rgba[3] = engine::saturating_round<std::uint8_t>(rgba[3] * double{DISABLED_ALPHA});
    component.color = pack_caption_color(rgba[0], rgba[1], rgba[2], rgba[3]);
    component.no_outline = bool_or(node, "FontNoOutline", false);
    component.alignment = caption_resolve::parse_text_align(node);
    // The same pair of values as caption_variant_for_class: 0 for buttons, 3 for other captions.
    component.variant = button ? 0 : 3;
    // The child covers the whole control, so the alignment stored in the component works against
    // the control's full area.
    commands.spawn(std::move(component),
                   engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(0),
                                .top = engine::px(0),
                                .width = engine::percent(100),
                                .height = engine::percent(100)},
                   engine::ZIndex{CAPTION_Z_INDEX}, engine::ChildOf{control});
}

// The control a label is the caption of (FocusControl, a name or a quoted name).
std::optional<std::string> caption_target(const DfmObjectNode& node) {
    const auto* value = node.get_property("FocusControl");
    if (value == nullptr) return std::nullopt;
    const std::string* name = caption_resolve::text_of(*value);
    if (name == nullptr) return std::nullopt;
    // Blanks around the name are cut off, and a name made of blanks alone counts as no target.
    const std::string_view trimmed = engine::text::trim(*name);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

engine::Text child_text(float size, double alpha) {
    engine::Text text;
    text.font_size = size;
    text.weight = 400;
    text.color = engine::gpu::Color{1.0, 1.0, 1.0, alpha};
    return text;
}

// The class's own components, layout changes and child nodes.
void build_control(engine::Commands& commands, engine::EntityCommands& control, const DfmObjectNode& node,
                   engine::Node& layout, const DfmControl& record, std::string_view form_key,
                   const DfmSpawnContext& context) {
    // Upper-cased once, so the comparisons below ignore how the document spells the class.
    const std::string upper_class = engine::text::ascii_upper(node.class_name);
    const double alpha = record.enabled ? 1.0 : double{DISABLED_ALPHA};
    const engine::Entity id = control.id();
    // Kept as a lambda so the lookup, which may go to the resource bundle, runs only for the
    // classes that show a caption.
    const auto caption = [&] { return get_node_caption(node, form_key, context.bundle); };

    if (upper_class == "GUIEDIT" || upper_class == "GUIEDITX" || upper_class == "GUIEDITNUM" ||
        upper_class == "GUIMEMO") {
        // Taken from the property directly: an edit box starts with the literal text and does not
        // look in the resource bundle.
        const auto text = node.get_string_property("Text");
        control.insert(DfmEdit{.text = text ? std::string(*text) : std::string(),
                               .max_length = identifier(node.get_numeric_property("MaxLength")),
                               .numeric = upper_class == "GUIEDITNUM",
                               .multiline = upper_class == "GUIMEMO"},
                       focus::DfmFocusable{}, engine::Interaction::None,
                       engine::BackgroundColor{TRANSPARENT});
        layout.padding.left = engine::px(6);
        layout.overflow = engine::Overflow::clip();
        layout.align_items = engine::AlignItems::Center;
        layout.justify_content = engine::JustifyContent::FlexStart;
        layout.display = engine::Display::Flex;
        engine::Text shown = child_text(12.0f, alpha);
        // A one-line box keeps a long text on its line, cut at the box's
        // edge; broken into lines it would run out under the box.
        if (upper_class != "GUIMEMO") shown.line_break = engine::text::LineBreak::None;
        commands.spawn(std::move(shown),
                       engine::Node{.width = engine::percent(100), .margin = engine::UiRect::px(0, 0, 2, 0)},
                       engine::ChildOf{id});
    } else if (upper_class == "GUILABEL") {
        auto text = caption();
        // The component is inserted even when no caption was found, with an empty string, so the
        // label can still be recognised as one.
        control.insert(DfmLabel{.caption = text.value_or(std::string()),
                                .font_size = node.get_numeric_property("FontSize"),
                                .text_color = label_color(node),
                                .no_outline = bool_or(node, "FontNoOutline", false),
                                .alignment = caption_resolve::parse_text_align(node)});
        layout.overflow = engine::Overflow::clip();
        // The text is moved out here, so this has to come after the label component has taken its
        // copy.
        if (text) spawn_caption_child(commands, id, node, std::move(*text), record.enabled, false);
        // A label that names another control also gets a button state and an interaction, so that
        // it can be pressed on that control's behalf.
        if (auto target = caption_target(node))
            control.insert(DfmCaptionFor{std::move(*target)}, DfmButtonState{}, engine::Interaction::None);
    } else if (upper_class == "GUIBUTTON") {
        // Having a GroupIndex at all is what counts: a value of 0 also makes the button exclusive.
        const bool has_group = node.get_numeric_property("GroupIndex").has_value();
        // Either property is enough to start the button pressed.
        const bool down = node.get_boolean_property("Down").value_or(false) ||
                          node.get_boolean_property("Selected").value_or(false);
        control.insert(DfmButton{.group_index = identifier(node.get_numeric_property("GroupIndex")),
                                 .allow_all_up = bool_or(node, "AllowAllUp", false),
                                 .exclusive = bool_or(node, "Exclusive", false) || has_group,
                                 .gray_when_up = bool_or(node, "GrayWhenUp", false),
                                 .down = down},
                       DfmButtonState{}, engine::Interaction::None, engine::BackgroundColor{TRANSPARENT});
        if (auto text = caption())
            spawn_caption_child(commands, id, node, std::move(*text), record.enabled, true);
    } else if (upper_class == "GUIREPORT") {
        control.insert(DfmReport{.column_count = engine::saturating_cast<std::uint64_t>(
                                     number_or(node, "ColumnCount", 0.0))},
                       engine::BackgroundColor{TRANSPARENT});
        layout.overflow = engine::Overflow::clip();
    } else if (upper_class == "GUILISTBOX") {
        control.insert(DfmListBox{}, engine::BackgroundColor{TRANSPARENT});
        layout.overflow = engine::Overflow::scroll_y();
    } else if (upper_class == "GUICOMBOBOX") {
        // Only a combo box without a skin gets the flat colour, which would otherwise lie behind
        // the skin images.
        control.insert(
            DfmComboBox{}, DfmButtonState{}, engine::Interaction::None,
            engine::BackgroundColor{is_skinned(node) ? TRANSPARENT : engine::gpu::Color{0.2, 0.2, 0.3, 0.9}});
        layout.padding.left = engine::px(5);
        layout.padding.right = engine::px(5);
        layout.overflow = engine::Overflow::clip();
        layout.align_items = engine::AlignItems::Center;
        layout.display = engine::Display::Flex;
        // Spawned without text. It ignores the pointer, so a press on the words reaches the combo
        // box itself.
        commands.spawn(DfmComboBoxText{}, child_text(11.0f, 1.0), engine::Node{}, engine::Pickable::ignore(),
                       engine::ChildOf{id});
    } else if (upper_class == "GUITRACKBAR") {
        // Without properties the range is 0 to 100 and the handle starts at the low end.
        const DfmTrackBar bar{.min = number_or(node, "Min", 0.0),
                              .max = number_or(node, "Max", 100.0),
                              .position = number_or(node, "Position", 0.0)};
        control.insert(bar, DfmButtonState{}, engine::Interaction::None, engine::BackgroundColor{TRANSPARENT});
        // The handle gets its place as a percentage of the range, so the spawned parts need not
        // know the minimum or maximum.
        spawn_original_trackbar(commands, id, context, bar_percentage(bar.min, bar.max, bar.position),
                                record.enabled);
    } else if (upper_class == "GUISCROLLBAR") {
        control.insert(
            DfmScrollBar{.min = number_or(node, "Min", 0.0),
                         .max = number_or(node, "Max", 100.0),
                         .position = number_or(node, "Position", 0.0),
                         .vertical = is_vertical(node)},
            engine::BackgroundColor{is_skinned(node) ? TRANSPARENT : engine::gpu::Color{0.2, 0.2, 0.2, 0.5}});
    } else if (upper_class == "GUIPROGRESSBAR") {
        const DfmProgressBar bar{.min = number_or(node, "Min", 0.0),
                                 .max = number_or(node, "Max", 100.0),
                                 .value = number_or(node, "Value", 0.0),
                                 .vertical = is_vertical(node)};
        control.insert(bar, engine::BackgroundColor{
                                is_skinned(node) ? TRANSPARENT : engine::gpu::Color{0.15, 0.15, 0.2, 0.9}});
        // Sets the fill's starting size along the bar's direction: a value of 50 in a range of 0
        // to 200 fills 25 percent of the height or the width.
        const float p = bar_percentage(bar.min, bar.max, bar.value);
        commands.spawn(ProgressBarFill{}, engine::BackgroundColor{engine::gpu::Color{0.0, 0.7, 1.0, 1.0}},
                       bar.vertical
                           ? engine::Node{.width = engine::percent(100), .height = engine::percent(p)}
                           : engine::Node{.width = engine::percent(p), .height = engine::percent(100)},
                       engine::ChildOf{id});
    } else {
        // Panels end up here, and so does every class not named above. Such an object still gets a
        // node, so its children are built and placed as usual.
        control.insert(engine::BackgroundColor{TRANSPARENT});
        if (is_clickable_panel(form_key, record.component_id)) {
            control.insert(DfmButtonState{}, engine::Interaction::None);
        }
    }
}

}  // namespace

float pixel_length(std::optional<double> value, float fallback) {
    // A missing value takes the fallback, but NaN gives 1, the smallest length allowed. Other
    // values are clamped and then rounded: -5 becomes 1 and 20.5 becomes 21.
    if (!value || std::isnan(*value)) return value ? 1.0f : fallback;
    return static_cast<float>(std::round(std::clamp(*value, 1.0, MAX_PIXELS)));
}

float pixel_position(std::optional<double> value) {
    // Missing and NaN both mean 0. Unlike a length, a position may be negative, so -2.5 is kept
    // and rounded to -3.
    if (!value || std::isnan(*value)) return 0.0f;
    return static_cast<float>(std::round(std::clamp(*value, -MAX_PIXELS, MAX_PIXELS)));
}

std::optional<std::uint32_t> identifier(std::optional<double> value) {
    // Missing stays apart from 0, which matters to callers that test for a tag or group of 0.
    if (!value) return std::nullopt;
    return engine::saturating_cast<std::uint32_t>(*value);
}

float bar_percentage(double min, double max, double position) {
    // Written as a negated comparison so that a NaN limit is caught along with an empty or
    // reversed range, before the division below.
    if (!(max > min)) return 0.0f;
    const double p = (position - min) / (max - min) * 100.0;
    // A NaN position passes the range test and would also pass through clamp, so it is turned into
    // 0 here.
    if (std::isnan(p)) return 0.0f;
    return static_cast<float>(std::clamp(p, 0.0, 100.0));
}

std::optional<std::array<std::uint8_t, 4>> parse_text_color_rgba(const DfmObjectNode& node) {
    const auto numbers = text_color_numbers(node);
    // Fewer than four numbers count as no colour at all, and numbers after the fourth are ignored.
    // The first four are read as red, green, blue and alpha, which differs from label_color.
    if (numbers.size() < 4) return std::nullopt;
    std::array<std::uint8_t, 4> rgba{};
    for (std::size_t i = 0; i < 4; ++i) rgba[i] = engine::saturating_cast<std::uint8_t>(numbers[i]);
    return rgba;
}

std::optional<std::string> get_node_caption(const DfmObjectNode& node, std::string_view form_key,
                                            const yeln_dfm::DfmResourceBundle* bundle) {
    const auto component_id = identifier(node.get_numeric_property("ComponentId"));
    const auto tag = identifier(node.get_numeric_property("Tag"));
    // Has to come before the property lookup: these controls, when their tag is 0 or 1, show no
    // caption even if the document gives them one. A control without a tag is not affected.
    if (iequals(form_key, "FORMHEROSELECT.DFM") && tag && *tag < 2 &&
        is_one_of(component_id, {2113, 2123, 2133, 2143, 2153, 2163, 2173})) {
        return std::nullopt;
    }
    // Caption goes before Text, and an empty value counts as missing.
    for (const std::string_view property : {"Caption", "Text"}) {
        const auto text = node.get_string_property(property);
        if (text && !text->empty()) return std::string(*text);
    }
    // The resource commands can only be followed with a bundle; with a null one the literal
    // properties are the only source.
    if (bundle != nullptr) return caption_resolve::resolve_node_caption(node, *bundle);
    return std::nullopt;
}

// Framed panels (a form's frame, or a panel skinned with one) get a dark
// inner fill behind their controls. It is opaque: the frame's middle may be
// half clear, and nothing of the world (a body, a nameplate) is to show
// through a panel among its words.
static void spawn_frame_backing(engine::Commands& commands, engine::Entity host, const DfmObjectNode& object) {
    const auto* frame = object.get_command("BkImage9");
    // Without a frame image whose first argument is a string there is nothing to recognise, so no
    // backing is made.
    if (!frame || frame->arguments.empty()) return;
    const auto* texture = frame->arguments[0].as_string();
    if (!texture) return;
    std::string name = *texture;
    // form_key_of_path splits at backslashes only, so forward slashes are converted first:
    // ui/GcForm.dds ends up as GCFORM.DDS.
    std::ranges::replace(name, '/', '\\');
    name = lifecycle::form_key_of_path(name);
    // One test is a prefix and covers a family of textures; the other must match the whole file
    // name.
    if (!name.starts_with("GCFORMIMG") && name != "GCFORM.DDS") return;
    // Fixed by its four sides with no size of its own, so it follows the host when that is
    // resized. The negative z draws it behind the host's other children, whenever it is spawned.
    commands.spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(FRAME_BACKING_INSET),
                                .right = engine::px(FRAME_BACKING_INSET),
                                .top = engine::px(FRAME_BACKING_INSET),
                                .bottom = engine::px(FRAME_BACKING_INSET)},
                   engine::BackgroundColor{FRAME_BACKING}, engine::ZIndex{-1}, engine::ChildOf{host});
}

void spawn_node(engine::Commands& commands, engine::Entity parent, engine::Entity form_root,
                const DfmObjectNode& node, std::string_view form_key, const DfmSpawnContext& context) {
    // Filled before the drop test, which needs the component id, and used further down for the
    // layout, the skin and the special cases.
    const DfmControl record{.class_name = node.class_name,
                            .name = node.name,
                            .component_id = identifier(node.get_numeric_property("ComponentId")),
                            .tag = identifier(node.get_numeric_property("Tag")),
                            .enabled = bool_or(node, "Enabled", true),
                            .visible = bool_or(node, "Visible", true)};
    // Returns before anything is spawned, and as the children are visited further down, the whole
    // subtree goes with it.
    if (is_dropped(node, form_key, record.component_id)) return;

    float width = pixel_length(node.get_numeric_property("Width"), CONTROL_DEFAULT_WIDTH);
    // This one panel gets a fixed width in place of the document's. The form key is compared
    // exactly, which works because spawn_form passes it in upper case.
    if (form_key == "FORMPET.DFM" && iequals(node.name, "panel2") && record.component_id == 30u &&
        record.tag == 2u) {
        width = 485.0f;
    }
    const float height = pixel_length(node.get_numeric_property("Height"), CONTROL_DEFAULT_HEIGHT);
    engine::Node layout = base_node(pixel_position(node.get_numeric_property("Left")),
                                    pixel_position(node.get_numeric_property("Top")), width, height, record.visible);

    // The owner is the form root at every depth, while ChildOf names the direct parent, so a
    // deeply nested control can reach its form in one step.
    auto control = commands.spawn(record, DfmControlOwner{form_root}, engine::ChildOf{parent});
    build_control(commands, control, node, layout, record, form_key, context);
    // Inserted only now because build_control changes padding, overflow and alignment on this
    // local copy; an earlier insert would miss those changes.
    control.insert(std::move(layout));
    // Skin images of the control come between its own children and its objects.
    skin_renderer::spawn_skin_for_node(commands, control.id(), node, context, !record.enabled);
    // Calls itself with this control as the parent, while form root, key and context pass down
    // unchanged.
    for (const auto& child : node.children)
        spawn_node(commands, control.id(), form_root, child, form_key, context);
    // After its objects, so the control's children keep their order; drawn first by its z.
    if (width > 2.0f * FRAME_BACKING_INSET && height > 2.0f * FRAME_BACKING_INSET)
        spawn_frame_backing(commands, control.id(), node);
    // These panels get extra controls that are not in the document. They are added last and so
    // follow the panel's own objects; which set is added depends on the tag, 0 or 5.
    if (iequals(form_key, "FORMOPTIONPLUS.DFM") && record.component_id == 200u && record.tag) {
        if (*record.tag == 0) spawn_window_mode_restart_warning(commands, control.id(), form_root);
        if (*record.tag == 5) spawn_synthetic_performance_controls(commands, control.id(), form_root, context);
    }
}

engine::Entity spawn_form(engine::Commands& commands, const yeln_dfm::DfmDocument& document, bool is_window,
                          const DfmSpawnContext& context) {
    const DfmObjectNode& root = document.root;
    // Made by the same function as the registry's keys, so the name stored on the root finds its
    // record there.
    const std::string form_key = lifecycle::form_key_of_path(document.path);
    // A form can be dragged and closed with Escape unless its document says otherwise, and stays
    // on top only when asked to. The root is always displayed, as its Visible property is not read
    // here.
    auto form = commands.spawn(
        lifecycle::DfmFormRoot{form_key, engine::text::ascii_upper(root.name), is_window},
        window::DfmWindowCapabilities{.can_drag = bool_or(root, "CanDrag", true),
                                      .escapable = bool_or(root, "Escapable", true),
                                      .stay_on_top = bool_or(root, "StayOnTop", false)},
        base_node(pixel_position(root.get_numeric_property("Left")),
                  pixel_position(root.get_numeric_property("Top")),
                  pixel_length(root.get_numeric_property("Width"), FORM_DEFAULT_WIDTH),
                  pixel_length(root.get_numeric_property("Height"), FORM_DEFAULT_HEIGHT), true),
        engine::BackgroundColor{TRANSPARENT});
    // A window takes every press inside its frame: nothing of a window below
    // it is hovered, pressed, focused or clicked through it. The HUD forms
    // spawned at start-up keep letting the pointer through their empty parts.
    if (is_window) form.insert(engine::Pickable{});

    spawn_frame_backing(commands, form.id(), root);
    // Disabled only when the property is present and false; a missing one does not equal false, so
    // the form is drawn as enabled.
    skin_renderer::spawn_skin_for_node(commands, form.id(), root, context,
                                       root.get_boolean_property("Enabled") == std::optional<bool>(false));
    // For the top-level objects the form is both the parent and the owner.
    for (const auto& child : root.children)
        spawn_node(commands, form.id(), form.id(), child, form_key, context);
    return form.id();
}

}  // namespace yeln_dfm_client::form::renderer
