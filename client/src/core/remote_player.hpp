#pragma once
// The component every other player's root carries. The follow camera, the
// taxi seats, the HUD and combat read it; the remote-player intake fills it
// from the server's world-player and observed-player records.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <yeln_protocol/guild.hpp>
#include <yeln_protocol/items.hpp>
#include <yeln_protocol/world.hpp>

namespace yeln_client::net::server_event_apply {

struct RemotePlayer {
    std::string character_id;
    std::string name;
    std::vector<yeln_protocol::world::ObservedEquipmentDto> equipment;
    std::optional<yeln_protocol::items::CharacterMountDto> active_mount;
    std::optional<std::string> taxi_host_character_id;
    yeln_protocol::guild::PlayerOrganizationDto organization;
    std::int32_t class_id = 0;
    std::int32_t level = 0;
    std::int32_t region_index = 0;
    std::int32_t grace = 0;
    std::int32_t sin_value = 0;
    std::int32_t current_hp = 0;
    std::int32_t max_hp = 0;
    std::int32_t current_mp = 0;
    std::int32_t max_mp = 0;
    std::optional<std::uint8_t> taxi_seat_index;
    bool is_game_master = false;
    bool pvp_enabled = false;
    std::uint8_t pvp_mode = 0;
    bool operator==(const RemotePlayer&) const = default;
};

}  // namespace yeln_client::net::server_event_apply
