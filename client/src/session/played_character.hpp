#pragma once
// The character being played, found the same way everywhere: the listed
// record whose id is the session's character id, else the selected slot.

#include <optional>

#include "session/character_flow.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::played_character {

// The record the session's id names (compared as canonical lower-case UUID
// text), else the one at the selected index when it is inside the list.
const yeln_protocol::character::CharacterDto* find_played_character(
    const net::character_flow::CharacterSelectUiState& select,
    const yeln_net_client::SelectedCharacterSession& session);

}  // namespace yeln_client::played_character
