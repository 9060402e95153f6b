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
#include "inventory/dfm_forging_ui.hpp"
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
    // The forge's lock marker joins this chain before the tooltip when it lands.
    app.add_systems(engine::Update,
                    engine::chain(dfm_backpack_ui::tick_backpack_ui, dfm_backpack_ui::tick_backpack_item_drag_drop,
                                  dfm_backpack_ui::tick_backpack_delete_confirmation,
                                  dfm_backpack_ui::use_backpack_item_on_right_click,
                                  dfm_backpack_ui::tick_backpack_item_tooltip)
                        .before(engine::pending_system("yeln_client::dfm_backpack_ui::tick_forging_item_lock_overlay")));
    app.add_systems(engine::Update, dfm_backpack_currency::tick_backpack_currency_render);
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
    app.add_systems(engine::OnExit{client_state::ClientState::InGame}, dfm_backpack_ui::end_backpack_actions);
    app.add_systems(engine::Update, dfm_backpack_ui::end_backpack_actions_on_disconnect);
}

}  // namespace yeln_client::inventory
