#pragma once
// The loopback world's NPCs and the server's own equipment change: a
// player-style NPC beyond the huts, out of reach of the arrival spot, and a
// few seconds after a client shows its scene an equipment snapshot that
// dresses the player in another armour and a sword.

#include <chrono>
#include <string>
#include <vector>

#include "yeln_protocol/npc.hpp"

namespace yeln_test_game {

// Where the NPC stands: 52 units north of the arrival spot (128, 110).
inline constexpr float NPC_X = 128.0f, NPC_Z = 162.0f;
inline constexpr const char* NPC_PLACEMENT_ID = "npc-hut-keeper";
inline constexpr auto EQUIPMENT_CHANGE_DELAY = std::chrono::seconds(3);

// One of the male player bodies the sample game directory holds: the body's
// gender digit and number with its class's texture suffix, a face with its
// skin suffix, a hair style with its colour suffix (the create screen's
// numbering), and the sample's sword.
struct SampleLook {
    const char* body;          // "13001": the third class
    const char* class_suffix;  // "02"
    const char* face;          // "10006"
    const char* skin;          // "13"
    const char* hair;          // "10003"
    const char* hair_colour;   // "02"
};
yeln_protocol::npc::NpcBodyStems sample_player_body(const SampleLook& look);

// The NPC placements of a scene (none outside the world scene).
std::vector<yeln_protocol::npc::WorldNpcDto> scene_npcs(const std::string& scene_path);
// An NPC whose body the sample game directory lacks, a few steps ahead of
// `near` (the arriving player): shown by a placeholder, still targetable.
inline constexpr const char* UNKNOWN_NPC_ID = "npc-faceless-warden";
inline constexpr const char* UNKNOWN_NPC_NAME = "Faceless Warden";
yeln_protocol::npc::WorldNpcDto unknown_npc(const yeln_types::WorldPosition& near, const std::string& scene_path,
                                            std::uint32_t scene_id);
// The "equipmentSnapshot" world message.
std::string equipment_change_frame();

}  // namespace yeln_test_game
