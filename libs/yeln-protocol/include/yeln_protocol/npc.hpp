#pragma once

// One NPC placement in the world.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_types/world_position.hpp"

namespace yeln_protocol::npc {

struct WorldNpcDto {
    std::string body_mode;  // free text ("player_body", "npc_archetype", …)
    std::string display_name;
    std::vector<std::string> hidden_mesh_names;
    std::uint32_t icon_id = 0;
    std::string id;
    std::string kind;
    std::uint32_t map_x = 0;
    std::uint32_t map_y = 0;
    std::optional<std::string> mount_animation_override;
    std::optional<std::string> mount_armor_stem;
    std::optional<std::string> mount_body_stem;
    std::optional<std::string> npc_body_stem;
    std::optional<std::string> npc_body_texture;
    std::optional<std::string> player_body_stem;
    std::optional<std::string> player_body_texture;
    std::optional<std::string> player_cloak_stem;
    std::optional<std::string> player_cloak_texture;
    std::optional<std::string> player_foot_stem;
    std::optional<std::string> player_foot_texture;
    std::optional<std::string> player_frame_prefix_override;
    std::optional<std::string> player_hair_stem;
    std::optional<std::string> player_hair_texture;
    std::optional<std::string> player_hand_stem;
    std::optional<std::string> player_hand_texture;
    std::optional<std::string> player_head_stem;
    std::optional<std::string> player_head_texture;
    std::optional<std::string> player_pants_stem;
    std::optional<std::string> player_pants_texture;
    std::optional<std::string> player_shoulder_stem;
    std::optional<std::string> player_shoulder_texture;
    std::optional<std::string> player_helmet_stem;
    std::optional<std::string> player_helmet_texture;
    std::optional<std::string> player_weapon_stem;
    std::optional<std::string> player_back_stem;
    std::optional<std::string> player_shield_stem;
    yeln_types::WorldPosition position;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    std::optional<bool> show_weapon;
    std::optional<std::string> source_path;
    std::optional<std::string> source_tooltip;
    std::optional<float> yaw_degrees;
    friend bool operator==(const WorldNpcDto&, const WorldNpcDto&) = default;
};

const engine::json::RecordDesc& json_record_desc(const WorldNpcDto*);

}  // namespace yeln_protocol::npc
