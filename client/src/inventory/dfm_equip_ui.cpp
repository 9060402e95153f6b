/*
 * Copies the player's profile into the equipment window's state and draws that state on the form's
 * controls. tick_equip_ui builds the next state from the profile, the skill state and the
 * messenger's guild data, stores it, then flattens the form's control tree into one list that the
 * later steps search by name, component id or tag. Text goes through upsert_caption or
 * write_caption, while visibility, pressed buttons and the outfit list are changed in place. The
 * state is stored before the form is looked up, so it keeps following the profile while no form is
 * found. Display, button and combo writes compare first and touch a component only when its value
 * differs.
 */
#include "inventory/dfm_equip_ui.hpp"

#include <array>
#include <cmath>

#include "engine/core/text.hpp"
#include "fmt/format.h"
#include "yeln_dfm_client/skill_data.hpp"

namespace yeln_client::dfm_equip_ui {

namespace {

// Controls are picked by these component ids because the form has several controls of one kind;
// the tag then tells them apart.
constexpr std::uint32_t HEADING_COMPONENT = 50, PAGE_PANEL_COMPONENT = 30, PAGE_BUTTON_COMPONENT = 20,
                        SLOT_COMPONENT = 100;
// Both ends belong to the range: a slot control tagged 101 or 128 has its caption removed, one
// tagged 129 keeps it.
constexpr std::uint32_t FIRST_SLOT_TAG = 101, LAST_SLOT_TAG = 128;
constexpr std::size_t TITLE_BUTTONS = 13;

// A text looked up by section and index, with the words to use when the bundle has none. The views
// own nothing, so they must point at lasting text such as the literals used here.
struct Localized {
    std::string_view section;
    std::uint32_t index;
    std::string_view fallback;
};

// Replaces each occurrence and resumes searching after the inserted text, so a replacement that
// contains the searched text is not replaced again. The searched text must not be empty: it would
// match at each position and the loop would never end.
std::string replace_all(std::string text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Hands the caption to the shared helper, which compares it with the one already on the control;
// callers can therefore pass the same caption each tick.
void write_caption(engine::Commands& commands, engine::Entity control, const EquipCaptionQueries& q,
                   widget::DfmCaption caption) {
    dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.captions, q.caption_values, control,
                                                std::move(caption));
}

// Reads through the query item and calls write() only for a real difference, so an unchanged node
// is not marked as changed. An entity without a node is skipped.
void set_display(engine::Query<engine::Mut<engine::Node>>& nodes, engine::Entity e, bool shown) {
    if (auto node = nodes.get(e)) {
        const auto display = shown ? engine::Display::Flex : engine::Display::None;
        if ((*node)->display != display) node->write().display = display;
    }
}

// Same compare-before-write rule as set_display, for the pressed look of a button; an entity
// without a button is left alone.
void set_down(engine::Query<engine::Mut<widget::DfmButton>>& buttons, engine::Entity e, bool down) {
    if (auto button = buttons.get(e))
        if ((*button)->down != down) button->write().down = down;
}

void clear_caption_if_any(engine::Commands& commands, engine::Entity control, const EquipCaptionQueries& q) {
    // Only a caption that is there is removed, so nothing is marked every frame.
    if (dfm_caption_util::find_caption_entity(control, q.children, q.captions))
        dfm_caption_util::clear_caption_on_control(commands, q.children, q.captions, control);
}

// One row of a property table: its label and value texts and colours.
struct Row {
    // Shared by the label control and the value control of the row; only their component ids
    // differ.
    std::uint32_t tag;
    std::string label;
    std::string value;
    std::uint32_t label_color;
    std::uint32_t value_color;
};

// Looks up the two halves of a row separately, so a form that has only the label or only the value
// still gets that one filled. Rows with no matching control are passed over.
void write_rows(const std::vector<FormControl>& controls, engine::Commands& commands, const EquipCaptionQueries& q,
                std::uint32_t label_component, std::uint32_t value_component, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        if (const auto* c = find_control_by_component_and_tag(controls, label_component, row.tag))
            upsert_caption(commands, *c, q, row.label, 3, row.label_color);
        if (const auto* c = find_control_by_component_and_tag(controls, value_component, row.tag))
            upsert_caption(commands, *c, q, row.value, 3, row.value_color);
    }
}

}  // namespace

// The fallback is used only when the lookup gives nothing; a text that does resolve is returned as
// it is, placeholders such as "%d" included, and the caller fills those in.
std::string resolve_text(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section, std::uint32_t index,
                         std::string_view fallback) {
    if (const auto text = bundle.resolve(section, index)) return std::string(*text);
    return std::string(fallback);
}

// Judges the trimmed text without regard to ASCII case: " None ", "-" and an empty value turn
// grey, "no faith" is highlighted, and the rest, "0" included, stays white.
std::uint32_t equip_value_color(std::string_view text) {
    const std::string_view t = engine::text::trim(text);
    if (t.empty() || t == "-" || engine::text::ascii_iequals(t, "none")) return EMPTY_VALUE_GREY;
    if (engine::text::ascii_iequals(t, "No Faith")) return HIGHLIGHT;
    return WHITE;
}

// Whole values lose their decimals and others get two: 12 gives "12%", 12.5 gives "12.50%". The
// finite test comes first so that NaN or infinity shows as "0%" rather than as a word.
std::string percent_text(float value) {
    if (!std::isfinite(value)) return "0%";
    if (std::floor(value) == value) return fmt::format("{:.0f}%", value);
    return fmt::format("{:.2f}%", value);
}

// Takes size, alignment and outline from the form's own label, so captions keep the form's layout.
// Without a label it falls back to no set size, alignment 0, an outline and the colour exactly as
// passed.
CaptionStyle label_caption_style(const widget::DfmLabel* label, std::uint32_t color) {
    if (!label) return CaptionStyle{std::nullopt, 0, false, color};
    CaptionStyle style;
    if (label->font_size) style.font_size = static_cast<float>(*label->font_size);
    style.alignment = label->alignment;
    style.no_outline = label->no_outline;
    // The top byte is forced to FF before the colour is handed on, so 0x00FFCC00 becomes
    // 0xFFFFCC00.
    style.color = dfm_caption_util::caption_color_from_label(label, color | 0xFF000000u);
    return style;
}

// Walks the tree depth first with its own stack and returns the controls in form order, without
// the root itself. The entries point at components held by the world rather than copying them, so
// the list is for use within the current tick and must not be stored.
std::vector<FormControl> collect_form_controls(engine::Entity root, const ChildrenQuery& children,
                                               const ControlQuery& controls) {
    std::vector<FormControl> out;
    std::vector<engine::Entity> stack;
    // Children are pushed last to first so that the first one is popped first. With children A and
    // B under the root and C under A, the result is A, C, B.
    const auto push_children = [&](engine::Entity e) {
        if (const auto list = children.get(e))
            for (auto it = (*list)->entities().rbegin(); it != (*list)->entities().rend(); ++it) stack.push_back(*it);
    };
    push_children(root);
    while (!stack.empty()) {
        const engine::Entity e = stack.back();
        stack.pop_back();
        if (const auto found = controls.get(e)) {
            auto [entity, control, label] = *found;
            out.push_back(FormControl{entity, &control, label});
        }
        // Done for entities that are not controls too; otherwise controls nested under a plain
        // container node would be missed.
        push_children(e);
    }
    return out;
}

// Compares whole names without regard to ASCII case; if two controls share a name, the first in
// form order wins. The result points into the given list, so that list must outlive it and must
// not grow meanwhile. Null when there is no match.
const FormControl* find_control_by_name(const std::vector<FormControl>& controls, std::string_view name) {
    for (const FormControl& c : controls)
        if (engine::text::ascii_iequals(c.control->name, name)) return &c;
    return nullptr;
}

// For ids that several controls share, such as headings, page panels and slots. The pointers refer
// to elements of the given list and last only as long as it does.
std::vector<const FormControl*> find_controls_by_component_id(const std::vector<FormControl>& controls,
                                                              std::uint32_t component_id) {
    std::vector<const FormControl*> out;
    for (const FormControl& c : controls)
        if (c.control->component_id == component_id) out.push_back(&c);
    return out;
}

// The control's tag is optional, and one without a tag does not match tag 0: a row tagged 0 needs
// a control that really carries that tag.
const FormControl* find_control_by_component_and_tag(const std::vector<FormControl>& controls,
                                                     std::uint32_t component_id, std::uint32_t tag) {
    for (const FormControl& c : controls)
        if (c.control->component_id == component_id && c.control->tag == tag) return &c;
    return nullptr;
}

// The passed colour goes through label_caption_style, so the control's label has a part in the
// final colour. Callers that need a fixed colour, as the headings do, use write_caption directly.
void upsert_caption(engine::Commands& commands, const FormControl& control, const EquipCaptionQueries& q,
                    std::string text, std::uint8_t variant, std::uint32_t color) {
    const CaptionStyle style = label_caption_style(control.label, color);
    write_caption(commands, control.entity, q,
                  widget::DfmCaption{.text = std::move(text),
                                     .font_size = style.font_size,
                                     .font = std::nullopt,
                                     .color = style.color,
                                     .no_outline = style.no_outline,
                                     .alignment = style.alignment,
                                     .variant = variant});
}

// Fills the label and value tables of the pages. Each table is a pair of component ids, labels
// first and values second, and the row tags must match the tags in the form.
void sync_page_labels(const std::vector<FormControl>& controls, engine::Commands& commands,
                      const DfmEquipState& s, const yeln_dfm::DfmResourceBundle& bundle,
                      const EquipCaptionQueries& q, engine::Query<engine::Mut<engine::Node>>& nodes) {
    struct MinWidth {
        std::uint32_t component, tag;
        float width;
    };
    // The ids are those of the label columns filled below, so these are minimum widths for the
    // longer labels: 1310 with tag 7 is "Nameless God", 1510 with tag 1 is "Adventure Points".
    static constexpr std::array<MinWidth, 8> MIN_WIDTHS{{{1210, 0, 74},
                                                         {1310, 0, 74},
                                                         {1310, 7, 86},
                                                         {1510, 1, 112},
                                                         {1510, 6, 106},
                                                         {1510, 7, 96},
                                                         {1510, 8, 98},
                                                         {1510, 10, 98}}};
    for (const MinWidth& m : MIN_WIDTHS) {
        const auto* c = find_control_by_component_and_tag(controls, m.component, m.tag);
        if (!c) continue;
        if (auto node = nodes.get(c->entity)) {
            const engine::Val w = (*node)->width;
            // Widens only. For a minimum of 86, a width of 60 px becomes 86 and one of 100 px
            // stays; a width not given in pixels cannot be compared and is replaced. Once set, the
            // test fails on later ticks and the node is not written again.
            if (w.kind != engine::Val::Kind::Px || w.value < m.width) node->write().width = engine::px(m.width);
        }
    }
    const auto text = [&](Localized l) { return resolve_text(bundle, l.section, l.index, l.fallback); };
    const auto num = [](auto v) { return fmt::format("{}", v); };

    // The value's colour follows its content, so an organisation shown as "-" appears grey.
    const auto org = [&](std::uint32_t tag, std::string label, const std::string& value) {
        return Row{tag, std::move(label), value, WHITE, equip_value_color(value)};
    };
    write_rows(controls, commands, q, 1110, 1111,
               {org(1, text({"uiequip", 310, "Legion"}), s.legion_name),
                org(2, text({"uiequip", 312, "Guild"}), s.guild_name),
                org(3, text({"uiequip", 314, "Realm"}), s.realm_name), org(4, "Kingdom", s.kingdom_name)});

    // Tag 0 is the row of points left to spend, and its label alone is highlighted. The text
    // indexes do not rise with the tags: Stamina is tag 4 with index 326, Willpower tag 5 with
    // index 324.
    const auto attr = [&](std::uint32_t tag, std::string label, std::uint32_t value) {
        return Row{tag, std::move(label), num(value), tag == 0 ? HIGHLIGHT : WHITE, WHITE};
    };
    write_rows(controls, commands, q, 1210, 1211,
               {attr(0, "Remaining At.", s.remaining_points), attr(1, text({"uiequip", 318, "Strength"}), s.strength),
                attr(2, text({"uiequip", 320, "Dexterity"}), s.dexterity),
                attr(3, text({"uiequip", 322, "Intelligence"}), s.intelligence),
                attr(4, text({"uiequip", 326, "Stamina"}), s.stamina),
                attr(5, text({"uiequip", 324, "Willpower"}), s.willpower),
                attr(6, text({"uiequip", 328, "Luck"}), s.luck)});

    // The position in this table is both the row's tag and the index into god_powers, so
    // reordering it would put powers beside the wrong names. Indexes 342 and 340 are deliberately
    // out of numeric order for that reason.
    static constexpr std::array<Localized, 8> GODS{{{"uiequip", 330, "Guardian"},
                                                    {"uiequip", 332, "Earth God"},
                                                    {"uiequip", 334, "Water God"},
                                                    {"uiequip", 336, "Fire God"},
                                                    {"uiequip", 338, "Light God"},
                                                    {"uiequip", 342, "Insane God"},
                                                    {"uiequip", 340, "War God"},
                                                    {"uiequip", 344, "Nameless God"}}};
    std::vector<Row> gods;
    for (std::uint32_t tag = 0; tag < GODS.size(); ++tag) {
        // Row 0 shows the faith's name in place of a number, so god_powers[0] is not read; the
        // powers shown are entries 1 to 7.
        const std::string value = tag == 0 ? s.faith : num(s.god_powers[tag]);
        gods.push_back(Row{tag, text(GODS[tag]), value, tag == 0 ? HIGHLIGHT : WHITE, equip_value_color(value)});
    }
    write_rows(controls, commands, q, 1310, 1311, gods);

    const std::vector<Row> combat{
        {0, text({"uiequip", 86, "Phy. ATK"}), num(s.physical_attack), WHITE, WHITE},
        {1, text({"uiequip", 88, "Mag. ATK"}), num(s.magic_attack), WHITE, WHITE},
        {2, text({"uiequip", 87, "Phy. DEF"}), num(s.physical_defense), WHITE, WHITE},
        {3, text({"uiequip", 89, "Mag. DEF"}), num(s.magic_defense), WHITE, WHITE}};
    write_rows(controls, commands, q, 1410, 1411, combat);
    // The same four combat figures also go to a second pair of columns, so one row list serves
    // both places.
    write_rows(controls, commands, q, 510, 511, combat);

    const auto prop = [&](std::uint32_t tag, std::string label, std::string value) {
        // Worked out before the value is moved into the row. The braces are evaluated left to
        // right, so asking for the colour inside them would read a string already moved from.
        const std::uint32_t color = equip_value_color(value);
        return Row{tag, std::move(label), std::move(value), WHITE, color};
    };
    write_rows(controls, commands, q, 1510, 1511,
               {prop(0, text({"FormEquip", 400, "Sin Value"}), num(s.sin_value)),
                prop(1, text({"FormEquip", 401, "Adventure Points"}), num(s.adventure_score)),
                prop(2, text({"FormEquip", 402, "Grace"}), num(s.grace)),
                prop(3, text({"FormEquip", 403, "Merit"}), num(s.merit)),
                prop(4, text({"FormEquip", 404, "Peerage"}), s.peerage),
                prop(5, text({"FormEquip", 405, "Ranking"}), s.ranking),
                prop(6, "Activity Points", num(s.activity_points)),
                prop(7, text({"FormEquip", 406, "Combat"}), num(s.battle_power)),
                prop(8, text({"FormEquip", 407, "Critical Rate"}), percent_text(s.critical_rate)),
                prop(9, "Hit Rate", percent_text(s.hit_rate)), prop(10, "Evasion Rate", percent_text(s.evasion_rate)),
                prop(11, "Block Rate", percent_text(s.block_rate))});
}

// The order matters: the state is brought up to date first, then the form is searched, then the
// controls are drawn from the stored state. records_seen keeps its value between ticks, and the
// early return leaves it untouched, so a record that arrives meanwhile is still noticed later.
void tick_equip_ui(engine::Commands commands, engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared,
                   engine::ResOpt<DfmPlayerProfile> profile, engine::ResMutOpt<DfmEquipState> equip,
                   engine::ResOpt<yeln_dfm_client::controller::skill::DfmSkillState> skills,
                   engine::ResOpt<yeln_dfm_client::controller::dialog::DfmMsnState> msn, EquipUiQueries q,
                   engine::Local<std::uint64_t> records_seen) {
    // Without the language data nothing is drawn yet.
    if (!shared || shared->bundle.sections.empty() || !profile || !equip) return;
    const auto& bundle = shared->bundle;

    // The state follows the profile; written only when it differs, so its
    // change flag means a change. A character record that leaves the profile
    // as it was (the answer to a refused spend) ends the clicks' preview too.
    const std::uint64_t records = skills ? skills->records_applied : 0;
    // Tests for a difference, not for growth, so a counter that starts again from zero also counts
    // as news.
    const bool record_applied = records != *records_seen;
    *records_seen = records;
    // The work is done on a copy, because the guild, legion and realm names are adjusted after the
    // refresh; editing the stored state in steps would mark it changed even when the end result is
    // the same.
    DfmEquipState next = *equip;
    next.refresh_from_profile(*profile, skills ? skills->character_class : 0, profile.is_changed() || record_applied);
    // A record that names no guild or legion leaves them to the guild
    // snapshot the messenger shows: the two windows tell one story.
    if (msn && next.guild_name == "-" && msn->guild && !msn->guild->name.empty()) next.guild_name = msn->guild->name;
    if (msn && next.legion_name == "-" && msn->legion && !msn->legion->name.empty())
        next.legion_name = msn->legion->name;
    // The sign is tested before the cast, since -1 would turn into index 4294967295. With no
    // region, or no text for it, the realm name from the refresh stays.
    if (profile->region_res_id && *profile->region_res_id >= 0)
        if (const auto realm = bundle.resolve("uilsherosel", static_cast<std::uint32_t>(*profile->region_res_id)))
            next.realm_name = std::string(*realm);
    equip.set_if_neq(std::move(next));
    // next has been moved from by now, so what follows must read the stored state.
    const DfmEquipState& s = *equip;

    const auto root = find_equip_form(q.roots);
    if (!root) return;
    // Collected once and shared by the lookups below, which saves walking the tree again for each
    // name or tag.
    const std::vector<FormControl> controls = collect_form_controls(*root, q.captions.children, q.controls);
    const auto named = [&](std::string_view name) { return find_control_by_name(controls, name); };

    if (const auto* c = named("LabelName")) upsert_caption(commands, *c, q.captions, s.name, 3, WHITE);
    if (const auto* c = named("LabelClazz"))
        upsert_caption(commands, *c, q.captions, yeln_dfm_client::skill_data::resolve_class_name(bundle, s.class_id), 3,
                       WHITE);
    // The number is put in after the text is resolved, so a translation can place it where it
    // likes: level 45 turns "Lv. %d" into "Lv. 45".
    if (const auto* c = named("LabelLevel"))
        upsert_caption(commands, *c, q.captions,
                       replace_all(resolve_text(bundle, "uiequip", 358, "Lv. %d"), "%d", std::to_string(s.level)), 3,
                       WHITE);
    if (const auto* c = named("LabelTitleNow")) upsert_caption(commands, *c, q.captions, s.title, 3, WHITE);

    // Headings keep their form caption and alignment but always show in gold.
    for (const FormControl* c : find_controls_by_component_id(controls, HEADING_COMPONENT)) {
        // A heading without a caption of its own, or without a label at all, gets the general text
        // instead of staying blank.
        const bool own = c->label && !c->label->caption.empty();
        const CaptionStyle style = label_caption_style(c->label, HEADING_GOLD);
        write_caption(commands, c->entity, q.captions,
                      widget::DfmCaption{.text = own ? c->label->caption
                                                     : resolve_text(bundle, "uiequip", 364, "Character"),
                                         .font_size = style.font_size,
                                         .font = std::nullopt,
                                         .color = HEADING_GOLD,
                                         .no_outline = style.no_outline,
                                         .alignment = style.alignment,
                                         .variant = 2});
    }

    // Each button is found by name but compared with the current page by its tag, so the order of
    // this table does not decide which one is lit.
    static constexpr std::array<std::pair<std::string_view, Localized>, 4> PAGE_BUTTONS{
        {{"ButtonEquip", {"uiequip", 365, "Equipment"}},
         {"ButtonProp", {"uiequip", 366, "Property"}},
         {"ButtonCall", {"uiequip", 367, "Title"}},
         {"ButtonEQSuit", {"EQSuit", 0, "Change Outfit"}}}};
    for (const auto& [name, text] : PAGE_BUTTONS)
        if (const auto* c = named(name))
            write_caption(commands, c->entity, q.captions,
                          widget::DfmCaption{.text = resolve_text(bundle, text.section, text.index, text.fallback),
                                             .color = c->control->tag == s.page ? WHITE : PAGE_BUTTON_GREY,
                                             .alignment = 1,
                                             .variant = 0});
    // Panels and buttons use the same tags as the page number, which keeps the visible panel and
    // the pressed button in step.
    for (const FormControl* c : find_controls_by_component_id(controls, PAGE_PANEL_COMPONENT))
        set_display(q.nodes, c->entity, c->control->tag == s.page);
    for (const FormControl* c : find_controls_by_component_id(controls, PAGE_BUTTON_COMPONENT))
        set_down(q.buttons, c->entity, c->control->tag == s.page);

    sync_page_labels(controls, commands, s, bundle, q.captions, q.nodes);

    if (const auto* c = named("ButtonDelTitle")) upsert_caption(commands, *c, q.captions, "Cancel Title", 0, WHITE);
    // A category's position in the list is also the number in its button's name, so category 2
    // belongs to "ButtonTitle2".
    for (std::size_t i = 0; i < s.title_categories.size(); ++i)
        if (const auto* c = named(fmt::format("ButtonTitle{}", i))) {
            upsert_caption(commands, *c, q.captions, s.title_categories[i], 0, WHITE);
            set_down(q.buttons, c->entity, i == s.title_category);
        }
    // Static, so that the reference below has a lasting empty list to bind to when the chosen
    // category is out of range; the title buttons are then hidden.
    static const std::vector<std::string> NO_TITLES;
    const auto& titles = s.title_category < s.titles.size() ? s.titles[s.title_category] : NO_TITLES;
    for (std::size_t i = 0; i < TITLE_BUTTONS; ++i) {
        const auto* c = named(fmt::format("ButtonTitlePage{}", i));
        if (!c) continue;
        // With five titles, buttons 0 to 4 take their texts, while 5 to 12 get an empty one, which
        // hides them and clears what an earlier, longer category left there.
        const std::string t = i < titles.size() ? titles[i] : std::string();
        set_display(q.nodes, c->entity, !t.empty());
        upsert_caption(commands, *c, q.captions, t, 0, WHITE);
        // Down for the title worn, not the last one picked: with none worn
        // (or one of another category) the first button read as chosen.
        set_down(q.buttons, c->entity, !t.empty() && t == s.title);
    }

    // Outfits count from 0 but the shortcut from 1, so index 0 reads "Shift + 1". The index is
    // widened to 64 bits before adding so that the largest value cannot wrap to 0.
    if (const auto* c = named("EQSuitEditHotkeyPanel"))
        upsert_caption(commands, *c, q.captions,
                       replace_all(resolve_text(bundle, "EQSuit", 1100, "Shortcut for changing outfits: Shift + %d"),
                                   "%d", std::to_string(std::uint64_t{s.outfit_index} + 1)),
                       3, WHITE);
    if (s.outfit_index < s.outfits.size())
        if (const auto* c = named("EQSuitEditIconPanel"))
            upsert_caption(commands, *c, q.captions, s.outfits[s.outfit_index], 3, WHITE);
    if (const auto* c = named("EQSuitEditComboBox"))
        if (auto combo = q.combos.get(c->entity)) {
            std::vector<std::string> items;
            // Entry i looks up text 1000 + i and falls back to the outfit's own name, so the list
            // has as many entries as there are outfits.
            for (std::size_t i = 0; i < s.outfits.size(); ++i)
                items.push_back(resolve_text(bundle, "EQSuit", static_cast<std::uint32_t>(1000 + i), s.outfits[i]));
            // Keeps the selection inside the list: index 5 with three outfits selects 2. The empty
            // case is handled apart because size() - 1 would wrap to a huge number.
            const std::size_t selected =
                items.empty() ? 0 : std::min<std::size_t>(s.outfit_index, items.size() - 1);
            // Both parts are compared before write() so that an unchanged box is not marked as
            // changed on each tick.
            if ((*combo)->items != items || (*combo)->selected != selected) {
                auto& box = combo->write();
                box.items = items;
                box.selected = selected;
            }
            // Fails only for an empty list, where selected is 0 and there is no entry to show.
            if (selected < items.size()) upsert_caption(commands, *c, q.captions, items[selected], 3, WHITE);
        }

    // No form text over the slot icons.
    for (const FormControl* c : find_controls_by_component_id(controls, SLOT_COMPONENT))
        if (c->control->tag && *c->control->tag >= FIRST_SLOT_TAG && *c->control->tag <= LAST_SLOT_TAG)
            clear_caption_if_any(commands, c->entity, q.captions);
}

}  // namespace yeln_client::dfm_equip_ui
