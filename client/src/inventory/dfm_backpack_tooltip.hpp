#pragma once
// The item tooltip: while the pointer rests on an item icon (worn, in the
// forge or in the backpack), "FORMTOOLTIP.DFM" shows the item's name in its
// rarity colour, its description or its equipment lines, and a picture: a
// fixed jewellery image or the live 3D preview that the portrait code renders
// on request. The lines are rebuilt only when what they show changes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "characters/character_appearance.hpp"
#include "characters/portrait_capture.hpp"
#include "characters/portrait_models.hpp"
#include "core/equipment_tooltip_request.hpp"
#include "core/equipped_items.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "inventory/dfm_backpack_ui.hpp"
#include "inventory/dfm_crafting_ui.hpp"
#include "inventory/dfm_equip_slots.hpp"
#include "inventory/dfm_forging_ui.hpp"
#include "scene/scene_markers.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

namespace yeln_client::dfm_backpack_ui {

using dfm_equip_ui::EquipmentTooltipPreviewRequest;
using dfm_equip_ui::EquipmentTooltipPreviewState;

inline constexpr std::string_view TOOLTIP_FORM = "FORMTOOLTIP.DFM";
inline constexpr std::string_view TOOLTIP_SKIN = "INTERFACE\\GCGENERAL\\GCTIP.DDS";
inline constexpr std::string_view PICTURE_FRAME_SKIN = "INTERFACE\\GCGENERAL\\GCPANELIMG01.DDS";
inline constexpr std::uint32_t ACCENT_VALUE = 0xFFF0B079u;

struct TooltipSpan {
    std::uint32_t start = 0;   // characters, not bytes
    std::uint32_t length = 0;  // characters
    std::uint32_t color = 0;
    bool operator==(const TooltipSpan&) const = default;
};

struct TooltipLine {
    std::string text;
    std::vector<TooltipSpan> spans;
    std::uint32_t kind = 0;  // 0 text, 1 star row
    std::uint32_t star_count = 0;
    std::uint32_t color = 0xFFFFFFFFu;
    bool operator==(const TooltipLine&) const = default;
};

// On the tooltip form's root: what its content was built for.
struct DfmBackpackTooltipRoot {
    std::string item_key;
    std::uint32_t quantity = 0;
    std::string signature;
    bool operator==(const DfmBackpackTooltipRoot&) const = default;
};
struct DfmBackpackTooltipIcon {};
struct DfmBackpackTooltipStar {};

// On every star image; the forge animates it.
struct EquipmentStarIcon {
    std::uint32_t frame = 0;
    std::uint8_t tier = 1;
    bool operator==(const EquipmentStarIcon&) const = default;
};

// Lines at line feeds, then at white space within `max_chars` characters; a
// longer word stands alone.
std::vector<std::string> wrap_tooltip_text(std::string_view text, std::size_t max_chars);
// label + two spaces + value, the value in its own colour.
TooltipLine tooltip_label_value(std::string_view label, std::string_view value, std::uint32_t value_color);
// The same with the value in the accent blue.
TooltipLine tooltip_label_value(std::string_view label, std::string value);
std::uint32_t tooltip_title_color(const DfmBackpackItem& item);
// "Gathering Tool" for the gathering tool types, whatever their case and blanks.
std::optional<std::string> gathering_tool_type_label(std::string_view equipment_type);
// 1234567 → "1,234,567".
std::string grouped_thousands(std::uint64_t value);
// 1 to 8 for 1 to 15 stars.
std::uint8_t star_tier(std::uint32_t stars);

std::vector<TooltipLine> tooltip_lines(const DfmBackpackItem& item);
// Equipment that is not a gathering tool shows a picture.
bool tooltip_has_picture(const DfmBackpackItem& item);

struct TooltipSize {
    float width = 0, height = 0;
    bool operator==(const TooltipSize&) const = default;
};
TooltipSize tooltip_size(const DfmBackpackItem& item, std::size_t line_count);

// One side of a stretched skin, in whole pixels: rounded to the nearest, at
// least 1 and at most the largest 32-bit number (not a number: 1).
std::uint32_t nine_slice_side(float length);

// Beside the icon (centre and size in logical pixels), flipped to its left
// and clamped when there is one window.
glm::vec2 tooltip_position(glm::vec2 icon_centre, glm::vec2 icon_size, TooltipSize size,
                           std::optional<glm::vec2> window_size);

// The fixed picture of a piece of jewellery, by its type and level band.
std::optional<std::string> jewellery_picture_path(const yeln_protocol::items::EquipmentTooltipDto& equipment,
                                                  std::string_view icon_path);

// What the live preview should show for the item, if anything.
std::optional<EquipmentTooltipPreviewRequest> tooltip_preview_request(
    std::string_view key, const DfmBackpackItem& item, const dfm_equip_ui::EquippedItemsState& equipped,
    std::optional<std::string_view> appearance_first_text, std::int32_t class_id);

// The backpack item a worn record stands for in the tooltip.
DfmBackpackItem item_from_equipped(const yeln_protocol::items::EquippedItemDto& record);

struct TooltipHoverQueries {
    engine::Query<const DfmBackpackItemIcon&, const engine::Interaction&, const engine::ComputedNode&,
                  const engine::UiGlobalTransform&>
        backpack;
    engine::Query<const dfm_equip_ui::DfmEquippedItemIcon&, const engine::Interaction&, const engine::ComputedNode&,
                  const engine::UiGlobalTransform&>
        equipped;
    engine::Query<const dfm_forging_ui::ForgeEquipmentIcon&, const engine::Interaction&, const engine::ComputedNode&,
                  const engine::UiGlobalTransform&>
        forge;
    engine::Query<const dfm_crafting_ui::CraftingLotteryItemIcon&, const engine::Interaction&,
                  const engine::ComputedNode&, const engine::UiGlobalTransform&>
        lottery;
};

struct EquipmentTooltipPreviewParams {
    engine::ResOpt<yeln_dfm_client::controller::player_profile::DfmPlayerProfile> profile;
    engine::Query<const character_appearance::PlayerAppearanceRecipe&, engine::With<PlayerCharacter>,
                  engine::Without<portrait_capture::HeroPortraitModel>,
                  engine::Without<portrait_capture::EquipPreviewModel>>
        local_recipe;
    engine::ResOpt<scene_state::DurizIrirCatalog> game_data;
    engine::ResMut<EquipmentTooltipPreviewState> preview;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
    engine::ResOpt<portrait_capture::PortraitRenderTarget> portraits;
    engine::Query<engine::Entity, engine::Or<engine::With<DfmBackpackTooltipStar>, engine::With<DfmBackpackTooltipIcon>>>
        spawned;
};

struct TooltipFormQueries {
    engine::Query<const DfmBackpackTooltipRoot&> roots;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        controls;
    ChildrenQuery children;
    yeln_dfm_client::controller::form_decoration::CaptionEntities captions;
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<engine::Mut<engine::ImageNode>> images;
    engine::Query<engine::Mut<engine::ZIndex>> z_indices;
};

void tick_backpack_item_tooltip(engine::Commands commands, engine::Res<DfmBackpackState> backpack,
                                engine::Res<dfm_equip_ui::EquippedItemsState> equipped,
                                EquipmentTooltipPreviewParams preview, engine::Query<const engine::Window&> windows,
                                engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                                TooltipHoverQueries hover, TooltipFormQueries form);

}  // namespace yeln_client::dfm_backpack_ui
