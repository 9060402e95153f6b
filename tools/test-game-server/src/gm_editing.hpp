#pragma once
// Game-master edits on the loopback server: scene-mesh overrides kept per
// scene and NPC placement changes kept for the run, each echoed to every
// open session and carried by every later snapshot. The
// right is checked here on every message; a character without the
// game-master flag is refused, whatever its client claims.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_protocol/npc.hpp"
#include "yeln_protocol/scene_mesh_override.hpp"

namespace yeln_test_game {

// What the server sends for one edit: the change to every open session, or
// a refusal to its sender alone.
struct GmEditAnswer {
    std::string frame;
    bool to_everyone = true;
};

// The game master's words when a change names an NPC the scene does not hold.
inline constexpr std::string_view UNKNOWN_NPC_REFUSAL = "There is no such NPC here to change.";

class LoopbackGmEditing {
public:
    static bool is_gm_edit_request(std::string_view type);
    // The answer to an authorised request (a change for every session, or a
    // refusal of an NPC update that names none of `npcs`, the NPCs
    // the sender's scene shows); none for a player's or a malformed request.
    std::optional<GmEditAnswer> answer(std::string_view type, std::string_view frame, bool game_master,
                                       const std::vector<yeln_protocol::npc::WorldNpcDto>& npcs);
    // "sceneMeshOverrides": what the scene keeps, sent as a session shows it.
    std::string scene_overrides_frame(std::uint32_t scene_id) const;
    // The placed NPCs as the edits so far leave them: an edited record
    // replaces its placement, a deleted one is gone.
    std::vector<yeln_protocol::npc::WorldNpcDto> with_npc_edits(std::vector<yeln_protocol::npc::WorldNpcDto> npcs) const;

private:
    std::vector<yeln_protocol::npc::WorldNpcDto> with_npc_edits_locked(std::vector<yeln_protocol::npc::WorldNpcDto> npcs) const;

    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::map<std::string, yeln_protocol::scene_mesh_override::SceneMeshOverrideDto>> scenes_;
    // By placement id; empty once deleted.
    std::map<std::string, std::optional<yeln_protocol::npc::WorldNpcDto>> npc_edits_;
};

}  // namespace yeln_test_game
