#pragma once
// The loopback world's quests: the hut keeper offers a quest in a decision
// dialogue; accepting it starts the quest (and the keeper's marker turns
// from announce to proceed). A guild registrar's dialogue authorises
// founding a guild. What "questDecision" means is in world-contract.md.

#include <string>
#include <string_view>
#include <vector>

#include "yeln_protocol/npc.hpp"

namespace yeln_test_game {

inline constexpr const char* QUEST_NPC_PLACEMENT_ID = "npc-hut-keeper";  // the scene's villager
inline constexpr const char* REGISTRAR_PLACEMENT_ID = "npc-guild-registrar";
inline constexpr const char* SAMPLE_QUEST_ID = "quest-lost-lantern";
inline constexpr const char* GUILD_AUTHORIZATION = "guild:establish-authorized:npc-guild-registrar";
// The registrar stands west of the arrival spot (128, 110).
inline constexpr float REGISTRAR_X = 100.0f, REGISTRAR_Z = 120.0f;

class LoopbackQuests {
  public:
    static bool is_quest_request(std::string_view type);
    // The quest state a session starts with (the keeper announces a quest).
    std::string state_frame() const;
    // The frames that answer one client frame; none for other kinds.
    std::vector<std::string> answer(std::string_view type, std::string_view frame);
    bool accepted() const { return accepted_; }

  private:
    bool accepted_ = false;
    bool offered_ = false;  // the decision dialogue was sent, so a decision counts
};

// The quest NPCs of a scene beside the villager (none outside the world scene).
std::vector<yeln_protocol::npc::WorldNpcDto> quest_npcs(const std::string& scene_path);

}  // namespace yeln_test_game
