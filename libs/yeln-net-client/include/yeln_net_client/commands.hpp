#pragma once
// Commands from the game to the network thread.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "yeln_protocol/client_message.hpp"
#include "yeln_types/character_id.hpp"

namespace yeln_net_client {

// A player position and its place in the order of world messages.
struct SequencedPosition {
    yeln_protocol::client_to_server::Position position;
    std::uint64_t sequence = 0;
};

// A control message (any kind but "position"), the position that was waiting
// when it was routed, and its number.
struct SequencedWorldCommand {
    std::optional<SequencedPosition> preceding_position;
    yeln_protocol::client_to_server::ClientToServer message;
    std::uint64_t sequence = 0;
};

// A new character's name and its eight creation indices.
struct CharacterCreateRequest {
    std::string name;
    std::uint32_t class_index = 0;
    std::uint32_t gender_index = 0;
    std::uint32_t hair_index = 0;
    std::uint32_t hair_color_index = 0;
    std::uint32_t style_index = 0;
    std::uint32_t style2_index = 0;
    std::uint32_t region_index = 0;
    std::uint32_t region_res_id = 0;
};

namespace commands {
struct Login {
    std::string identifier;
    std::string password;
};
struct Logout {};
struct LoadSession {};
struct ListCharacters {};
struct CreateCharacter {
    CharacterCreateRequest request;
};
struct DeleteCharacter {
    yeln_types::CharacterId id;
};
struct SpendAttribute {
    yeln_types::CharacterId id;
    std::string attribute;
};
struct LoadSocial {
    yeln_types::CharacterId id;
};
struct AddSocialRelation {
    yeln_types::CharacterId own;
    yeln_types::CharacterId target;
    std::string relation;
};
struct AddSocialRelationByName {
    yeln_types::CharacterId own;
    std::string target_name;
    std::string relation;
};
struct RemoveSocialRelation {
    yeln_types::CharacterId own;
    yeln_types::CharacterId target;
    std::string relation;
};
struct LoadRankings {};
struct WorldConnect {
    yeln_types::CharacterId id;
};
struct SendWorld {
    SequencedWorldCommand command;
};
struct WorldDisconnect {};
}  // namespace commands

using NetCommand =
    std::variant<commands::Login, commands::Logout, commands::LoadSession, commands::ListCharacters,
                 commands::CreateCharacter, commands::DeleteCharacter, commands::SpendAttribute, commands::LoadSocial,
                 commands::AddSocialRelation, commands::AddSocialRelationByName, commands::RemoveSocialRelation,
                 commands::LoadRankings, commands::WorldConnect, commands::SendWorld, commands::WorldDisconnect>;

// "sceneTransition", "sceneReady" and "gameMasterTeleport": a position pending
// when one of them is routed is discarded instead of being sent ahead of it.
bool is_position_resetting(const yeln_protocol::client_to_server::ClientToServer& message);
bool is_position_message(const yeln_protocol::client_to_server::ClientToServer& message);

}  // namespace yeln_net_client
