#pragma once
// The game-master NPC editor's state. Only the flag the movement keys read
// lives here so far; the editor comes with the game-master tools.

namespace yeln_client::gm_npc_editor {

struct GmNpcEditorState {
    // Set while the editor's name field takes typing.
    bool name_typing = false;
    bool operator==(const GmNpcEditorState&) const = default;
};

}  // namespace yeln_client::gm_npc_editor
