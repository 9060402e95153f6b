#pragma once
// Equipment crafting at an NPC station: the category form, then the
// equipment-making form with its recipe list, the materials the backpack
// offers for each requirement with plus and minus buttons, the fee, the odds,
// a result preview or the twelve-candidate lottery after a success, and the
// craft button. The server opens the station and answers each craft; this
// module keeps what the player chose and sends one request per press.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "core/dfm_system_message.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "forms/dfm_caption_util.hpp"
#include "inventory/load_backoff.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/skin/fixed_image.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/widget/skin_paint.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/crafting.hpp"

namespace yeln_client::dfm_crafting_ui {

using yeln_dfm_client::controller::dialog::DfmBackpackItem;
using yeln_dfm_client::controller::dialog::DfmBackpackState;
using yeln_protocol::crafting::CraftingCandidateDto;
using yeln_protocol::crafting::CraftingMaterialRequirementDto;
using yeln_protocol::crafting::CraftingRecipeDto;
using yeln_protocol::crafting::CraftingStationOpenedEvent;
using yeln_protocol::crafting::CraftEquipmentResultEvent;

inline constexpr std::string_view CATEGORY_FORM = "FORMMULTIUSE.DFM";
inline constexpr std::string_view EQUIPMENT_FORM = "FORMEQUIPMAKE.DFM";
inline constexpr std::uint32_t CATEGORY_BUTTON_ID = 9200;
inline constexpr std::uint32_t CRAFT_BUTTON_ID = 40;
inline constexpr std::size_t LOTTERY_SLOTS = 12;

struct CraftingLotteryState {
    std::vector<CraftingCandidateDto> candidates;
    std::string message;
    std::uint32_t winner_index = 0;
    std::uint32_t current_index = 0;
    std::uint32_t frame = 0;
    std::uint32_t steps_done = 0;
    std::uint32_t steps_total = 0;
    float step_timer = 0.0f;
    float frame_timer = 0.0f;
    bool finished = false;
    bool operator==(const CraftingLotteryState&) const = default;
};

struct CraftingUiState {
    std::optional<std::size_t> selected_recipe;
    std::optional<std::size_t> detail_recipe;
    std::vector<std::optional<std::string>> selected_material_ids;
    std::vector<std::uint32_t> added_amounts;
    std::optional<CraftingStationOpenedEvent> station;
    std::optional<std::string> category_form_rendered_for;
    std::optional<std::string> selected_category_id;
    std::optional<std::string> detail_rendered_for;  // none forces the detail panel's rebuild
    std::optional<std::string> recipe_list_key;
    std::optional<CraftingLotteryState> lottery;
    bool open_equipment_form_requested = false;
    bool open_category_form_requested = false;
    bool craft_request_pending = false;
    bool operator==(const CraftingUiState&) const = default;
};

// Markers and records of the nodes this module spawns.
struct CraftingRecipeRow {
    std::optional<std::size_t> recipe_index;  // none on the placeholder row
    std::string station_id;
    bool operator==(const CraftingRecipeRow&) const = default;
};
struct CraftingRecipeViewport {};
struct CraftingMaterialRow {
    std::string recipe_id;
    std::optional<std::string> item_instance_id;
    std::size_t requirement_index = 0;
    bool operator==(const CraftingMaterialRow&) const = default;
};
struct CraftingAdjustmentButton {
    std::string item_instance_id;
    std::size_t requirement_index = 0;
    bool increase = false;
    bool operator==(const CraftingAdjustmentButton&) const = default;
};
struct CraftingCategoryButton {};
struct CraftingFeeCurrencyRow {};
struct CraftingQualityIcon {};
struct CraftingLotterySelection {};
struct CraftingLotteryItemIcon {
    DfmBackpackItem item;
};
struct CraftingMakeButtonSkin {};

// --- Rules -------------------------------------------------------------

// The number after the first "lv." (any case) of a name: "Copper Ore Lv. 3" is 3.
std::optional<std::uint32_t> material_level(std::string_view name);

struct MaterialMatch {
    std::uint32_t slot = 0;
    const DfmBackpackItem* item = nullptr;
    std::optional<std::uint32_t> level;
};
// Backpack items named after the family (a prefix, any case) with enough
// units, by level (none as 0) and then slot.
std::vector<MaterialMatch> matching_requirement_materials(const DfmBackpackState& backpack,
                                                          const CraftingMaterialRequirementDto& requirement);
// The chosen item of every requirement, in requirement order; none when one
// is missing or no longer matches.
std::optional<std::vector<std::pair<std::uint32_t, const DfmBackpackItem*>>> selected_crafting_materials(
    const DfmBackpackState& backpack, const std::vector<CraftingMaterialRequirementDto>& requirements,
    const std::vector<std::optional<std::string>>& selected_material_ids);

// "Lv. " + the level right-aligned in three characters + two blanks + name.
std::string recipe_label(const CraftingRecipeDto& recipe);
std::string recipe_list_key(const CraftingUiState& state);
struct RecipeEntry {
    std::optional<std::size_t> index;
    std::string text;
    bool operator==(const RecipeEntry&) const = default;
};
// The recipes of the chosen category (all without one), else one placeholder.
std::vector<RecipeEntry> recipe_entries(const CraftingStationOpenedEvent& station,
                                        const std::optional<std::string>& category_id);

// Whether the craft button may be pressed for the selected recipe.
bool craft_enabled(const CraftingUiState& state, const CraftingRecipeDto& recipe, const DfmBackpackState& backpack);

// The frames of a plus or minus skin, told by its size.
yeln_dfm_client::skin::fixed_image::FixedImageFrames adjustment_frames(std::uint32_t width, std::uint32_t height);

// The lottery: (winner + 6) mod 12 + 30 steps, ending on the winner.
std::uint32_t lottery_steps_total(std::uint32_t winner_index);
float lottery_step_interval(std::uint32_t steps_done, std::uint32_t steps_total);
// Where the highlight sits over a slot: the top row left to right, the
// bottom row right to left.
glm::vec2 lottery_position(std::uint32_t index);
// Advances by one frame; returns the line to push when the lottery stops.
std::optional<std::string> advance_lottery(CraftingLotteryState& lottery, float dt);

// Station and result events applied to the state; lines for the sink.
void apply_station_opened(CraftingUiState& state, const CraftingStationOpenedEvent& event);
std::optional<std::string> apply_craft_result(CraftingUiState& state, const CraftEquipmentResultEvent& event);

// --- Systems -----------------------------------------------------------

using ControlQuery = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                   const yeln_dfm_client::widget::DfmControlOwner&>;
using NodeQuery = engine::Query<engine::Mut<engine::Node>>;

struct CraftingImages {
    engine::ResOpt<scene_state::DurizIrirCatalog> game_data;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
};

struct CraftingCaptionQueries {
    dfm_caption_util::ChildLists children;
    dfm_caption_util::CaptionEntities captions;
    dfm_caption_util::CaptionValues caption_values;
};

void receive_crafting_station(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                              engine::ResMut<CraftingUiState> state,
                              engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages);

void open_multiuse_crafting_form(engine::ResMut<CraftingUiState> state,
                                 engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                                 engine::Query<const engine::Node&> nodes,
                                 engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles);
void open_equipment_crafting_form(engine::ResMut<CraftingUiState> state,
                                  engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                                  engine::Query<const engine::Node&> nodes,
                                  engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles);

void render_crafting_category_form(engine::Commands commands, engine::ResMut<CraftingUiState> state,
                                   engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                                   ControlQuery controls, CraftingCaptionQueries captions,
                                   engine::Query<engine::Entity, engine::With<CraftingCategoryButton>> buttons,
                                   engine::Query<const engine::Node&> nodes);

void handle_crafting_category_buttons(
    engine::ResMut<CraftingUiState> state, engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>, engine::With<CraftingCategoryButton>>
        buttons,
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles);

void scroll_crafting_recipe_rows(
    engine::MessageReader<engine::MouseWheel> wheel,
    engine::Query<const engine::Interaction&, engine::With<CraftingRecipeRow>> rows,
    engine::Query<engine::Mut<engine::ScrollPosition>, const engine::ComputedNode&, engine::With<CraftingRecipeViewport>>
        viewports);

void handle_crafting_recipe_rows(
    engine::ResMut<CraftingUiState> state,
    engine::Query<const engine::Interaction&, const CraftingRecipeRow&, engine::Mut<engine::BackgroundColor>> rows);

void handle_crafting_material_rows(
    engine::ResMut<CraftingUiState> state,
    engine::Query<const engine::Interaction&, const CraftingMaterialRow&, engine::Mut<engine::BackgroundColor>> rows);

void handle_crafting_adjustment_buttons(engine::ResMut<CraftingUiState> state,
                                        engine::Query<const engine::Interaction&, const CraftingAdjustmentButton&> buttons);

void handle_craft_button(engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
                         engine::ResMut<CraftingUiState> state, engine::Res<DfmBackpackState> backpack,
                         engine::MessageWriter<yeln_net_client::SendWorldMessage> sends);

struct CraftingFormQueries {
    ControlQuery controls;
    CraftingCaptionQueries captions;
    NodeQuery nodes;
    engine::Query<engine::Entity, const CraftingRecipeRow&> recipe_rows;
    engine::Query<engine::Entity, engine::With<CraftingMaterialRow>> material_rows;
    engine::Query<engine::Entity, engine::Or<engine::With<CraftingFeeCurrencyRow>, engine::With<CraftingQualityIcon>,
                                             engine::With<CraftingMakeButtonSkin>>>
        panel_nodes;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmSkinPaint>> skin_paints;
    engine::Query<engine::Entity, engine::With<CraftingLotteryItemIcon>> lottery_slots;
};

void render_crafting_form(engine::Commands commands, engine::ResMut<CraftingUiState> state,
                          engine::Res<DfmBackpackState> backpack,
                          engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                          CraftingFormQueries q, CraftingImages images,
                          engine::Local<inventory_load_backoff::LoadBackoff> backoff);

void tick_crafting_lottery(engine::Res<engine::Time<>> time, engine::ResMut<CraftingUiState> state,
                           engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
                           engine::Query<engine::Mut<engine::ImageNode>, engine::Mut<engine::Node>,
                                         engine::With<CraftingLotterySelection>>
                               highlights,
                           CraftingImages images, engine::Local<inventory_load_backoff::LoadBackoff> backoff);

// The station, choices and pending craft belong to one world session.
void end_crafting_session(engine::ResMut<CraftingUiState> state);
void end_crafting_session_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                        engine::ResMut<CraftingUiState> state);

}  // namespace yeln_client::dfm_crafting_ui
