#pragma once
// The loopback world's quests: the hut keeper offers a quest in a decision
// dialogue; accepting it starts the quest (and the keeper's marker turns
// from announce to proceed). A guild registrar's dialogue authorises
// founding a guild. What "questDecision" means is in server-contract.md.

#include <string>
#include <string_view>
#include <vector>

#include "yeln_protocol/npc.hpp"
#include "yeln_test_game/quest_npcs.hpp"

namespace yeln_test_game {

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
