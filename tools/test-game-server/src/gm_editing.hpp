#pragma once
// Game-master edits on the loopback server: scene-mesh overrides kept per
// scene and NPC placement changes, each echoed to every open session. The
// right is checked here on every message; a character without the
// game-master flag is refused, whatever its client claims.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "yeln_protocol/scene_mesh_override.hpp"

namespace yeln_test_game {

class LoopbackGmEditing {
public:
    static bool is_gm_edit_request(std::string_view type);
    // The frame every session gets for an authorised request; none for a
    // refused or malformed one. `scene_path` is the sender's scene, where
    // its NPCs stand.
    std::optional<std::string> answer(std::string_view type, std::string_view frame, bool game_master,
                                      const std::string& scene_path);
    // "sceneMeshOverrides": what the scene keeps, sent as a session shows it.
    std::string scene_overrides_frame(std::uint32_t scene_id) const;

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::map<std::string, yeln_protocol::scene_mesh_override::SceneMeshOverrideDto>> scenes_;
};

}  // namespace yeln_test_game
