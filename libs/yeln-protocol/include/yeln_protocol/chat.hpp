/*
 * Defines the record of one chat line and declares the description the JSON layer uses for it.
 */
#pragma once

// One chat line.

#include <cstdint>
#include <string>

#include "engine/json/record.hpp"

namespace yeln_protocol::chat {

struct WorldChatMessageDto {
    std::string channel_key;  // free text
    std::string character_id;
    // Held as text; this type neither parses nor checks it.
    std::string created_at;
    std::string from;
    bool is_game_master = false;
    std::uint32_t scene_id = 0;
    std::string text;
    friend bool operator==(const WorldChatMessageDto&, const WorldChatMessageDto&) = default;
};

const engine::json::RecordDesc& json_record_desc(const WorldChatMessageDto*);

}  // namespace yeln_protocol::chat
