#pragma once
// The loopback world's two stations: a smith who crafts equipment from ores
// and logs, and a forge master who raises an item's stars with mithril
// shards. Clicking either NPC opens its station; each request is answered
// with a result and the new inventory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backpack.hpp"
#include "yeln_protocol/npc.hpp"

namespace yeln_test_game {

inline constexpr const char* SMITH_PLACEMENT_ID = "npc-sample-smith";
inline constexpr const char* FORGE_MASTER_PLACEMENT_ID = "npc-sample-forge-master";
inline constexpr const char* SMITH_RECIPE_ID = "W0101";
inline constexpr std::uint32_t CRAFT_WINNER_INDEX = 7;

class LoopbackStations {
  public:
    static bool is_station_request(std::string_view type);
    // "questInteract" on a station NPC opens it (stocking the materials the
    // sample needs when the backpack lacks them); "craftEquipment" and
    // "forgeEquipment" spend what they name and answer with the result and
    // the inventory. Frames for other NPCs or that do not parse get nothing.
    std::vector<std::string> answer(std::string_view type, std::string_view frame, LoopbackBackpack& backpack);

  private:
    std::uint32_t crafted_ = 0;
    std::uint32_t forged_ = 0;
};

// The two station NPCs of a scene.
std::vector<yeln_protocol::npc::WorldNpcDto> station_npcs(const std::string& scene_path);

}  // namespace yeln_test_game
