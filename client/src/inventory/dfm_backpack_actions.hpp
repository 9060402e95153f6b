#pragma once
// What the player does with backpack items: drag one onto another slot
// (moved), onto a fitting equipment panel (equipped), onto the forge's item
// slot (selected for forging) or outside every window (deleted after a yes
// in the shared message box); a right click uses it, opens a bag's page or
// puts it into an open forge. Every request leaves as one world message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/node_hits.hpp"
#include "engine/window/window.hpp"
#include "forms/dfm_loader.hpp"
#include "inventory/dfm_backpack_ui.hpp"
#include "inventory/dfm_forging_ui.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_backpack_ui {

inline constexpr std::string_view MESSAGE_BOX_FORM = "FORMMESSAGEBOX.DFM";
inline constexpr std::string_view EQUIPMENT_FORM = "FORMEQUIP.DFM";
inline constexpr std::string_view FORGE_FORM = "FORMFORGE.DFM";
inline constexpr std::uint32_t FORGE_ITEM_SLOT_COMPONENT_ID = 10;
// The delete prompt's name in the message box's owner token.
inline constexpr std::string_view DELETE_PROMPT_OWNER = "backpack-delete";
inline constexpr std::string_view SLOT_HIGHLIGHT_SKIN = "INTERFACE\\GCGENERAL\\GCEQSEL.DDS";

struct DfmBackpackDragState {
    std::optional<std::pair<std::string, std::uint32_t>> dragging;  // instance id, source slot
    // The page the drag began on; a delete's question belongs to it.
    std::optional<engine::Entity> source_page;
    std::optional<std::string> pending_delete;
    std::optional<engine::Entity> delete_page;
    std::optional<engine::Entity> preview;
    bool operator==(const DfmBackpackDragState&) const = default;
};

struct DfmBackpackDragPreview {};
struct DfmBackpackDragSlotHighlight {};

// The equipment slots an equipment type may go to (trimmed, ASCII case
// ignored); none for a type that is no equipment.
std::optional<std::vector<std::string_view>> equipment_slot_keys(std::string_view equipment_type);
// The slot key of one of the ten equipment panels a drop knows.
std::optional<std::string_view> equipment_panel_slot_key(std::string_view control_name);
// The prompt of a pending delete.
std::string delete_prompt_text(const DfmBackpackState& backpack, std::string_view instance_id);

using HighlightQuery = engine::Query<engine::Entity, engine::With<DfmBackpackDragSlotHighlight>>;
void clear_drag_slot_highlights(engine::Commands& commands, const HighlightQuery& highlights);

using IconQuery = engine::Query<const DfmBackpackItemIcon&, const engine::Interaction&>;

struct DragQueries {
    IconQuery icons;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        controls;
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&, const engine::Node&,
                  engine::Opt<const engine::ComputedNode&>>
        roots;
    HighlightQuery highlights;
    engine::Query<engine::Mut<engine::Node>, engine::With<DfmBackpackDragPreview>> previews;
    // Where the slots and forms show under the pointer: a closed page or a
    // window under another takes no drop.
    engine::UiNodeHits hits;
};

struct BackpackRequests {
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends;
    engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles;
};

void tick_backpack_item_drag_drop(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                                  engine::ResMut<DfmBackpackDragState> drag,
                                  engine::ResMut<dfm_forging_ui::ForgingUiState> forging,
                                  engine::Res<DfmBackpackState> backpack, DragQueries q, BackpackImages images,
                                  engine::Commands commands, BackpackRequests out,
                                  engine::Local<inventory_load_backoff::LoadBackoff> backoff,
                                  engine::Local<stand_in_icon::StandInIcon> stand_in);

struct PromptQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    ChildrenQuery children;
    ControlQuery controls;
    yeln_dfm_client::controller::form_decoration::CaptionEntities captions;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> caption_values;
    engine::Query<engine::Mut<engine::Node>> nodes;
};

// The prompt opens only while nobody else holds the message box, reads only
// its own answer, and takes a box closed without one as "no". It belongs to
// the page the item came from: closed with it, and never opened once that
// page has closed.
void tick_backpack_delete_confirmation(engine::Commands commands, engine::ResMut<DfmBackpackDragState> drag,
                                       engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                                       engine::Res<DfmBackpackState> backpack,
                                       engine::ResMut<dfm_loader::DfmFormRequests> forms, PromptQueries q,
                                       engine::MessageWriter<yeln_net_client::SendWorldMessage> sends);

void use_backpack_item_on_right_click(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, IconQuery icons,
                                      engine::Res<DfmBackpackState> backpack,
                                      engine::ResMut<dfm_forging_ui::ForgingUiState> forging,
                                      engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                                      engine::Query<const engine::Node&> nodes, BackpackRequests out);

// The extra pages hang on the main page: however it closes (its key, a close
// button, Escape), they close with it.
void close_extra_pages_with_main_page(engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                                      engine::ResMut<dfm_loader::DfmFormRequests> forms);

// A drag or a pending delete belongs to one world session: both end when the
// player leaves the world or the connection drops, and a held prompt is closed.
void end_backpack_actions(engine::Commands commands, engine::ResMut<DfmBackpackDragState> drag,
                          engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                          engine::ResMut<dfm_loader::DfmFormRequests> forms, HighlightQuery highlights);
void end_backpack_actions_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                        engine::Commands commands, engine::ResMut<DfmBackpackDragState> drag,
                                        engine::ResMut<yeln_dfm_client::controller::dialog::DfmDialogState> dialog,
                                        engine::ResMut<dfm_loader::DfmFormRequests> forms,
                                        HighlightQuery highlights);

}  // namespace yeln_client::dfm_backpack_ui
