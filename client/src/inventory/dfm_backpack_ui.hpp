#pragma once
// The backpack pages: the main page with its money panels and bag slots, and
// the two extra pages a bag opens. Every frame the icons on the slot controls
// are made to agree with the backpack the server last sent: one 40 x 40 icon
// per filled slot, with a quantity label above 1. The form files place the
// slots; this module only fills them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/world.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/interaction.hpp"
#include "inventory/dfm_forging_ui.hpp"
#include "core/stand_in_icon.hpp"
#include "inventory/load_backoff.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_backpack_ui {

using yeln_dfm_client::controller::dialog::DfmBackpackItem;
using yeln_dfm_client::controller::dialog::DfmBackpackState;

inline constexpr std::string_view MAIN_PAGE = "FORMBACKPACK.DFM";
inline constexpr std::string_view EXTRA_PAGE = "FORMBACKPACKEX.DFM";
inline constexpr std::string_view SECOND_EXTRA_PAGE = "FORMBACKPACKEX2.DFM";
inline constexpr std::uint32_t SLOT_COMPONENT_ID = 102;
inline constexpr std::uint32_t FIRST_BAG_SLOT = 251, SECOND_BAG_SLOT = 252;
inline constexpr std::string_view BAG_KIND = "additional_backpack";
inline constexpr std::string_view RESTORATIVE_KIND = "charged_restorative";
inline constexpr std::uint32_t ICON_SIZE = 40;

// The slot a control with this tag shows on a page (form key, upper case);
// none when the page is no backpack page or the tag is beyond its 40 slots.
std::optional<std::uint32_t> slot_index_for(std::string_view form_name, std::uint32_t tag);
// The slot a drop onto such a control aims at: the main page's regular slots
// only (0 to 119), so the bags are never drop targets.
std::optional<std::uint32_t> drop_slot_index_for(std::string_view form_name, std::uint32_t tag);
bool is_backpack_page(std::string_view form_name);

// The label of a quantity: restoratives shortened to k and m (one decimal
// from 1.1m on), every other kind in full.
std::string quantity_text(std::string_view item_kind, std::uint32_t quantity);

struct DfmBackpackItemIcon {
    std::string instance_id;
    std::string item_kind;
    std::uint32_t slot_index = 0;
    std::uint32_t quantity = 0;
    bool stand_in = false;  // drawn without its icon, which the archives lack
    bool operator==(const DfmBackpackItemIcon&) const = default;
};

// On a page's root once its one-time set-up has run.
struct DfmBackpackUiSynced {};

using ChildrenQuery = engine::Query<const engine::Children&>;
using ControlQuery = engine::Query<const yeln_dfm_client::widget::DfmControl&>;

// Depth first through the children, names compared in ASCII upper case; the
// root itself is no candidate.
std::optional<engine::Entity> find_control_by_name(engine::Entity root, std::string_view name,
                                                   const ChildrenQuery& children, const ControlQuery& controls);

// The 40 x 40 picture of an item's icon path, an archive key only; failures
// are retried with back-off and reported once.
std::optional<engine::Handle<engine::Image>> load_item_icon(
    std::string_view icon_path, const scene_state::DurizIrirCatalog* catalog, engine::Assets<engine::Image>* images,
    yeln_dfm_client::skin::atlas_cache::DfmAtlasCache& atlas, inventory_load_backoff::LoadBackoff& backoff);

// What an item is drawn with: its icon, or the stand-in picture when the
// icon cannot be had, so an item the server sent never leaves its slot empty.
// None only without an image store.
struct ItemPicture {
    engine::Handle<engine::Image> image;
    bool stand_in = false;
};
std::optional<ItemPicture> item_picture(std::string_view icon_path, const scene_state::DurizIrirCatalog* catalog,
                                        engine::Assets<engine::Image>* images,
                                        yeln_dfm_client::skin::atlas_cache::DfmAtlasCache& atlas,
                                        inventory_load_backoff::LoadBackoff& backoff,
                                        stand_in_icon::StandInIcon& stand_in);

// The archives and caches the backpack draws with.
struct BackpackImages {
    engine::ResOpt<scene_state::DurizIrirCatalog> game_data;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
};

struct BackpackUiQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&,
                  engine::Opt<const DfmBackpackUiSynced&>>
        roots;
    ChildrenQuery children;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&> slot_controls;
    ControlQuery controls;
    yeln_dfm_client::controller::form_decoration::CaptionEntities captions;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> caption_values;
    engine::Query<const DfmBackpackItemIcon&> icons;
};

void tick_backpack_ui(engine::Commands commands, engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared,
                      engine::Res<DfmBackpackState> backpack, BackpackImages images, BackpackUiQueries q,
                      engine::Local<inventory_load_backoff::LoadBackoff> backoff,
                      engine::Local<stand_in_icon::StandInIcon> stand_in);

// The lock marker on the backpack icon of the item lying in a shown forge.
struct DfmBackpackForgeLock {};

struct ForgeLockQueries {
    engine::Query<const engine::Node&> nodes;
    engine::Query<engine::Entity, const DfmBackpackItemIcon&, engine::Opt<const engine::Children&>> icons;
    engine::Query<engine::Entity, engine::With<DfmBackpackForgeLock>> locks;
};

void tick_forging_item_lock_overlay(engine::Commands commands,
                                    engine::Res<yeln_client::dfm_forging_ui::ForgingUiState> forging,
                                    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                                    ForgeLockQueries q, BackpackImages images,
                                    engine::Local<inventory_load_backoff::LoadBackoff> backoff);

}  // namespace yeln_client::dfm_backpack_ui
