#pragma once
// What the pre-game screens, the session flows and the character previews
// share: the account's characters with the selected slot, the create
// screen's choices, the play request, and the login camera path with the
// create view that follows it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <yeln_protocol/character.hpp>
#include <yeln_types/character_id.hpp>

#include "core/appearance_indexes.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"

namespace yeln_client::net::character_flow {

// Where the account's character list stands.
enum class CharacterListStatus : std::uint8_t {
    Arrived,  // `characters` is the server's list (also before anything was asked)
    Waiting,  // asked for at login or by the player, not come yet
    Failed,   // the last request failed; `list_failure` says why
};

struct CharacterSelectUiState {
    std::vector<yeln_protocol::character::CharacterDto> characters;
    std::size_t selected = 0;
    std::optional<yeln_types::CharacterId> pending_delete;
    // A word for the player (a world that could not be entered), shown in the
    // message box until it is dismissed or the player acts on the screen.
    std::optional<std::string> notice;
    CharacterListStatus list_status = CharacterListStatus::Arrived;
    std::string list_failure;  // the player's sentence, while Failed
    bool operator==(const CharacterSelectUiState&) const = default;

    // Whether the screen shows the characters held and offers Play, New and
    // Delete: a list has come, and no later request for it failed. A list
    // being fetched again stays on show meanwhile.
    bool list_on_offer() const {
        return list_status == CharacterListStatus::Arrived ||
               (list_status == CharacterListStatus::Waiting && !characters.empty());
    }
};

struct CharacterCreateUiState {
    std::optional<std::string> name_error;
    bool create_pending = false;
    bool operator==(const CharacterCreateUiState&) const = default;
};

// The create screen's choices: the appearance indices, as a resource of its own.
struct CharacterCreateState : character_appearance::AppearanceIndexes {
    bool operator==(const CharacterCreateState&) const = default;
};

// Play was pressed and the session points at the character: where the world
// entry (loading screen, prologue) picks up. `returning_player`: the world
// connect request went out with it; otherwise the prologue is due.
struct CharacterPlayRequested {
    yeln_types::CharacterId character_id;
    std::string scene_path;
    float elapsed_secs = 0.0f;
    bool returning_player = false;
    bool operator==(const CharacterPlayRequested&) const = default;
};

}  // namespace yeln_client::net::character_flow

namespace yeln_client::auth_scene {

using yeln_dfm_client::controller::screen_state::DfmScreenState;

// One key of the login camera path.
struct AuthCameraFrame {
    float time = 0.0f;
    float fov_degrees = 0.0f;
    glm::vec3 position{0.0f};
    glm::vec3 target{0.0f};
    bool operator==(const AuthCameraFrame&) const = default;
};

// The login camera path loaded for one pre-game screen.
struct AuthCameraPlayback {
    std::vector<AuthCameraFrame> frames;
    std::optional<std::string> scene_path;
    std::optional<glm::vec3> focus;
    float elapsed = 0.0f;
    bool finished = true;
    std::optional<DfmScreenState> screen;
    // Where the select and create previews stand; ahead of the camera when absent.
    std::optional<glm::vec3> preview_anchor;

    // Loaded for that screen over the login scene, with frames and a focus.
    bool is_ready_for(DfmScreenState wanted) const;
    bool operator==(const AuthCameraPlayback&) const = default;
};

// The create screen's view: the camera path's pose, turned and zoomed by the player.
struct AuthCreateViewState {
    glm::vec3 position{0.0f};
    glm::vec3 target{0.0f};
    float fov_degrees = 0.0f;
    float distance_factor = 1.0f;
    float yaw_offset = 0.0f;  // radians
    bool active = false;
    bool operator==(const AuthCreateViewState&) const = default;
};

}  // namespace yeln_client::auth_scene
