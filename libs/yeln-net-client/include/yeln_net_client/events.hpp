#pragma once
// Records that network events carry to the game.

#include <cstdint>
#include <string>

#include "engine/json/record.hpp"

namespace yeln_net_client {

// The outcome of the client version check.
struct ClientVersionStatusChanged {
    std::string current_version;
    std::string latest_version;
    std::string minimum_version;
    std::string download_url;
    std::string message;
    bool update_available = false;
    bool update_required = false;
    bool operator==(const ClientVersionStatusChanged&) const = default;
};

// One entry of a friend list or blacklist.
struct SocialCharacterSummary {
    std::string character_id;
    std::string name;
    std::int32_t class_id = 0;
    std::uint32_t level = 0;
    std::int32_t region_res_id = 0;
    bool operator==(const SocialCharacterSummary&) const = default;
};
const engine::json::RecordDesc& json_record_desc(const SocialCharacterSummary*);

}  // namespace yeln_net_client
