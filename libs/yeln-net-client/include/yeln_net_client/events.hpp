#pragma once
// Records that network events carry to the game.

#include <boost/uuid/uuid.hpp>
#include <cstdint>
#include <string>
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

namespace events {
struct LoginSucceeded {
    boost::uuids::uuid account_id{};
    std::string display_name;
};
struct LoginFailed {
    std::string text;
};
struct LoggedOut {};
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
struct CharacterDeleted {
    yeln_types::CharacterId id;
};
struct SocialSnapshotLoaded {
    std::vector<SocialCharacterSummary> friends;
    std::vector<SocialCharacterSummary> blacklist;
};
struct WorldConnected {};
struct WorldDisconnected {};
struct ServerWorld {
    yeln_types::CharacterId character;
    yeln_protocol::server_to_client::ServerToClient message;
};
struct NetworkError {
    std::string text;
};
struct ClientVersionStatus {
    ClientVersionStatusChanged status;
};
}  // namespace events

using NetEvent = std::variant<events::LoginSucceeded, events::LoginFailed, events::LoggedOut, events::SessionLoaded,
                              events::CharacterListLoaded, events::CharacterCreated, events::AttributeSpent,
                              events::CharacterDeleted, events::SocialSnapshotLoaded, events::WorldConnected,
                              events::WorldDisconnected, events::ServerWorld, events::NetworkError,
                              events::ClientVersionStatus>;

}  // namespace yeln_net_client
