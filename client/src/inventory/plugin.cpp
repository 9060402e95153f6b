#include "inventory/plugin.hpp"

#include "core/client_state.hpp"
#include "engine/app/schedule.hpp"
#include "engine/app/state.hpp"
#include "inventory/dfm_backpack_actions.hpp"
#include "inventory/dfm_backpack_currency.hpp"
#include "inventory/dfm_backpack_ui.hpp"
#include "inventory/dfm_forging_ui.hpp"

namespace yeln_client::inventory {

void plugin(engine::App& app) {
    app.init_resource<dfm_forging_ui::ForgingUiState>();
    app.init_resource<dfm_backpack_ui::DfmBackpackDragState>();
    // The forge's lock marker and the item tooltip join the end of this chain when they land.
    app.add_systems(engine::Update,
                    engine::chain(dfm_backpack_ui::tick_backpack_ui, dfm_backpack_ui::tick_backpack_item_drag_drop,
                                  dfm_backpack_ui::tick_backpack_delete_confirmation,
                                  dfm_backpack_ui::use_backpack_item_on_right_click)
                        .before(engine::pending_system("yeln_client::dfm_backpack_ui::tick_forging_item_lock_overlay"))
                        .before(engine::pending_system("yeln_client::dfm_backpack_ui::tick_backpack_item_tooltip")));
    app.add_systems(engine::Update, dfm_backpack_currency::tick_backpack_currency_render);
    app.add_systems(engine::OnExit{client_state::ClientState::InGame}, dfm_backpack_ui::end_backpack_actions);
    app.add_systems(engine::Update, dfm_backpack_ui::end_backpack_actions_on_disconnect);
}

}  // namespace yeln_client::inventory
