#pragma once
// The client's top-level state and the main camera's mode.

#include <cstdint>
#include <string_view>

namespace yeln_client::client_state {

// Only the session flow requests transitions; entities may be scoped to a value.
enum class ClientState : std::uint8_t {
    Splash = 0,
    LoginScreen = 1,
    CharacterSelect = 2,
    CharacterCreate = 3,
    Intro = 4,
    InGame = 5,
};

constexpr std::string_view to_string(ClientState state) {
    switch (state) {
        case ClientState::Splash: return "Splash";
        case ClientState::LoginScreen: return "LoginScreen";
        case ClientState::CharacterSelect: return "CharacterSelect";
        case ClientState::CharacterCreate: return "CharacterCreate";
        case ClientState::Intro: return "Intro";
        case ClientState::InGame: return "InGame";
    }
    return "Splash";
}

}  // namespace yeln_client::client_state

namespace yeln_client {

// How the main camera is driven. The first value is the start value; the
// player camera sets 1 while in game, and the fly camera reads it.
struct CameraMode {
    std::uint8_t value = 0;
    bool operator==(const CameraMode&) const = default;
};

}  // namespace yeln_client
