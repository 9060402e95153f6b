#pragma once
// With --pvp-realms: "setPvpMode" takes the licence (any mode request does)
// and sets the mode, answered with the character's new record; "invadeRealm"
// is answered with a chat line naming the destination. The realm teleporter
// stands in the arrival scene.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_protocol/character.hpp"
#include "yeln_protocol/npc.hpp"
#include "yeln_test_game/pvp_realms.hpp"

namespace yeln_test_game {

bool is_pvp_realm_request(std::string_view type);
// Applies a "setPvpMode" frame to the stored character; false when it does not parse.
bool apply_pvp_mode(yeln_protocol::character::CharacterDto& character, std::string_view frame);
// The chat line that answers an "invadeRealm" frame; none when it does not parse.
std::optional<std::string> invasion_answer(std::string_view frame);
// The teleporter, in the arrival scene only.
std::vector<yeln_protocol::npc::WorldNpcDto> realm_teleporter_npcs(const std::string& scene_path);

}  // namespace yeln_test_game
