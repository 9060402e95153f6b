#pragma once
// Which monster, player or NPC the local player has selected: Tab through the
// nearby ones, the pickers under the cursor, the position of a skill target,
// the friendly and party rules, and the walk to a mining node before mining.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "control/player_movement.hpp"
#include "core/party_ui_state.hpp"
#include "core/selected_target.hpp"
#include "engine/render/camera.hpp"
#include "engine/window/window.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_protocol/client_message.hpp"

namespace yeln_client::net::combat_sync {

using yeln_protocol::client_to_server::SkillTargetRequest;

inline constexpr float TAB_TARGET_RANGE = 35.0f;
inline constexpr float MINING_REACH = 1.8f;
inline constexpr float MINING_STANDOFF = 1.55f;
inline constexpr std::string_view SUMMON_PREFIX = "summon:";
inline constexpr std::string_view MINING_NODE_STEM = "mob_09007001";

// The pending walk to a mining node, by the node's id.
struct PendingMiningApproach {
    std::optional<std::string> mob_id;
    bool operator==(const PendingMiningApproach&) const = default;
};

enum class TabTargetKind : std::uint8_t { Mob, Player };

struct TabTarget {
    TabTargetKind kind = TabTargetKind::Mob;
    float distance = 0.0f;
    std::string id;
    std::string name;
    bool operator==(const TabTarget&) const = default;
};

// What the rules see of a monster and of a remote player.
struct MobView {
    std::string_view id;
    std::string_view display_name;
    std::string_view state;
    std::string_view body_stem;
    std::int32_t current_hp = 0;
    glm::vec3 position{0.0f};
};
struct PlayerView {
    std::string_view character_id;
    std::string_view name;
    std::int32_t current_hp = 0;
    bool taxi_passenger = false;
    glm::vec3 position{0.0f};
};
struct NpcView {
    std::string_view id;
    std::string_view display_name;
    bool mounted = false;  // `mount_body_stem` set
    glm::vec3 position{0.0f};
};

bool is_summon_id(std::string_view id);
bool is_mining_node(std::string_view body_stem);

std::optional<TabTarget> next_tab_target(glm::vec3 player, const SelectedTarget& selected,
                                         std::span<const MobView> mobs, std::span<const PlayerView> players);
void apply_tab_target(SelectedTarget& selected, const TabTarget& target);

// Distance from the ray (unit direction) to the nearest point of segment
// A–B; a point behind the ray's origin is measured from the origin.
float ray_distance_to_segment(glm::vec3 origin, glm::vec3 direction, glm::vec3 a, glm::vec3 b);

// The world ray under the cursor; none when the cursor is outside the window
// or the camera cannot build one.
std::optional<engine::Ray3d> picking_ray(const engine::Window& window, const engine::Projection& projection,
                                         const engine::GlobalTransform& camera);

// The nearest candidate along the ray, the first one winning a tie.
std::optional<std::string> pick_remote_player_target(const engine::Ray3d& ray, std::span<const PlayerView> players);
std::optional<std::string> pick_mob_target(const engine::Ray3d& ray, std::span<const MobView> mobs);
std::optional<std::string> pick_npc_target(const engine::Ray3d& ray, std::span<const NpcView> npcs);

struct TargetPositions {
    std::optional<glm::vec3> local_player;
    std::span<const MobView> mobs;
    std::span<const PlayerView> players;
};
std::optional<glm::vec3> local_target_position(const SkillTargetRequest& target, const TargetPositions& positions);

bool skill_allows_friendly_player_target(std::uint32_t skill, const yeln_dfm_client::skill_data::DfmSkillDataBundle& data);
bool offensive_skill_targets_party_member(std::uint32_t skill, const SkillTargetRequest& target,
                                          const yeln_dfm_client::skill_data::DfmSkillDataBundle& data,
                                          const party_ui::PartyUiState& party);

// The goal of the walk to a mining node: none when the player is already
// within reach (the path is then cleared).
std::optional<glm::vec3> mining_approach_goal(glm::vec3 player, glm::vec3 ore);
void request_mining_approach(glm::vec3 player, glm::vec3 ore, const scene_loader::SceneTerrain& terrain,
                             const scene_navigation::SceneNavigation* navigation,
                             player_movement::ClickToMoveState& state);

}  // namespace yeln_client::net::combat_sync
