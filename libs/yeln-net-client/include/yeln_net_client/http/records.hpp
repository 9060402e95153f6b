/*
 * Declares plain structs for decoded response bodies, each paired with a json_record_desc
 * overload. The pointer parameter's type selects the overload, so a new record needs its own.
 */
#pragma once
// JSON bodies the network client reads itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_net_client/events.hpp"

namespace yeln_net_client {

struct SocialResponse {
    std::vector<SocialCharacterSummary> friend_details;
    std::vector<SocialCharacterSummary> blacklist_details;
};
const engine::json::RecordDesc& json_record_desc(const SocialResponse*);

struct RankingsRowDto {
    std::string id;
    std::string name;
    std::int32_t level = 0;
    // Signed and 64 bits wide, so a negative value such as -1 can be represented.
    std::int64_t experience = 0;
    std::int32_t class_id = 0;
    std::string level_reached_at;
};
const engine::json::RecordDesc& json_record_desc(const RankingsRowDto*);

struct VersionManifest {
    std::string latest_version;
    std::string minimum_version;
    std::string download_url;
    // Optional, so an absent message stays distinct from an empty one.
    std::optional<std::string> message;
};
const engine::json::RecordDesc& json_record_desc(const VersionManifest*);

}  // namespace yeln_net_client
