#pragma once
// Marks the root of a panel the client builds of its own UI nodes (not a
// form): the system messages, the NPC dialogue, the game master's editors.
// Like a form, it stands over the world: nameplates and damage numbers keep
// out of what it draws, so none shows through its see-through parts.

namespace yeln_client::client_panel {

struct ClientPanel {};

}  // namespace yeln_client::client_panel
