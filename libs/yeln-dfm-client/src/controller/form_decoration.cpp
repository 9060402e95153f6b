/*
 * Puts the window title and the control captions on the entities of a form and keeps them current.
 * Three systems, for roots not yet decorated, for forms just opened and for changed shared
 * resources, all run populate_form_labels, which gathers texts from the form document and the
 * caption tables, picks one per control with choose_caption and applies it. The work can be
 * repeated on the same form, because apply_caption reuses a caption that is already there instead
 * of adding another. Control names are raised to upper case on both sides before they are matched.
 */
#include "yeln_dfm_client/controller/form_decoration.hpp"

#include <algorithm>
#include <cstdint>

#include "engine/app/schedule.hpp"
#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/unicode/unicode.hpp"
#include "yeln_dfm/parser.hpp"
#include "yeln_dfm_client/controller/form_caption_specs.hpp"
#include "yeln_dfm_client/form/caption_resolve.hpp"

namespace yeln_dfm_client::controller::form_decoration {

namespace {

struct TitleRow {
    std::string_view form;
    std::string_view section;
    std::uint32_t index;
};

// One row per form: form_window_title_caption stops at the first match, so a second row for a form
// would not be read.
constexpr TitleRow TITLE_ROWS[] = {
    {"FORMACHIEVEMENT.DFM", "FormAchievement", 0},
    {"FORMACTIVITY.DFM", "uicaption", 20},
    {"FORMARMYMANAGE.DFM", "FormArmyManage", 0},
    {"FORMAUTOREPLY.DFM", "uicaption", 10},
    {"FORMBACKPACK.DFM", "uicaption", 101},
    {"FORMBACKPACKEX.DFM", "uicaption", 101},
    {"FORMBACKPACKEX2.DFM", "uicaption", 101},
    {"FORMBUYCRYSTAL.DFM", "uicaption", 127},
    {"FORMCHATROOM.DFM", "uicaption", 16},
    {"FORMDAILYQUEST.DFM", "uicaption", 116},
    {"FORMDOEMOTION.DFM", "uicaption", 107},
    {"FORMEMOTE.DFM", "uicaption", 107},
    {"FORMEQUIP.DFM", "uicaption", 100},
    {"FORMESCMENU.DFM", "uicaption", 104},
    {"FORMFORGE.DFM", "uicaption", 122},
    {"FORMFORUM.DFM", "FormForum", 0},
    {"FORMHEROLOG.DFM", "FormHeroLog", 0},
    {"FORMINTRODUCTION.DFM", "uicaption", 11},
    {"FORMLADDER.DFM", "uicaption", 12},
    {"FORMLOGINMSG.DFM", "uicaption", 21},
    {"FORMMAIL.DFM", "uicaption", 123},
    {"FORMMAP.DFM", "uicaption", 7},
    {"FORMMSN.DFM", "uicaption", 106},
    {"FORMOPTIONPLUS.DFM", "uicaption", 117},
    {"FORMP2P.DFM", "uicaption", 112},
    {"FORMPET.DFM", "uicaption", 103},
    {"FORMPLAYERBROWSE.DFM", "uicaption", 118},
    {"FORMQUEST.DFM", "uicaption", 105},
    {"FORMSK2.DFM", "uicaption", 102},
    {"FORMSPCTRL.DFM", "uicaption", 110},
    {"FORMSTALL.DFM", "uicaption", 108},
    {"FORMWATCHPLAYER.DFM", "uicaption", 111},
    {"FORMWORLDMAP.DFM", "uicaption", 109},
};

constexpr std::uint32_t SLOT_COMPONENT_IDS[] = {2113, 2123, 2133, 2143, 2153, 2163, 2173};

// Only tags 0 and 1 count: component 2113 with tag 1 is a slot, with tag 2 it is not, and a
// missing id or tag never is.
bool is_slot(std::optional<std::uint32_t> component_id, std::optional<std::uint32_t> tag) {
    return component_id && tag && *tag < 2 && std::ranges::find(SLOT_COMPONENT_IDS, *component_id) != std::end(SLOT_COMPONENT_IDS);
}

// The property is a double and may be negative or too large; a plain cast would then be undefined
// behavior, so the value is saturated instead.
std::optional<std::uint32_t> clamped_id(std::optional<double> value) {
    if (!value) return std::nullopt;
    return engine::saturating_cast<std::uint32_t>(*value);
}

bool no_outline_of(const yeln_dfm::DfmObjectNode& node) {
    return node.get_boolean_property("FontNoOutline").value_or(false);
}

std::optional<float> font_size_of(const yeln_dfm::DfmObjectNode& node) {
    const auto size = node.get_numeric_property("FontSize");
    return size ? std::optional(static_cast<float>(*size)) : std::nullopt;
}

DfmCaption to_caption(const ResolvedCaption& c) {
    return DfmCaption{.text = c.text,
                      .font_size = c.font_size,
                      .font = std::nullopt,
                      .color = c.color,
                      .no_outline = c.no_outline,
                      .alignment = c.alignment,
                      .variant = c.variant};
}

// The keyed tables hold neither a font size nor an outline flag, so the size stays unset and
// no_outline is false.
ResolvedCaption from_keyed(const form_caption_specs::KeyedCaption& keyed, std::uint8_t alignment) {
    return {keyed.text, std::nullopt, keyed.color, false, alignment, keyed.variant};
}

std::uint8_t alignment_for_variant(std::uint8_t variant) {
    return variant < 2 ? 1 : 0;
}

// Absolute and full width, so the caption lies over its parent and takes no part in the layout of
// the other children.
engine::Node caption_layout(engine::Val top, engine::Val height) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(0),
                        .top = top,
                        .width = engine::percent(100),
                        .height = height};
}

// The caption a control gets, by the first rule that gives one.
std::optional<ResolvedCaption> choose_caption(const CollectedControl& control, const NameCaptions& names,
                                              const form_caption_specs::ComponentTagCaptions& by_tag,
                                              const form_caption_specs::ComponentCaptions& by_component) {
    // The pointer leads into by_tag, which has to outlive its use; it is null when the control
    // lacks an id or a tag, or has no row.
    const auto keyed_by_tag = [&]() -> const form_caption_specs::KeyedCaption* {
        if (!control.component_id || !control.tag) return nullptr;
        const auto it = by_tag.find({*control.component_id, *control.tag});
        return it == by_tag.end() ? nullptr : &it->second;
    };
    // A slot skips the captions by name and by component. On FORMHEROSELECT.DFM its tag row is
    // empty, which ends in clear_caption; on a form without such a row it goes on to the control's
    // own label.
    const bool slot = is_slot(control.component_id, control.tag);
    if (slot) {
        if (const auto* keyed = keyed_by_tag()) return from_keyed(*keyed, 1);
    } else {
        // The order decides which source wins: name, then component and tag, then component alone.
        // The first hit ends the search even if its text is empty.
        if (const auto it = names.find(control.name); it != names.end()) return it->second;
        if (const auto* keyed = keyed_by_tag()) return from_keyed(*keyed, alignment_for_variant(keyed->variant));
        if (control.component_id) {
            if (const auto it = by_component.find(*control.component_id); it != by_component.end())
                return from_keyed(it->second, alignment_for_variant(it->second.variant));
        }
    }
    // An empty label gives no caption at all, so the caller leaves the control alone; an empty
    // text returned by a rule above makes it clear the control.
    if (!control.label || control.label->caption.empty()) return std::nullopt;
    return ResolvedCaption{
        .text = control.label->caption,
        .font_size = control.label->font_size ? std::optional(static_cast<float>(*control.label->font_size))
                                              : std::nullopt,
        .color = WHITE,
        .no_outline = control.label->no_outline,
        .alignment = control.label->alignment,
        .variant = static_cast<std::uint8_t>(engine::text::ascii_iequals(control.class_name, "GUIButton") ? 0 : 3)};
}

// Looks at direct children only, so captions of controls nested deeper are not touched.
template <class F>
void for_each_caption_child(engine::Entity entity, const ChildLists& children, const CaptionEntities& captions,
                            F&& f) {
    const auto kids = children.get(entity);
    if (!kids) return;
    for (const engine::Entity child : **kids) {
        if (captions.contains(child)) f(child);
    }
}

}  // namespace

std::uint32_t caption_color_from_form_color(double value) {
    const std::uint32_t c = engine::saturating_cast<std::uint32_t>(value);
    // Swaps the lowest and third bytes, keeps the second and sets the top one to 0xFF: 0x00112233
    // becomes 0xFF332211. Whatever the top byte held is dropped.
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

std::optional<double> dotted_numeric_property(const yeln_dfm::DfmObjectNode& node, std::string_view name) {
    // A parsed property settles the answer, even when it is not a number.
    if (node.get_property(name) != nullptr) return node.get_numeric_property(name);
    for (const std::string& line : node.unparsed_lines) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        // The key is trimmed on both sides, so an indented "Font.Color = 255" compares as
        // "Font.Color".
        std::string_view key(line.data(), equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
        while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
        if (!engine::text::ascii_iequals(key, name)) continue;
        const auto value = yeln_dfm::parse_dfm_value(std::string_view(line).substr(equals + 1));
        const double* number = value.as_number();
        // The first line with the key decides; if its value is not a number, later lines are not
        // tried.
        return number ? std::optional(*number) : std::nullopt;
    }
    return std::nullopt;
}

void collect_labels_recursive(const yeln_dfm::DfmObjectNode& node, std::string_view form_name,
                              const yeln_dfm::DfmResourceBundle& bundle, NameCaptions& names) {
    const std::string upper_class = engine::text::ascii_upper(node.class_name);
    if (upper_class == "GUILABEL" || upper_class == "GUIBUTTON") {
        auto component_id = clamped_id(node.get_numeric_property("ComponentID"));
        const auto tag = clamped_id(node.get_numeric_property("Tag"));
        const std::string upper_name = engine::text::ascii_upper(node.name);
        // The slots of FORMHEROSELECT.DFM and four named buttons of FORMEQUIP.DFM take no caption
        // from the document. Skipping concerns the node's own text only; its children are still
        // visited below.
        const bool skipped =
            (engine::text::ascii_iequals(form_name, "FORMHEROSELECT.DFM") && is_slot(component_id, tag)) ||
            (engine::text::ascii_iequals(form_name, "FORMEQUIP.DFM") &&
             (upper_name == "BUTTONPROP" || upper_name == "BUTTONCALL" || upper_name == "BUTTONEQSUIT" ||
              upper_name == "BUTTONEQUIP"));
        if (!skipped) {
            if (auto text = form::caption_resolve::resolve_node_caption(node, bundle)) {
                const auto color = dotted_numeric_property(node, "Font.Color");
                // Of two nodes with the same name, the one visited later wins.
                names.insert_or_assign(
                    upper_name,
                    ResolvedCaption{.text = std::move(*text),
                                    .font_size = font_size_of(node),
                                    .color = color ? caption_color_from_form_color(*color) : WHITE,
                                    .no_outline = no_outline_of(node),
                                    .alignment = form::caption_resolve::parse_text_align(node),
                                    .variant = form::caption_resolve::caption_variant_for_class(node.class_name)});
            }
        }
    }
    // Outside the class test, so a label nested in a node of another class is found too.
    for (const auto& child : node.children) collect_labels_recursive(child, form_name, bundle, names);
}

// Walks the spawned entities, not the document. An entity without a control record is passed
// through, so controls below it are still found; root itself is not recorded.
void collect_controls_recursive(engine::Entity root, const ChildLists& children, const ControlQuery& controls,
                                std::vector<CollectedControl>& out) {
    const auto kids = children.get(root);
    if (!kids) return;
    for (const engine::Entity child : **kids) {
        if (const auto control = controls.get(child)) {
            const auto& [entity, record, label] = *control;
            out.push_back({entity, engine::text::ascii_upper(record.name), record.class_name,
                           label ? std::optional(*label) : std::nullopt, record.component_id, record.tag});
        }
        collect_controls_recursive(child, children, controls, out);
    }
}

// Leaves a control with one caption and returns the entity that holds it. A caption on the control
// itself is preferred, then the first caption child, and further ones are despawned; only when
// there is none is a child spawned.
engine::Entity apply_caption(engine::Commands& commands, engine::Entity entity, DfmCaption caption,
                             const ChildLists& children, const CaptionEntities& captions, engine::Node layout,
                             std::int32_t z_index) {
    std::optional<engine::Entity> kept;
    if (captions.contains(entity)) kept = entity;
    for_each_caption_child(entity, children, captions, [&](engine::Entity child) {
        if (kept) {
            commands.entity(child).despawn();
        } else {
            kept = child;
        }
    });
    if (kept) {
        // Only the caption is replaced; layout and z_index matter for a new child alone.
        commands.entity(*kept).insert(std::move(caption));
        return *kept;
    }
    return commands.spawn(std::move(caption), std::move(layout), engine::ZIndex{z_index}, engine::ChildOf{entity})
        .id();
}

// Caption children are despawned whole, while the control itself must live on and loses just the
// component.
void clear_caption(engine::Commands& commands, engine::Entity entity, const ChildLists& children,
                   const CaptionEntities& captions) {
    for_each_caption_child(entity, children, captions,
                           [&](engine::Entity child) { commands.entity(child).despawn(); });
    if (captions.contains(entity)) commands.entity(entity).remove<DfmCaption>();
}

// Returns false when the form is not in the registry, which leaves the root unmarked in
// tick_form_decoration. True does not mean that any caption was set.
bool populate_form_labels(engine::Entity root, std::string_view form_name,
                          const form::lifecycle::DfmFormRegistry& registry, const form::DfmSharedResources& shared,
                          engine::Commands& commands, const ControlQuery& controls, const CaptionEntities& captions,
                          const ChildLists& children) {
    // An empty bundle still decorates: the caption tables carry built-in texts.
    const auto& bundle = shared.bundle;
    if (registry.forms.empty()) return false;
    const auto* record = registry.record(engine::unicode::to_upper(form_name));
    if (record == nullptr) return false;
    const yeln_dfm::DfmObjectNode& form_root = record->document.root;

    std::optional<std::string> title;
    std::uint8_t title_alignment = 1;
    std::uint32_t title_color = TITLE_COLOR;
    // A title from the table keeps alignment 1 and TITLE_COLOR; the form's own caption gets
    // alignment 0 and its own color if it has one. An empty bundle text still counts as found
    // here, so the form's caption is not tried and the test below leaves the title alone.
    if (auto from_table = form_window_title_caption(form_name, bundle)) {
        title = std::move(from_table);
    } else if (auto own = form::caption_resolve::resolve_node_caption(form_root, bundle)) {
        title = std::move(own);
        title_alignment = 0;
        if (const auto color = dotted_numeric_property(form_root, "Font.Color"))
            title_color = caption_color_from_form_color(*color);
    }
    if (title && !title->empty()) {
        apply_caption(commands, root,
                      DfmCaption{.text = std::move(*title),
                                 .font_size = font_size_of(form_root).value_or(14.0f),
                                 .font = std::nullopt,
                                 .color = title_color,
                                 .no_outline = no_outline_of(form_root),
                                 .alignment = title_alignment,
                                 .variant = 2},
                      children, captions, caption_layout(engine::px(2), engine::px(26)), TITLE_Z_INDEX);
    }

    NameCaptions names;
    // The document goes first and the table rows second, because insert_or_assign lets the later
    // one win: a row in CONTROL_ROWS overrides the text stored in the form.
    collect_labels_recursive(form_root, form_name, bundle, names);
    for (auto& row : form_caption_specs::collect_captions(form_name, bundle)) {
        names.insert_or_assign(engine::text::ascii_upper(row.control),
                               ResolvedCaption{std::move(row.text), std::nullopt, row.color, false,
                                               alignment_for_variant(row.variant), row.variant});
    }
    const auto by_tag = form_caption_specs::collect_comp_tag_captions(form_name, bundle);
    const auto by_component = form_caption_specs::collect_component_captions(form_name, bundle);

    std::vector<CollectedControl> collected;
    collect_controls_recursive(root, children, controls, collected);
    for (const auto& control : collected) {
        // Three outcomes: no choice leaves the control as it is, an empty text removes its
        // caption, and any other text sets it.
        const auto chosen = choose_caption(control, names, by_tag, by_component);
        if (!chosen) continue;
        if (chosen->text.empty()) {
            clear_caption(commands, control.entity, children, captions);
        } else {
            apply_caption(commands, control.entity, to_caption(*chosen), children, captions,
                          caption_layout(engine::px(0), engine::percent(100)), CONTROL_CAPTION_Z_INDEX);
        }
    }
    return true;
}

void tick_form_decoration(engine::Commands commands, engine::Res<form::lifecycle::DfmFormRegistry> registry,
                          UndecoratedRoots roots, ControlQuery controls, CaptionEntities captions,
                          ChildLists children, engine::Res<form::DfmSharedResources> shared) {
    for (auto [entity, root] : roots) {
        // The mark is set only on success, so a root whose form is not registered can be tried
        // again in a later run.
        if (populate_form_labels(entity, root.form_name, *registry, *shared, commands, controls, captions, children))
            commands.entity(entity).insert(DfmDecorated{});
    }
}

void tick_form_labels_on_open(engine::Commands commands, engine::Res<form::lifecycle::DfmFormRegistry> registry,
                              FormRoots roots, ControlQuery controls, CaptionEntities captions, ChildLists children,
                              engine::Res<form::DfmSharedResources> shared,
                              engine::MessageReader<form::lifecycle::DfmFormOpened> opened) {
    for (const auto& message : opened.read()) {
        // The entity in the message may not be found among the form roots when it is read; such a
        // message is passed over.
        const auto root = roots.get(message.entity);
        if (!root) continue;
        const auto& [entity, form_root] = *root;
        (void)populate_form_labels(entity, form_root.form_name, *registry, *shared, commands, controls, captions,
                                   children);
    }
}

void tick_form_labels_on_language_change(engine::Commands commands,
                                         engine::Res<form::lifecycle::DfmFormRegistry> registry, FormRoots roots,
                                         ControlQuery controls, CaptionEntities captions, ChildLists children,
                                         engine::Res<form::DfmSharedResources> shared) {
    // The test covers the whole shared resource, not the language alone, so any change to it
    // redoes every root. Captions are replaced in place, hence no clearing beforehand.
    if (!shared.is_changed()) return;
    for (auto [entity, root] : roots)
        (void)populate_form_labels(entity, root.form_name, *registry, *shared, commands, controls, captions, children);
}

// Empty both for a form without a row and for a row whose text the bundle lacks;
// populate_form_labels then falls back to the form's own caption.
std::optional<std::string> form_window_title_caption(std::string_view form_name,
                                                     const yeln_dfm::DfmResourceBundle& bundle) {
    const std::string upper = engine::text::ascii_upper(form_name);
    for (const auto& row : TITLE_ROWS) {
        if (row.form != upper) continue;
        if (auto found = bundle.resolve(row.section, row.index)) return std::string(*found);
        return std::nullopt;
    }
    return std::nullopt;
}

void plugin(engine::App& app) {
    // One after the other, so two of them decorating a new form in one frame
    // find each other's caption nodes instead of spawning a second one.
    app.add_systems(engine::Update,
                    engine::chain(tick_form_decoration, tick_form_labels_on_open, tick_form_labels_on_language_change));
}

}  // namespace yeln_dfm_client::controller::form_decoration
