/*
 * Wires the inventory screens into the app: the resources their systems share, the messages they
 * exchange with the world connection, and the order in which the systems run each frame. The
 * backpack, the equipment window, the forge and the crafting station each get chains of their own,
 * tied to the form framework where they depend on its work. The same function registers the
 * clean-up for both ends of a session, leaving the game state and losing the connection.
 */
#include "inventory/plugin.hpp"

#include "core/client_state.hpp"
#include "engine/app/schedule.hpp"
#include "engine/app/state.hpp"
#include "inventory/dfm_backpack_actions.hpp"
#include "inventory/dfm_backpack_currency.hpp"
#include "inventory/dfm_backpack_tooltip.hpp"
#include "inventory/dfm_backpack_ui.hpp"
#include "inventory/dfm_equip_slots.hpp"
#include "inventory/dfm_equip_ui.hpp"
#include "inventory/dfm_crafting_ui.hpp"
#include "inventory/dfm_forging_ui.hpp"
#include "inventory/dfm_forging_window.hpp"
#include "forms/dfm_loader.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/controller/tab_panel.hpp"

namespace yeln_client::inventory {

void plugin(engine::App& app) {
    app.init_resource<dfm_forging_ui::ForgingUiState>();
    app.init_resource<dfm_backpack_ui::DfmBackpackDragState>();
    app.init_resource<dfm_equip_ui::EquippedItemsState>();
    app.init_resource<dfm_equip_ui::EquippedCosmeticsState>();
    app.init_resource<dfm_equip_ui::EquipmentTooltipPreviewState>();
    app.init_resource<dfm_equip_ui::PendingAttributeSpends>();
    app.init_resource<dfm_crafting_ui::CraftingUiState>();
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    // Server events come in through the first of these and requests leave through the second; the
    // third sets off the clean-ups at the end of this function.
    app.add_message<yeln_net_client::ServerWorldEvent>();
    app.add_message<yeln_net_client::SendWorldMessage>();
    app.add_message<yeln_net_client::WorldDisconnected>();
    // Chained, so each system sees what the ones before it did in this frame; the tooltip runs
    // last, after drags, deletions and uses have been dealt with.
    app.add_systems(engine::Update,
                    engine::chain(dfm_backpack_ui::tick_backpack_ui, dfm_backpack_ui::tick_backpack_item_drag_drop,
                                  dfm_backpack_ui::tick_backpack_delete_confirmation,
                                  dfm_backpack_ui::use_backpack_item_on_right_click,
                                  dfm_backpack_ui::tick_forging_item_lock_overlay,
                                  dfm_backpack_ui::tick_backpack_item_tooltip));
    // Neither this system nor the next is ordered against the chain above, so neither may count on
    // that chain's changes of the same frame.
    app.add_systems(engine::Update, dfm_backpack_currency::tick_backpack_currency_render);
    app.add_systems(engine::Update, dfm_backpack_ui::close_extra_pages_with_main_page);
    // The equipment window, then its slots: a page switch or an opening of
    // this frame shows at once, and a click queued now may leave now. The
    // form framework is absent from some headless apps, hence optional targets.
    app.add_systems(engine::Update,
                    engine::chain(dfm_equip_ui::tick_equip_ui, dfm_equip_ui::queue_attribute_spends,
                                  dfm_equip_ui::flush_pending_attribute_spends, dfm_equip_ui::tick_cosmetic_slot_icons,
                                  dfm_equip_ui::tick_equipment_slots, dfm_equip_ui::unequip_cosmetic_on_right_click,
                                  dfm_equip_ui::unequip_item_on_right_click, dfm_equip_ui::tick_cosmetic_tooltip)
                        .after(engine::optional_target(yeln_dfm_client::controller::tab_panel::tick_tab_panel_controller))
                        .after(engine::optional_target(
                            yeln_dfm_client::controller::form_decoration::tick_form_labels_on_open)));
    // The forge: the event reader and the opener run before the form
    // framework's toggles, so a station opens its window in the same frame;
    // clicks are read after the toggles and before the redraw.
    const auto toggles = engine::optional_target(dfm_loader::handle_dfm_form_toggle);
    namespace forging = dfm_forging_ui;
    // Both work on ForgingUiState: the reader brings it up to date from the server's events before
    // the opener looks at it and writes its toggle message.
    app.add_systems(engine::Update, engine::chain(forging::receive_forging_events, forging::open_forging_form)
                                        .before(toggles));
    // A picked shard or item is in the state before the redraw, and the animations come after it
    // because they swap images on nodes the redraw has made. The label fills, on opening and on a
    // language change, come earlier, so the forge's own captions are written last.
    app.add_systems(engine::Update,
                    engine::chain(forging::handle_forging_material_selection, forging::render_forging_form,
                                  forging::animate_forging_success_effect, forging::animate_equipment_star_icons)
                        .after(toggles)
                        .after(engine::optional_target(yeln_dfm_client::controller::form_decoration::tick_form_decoration))
                        .after(engine::optional_target(
                            yeln_dfm_client::controller::form_decoration::tick_form_labels_on_open))
                        .after(engine::optional_target(
                            yeln_dfm_client::controller::form_decoration::tick_form_labels_on_language_change)));
    // The crafting station's twelve systems.
    namespace crafting = dfm_crafting_ui;
    // The station message is received before either form opener runs. The second chain is placed
    // after the last of these three, which puts it after all of them.
    app.add_systems(engine::Update,
                    engine::chain(crafting::receive_crafting_station, crafting::open_multiuse_crafting_form,
                                  crafting::open_equipment_crafting_form));
    // Category buttons, the craft button and the recipe rows are handled ahead of
    // render_crafting_form, so it draws with their changes already made.
    app.add_systems(engine::Update,
                    engine::chain(crafting::scroll_crafting_recipe_rows, crafting::handle_crafting_adjustment_buttons,
                                  crafting::handle_crafting_material_rows, crafting::render_crafting_category_form,
                                  crafting::handle_crafting_category_buttons, crafting::handle_craft_button,
                                  crafting::handle_crafting_recipe_rows, crafting::render_crafting_form,
                                  crafting::tick_crafting_lottery)
                        .after(toggles)
                        .after(crafting::open_equipment_crafting_form));
    // A session can end by leaving InGame or by a disconnect, so each of the three areas is
    // registered for both. When both happen, both sets run, and the later one must cope with state
    // that is already reset.
    app.add_systems(engine::OnExit{client_state::ClientState::InGame}, dfm_backpack_ui::end_backpack_actions,
                    forging::end_forging_session, crafting::end_crafting_session);
    app.add_systems(engine::Update, dfm_backpack_ui::end_backpack_actions_on_disconnect,
                    forging::end_forging_session_on_disconnect, crafting::end_crafting_session_on_disconnect);
}

}  // namespace yeln_client::inventory
