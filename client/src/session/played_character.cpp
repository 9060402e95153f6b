/*
 * Looks up the played character by session id first and by list position second.
 */
#include "session/played_character.hpp"

namespace yeln_client::played_character {

// The pointer leads into select.characters, so it holds only while that list is unchanged.
const yeln_protocol::character::CharacterDto* find_played_character(
    const net::character_flow::CharacterSelectUiState& select,
    const yeln_net_client::SelectedCharacterSession& session) {
    if (session.character_id) {
        const std::string id = session.character_id->to_string();
        for (const auto& character : select.characters) {
            if (character.id == id) return &character;
        }
    }
    // Also reached when the id is set but not listed. An empty list fails the check and gives
    // null.
    if (select.selected < select.characters.size()) return &select.characters[select.selected];
    return nullptr;
}

}  // namespace yeln_client::played_character
