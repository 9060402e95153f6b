// The legion blueprint shop, the building placement and the station's
// building list.

#include "social/dfm_legion_blueprint_ui.hpp"

#include <algorithm>
#include <set>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/ui/image.hpp"
#include "forms/dfm_caption_util.hpp"
#include "social/single_window.hpp"
#include "yeln_content/item_content_pack.hpp"
#include "yeln_dfm_client/catalog_source.hpp"
#include "yeln_protocol/client_message.hpp"

namespace yeln_client::dfm_legion_blueprint_ui {

namespace {

namespace c2s = yeln_protocol::client_to_server;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
using yeln_dfm_client::widget::DfmCaption;

// Sells legion blueprints, lets the player choose a spot for the building on a station map, and
// keeps the list of buildings standing there. Quest options fill the shop state, from which the
// icons and their tooltip are made; buying and placing both go out as quest decisions. The
// placement state follows the cursor until a click fixes it, and the confirming button then checks
// it against the buildings taken from guild snapshots. Each form is decorated once per instance,
// remembered in decorated_form, and the begin functions clear that mark.
constexpr std::string_view SHOP_FORM = "FORMSHOP.DFM";
constexpr std::string_view PLACEMENT_FORM = "FORMMBUILDINGLAYOUT.DFM";
constexpr std::string_view BLUEPRINT_ICON = "ICONS\\EQUIP\\3C3168.DDS";
constexpr std::uint32_t STATION_SCENE = 30400;
// Each item carries this same figure to its tooltip; the purchase message does not include it.
constexpr std::uint64_t REQUIRED_FUNDS = 100;
constexpr float TOOLTIP_WIDTH = 310.0f;
constexpr float MAP_SIZE = 416.0f;
// This table and the next are indexed by a control's tag, 0 to 3. decorate_shop hides controls
// with a higher tag before it reads either one.
constexpr std::array<std::string_view, 4> CATEGORY_NAMES{"Floor", "Gardening", "Decorations", "Sundries"};
constexpr std::array<std::string_view, 4> SHOP_BUTTONS{"Repair", "Repair All", "Quick Sell", "Sold"};

// Buying and placing share this form: the decision is a plain yes, and everything specific to the
// request is written into the quest id.
c2s::ClientToServer quest_decision(std::string quest_id) {
    return {c2s::ClientPayload{c2s::QuestDecision{std::move(quest_id), true}}};
}

// The form root and its descendants, most recently added first.
template <class Visit>
void visit_tree(engine::Entity root, const ChildLists& children, Visit&& visit) {
    // Children go on the stack in order and come off in reverse: a root with children A and B is
    // visited as root, B and its descendants, then A. decorate_shop relies on this to keep the
    // latest of several equal buttons.
    std::vector<engine::Entity> stack{root};
    while (!stack.empty()) {
        const engine::Entity e = stack.back();
        stack.pop_back();
        if (const auto kids = children.get(e))
            for (const engine::Entity k : (*kids)->entities()) stack.push_back(k);
        visit(e);
    }
}

// Takes the centre and size in map units and gives the top-left corner in pixels: x 100 with w 20
// starts at 90 times PIXELS_PER_UNIT. A side shorter than 5 pixels is drawn as 5 so that it stays
// visible, and the extra goes to the right or downwards.
engine::Node footprint_node(float x, float y, float w, float h) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px((x - w / 2.0f) * PIXELS_PER_UNIT),
                        .top = engine::px((y - h / 2.0f) * PIXELS_PER_UNIT),
                        .width = engine::px(std::max(w * PIXELS_PER_UNIT, 5.0f)),
                        .height = engine::px(std::max(h * PIXELS_PER_UNIT, 5.0f)),
                        .border = engine::UiRect::all(engine::px(1.0f))};
}

// The area is a child of the map node, so its coordinates count from the map's top-left corner and
// the map clips what reaches beyond its edge.
void spawn_area(engine::Commands& commands, engine::Entity map, float x, float y, float w, float h,
                engine::gpu::Color color) {
    commands.spawn(footprint_node(x, y, w, h), engine::BackgroundColor{color},
                   engine::BorderColor{{1.0, 1.0, 1.0, 1.0}}, engine::ZIndex{30}, engine::ChildOf{map});
}

// The footprint is empty from begin until the form is decorated; the default square stands in for
// that time.
std::pair<std::uint16_t, std::uint16_t> footprint_of(const LegionBlueprintPlacementState& p) {
    return p.footprint.value_or(std::pair{DEFAULT_FOOTPRINT, DEFAULT_FOOTPRINT});
}

}  // namespace

// Scans the game data once per archive, told apart by address. The built flag is needed because a
// missing archive is a null source too: the first call without game data still scans once, and
// when the data arrives the pointer differs and a second scan follows. The reference points into
// index, so a later scan replaces what it shows.
const BuildingCatalog& building_catalog(BuildingCatalogIndex& index, const scene_state::DurizIrirCatalog* game_data) {
    const void* source = game_data ? game_data->archives.get() : nullptr;
    if (!index.built || index.source != source) {
        const yeln_dfm_client::catalog_source::CatalogDfmFileSource files(game_data ? game_data->archives.get()
                                                                                    : nullptr);
        index.catalog = scan_building_catalog(files);
        index.source = source;
        index.built = true;
    }
    return index.catalog;
}

void LegionBlueprintShopState::begin(LegionBlueprintShopState& state, std::string authorization,
                                     std::span<const yeln_protocol::quest::QuestDialogueOption> options) {
    // If the item pack cannot be loaded the list stays empty; the shop still begins, but with no
    // items.
    std::vector<ItemTemplateText> templates;
    if (auto pack = yeln_content::item_content_pack::load_item_content_pack())
        for (auto& t : pack->templates)
            templates.push_back({std::move(t.template_id), std::move(t.display_name), std::move(t.description)});
    begin_with(state, std::move(authorization), options, templates);
}

void LegionBlueprintShopState::begin_with(LegionBlueprintShopState& state, std::string authorization,
                                          std::span<const yeln_protocol::quest::QuestDialogueOption> options,
                                          std::span<const ItemTemplateText> templates) {
    // The set drops repeated quest ids, so a blueprint offered by several options appears once.
    std::set<std::string> ids;
    for (const auto& o : options)
        if (o.quest_id) ids.insert(*o.quest_id);
    std::vector<LegionBlueprintShopItem> items;
    for (const auto& id : ids) {
        const auto t = std::ranges::find(templates, id, &ItemTemplateText::template_id);
        const auto index = yeln_content::item_content_pack::legion_blueprint_index(id);
        // An id needs both a template and a blueprint index to become an item; other quest options
        // are passed over here.
        if (t == templates.end() || !index) continue;
        items.push_back({REQUIRED_FUNDS, id, t->display_name, t->description, blueprint_category(*index), *index});
    }
    // The set left the ids in string order, where 10 comes before 2; sorting by index restores the
    // numeric order.
    std::ranges::stable_sort(items, {}, &LegionBlueprintShopItem::blueprint_index);
    state.items = std::move(items);
    state.authorization = std::move(authorization);
    state.selected_category = 0;
    state.decorated_form.reset();
    // An empty rendered_category differs from any selection, so sync_shop_items rebuilds the icons
    // even when the first category was already on show.
    state.rendered_category.reset();
}

// Starts a fresh placement. Clearing decorated_form has the form decorated again even if it is the
// same instance, and clearing placed lets the footprint follow the cursor.
void LegionBlueprintPlacementState::begin(LegionBlueprintPlacementState& state, std::string key,
                                          std::string template_id) {
    state.authorization_key = std::move(key);
    state.template_id = std::move(template_id);
    state.decorated_form.reset();
    state.footprint.reset();
    // The footprint's place until the cursor first moves it over the map.
    state.map_x = state.map_y = 128;
    state.placed = false;
}

void select_shop_category(ControlActivations activations, engine::ResMut<LegionBlueprintShopState> shop) {
    for (const auto& a : activations.read()) {
        if (!(engine::text::ascii_iequals(a.form_name, SHOP_FORM) || engine::text::ascii_iequals(a.form_name, "FORMSHOP")))
            continue;
        // Category buttons have component id 200. The range test on the tag also protects
        // CATEGORY_NAMES, and skipping the current category below avoids a needless rebuild of the
        // icons.
        if (a.component_id != 200u || !a.tag || *a.tag > 3) continue;
        if (*a.tag == shop->selected_category) continue;
        auto& s = shop.write();
        s.selected_category = *a.tag;
        s.rendered_category.reset();
    }
}

// The query yields icons whose interaction has just changed, so holding the button down sends one
// purchase and not one per run. The icon carries its own copy of the item, so the shop state is
// not needed.
void handle_blueprint_purchase(
    engine::Query<const LegionBlueprintShopIcon&, const engine::Interaction&, engine::Changed<engine::Interaction>> icons,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends) {
    for (auto [icon, interaction] : icons)
        if (interaction == engine::Interaction::Pressed)
            sends.write({quest_decision(buy_blueprint_quest_id(icon.item.template_id))});
}

void decorate_shop(engine::Commands commands, engine::ResMut<LegionBlueprintShopState> shop,
                   engine::Res<lifecycle::DfmFormRegistry> registry, ShopQueries q) {
    if (!shop->authorization) return;
    const auto form = registry->get_instance(SHOP_FORM);
    // Decorating once per form instance matters because the title below is spawned anew each time;
    // without this test the titles would pile up.
    if (!form || form == shop->decorated_form) return;
    commands.spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(12.0f),
                                .top = engine::px(2.0f),
                                .width = engine::px(210.0f),
                                .height = engine::px(26.0f)},
                   DfmCaption{.text = "Legion Adjutant", .font_size = 14.0f, .color = 0xFFB3E1F4u, .alignment = 1,
                              .variant = 2},
                   engine::ZIndex{40}, engine::Pickable::ignore(), engine::ChildOf{*form});
    std::set<std::uint32_t> seen_buttons;
    const std::uint64_t selected = shop->selected_category;
    visit_tree(*form, q.children, [&](engine::Entity e) {
        auto found = q.controls.get(e);
        if (!found) return;
        auto [entity, control, node, button] = *found;
        if (!control.component_id || !control.tag) return;
        const std::uint32_t id = *control.component_id, tag = *control.tag;
        if (id != 200 && id != 201) return;
        // A second 201 button with the same tag fails the insert and is hidden. With two tagged 1,
        // the one visited first becomes "Repair All" and the other disappears.
        const bool hidden = tag > 3 || (id == 201 && !seen_buttons.insert(tag).second);
        const engine::Display display = hidden ? engine::Display::None : engine::Display::Flex;
        if (node->display != display) node.write().display = display;
        if (hidden) return;
        if (id == 200) {
            if (button) {
                // Presses in the button of the category that is selected as the form is decorated
                // and releases the others.
                const bool down = tag == selected;
                if (button->down != down) button.write().down = down;
            }
            dfm_caption_util::upsert_caption_on_control(commands, q.children, q.caption_entities, entity,
                                                        std::string(CATEGORY_NAMES[tag]), 1, 1, 0xFFCCF4FFu, 11.0f,
                                                        false);
        } else {
            dfm_caption_util::upsert_caption_on_control(commands, q.children, q.caption_entities, entity,
                                                        std::string(SHOP_BUTTONS[tag]), 1, 1, 0xFFFFFFFFu, 12.0f,
                                                        false);
        }
    });
    shop.write().decorated_form = *form;
}

void sync_shop_items(engine::Commands commands, engine::ResMut<LegionBlueprintShopState> shop,
                     engine::Res<lifecycle::DfmFormRegistry> registry, ChildLists children,
                     engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&> controls,
                     engine::Query<engine::Entity, engine::With<LegionBlueprintShopIcon>> icons,
                     engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                     engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas,
                     engine::ResMutOpt<engine::Assets<engine::Image>> images) {
    // Work is due only when the icons on show belong to another category or to none. A missing
    // form returns before the mark is set, so the icons are made once the form exists.
    if (shop->rendered_category == shop->selected_category) return;
    const auto form = registry->get_instance(SHOP_FORM);
    if (!form) return;
    std::vector<std::pair<std::uint32_t, engine::Entity>> slots;
    visit_tree(*form, children, [&](engine::Entity e) {
        if (const auto c = controls.get(e); c && std::get<1>(*c).component_id == 102u && std::get<1>(*c).tag)
            slots.emplace_back(*std::get<1>(*c).tag, e);
    });
    // The tree walk does not follow the slot order, so the slots are sorted by tag before items
    // are dealt out.
    std::ranges::stable_sort(slots, {}, &std::pair<std::uint32_t, engine::Entity>::first);
    // Clears each slot, including those the new category will not fill, so no icon of the previous
    // category stays behind.
    for (const auto& [tag, slot] : slots)
        if (const auto kids = children.get(slot))
            for (const engine::Entity k : (*kids)->entities())
                if (icons.get(k)) commands.entity(k).try_despawn();
    std::size_t next_slot = 0;
    for (const auto& item : shop->items) {
        // Items beyond the number of slots are not shown.
        if (next_slot >= slots.size()) break;
        if (item.category != shop->selected_category) continue;
        // The slot is taken before the image is loaded, so an item whose icon fails leaves a gap
        // and the later items keep their places.
        const engine::Entity slot = slots[next_slot++].second;
        if (!game_data || !game_data->archives || !images) continue;
        const auto image = atlas.bypass_change_detection().load_subimage_scaled(
            BLUEPRINT_ICON, *game_data->archives, images.bypass_change_detection(), 0, 0, 40, 40, 40, 40);
        if (!image) continue;
        commands.spawn(LegionBlueprintShopIcon{item}, engine::ImageNode(*image), engine::Interaction::None,
                       engine::Node{.position_type = engine::PositionType::Absolute,
                                    .left = engine::px(5.0f),
                                    .top = engine::px(5.0f),
                                    .width = engine::px(40.0f),
                                    .height = engine::px(40.0f)},
                       engine::ZIndex{25}, engine::ChildOf{slot});
    }
    shop.write().rendered_category = shop->selected_category;
}

// Keeps at most one tooltip, bound to the template id under the pointer. Moving from one icon
// straight to another removes the old tooltip and spawns the new one in the same run.
void tick_blueprint_tooltip(engine::Commands commands, engine::ResMut<LegionBlueprintTooltipState> tooltip,
                            engine::Query<const LegionBlueprintShopIcon&, const engine::Interaction&,
                                          const engine::ComputedNode&, const engine::UiGlobalTransform&>
                                icons,
                            Windows windows) {
    const LegionBlueprintShopItem* hovered = nullptr;
    glm::vec2 centre{0.0f};
    float width = 0.0f;
    for (auto [icon, interaction, computed, transform] : icons) {
        // Pressed counts as hovering too, so the tooltip stays up while an icon is being bought.
        if (interaction == engine::Interaction::None) continue;
        hovered = &icon.item;
        // Converts physical to logical pixels, the unit of the node positions below: at a scale
        // factor of 1.5, a translation of 300 becomes 200.
        centre = transform.translation * computed.inverse_scale_factor;
        width = computed.logical_size().x;
        break;
    }
    if (!hovered) {
        if (tooltip->root) commands.entity(*tooltip->root).try_despawn();
        // Reset only if something was set, so runs with nothing hovered leave the resource
        // unchanged.
        if (tooltip->root || tooltip->hovered_template_id) tooltip.write() = LegionBlueprintTooltipState{};
        return;
    }
    if (tooltip->hovered_template_id == hovered->template_id) return;
    if (tooltip->root) commands.entity(*tooltip->root).try_despawn();
    const auto lines = blueprint_tooltip_lines(hovered->display_name, hovered->description, hovered->required_funds);
    const float h = tooltip_height(lines);
    float left = centre.x + width / 2.0f + 8.0f;
    float top = centre.y - h / 2.0f;
    if (const auto window = single_window::logical_size(windows)) {
        // Keeps 4 pixels free above and below. The inner max keeps the upper bound from falling
        // under the lower one, which std::clamp does not allow: a window 300 high and a tooltip of
        // 320 would give -24, so both bounds become 4.
        top = std::clamp(top, 4.0f, std::max(window->y - h - 4.0f, 4.0f));
        // Moves the tooltip to the icon's left when the right side lacks room. With a centre of
        // 900, an icon 40 wide and a window of 1024, left is 928 and the tooltip would end at
        // 1238, so it starts at 562 instead.
        if (window->x - 4.0f < left + TOOLTIP_WIDTH) left = centre.x - width / 2.0f - TOOLTIP_WIDTH - 8.0f;
    }
    const engine::Entity root =
        commands
            .spawn(LegionBlueprintTooltipRoot{},
                   engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(left),
                                .top = engine::px(top),
                                .width = engine::px(TOOLTIP_WIDTH),
                                .height = engine::px(h),
                                .padding = engine::UiRect::all(engine::px(8.0f)),
                                .border = engine::UiRect::all(engine::px(1.0f)),
                                .flex_direction = engine::FlexDirection::Column},
                   engine::BackgroundColor{{0.08, 0.10, 0.25, 0.96}}, engine::BorderColor{{0.65, 0.67, 0.82, 1.0}},
                   engine::GlobalZIndex{10000}, engine::Pickable::ignore())
            .id();
    for (const auto& line : lines) {
        // A line grows with its line feeds: two of them make three rows and a minimum height of 48
        // pixels.
        const float rows = 1.0f + static_cast<float>(std::ranges::count(line.text, '\n'));
        commands.spawn(engine::Node{.width = engine::percent(100.0f), .min_height = engine::px(16.0f * rows)},
                       DfmCaption{.text = line.text, .font_size = 12.0f, .color = line.color, .alignment = 0,
                                  .variant = 3},
                       engine::Pickable::ignore(), engine::ChildOf{root});
    }
    auto& t = tooltip.write();
    t.root = root;
    t.hovered_template_id = hovered->template_id;
}

// Lays out the placement form and spawns the map, the grid, the occupied areas, the yellow
// proposal and the hint. The steps before the map is loaded may run many times, so they write only
// differences; the spawning that follows happens once per decoration.
void decorate_placement_form(engine::Commands commands, engine::ResMut<LegionBlueprintPlacementState> placement,
                             engine::Res<lifecycle::DfmFormRegistry> registry,
                             engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                             engine::ResMutOpt<engine::Assets<engine::Image>> images,
                             engine::Res<LegionMapTextureLoader> maps,
                             engine::ResMut<BuildingCatalogIndex> index,
                             engine::Res<LegionStationBuildingState> station, Windows windows, PlacementQueries q) {
    if (!placement->authorization_key) return;
    const auto form = registry->get_instance(PLACEMENT_FORM);
    if (!form || form == placement->decorated_form) return;
    // The same form instance can be decorated again after a new begin, so what the last decoration
    // left has to go first.
    for (const engine::Entity e : q.decorations) commands.entity(e).try_despawn();
    const scene_state::DurizIrirCatalog* data = game_data ? &*game_data : nullptr;
    // The default stays in force when there is no template or the catalog does not know it.
    std::pair<std::uint16_t, std::uint16_t> footprint{DEFAULT_FOOTPRINT, DEFAULT_FOOTPRINT};
    if (placement->template_id)
        if (const auto def = blueprint_definition(*placement->template_id, building_catalog(index.bypass_change_detection(), data)))
            footprint = {def->width, def->height};
    if (placement->footprint != footprint) placement.write().footprint = footprint;

    // Used when there is no window size; it is the place that centring in a window of 1280 by 720
    // gives. In a window smaller than the form, the max below keeps the top-left corner on screen.
    glm::vec2 at{410.0f, 85.0f};
    if (const auto window = single_window::logical_size(windows))
        at = glm::max(glm::vec2((window->x - 460.0f) / 2.0f, (window->y - 550.0f) / 2.0f), glm::vec2(0.0f));
    if (auto node = q.nodes.get(*form)) {
        engine::Node n = **node;
        n.position_type = engine::PositionType::Absolute;
        n.left = engine::px(at.x);
        n.top = engine::px(at.y);
        n.width = engine::px(460.0f);
        n.height = engine::px(550.0f);
        node->set_if_neq(n);
    }
    for (auto [e, control, owner] : q.controls) {
        if (owner.form_root != *form || control.component_id != 100u) continue;
        if (auto node = q.nodes.get(e)) {
            engine::Node n = **node;
            // Tag 0, the button that confirms the placement, goes on the left; the other goes on
            // the right.
            n.left = engine::px(control.tag == 0u ? 72.0f : 268.0f);
            n.top = engine::px(510.0f);
            n.width = engine::px(120.0f);
            n.height = engine::px(28.0f);
            node->set_if_neq(n);
        }
    }
    // Returning here or at a missing map image leaves decorated_form unset, so each later run
    // tries again until the map can be shown.
    if (!images || !maps->load) return;
    const auto map_image = maps->load(STATION_SCENE, data ? data->archives.get() : nullptr, images.bypass_change_detection());
    if (!map_image) return;
    engine::ImageNode image(*map_image);
    const engine::Entity map =
        commands
            .spawn(LegionPlacementMap{}, LegionPlacementDecoration{}, std::move(image), engine::Interaction::None,
                   engine::Node{.position_type = engine::PositionType::Absolute,
                                .overflow = engine::Overflow::clip(),
                                .left = engine::px(22.0f),
                                .top = engine::px(48.0f),
                                .width = engine::px(MAP_SIZE),
                                .height = engine::px(MAP_SIZE)},
                   engine::ZIndex{20}, engine::ChildOf{*form})
            .id();
    constexpr engine::gpu::Color GRID{0.72, 0.78, 0.82, 0.32};
    // 32 cells of 13 pixels make up the 416 of MAP_SIZE, and the 33rd line closes the far edge.
    // The three numbers have to change together.
    for (int i = 0; i <= 32; ++i) {
        const float offset = 13.0f * static_cast<float>(i);
        commands.spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                    .left = engine::px(offset),
                                    .top = engine::px(0.0f),
                                    .width = engine::px(1.0f),
                                    .height = engine::percent(100.0f)},
                       engine::BackgroundColor{GRID}, engine::Pickable::ignore(), engine::ChildOf{map});
        commands.spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                    .left = engine::px(0.0f),
                                    .top = engine::px(offset),
                                    .width = engine::percent(100.0f),
                                    .height = engine::px(1.0f)},
                       engine::BackgroundColor{GRID}, engine::Pickable::ignore(), engine::ChildOf{map});
    }
    constexpr engine::gpu::Color ORANGE{1.0, 0.42, 0.05, 0.82};
    for (const auto& a : FIXED_STATION_AREAS)
        spawn_area(commands, map, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.width),
                   static_cast<float>(a.height), ORANGE);
    // The world's z axis is the map's vertical one. These areas show the list as it stands at
    // decoration time, while the confirming button tests the list as it stands at the press.
    for (const auto& b : station->buildings)
        spawn_area(commands, map, b.world_x, b.world_z, b.width, b.height, ORANGE);
    // The proposal lies under the cursor while it follows it, so it ignores the pointer and leaves
    // the click to the map.
    commands.spawn(LegionPlacementProposal{},
                   footprint_node(placement->map_x, placement->map_y, footprint.first, footprint.second),
                   engine::BackgroundColor{{1.0, 0.9, 0.05, 0.88}}, engine::BorderColor{{1.0, 1.0, 1.0, 1.0}},
                   engine::ZIndex{30}, engine::Pickable::ignore(), engine::ChildOf{map});
    // The hint hangs from the form and not from the map, so it needs the decoration marker itself
    // to be found by the next cleanup.
    commands.spawn(LegionPlacementDecoration{},
                   engine::Node{.position_type = engine::PositionType::Absolute,
                                .left = engine::px(22.0f),
                                .top = engine::px(18.0f),
                                .width = engine::px(MAP_SIZE),
                                .height = engine::px(26.0f)},
                   DfmCaption{.text = "Move the yellow building footprint, then click the map to place it. Orange "
                                      "areas are already occupied.",
                              .font_size = 12.0f,
                              .color = 0xFFFFFFFFu,
                              .alignment = 0,
                              .variant = 3},
                   engine::ZIndex{50}, engine::Pickable::ignore(), engine::ChildOf{*form});
    placement.write().decorated_form = *form;
}

// Moves the yellow footprint with the cursor and fixes it on a click. Once placed is set it does
// nothing more until handle_placement_actions clears the flag for a blocked spot or a new
// placement begins.
void update_placement_proposal(
    engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
    engine::Query<engine::Entity, const engine::ComputedNode&, const engine::UiGlobalTransform&,
                  engine::With<LegionPlacementMap>>
        maps,
    engine::Query<engine::Mut<engine::Node>, engine::With<LegionPlacementProposal>> proposals,
    engine::ResMut<LegionBlueprintPlacementState> placement, ui_press::UiPointerHits pointer) {
    if (!placement->authorization_key || placement->placed) return;
    // Before the form is decorated there is neither a map nor a proposal, and the function has
    // nothing to move.
    if (maps.count() != 1 || proposals.count() != 1) return;
    const auto window_cursor = pointer.pointer();
    if (!window_cursor) return;
    for (auto [map, computed, transform] : maps) {
        if (!pointer.nodes.under_pointer(map)) return;
        const glm::vec2 size = computed.logical_size();
        const glm::vec2 centre = transform.translation * computed.inverse_scale_factor;
        const glm::vec2 cursor = window_cursor->logical;
        const auto [fw, fh] = footprint_of(*placement);
        // The node's transform gives its centre, so half the size is taken off to count from the
        // corner: with a centre of 500 and a size of 416 the map starts at 292, and a cursor at
        // 300 is 8 pixels in.
        const auto point = cursor_to_map(cursor.x - (centre.x - size.x / 2.0f), cursor.y - (centre.y - size.y / 2.0f),
                                         size.x, size.y, fw, fh);
        if (!point) return;
        for (auto node : proposals) {
            engine::Node n = *node;
            // The node is drawn from fx and fy, while the map_x and map_y stored below are what
            // the overlap test and the request use.
            n.left = engine::px((point->fx - fw / 2.0f) * PIXELS_PER_UNIT);
            n.top = engine::px((point->fy - fh / 2.0f) * PIXELS_PER_UNIT);
            node.set_if_neq(n);
        }
        if (placement->map_x != point->map_x || placement->map_y != point->map_y) {
            auto& p = placement.write();
            p.map_x = point->map_x;
            p.map_y = point->map_y;
        }
        // Comes after the coordinates are stored, so the placement is fixed at the spot of this
        // click and not at that of the run before.
        if (mouse->just_pressed(engine::MouseButton::Left) && pointer.on(map)) placement.write().placed = true;
    }
}

void handle_placement_actions(ControlActivations activations, engine::ResMut<LegionBlueprintPlacementState> placement,
                              engine::MessageWriter<yeln_net_client::SendWorldMessage> sends,
                              engine::MessageWriter<lifecycle::DfmFormToggled> toggles,
                              engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
                              engine::Res<LegionStationBuildingState> station) {
    for (const auto& a : activations.read()) {
        if (!(engine::text::ascii_iequals(a.form_name, PLACEMENT_FORM) ||
              engine::text::ascii_iequals(a.form_name, "FormMBuildingLayout")))
            continue;
        if (a.component_id != 100u || !a.tag) continue;
        // Cancel clears the key as well as closing the form; without a key, the decoration and the
        // cursor tracking both stop.
        if (*a.tag == 1) {
            auto& p = placement.write();
            p.authorization_key.reset();
            p.template_id.reset();
            toggles.write({std::string(PLACEMENT_FORM), std::nullopt});
            continue;
        }
        if (*a.tag != 0) continue;
        const auto [fw, fh] = footprint_of(*placement);
        // Tested before the click is asked for, because no choice of spot would help a building
        // larger than the map.
        if (!footprint_fits(fw, fh)) {
            messages.write().push("This Legion building does not fit on the Legion map.");
            continue;
        }
        if (!placement->placed) {
            messages.write().push("Click a location on the Legion map first.");
            continue;
        }
        // The list may have changed since the click, so the overlap is tested at the moment of
        // confirming.
        if (proposal_blocked({placement->map_x, placement->map_y, fw, fh}, station->buildings)) {
            messages.write().push("A Legion building already occupies that area.");
            // Let the footprint move again, so the next click can place it elsewhere.
            placement.write().placed = false;
            continue;
        }
        if (!placement->authorization_key || !placement->template_id) continue;
        // The template and both coordinates travel inside the quest id. The building is not added
        // to the station list here; that list is filled from guild snapshots.
        sends.write({quest_decision(place_blueprint_quest_id(*placement->authorization_key, *placement->template_id,
                                                             placement->map_x, placement->map_y))});
        toggles.write({std::string(PLACEMENT_FORM), std::nullopt});
    }
}

// Turns the legion part of each guild snapshot into placed buildings by way of the catalog.
// Several snapshots in one batch are applied in order, so the last one stands.
void sync_legion_station_buildings(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                                   engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                                   engine::ResMut<BuildingCatalogIndex> index,
                                   engine::ResMut<LegionStationBuildingState> station) {
    for (const auto& e : events.read()) {
        const auto* snapshot = std::get_if<yeln_protocol::guild::GuildSnapshotEvent>(&e.message.payload);
        if (!snapshot) continue;
        const auto& catalog = building_catalog(index.bypass_change_detection(), game_data ? &*game_data : nullptr);
        auto buildings = resolve_station_buildings(snapshot->legion, catalog);
        // An unchanged list is not applied again, since snapshots also arrive for other reasons.
        if (buildings == station->buildings) continue;
        apply_station_buildings(station.write(), std::move(buildings));
    }
}

// Returns the shop, placement, tooltip and station list to their empty state. The building catalog
// stays, as it depends on the game archive and not on the session.
void end_legion_session(engine::Commands commands, engine::MessageReader<yeln_net_client::WorldDisconnected> ended,
                        engine::ResMut<LegionBlueprintShopState> shop,
                        engine::ResMut<LegionBlueprintPlacementState> placement,
                        engine::ResMut<LegionBlueprintTooltipState> tooltip,
                        engine::ResMut<LegionStationBuildingState> station) {
    if (ended.read().is_empty()) return;
    // The state holds the tooltip's entity, so the entity has to be removed before the state is
    // reset.
    if (tooltip->root) commands.entity(*tooltip->root).try_despawn();
    tooltip.set_if_neq(LegionBlueprintTooltipState{});
    shop.set_if_neq(LegionBlueprintShopState{});
    placement.set_if_neq(LegionBlueprintPlacementState{});
    if (!station->buildings.empty()) apply_station_buildings(station.write(), {});
}

void plugin(engine::App& app) {
    app.add_message<yeln_net_client::WorldDisconnected>();
    // Runs ahead of the chain's first system, so the whole chain already sees the cleared states
    // in the update where the session ends.
    app.add_systems(engine::Update, engine::system(end_legion_session).before(select_shop_category));
    app.init_resource<LegionBlueprintShopState>();
    app.init_resource<LegionBlueprintPlacementState>();
    app.init_resource<LegionBlueprintTooltipState>();
    app.init_resource<LegionStationBuildingState>();
    app.init_resource<BuildingCatalogIndex>();
    app.init_resource<LegionMapTextureLoader>();
    app.init_resource<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>();
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    // The order carries data within one update: a category choice reaches sync_shop_items, and a
    // click on the map is recorded before a confirming press is judged. The tooltip comes last,
    // after the icons have been dealt with.
    app.add_systems(engine::Update,
                    engine::chain(select_shop_category, handle_blueprint_purchase, decorate_shop,
                                  decorate_placement_form, update_placement_proposal, handle_placement_actions,
                                  sync_legion_station_buildings, sync_shop_items, tick_blueprint_tooltip));
}

}  // namespace yeln_client::dfm_legion_blueprint_ui
