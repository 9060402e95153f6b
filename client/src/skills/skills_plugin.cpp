/*
 * Wires the skill code into the app at setup: it makes sure the shared combat state resource
 * exists, then hands the app to the tree, hotkey, window, tooltip and summon modules, which
 * register their own systems.
 */
#include "skills/skills_plugin.hpp"

#include "core/local_skill_combat_state.hpp"
#include "skills/dfm_hotkey_drag.hpp"
#include "skills/dfm_hotkey_rows.hpp"
#include "skills/dfm_hotkey_slots.hpp"
#include "skills/dfm_skill_tree_interactions.hpp"
#include "skills/dfm_skill_tree_ui.hpp"
#include "skills/dfm_skill_ui.hpp"
#include "skills/dfm_skill_tooltip.hpp"
#include "skills/dfm_skill_windows.hpp"
#include "skills/dfm_summon_ui.hpp"

namespace yeln_client::skills {

void plugin(engine::App& app) {
    // The cast owns the cooldowns; the bars read them and keep the right-button skill there.
    app.init_resource<net::combat_sync::LocalSkillCombatState>();
    dfm_skill_tree_ui::add_systems(app);
    dfm_skill_tree_interactions::add_systems(app);
    // Rows, slots and dragging register separately although they share one namespace.
    dfm_hotkey_ui::add_row_systems(app);
    dfm_hotkey_ui::add_slot_systems(app);
    dfm_hotkey_ui::add_drag_systems(app);
    dfm_skill_windows::add_systems(app);
    dfm_skill_ui::add_systems(app);
    dfm_skill_tooltip::add_systems(app);
    dfm_summon_ui::add_systems(app);
}

}  // namespace yeln_client::skills
