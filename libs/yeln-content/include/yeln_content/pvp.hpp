#pragma once
// The arena in which players of the same realm may fight each other.

#include <cstdint>

#include <glm/vec3.hpp>

namespace yeln_content::pvp {

inline constexpr std::int32_t SKARABARE_SCENE_ID = 10300;

// Inside the arena of scene 10300 (its edges included, within 0.001).
bool is_skarabare_pvp_position(std::int32_t scene_id, const glm::vec3& position);

bool can_same_realm_players_attack(std::int32_t attacker_scene_id, const glm::vec3& attacker_position,
                                   std::int32_t target_scene_id, const glm::vec3& target_position);

}  // namespace yeln_content::pvp
