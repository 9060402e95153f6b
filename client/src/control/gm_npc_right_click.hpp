#pragma once
// The game master's right click on his targeted NPC opens the NPC editor. It
// stands with the targeting it agrees with: the NPC is hit wherever a click
// targets him (his head, a rider's mount), by the targeting's own pick.

#include "gm/gm_npc_editor.hpp"

namespace yeln_client::gm_npc_editor {

void handle_gm_npc_right_click(NpcEditorAccess access, engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                               engine::Res<net::combat_sync::SelectedTarget> target,
                               engine::ResOpt<scene_loader::SceneTerrain> terrain,
                               engine::Query<const engine::Window&> windows, CameraQuery cameras, ActiveNpcQuery npcs,
                               engine::ResMut<GmNpcEditorState> state, ui_press::UiPressCover ui);

}  // namespace yeln_client::gm_npc_editor
