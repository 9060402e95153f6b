#pragma once
// The loopback world's quest NPCs and quest, for the tests that visit them.

namespace yeln_test_game {

inline constexpr const char* QUEST_NPC_PLACEMENT_ID = "npc-hut-keeper";  // the scene's villager
inline constexpr const char* REGISTRAR_PLACEMENT_ID = "npc-guild-registrar";
inline constexpr const char* SAMPLE_QUEST_ID = "quest-lost-lantern";
inline constexpr const char* GUILD_AUTHORIZATION = "guild:establish-authorized:npc-guild-registrar";
// The registrar stands west of the arrival spot (128, 110).
inline constexpr float REGISTRAR_X = 100.0f, REGISTRAR_Z = 120.0f;

}  // namespace yeln_test_game
