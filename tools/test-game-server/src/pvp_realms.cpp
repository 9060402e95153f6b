// The loopback PvP licence and mode, and the realm teleporter.

#include "pvp_realms.hpp"

#include <array>

#include "engine/core/text.hpp"
#include "engine/json/record.hpp"
#include "npcs_and_equipment.hpp"
#include "travel_and_chat.hpp"
#include "yeln_protocol/client_message.hpp"

namespace yeln_test_game {

namespace c2s = yeln_protocol::client_to_server;

bool is_pvp_realm_request(std::string_view type) { return type == "setPvpMode" || type == "invadeRealm"; }

// Parses before touching the record, so a malformed frame leaves the character as it was.
bool apply_pvp_mode(yeln_protocol::character::CharacterDto& character, std::string_view frame) {
    const auto request = engine::json::from_text<c2s::SetPvpMode>(frame);
    if (!request) return false;
    // The first request is the licence; it is never taken back.
    character.pvp_enabled = true;
    character.pvp_mode = request->mode;
    return true;
}

// Answers with a line of chat built from the region index and moves nobody.
std::optional<std::string> invasion_answer(std::string_view frame) {
    const auto request = engine::json::from_text<c2s::InvadeRealm>(frame);
    if (!request) return std::nullopt;
    static constexpr std::array<const char*, 7> REALMS{"Germania", "Lutetia",  "Mediterrania", "Anatolia",
                                                       "Brittania", "Polonia", "New World"};
    const auto index = request->target_region_index;
    // The range test comes before the cast, since a negative index would wrap to a huge size_t.
    // Index 3 names Anatolia; -1 and 7 both give "an unknown realm", so an index out of range
    // still gets a reply.
    const std::string realm = index >= 0 && index < 7 ? REALMS[static_cast<std::size_t>(index)] : "an unknown realm";
    return chat_frame("Realm Teleporter", "You set out to invade " + realm + ".");
}

// Other scenes get an empty list. The match ignores case, and the record carries the path as the
// caller spelled it.
std::vector<yeln_protocol::npc::WorldNpcDto> realm_teleporter_npcs(const std::string& scene_path) {
    if (!engine::text::ascii_iequals(scene_path, "MAP\\10300.SCE")) return {};
    yeln_protocol::npc::WorldNpcDto npc;
    npc.id = REALM_TELEPORTER_PLACEMENT_ID;
    npc.display_name = "Realm Teleporter";
    npc.kind = "villager";
    // Dressed as the sample's first class; it names no archetype the sample lacks.
    npc.body_mode = "player_body";
    // Body 11002 with suffix 01 becomes stem M_BODY11002 and texture M_BODY1100201.
    npc.stems = sample_player_body({"11002", "01", "10022", "18", "10003", "02"});
    npc.scene_id = 10300;
    npc.scene_path = scene_path;
    npc.position = {REALM_TELEPORTER_X, 2.5f, REALM_TELEPORTER_Z};
    npc.yaw_degrees = 270.0f;
    return {npc};
}

}  // namespace yeln_test_game
