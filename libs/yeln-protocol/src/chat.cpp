/*
 * Maps a world chat message to its JSON keys through one constant table, returned by reference.
 * The is_game_master row alone is marked defaulted; the sender, scene, channel, time and text rows
 * are required.
 */
#include "yeln_protocol/chat.hpp"

namespace yeln_protocol::chat {

using namespace engine::json;

const RecordDesc& json_record_desc(const WorldChatMessageDto*) {
    using T = WorldChatMessageDto;
    static constexpr FieldDesc fields[] = {
        required<&T::channel_key>("channelKey"),
        required<&T::character_id>("characterId"),
        required<&T::created_at>("createdAt"),
        required<&T::from>("from"),
        defaulted<&T::is_game_master>("isGameMaster"),
        required<&T::scene_id>("sceneId"),
        required<&T::text>("text"),
    };
    static constexpr RecordDesc desc = record("WorldChatMessageDto", fields);
    return desc;
}

}  // namespace yeln_protocol::chat
