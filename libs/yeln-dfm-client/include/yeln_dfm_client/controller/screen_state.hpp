#pragma once
// Which screen the client is on, and what the map screens share. Plain data:
// the session flow and the map screens write it, the forms read it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class App;
}

namespace yeln_dfm_client::controller::screen_state {

enum class DfmScreenState : std::uint8_t { Login, ServerSelect, CharacterSelect, CharacterCreate, Gameplay };

// The value's name, for logs.
constexpr std::string_view to_string(DfmScreenState state) {
    switch (state) {
        case DfmScreenState::Login: return "Login";
        case DfmScreenState::ServerSelect: return "ServerSelect";
        case DfmScreenState::CharacterSelect: return "CharacterSelect";
        case DfmScreenState::CharacterCreate: return "CharacterCreate";
        case DfmScreenState::Gameplay: return "Gameplay";
    }
    return "Login";
}

struct DfmCurrentScreen {
    DfmScreenState screen = DfmScreenState::Login;
    bool operator==(const DfmCurrentScreen&) const = default;
};

struct DfmMapState {
    std::string scene_path;
    std::string scene_name;  // "Unknown Region" when the scene has no number
    // The local player's world x and z, each within 0..256.
    std::array<double, 2> player_map_position{0.0, 0.0};
    std::uint32_t scene_id = 0;  // 0 when the path carries no number
    bool operator==(const DfmMapState&) const = default;
};

// Registers this module's resources; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::screen_state
