#pragma once
// An NPC placement's entity component, read by targeting, movement and the
// NPC bodies as well as the world events that keep it.

#include <cstdint>
#include <optional>
#include <string>

#include "yeln_protocol/npc.hpp"

namespace yeln_client::net::server_event_apply {

// An NPC placement's root entity: a copy of its last placement record, with
// the fields other subsystems read pulled out.
struct RemoteNpc {
    std::string id;  // the placement id; the entity's identity, never rewritten
    std::string display_name;
    std::string body_mode;
    yeln_protocol::npc::WorldNpcDto record;
    std::optional<std::string> npc_body_stem, npc_body_texture;
    std::optional<std::string> player_body_stem, player_body_texture;
    std::optional<std::string> player_head_stem, player_head_texture;
    std::optional<std::string> player_hair_stem, player_hair_texture;
    std::optional<std::string> player_hand_stem, player_hand_texture;
    std::optional<std::string> player_foot_stem, player_foot_texture;
    std::optional<std::string> player_pants_stem, player_pants_texture;
    std::optional<std::string> player_cloak_stem, player_cloak_texture;
    std::optional<std::string> player_shoulder_stem, player_shoulder_texture;
    std::optional<std::string> player_helmet_stem, player_helmet_texture;
    std::optional<std::string> player_weapon_stem, player_back_stem, player_shield_stem;
    std::optional<std::string> mount_body_stem, mount_armor_stem;
    std::uint32_t icon_id = 0;
    std::uint32_t map_x = 0, map_y = 0;
    std::optional<bool> show_weapon;
    bool operator==(const RemoteNpc&) const = default;
};

}  // namespace yeln_client::net::server_event_apply
