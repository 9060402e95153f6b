#pragma once
// Tabs built from plain controls: ComponentId says the role (page, tab
// button, panel group), Tag says which tab. A tab button shows its tab's
// controls, hides the others and presses itself down.

#include "engine/app/app.hpp"
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/controller/equipment.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_dfm_client::controller::tab_panel {

// On the mail form's root once its tabs are set up.
struct DfmMailTabsInitialized {};

// What the shared routines read and write of one form.
struct TabQueries {
    engine::Query<const engine::Children&> children;
    engine::Query<const widget::DfmControl&, const widget::DfmControlOwner&> controls;
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<engine::Mut<widget::DfmButton>> buttons;
};

using TaggedControl = std::pair<engine::Entity, std::optional<std::uint32_t>>;

std::vector<engine::Entity> collect_form_control_entities_by_component_id(engine::Entity form,
                                                                         std::uint32_t component_id,
                                                                         const TabQueries& q);
std::vector<TaggedControl> collect_form_controls_by_component_id(engine::Entity form, std::uint32_t component_id,
                                                                 const TabQueries& q);
std::vector<std::pair<engine::Entity, std::uint32_t>> collect_direct_child_tagged_panels(engine::Entity form,
                                                                                       const TabQueries& q);
void update_tab_button_selection_by_component(engine::Entity form, std::uint32_t tag, std::uint32_t component_id,
                                              TabQueries& q);
inline void sync_tab_button_selection(engine::Entity form, std::uint32_t tag, std::uint32_t component_id,
                                      TabQueries& q) {
    update_tab_button_selection_by_component(form, tag, component_id, q);
}
void sync_component_pages(engine::Entity form, std::uint32_t tag, std::uint32_t component_id, TabQueries& q);
bool handle_component_page_activation(engine::Entity form, std::uint32_t tag, std::uint32_t page_component_id,
                                      bool select_buttons, std::uint32_t button_component_id, TabQueries& q);
bool handle_tagged_root_panel_activation(engine::Entity form, std::uint32_t tag, TabQueries& q);
bool sync_mail_pages(engine::Entity form, std::uint32_t page, TabQueries& q);

void initialize_mail_tabs(
    engine::Commands commands,
    engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, engine::Without<DfmMailTabsInitialized>> roots,
    TabQueries q);

void tick_tab_panel_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                               engine::Query<const form::lifecycle::DfmFormRoot&> roots,
                               engine::ResMutOpt<equipment::DfmEquipState> equip, TabQueries q);

// Registers this module's systems; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::tab_panel
