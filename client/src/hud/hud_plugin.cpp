/*
 * Gathers the HUD plugins into one call, so start-up adds the composite, its captions,
 * resurrection, buff status, nameplates and combat feedback together.
 */
#include "hud/hud_plugin.hpp"

#include "hud/combat_feedback_plugin.hpp"
#include "hud/dfm_buff_status_ui.hpp"
#include "hud/dfm_hud_captions.hpp"
#include "hud/dfm_hud_composite.hpp"
#include "hud/dfm_nameplate_ui.hpp"
#include "hud/resurrection_ui.hpp"

namespace yeln_client::hud_plugin {

void plugin(engine::App& app) {
    app.add_plugins(dfm_hud_composite::plugin, dfm_hud_composite::caption_plugin, dfm_resurrection_ui::plugin,
                    dfm_buff_status_ui::plugin, dfm_nameplate_ui::plugin);
    app.add_plugins(combat_feedback::plugin);
}

}  // namespace yeln_client::hud_plugin
