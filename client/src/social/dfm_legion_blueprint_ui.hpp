/*
 * Declares the state and the systems for buying a legion blueprint and choosing where its building
 * goes. Quest options fill LegionBlueprintShopState through begin, and from there category choice,
 * item icons, tooltip and purchase each have a system of their own, with each icon carrying its
 * item along. LegionBlueprintPlacementState holds one pending placement, from its own begin
 * through the pointer's proposal on the map to the action that sends a message. World events feed
 * LegionStationBuildingState, which the placement systems read. These states are separate
 * resources, so a session's end has to take all four, the tooltip's included.
 */
#pragma once
// The legion blueprint shop (FORMSHOP.DFM) and the building placement
// (FORMMBUILDINGLAYOUT.DFM), and the station's building list kept from the
// guild snapshots for the station scene.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/dfm_system_message.hpp"
#include "core/ui_press.hpp"
#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "scene/scene_state.hpp"
#include "social/building_catalog.hpp"
#include "social/legion_rules.hpp"
#include "statics/static_thing_spawner.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/quest.hpp"

namespace yeln_client::dfm_legion_blueprint_ui {

using static_thing_spawner::LegionStationBuildingState;
using static_thing_spawner::ResolvedLegionBuilding;

// The map picture of a scene, from the maps' texture loader; the assembly
// fills it (the maps sit beside these screens, not below them).
struct LegionMapTextureLoader {
    // An unset std::function throws when called, so a caller must test load before using it. An
    // empty result means there is no picture to show for that scene.
    std::function<std::optional<engine::Handle<engine::Image>>(
        std::uint32_t scene_id, const yeln_archive::catalog::LpqCatalog* catalog, engine::Assets<engine::Image>& images)>
        load;
};

// The catalogue scanned once per set of game archives.
struct BuildingCatalogIndex {
    // An untyped pointer serves for comparing identity and not for reading through. It is null by
    // default, so built is what tells an index never filled from one filled while no archives were
    // present.
    const void* source = nullptr;
    bool built = false;
    BuildingCatalog catalog;
};
// The index is taken by mutable reference because a call may have to fill it first. The archives
// come as a pointer since the systems below hold them as an optional resource.
const BuildingCatalog& building_catalog(BuildingCatalogIndex& index, const scene_state::DurizIrirCatalog* game_data);

struct LegionBlueprintShopItem {
    // Absent is different from zero: an item without a stated cost must not read as one that costs
    // 0.
    std::optional<std::uint64_t> required_funds;
    std::string template_id;
    std::string display_name;
    std::string description;
    std::uint64_t category = 0;
    std::uint16_t blueprint_index = 0;
    bool operator==(const LegionBlueprintShopItem&) const = default;
};

// Owns its strings, so a list of these can be built by hand and passed to begin_with without an
// item content pack.
struct ItemTemplateText {
    std::string template_id, display_name, description;
};

struct LegionBlueprintShopState {
    // Optional, while selected_category is a plain number that starts at 0. With 0 as the default
    // here too, category 0 would look already drawn before the first icon was spawned.
    std::optional<std::uint64_t> rendered_category;
    std::vector<LegionBlueprintShopItem> items;
    // No value means no shop was begun, which stays distinct from a begun shop whose authorization
    // is an empty string.
    std::optional<std::string> authorization;
    std::uint64_t selected_category = 0;
    // Keeps the entity and not just a flag, so a form opened again under a new entity can be told
    // from the one already decorated.
    std::optional<engine::Entity> decorated_form;

    // Opens the shop for the options' quest ids, from the item content pack.
    static void begin(LegionBlueprintShopState& state, std::string authorization,
                      std::span<const yeln_protocol::quest::QuestDialogueOption> options);
    // The same from given templates (what the content pack holds).
    static void begin_with(LegionBlueprintShopState& state, std::string authorization,
                           std::span<const yeln_protocol::quest::QuestDialogueOption> options,
                           std::span<const ItemTemplateText> templates);
    // Compares every member, so a change to the bookkeeping in rendered_category or decorated_form
    // also makes two states unequal. It needs the defaulted comparison of LegionBlueprintShopItem
    // for the items vector.
    bool operator==(const LegionBlueprintShopState&) const = default;
};

// Holds a copy of the item, not an index into the shop's list. The purchase and tooltip systems
// take no shop state and work from this copy, so icons must be replaced when the items change.
struct LegionBlueprintShopIcon {
    LegionBlueprintShopItem item;
};
// Pairs the hovered item's template id with the entity of the tooltip on screen. Both are empty
// while nothing is hovered, and comparing the id shows whether the pointer moved to another item.
struct LegionBlueprintTooltipState {
    std::optional<std::string> hovered_template_id;
    std::optional<engine::Entity> root;
    bool operator==(const LegionBlueprintTooltipState&) const = default;
};
struct LegionBlueprintTooltipRoot {};

// One placement at a time. Positions start at 0, 0, which is also a possible map position, so
// placed is what says whether map_x and map_y were chosen.
struct LegionBlueprintPlacementState {
    std::optional<std::string> authorization_key;
    std::optional<std::string> template_id;
    std::optional<engine::Entity> decorated_form;
    // Empty until the building's size is known, so an unknown size is not mistaken for one of 0 by
    // 0.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> footprint;
    std::uint16_t map_x = 0;
    std::uint16_t map_y = 0;
    bool placed = false;

    // The strings come by value, so a caller that is done with its own can move them in.
    static void begin(LegionBlueprintPlacementState& state, std::string authorization_key, std::string template_id);
    bool operator==(const LegionBlueprintPlacementState&) const = default;
};

// Empty marker types, used as query filters: decorations to find what was added to the form, the
// map for its bounds, and the proposal to move it with the pointer.
struct LegionPlacementDecoration {};
struct LegionPlacementMap {};
struct LegionPlacementProposal {};

using Windows = engine::Query<const engine::Window&>;
using ChildLists = engine::Query<const engine::Children&>;
using ControlActivations = engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated>;

void select_shop_category(ControlActivations activations, engine::ResMut<LegionBlueprintShopState> shop);
// The Changed filter limits the query to icons whose Interaction changed since the last run, so a
// button held down does not send a purchase each frame.
void handle_blueprint_purchase(
    engine::Query<const LegionBlueprintShopIcon&, const engine::Interaction&, engine::Changed<engine::Interaction>> icons,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends);

// The button component is optional so that controls without one still match; a required button
// would drop panels and labels from the lookup.
struct ShopQueries {
    ChildLists children;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&, engine::Mut<engine::Node>,
                  engine::Opt<engine::Mut<yeln_dfm_client::widget::DfmButton>>>
        controls;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
};
void decorate_shop(engine::Commands commands, engine::ResMut<LegionBlueprintShopState> shop,
                   engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry, ShopQueries q);

// Archives and the image store are optional parameters, so the system can run before either exists
// and has to cope with their absence.
void sync_shop_items(engine::Commands commands, engine::ResMut<LegionBlueprintShopState> shop,
                     engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry, ChildLists children,
                     engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&> controls,
                     engine::Query<engine::Entity, engine::With<LegionBlueprintShopIcon>> icons,
                     engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                     engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas,
                     engine::ResMutOpt<engine::Assets<engine::Image>> images);

// An icon's ComputedNode and global transform give its size and place after layout, and the window
// gives the bounds the tooltip has to fit in.
void tick_blueprint_tooltip(engine::Commands commands, engine::ResMut<LegionBlueprintTooltipState> tooltip,
                            engine::Query<const LegionBlueprintShopIcon&, const engine::Interaction&,
                                          const engine::ComputedNode&, const engine::UiGlobalTransform&>
                                icons,
                            Windows windows);

// The owner on each control names the form root it belongs to, which lets one form's controls be
// picked out without walking the tree.
struct PlacementQueries {
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        controls;
    engine::Query<engine::Entity, engine::With<LegionPlacementDecoration>> decorations;
};
void decorate_placement_form(engine::Commands commands, engine::ResMut<LegionBlueprintPlacementState> placement,
                             engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                             engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                             engine::ResMutOpt<engine::Assets<engine::Image>> images,
                             engine::Res<LegionMapTextureLoader> maps,
                             engine::ResMut<BuildingCatalogIndex> index,
                             engine::Res<LegionStationBuildingState> station, Windows windows, PlacementQueries q);

// The proposal follows the pointer over the shown map; a left press where
// the map draws places it.
void update_placement_proposal(
    engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
    engine::Query<engine::Entity, const engine::ComputedNode&, const engine::UiGlobalTransform&,
                  engine::With<LegionPlacementMap>>
        maps,
    engine::Query<engine::Mut<engine::Node>, engine::With<LegionPlacementProposal>> proposals,
    engine::ResMut<LegionBlueprintPlacementState> placement, ui_press::UiPointerHits pointer);

// Reads the same activation messages as select_shop_category. Each system has its own reader, so
// one reading a message does not take it from the other.
void handle_placement_actions(ControlActivations activations, engine::ResMut<LegionBlueprintPlacementState> placement,
                              engine::MessageWriter<yeln_net_client::SendWorldMessage> sends,
                              engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles,
                              engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
                              engine::Res<LegionStationBuildingState> station);

// The catalogue index is mutable here as well, since a snapshot may arrive before any placement
// form caused the scan.
void sync_legion_station_buildings(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                                   engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                                   engine::ResMut<BuildingCatalogIndex> index,
                                   engine::ResMut<LegionStationBuildingState> station);

// A world session's end closes the shop and the placement and empties the station.
void end_legion_session(engine::Commands commands, engine::MessageReader<yeln_net_client::WorldDisconnected> ended,
                        engine::ResMut<LegionBlueprintShopState> shop,
                        engine::ResMut<LegionBlueprintPlacementState> placement,
                        engine::ResMut<LegionBlueprintTooltipState> tooltip,
                        engine::ResMut<LegionStationBuildingState> station);

// Inserts the module's resources and its nine systems as one chain.
void plugin(engine::App& app);

}  // namespace yeln_client::dfm_legion_blueprint_ui
