/*
 * Fills the character select form from the received character list, writing to controls found by
 * component id and tag. The tick runs only in the CharacterSelect state with the form open. It
 * first decides whether there is a list to offer, and the buttons, slots and detail labels all
 * follow that one decision. Slots are paired with characters by their rank in tag order. Captions
 * and backgrounds are spawned once per slot and later updated in place, with writes only where a
 * value differs, so an unchanged screen causes no change marks there.
 */
#include "hud/dfm_character_select_ui.hpp"

#include <algorithm>
#include <array>

#include "core/game_keys.hpp"
#include "forms/dfm_caption_util.hpp"
#include "scene/embedded_assets.hpp"

namespace yeln_client::dfm_character_select_ui {

using client_state::ClientState;
using yeln_dfm_client::widget::DfmCaption;

namespace {

std::string resolved(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section, std::int64_t index) {
    // Checked before the narrowing cast, which would otherwise wrap an out-of-range index onto
    // some other entry. Such an index gives an empty string, as does a missing text.
    if (index < 0 || index > std::int64_t{UINT32_MAX}) return {};
    const auto text = bundle.resolve(section, static_cast<std::uint32_t>(index));
    return text ? std::string(*text) : std::string();
}

// The slot itself, then its children, then theirs.
template <class Marked>
std::optional<engine::Entity> find_marked_near(engine::Entity slot, const Marked& marked,
                                               const yeln_dfm_client::controller::form_decoration::ChildLists& children) {
    // Looks two levels down and no further, which is exactly the depth at which spawn_slot_caption
    // puts its marker: slot, box, caption.
    if (marked.contains(slot)) return slot;
    const auto kids = children.get(slot);
    if (!kids) return std::nullopt;
    for (const engine::Entity child : **kids)
        if (marked.contains(child)) return child;
    // A second pass, so that a marked child is preferred to a marked grandchild of an earlier
    // child.
    for (const engine::Entity child : **kids) {
        const auto grandchildren = children.get(child);
        if (!grandchildren) continue;
        for (const engine::Entity g : **grandchildren)
            if (marked.contains(g)) return g;
    }
    return std::nullopt;
}

engine::Node fill_parent() {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(0),
                        .top = engine::px(0),
                        .width = engine::percent(100),
                        .height = engine::percent(100)};
}

// The box holds the position inside the slot and the caption fills the box. The marker sits on the
// caption, not the box, so that later searches land on the entity whose text has to change.
template <class Marker>
void spawn_slot_caption(engine::Commands& commands, engine::Entity slot, engine::Node container, std::int32_t z,
                        DfmCaption caption) {
    const engine::Entity box = commands.spawn(std::move(container), engine::ZIndex{z}, engine::ChildOf{slot}).id();
    commands.spawn(Marker{}, std::move(caption), fill_parent(), engine::ZIndex{z}, engine::ChildOf{box});
}

// Compares each field before asking for write access, because write() marks the caption as changed
// even if the value stays the same.
void update_caption(auto& item, const std::string& text, std::uint32_t color) {
    auto& caption = std::get<1>(item);
    if (caption->text != text) caption.write().text = text;
    if (caption->color != color) caption.write().color = color;
}

// Updates the name, background and level of one slot, spawning whichever part is not there yet.
// The name caption is made even for empty text. A null background leaves any existing picture
// alone.
void update_slot(engine::Commands& commands, engine::Entity slot, const std::string& name, std::uint32_t name_color,
                 const std::string& level, const engine::Handle<engine::Image>* background, SelectScreenQueries& q) {
    if (const auto found = find_marked_near(slot, q.names, q.children)) {
        auto item = *q.names.get(*found);
        update_caption(item, name, name_color);
    } else {
        spawn_slot_caption<HeroSlotName>(commands, slot,
                                         engine::Node{.position_type = engine::PositionType::Absolute,
                                                      .left = engine::percent(7),
                                                      .top = engine::px(0),
                                                      .width = engine::percent(66),
                                                      .height = engine::percent(100)},
                                         20,
                                         DfmCaption{.text = name, .color = name_color, .alignment = 0, .variant = 3});
    }

    if (background) {
        std::optional<engine::Entity> found;
        if (const auto kids = q.children.get(slot)) {
            // Direct children are enough here: the background is spawned straight under the slot,
            // without a box.
            for (const engine::Entity child : **kids)
                if (q.backgrounds.contains(child)) {
                    found = child;
                    break;
                }
        }
        if (found) {
            auto item = *q.backgrounds.get(*found);
            auto& image = std::get<1>(item);
            if (image->image != *background) image.write().image = *background;
        } else {
            engine::ImageNode image;
            image.image = *background;
            commands.spawn(HeroSlotBackground{}, std::move(image), fill_parent(), engine::ChildOf{slot});
        }
    }

    // An existing level caption is also set to empty text, which wipes the level of a slot that
    // has lost its character. A new caption is spawned only when there is a level to show.
    if (const auto found = find_marked_near(slot, q.levels, q.children)) {
        auto item = *q.levels.get(*found);
        update_caption(item, level, LEVEL_COLOR);
    } else if (!level.empty()) {
        spawn_slot_caption<HeroSlotLevel>(commands, slot,
                                          engine::Node{.position_type = engine::PositionType::Absolute,
                                                       .left = engine::percent(78),
                                                       .top = engine::percent(34),
                                                       .width = engine::percent(18),
                                                       .height = engine::percent(56)},
                                          21,
                                          DfmCaption{.text = level, .color = LEVEL_COLOR, .alignment = 1, .variant = 3});
    }
}

std::optional<engine::Entity> find_owned(const HeroControls& controls, engine::Entity root, std::uint32_t component,
                                         std::uint32_t tag) {
    for (auto [entity, control, owner] : controls) {
        // A control without a tag matches no number here, tag 0 included.
        if (owner.form_root == root && control.component_id == component && control.tag == tag) return entity;
    }
    return std::nullopt;
}

}  // namespace

// Gives the order in which slots receive characters. The tag values need not be contiguous: tags
// 20, 10, 10 become 10, 20, and the first character goes to the slot tagged 10.
std::vector<std::uint32_t> sorted_hero_slot_tags(engine::Entity form_root, const HeroControls& controls) {
    std::vector<std::uint32_t> tags;
    for (auto [entity, control, owner] : controls) {
        (void)entity;
        if (owner.form_root != form_root || control.component_id != HERO_SLOT_COMPONENT || !control.tag) continue;
        tags.push_back(*control.tag);
    }
    // Sorting must come first, since unique removes only neighbouring repeats.
    std::ranges::sort(tags);
    const auto repeated = std::ranges::unique(tags);
    tags.erase(repeated.begin(), repeated.end());
    return tags;
}

// A positive class_id is used as it is. Otherwise a class_index of 0 to 2 maps to entries 1 to 3,
// and anything else falls back to entry 1.
std::string class_text(const yeln_dfm::DfmResourceBundle& bundle, const yeln_protocol::character::CharacterDto& c) {
    std::int64_t index = 1;
    if (c.class_id > 0) index = c.class_id;
    else if (c.class_index >= 0 && c.class_index <= 2) index = std::int64_t{c.class_index} + 1;
    return resolved(bundle, "classid", index);
}

// A region_index of 0 to 6 picks entries 200 to 206, so 3 reads entry 203. Outside that range
// region_res_id is the entry number, with negative values raised to 0.
std::string region_text(const yeln_dfm::DfmResourceBundle& bundle, const yeln_protocol::character::CharacterDto& c) {
    const std::int64_t index =
        c.region_index >= 0 && c.region_index <= 6 ? 200 + std::int64_t{c.region_index} : std::max(c.region_res_id, 0);
    return resolved(bundle, "uilsherosel", index);
}

std::string location_text(const yeln_protocol::character::CharacterDto& c) {
    return c.last_zone.empty() ? c.scene_path : c.last_zone;
}

// Falls back to the built-in text when the bundle lacks the entry, so this also works with the
// empty bundle the tick uses before the shared one exists.
std::string empty_list_text(const yeln_dfm::DfmResourceBundle& bundle) {
    const auto text = bundle.resolve("uilsherosel", 100);
    return text ? std::string(*text) : std::string(EMPTY_LIST_TEXT);
}

// Until this resource is inserted the tick passes a null background, and slots show captions only.
void load_hero_slot_textures(engine::Commands commands) {
    commands.insert_resource(HeroSlotTextures{embedded_assets::hero_row_normal(), embedded_assets::hero_row_selected()});
}

void set_label_caption(engine::Commands& commands, engine::Entity control, std::string text,
                       const yeln_dfm_client::controller::form_decoration::ChildLists& children,
                       const yeln_dfm_client::controller::form_decoration::CaptionEntities& captions,
                       const engine::Query<const DfmCaption&>& caption_values,
                       const engine::Query<const yeln_dfm_client::widget::DfmLabel&>& labels,
                       std::uint8_t alignment_without_label) {
    // Empty text removes the caption instead of storing an empty one, which is how the details of
    // an earlier selection disappear.
    if (text.empty()) {
        dfm_caption_util::clear_caption_on_control(commands, children, captions, control);
        return;
    }
    const auto label = labels.get(control);
    // The label, if the control has one, decides colour and alignment; without it the caption is
    // white and uses the caller's alignment.
    const yeln_dfm_client::widget::DfmLabel* own = label ? *label : nullptr;
    dfm_caption_util::upsert_caption_if_changed(
        commands, children, captions, caption_values, control,
        DfmCaption{.text = std::move(text),
                   .color = dfm_caption_util::caption_color_from_label(own, 0xFFFFFFFFu),
                   .no_outline = false,
                   .alignment = own ? own->alignment : alignment_without_label,
                   .variant = 3});
}

// Text for a slot without a character. A failure is reported in the first slot only, so the
// message is not repeated down the form. While waiting, the empty-list text appears only if a list
// is still on offer; otherwise the slots stay blank.
std::string placeholder_text(const net::character_flow::CharacterSelectUiState& select, std::size_t index,
                             const std::string& empty_text) {
    switch (select.list_status) {
        case net::character_flow::CharacterListStatus::Failed: return index == 0 ? std::string(LIST_FAILED_TEXT) : "";
        case net::character_flow::CharacterListStatus::Waiting: return select.list_on_offer() ? empty_text : "";
        case net::character_flow::CharacterListStatus::Arrived: break;
    }
    return empty_text;
}

namespace {

// New and Delete only beside a list that came.
void offer_list_buttons(const HeroControls& controls, engine::Entity root, bool offered,
                        engine::Query<engine::Mut<engine::Node>, engine::With<yeln_dfm_client::widget::DfmControl>>& nodes) {
    // Display::None takes the buttons out of the layout as well as out of sight.
    const auto display = offered ? engine::Display::Flex : engine::Display::None;
    for (auto [entity, control, owner] : controls) {
        if (owner.form_root != root) continue;
        if (control.component_id != NEW_CHARACTER_COMPONENT && control.component_id != DELETE_COMPONENT) continue;
        // The node is written only when its display differs, so running this each frame does not
        // keep marking it changed.
        if (auto node = nodes.get(entity); node && (*node)->display != display) node->write().display = display;
    }
}

}  // namespace

void tick_character_select_ui(engine::Commands commands, SelectScreenInputs in, SelectScreenQueries q) {
    if (!in.state || in.state->get() != ClientState::CharacterSelect) return;
    const auto root = in.registry->get_instance(game_keys::HERO_SELECT_FORM);
    if (!root) return;
    // Static, so the references below can bind to them and stay valid when the resource or the
    // list is absent.
    static const yeln_dfm::DfmResourceBundle NO_TEXTS;
    static const std::vector<yeln_protocol::character::CharacterDto> NO_CHARACTERS;
    const auto& bundle = in.shared ? in.shared->bundle : NO_TEXTS;
    const std::string empty_text = empty_list_text(bundle);
    // A list that did not come is never shown as an empty one.
    const bool offered = in.select->list_on_offer();
    // With no list on offer the characters are treated as none, which sends each slot and the
    // details to the placeholder text even if older entries are still stored.
    const auto& characters = offered ? in.select->characters : NO_CHARACTERS;
    offer_list_buttons(q.controls, *root, offered, q.control_nodes);

    const auto tags = sorted_hero_slot_tags(*root, q.controls);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const auto slot = find_owned(q.controls, *root, HERO_SLOT_COMPONENT, tags[i]);
        if (!slot) continue;
        const bool has_character = i < characters.size();
        // Compares positions only, so the selected row keeps its highlight and name colour even
        // when no character fills it.
        const bool selected = i == in.select->selected;
        const engine::Handle<engine::Image>* background = nullptr;
        if (in.textures) background = selected ? &in.textures->selected : &in.textures->slot;
        update_slot(commands, *slot, has_character ? characters[i].name : placeholder_text(*in.select, i, empty_text),
                    selected ? SELECTED_NAME_COLOR : NAME_COLOR,
                    has_character ? std::to_string(characters[i].level) : std::string(), background, q);
    }

    // Starts as the view without a character: the placeholder in the first label and three empty
    // texts that clear the rest.
    std::array<std::string, 4> details{placeholder_text(*in.select, 0, empty_text), "", "", ""};
    // The selected index may lie past the end of the list, for instance when the list is empty, so
    // it is checked before use.
    if (in.select->selected < characters.size()) {
        const auto& c = characters[in.select->selected];
        details = {c.name, class_text(bundle, c), region_text(bundle, c), location_text(c)};
    }
    // The array position is the label's tag: 0 name, 1 class, 2 region, 3 location. A form lacking
    // one of these labels still gets the others.
    for (std::uint32_t tag = 0; tag < details.size(); ++tag) {
        const auto control = find_owned(q.controls, *root, DETAILS_COMPONENT, tag);
        if (!control) continue;
        set_label_caption(commands, *control, std::move(details[tag]), q.children, q.captions, q.caption_values,
                          q.labels);
    }
}

}  // namespace yeln_client::dfm_character_select_ui
