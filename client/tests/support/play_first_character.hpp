/*
 * A one-shot system that turns a raised flag into the start of play. Once the flag is up and the
 * character list has an entry, it stores the chosen id in the session, asks for the InGame state,
 * and writes a play message and a connect message that both carry that id.
 */
#pragma once
// Plays the first listed character when asked, as the character screen's
// Play does, for headless apps that log in against the loopback server.

#include "core/client_state.hpp"
#include "core/pregame_screen_state.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_types/character_id.hpp"

namespace test_support {

struct PlayRequest {
    bool play = false;
};

inline void play_first_character(
    engine::ResMut<PlayRequest> request,
    engine::Res<yeln_client::net::character_flow::CharacterSelectUiState> select,
    engine::ResMut<yeln_net_client::SelectedCharacterSession> session,
    engine::ResMut<engine::NextState<yeln_client::client_state::ClientState>> next_state,
    engine::Res<engine::Time<>> time, engine::MessageWriter<yeln_net_client::WorldConnectRequested> connect,
    engine::MessageWriter<yeln_client::net::character_flow::CharacterPlayRequested> played) {
    // The flag is cleared only past this test, so a request made while the list is still empty
    // waits for a later frame instead of being lost.
    if (!request->play || select->characters.empty()) return;
    // Lowered in the same run that writes the messages, so one request gives one play and one
    // connect.
    request.write().play = false;
    const auto& character = select->characters.front();
    const auto id = yeln_types::CharacterId::parse(character.id);
    session.set_if_neq(yeln_net_client::SelectedCharacterSession{id});
    next_state.write().set(yeln_client::client_state::ClientState::InGame);
    played.write({*id, character.scene_path, time->elapsed_secs(), true});
    connect.write(yeln_net_client::WorldConnectRequested{*id});
}

}  // namespace test_support
