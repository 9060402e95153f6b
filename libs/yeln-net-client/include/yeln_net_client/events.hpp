#pragma once
// Records that network events carry to the game.

#include <boost/uuid/uuid.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/character.hpp"
#include "yeln_protocol/server_message.hpp"
#include "yeln_types/character_id.hpp"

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

// Records that are both an event on the channel and the engine message the
// drain writes for it: one type, handed on as it arrives.
struct LoginSucceeded {
    boost::uuids::uuid account_id{};
    std::string display_name;
};
struct LoginFailed {
    std::string code;  // a login error code or an error's display text
};
struct SessionLoaded {
    boost::uuids::uuid account_id{};
    std::string display_name;
};
struct CharacterListLoaded {
    std::vector<yeln_protocol::character::CharacterDto> characters;
};
struct CharacterCreated {
    yeln_protocol::character::CharacterDto character;
};
struct AttributeSpent {
    yeln_protocol::character::CharacterDto character;
};
struct SocialSnapshotLoaded {
    std::vector<SocialCharacterSummary> friends;
    std::vector<SocialCharacterSummary> blacklist;
};
struct WorldConnected {};
struct WorldDisconnected {};
struct NetworkErrorEvent {
    std::string message;
};

// How the error of a world session that ended on a message it refused
// begins: a message the client cannot read (no JSON of a known kind, or a
// text frame that is not UTF-8)...
inline constexpr std::string_view MALFORMED_PAYLOAD_PREFIX = "Malformed payload: ";
// ...or one larger than the client takes.
inline constexpr std::string_view OVERSIZED_PAYLOAD_PREFIX = "Oversized payload: ";

// Events that only change state, or that the drain filters before they
// become a message.
namespace events {
struct LoggedOut {};
struct CharacterDeleted {
    yeln_types::CharacterId id;
};
struct ServerWorld {
    yeln_types::CharacterId character;
    yeln_protocol::server_to_client::ServerToClient message;
};
}  // namespace events

using NetEvent = std::variant<LoginSucceeded, LoginFailed, events::LoggedOut, SessionLoaded,
                              CharacterListLoaded, CharacterCreated, AttributeSpent, events::CharacterDeleted,
                              SocialSnapshotLoaded, WorldConnected, WorldDisconnected, events::ServerWorld,
                              NetworkErrorEvent, ClientVersionStatusChanged>;

}  // namespace yeln_net_client
