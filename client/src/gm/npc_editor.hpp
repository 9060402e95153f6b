#pragma once
// The game-master NPC editor's state and the draft of the placement being
// edited. Kept apart from the editor's systems because the local movement
// reads it: while the name field takes typing, the movement keys are off.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace yeln_client::gm_npc_editor {

// One NPC placement being edited; indices point into the editor's stem lists.
struct GmNpcDraft {
    std::string placement_id;
    std::string display_name;
    std::uint32_t scene_id = 0;
    bool player_body_mode = false;
    std::size_t npc_body_index = 0;
    std::size_t player_body_index = 0;
    std::optional<std::size_t> body_texture_index;
    std::optional<std::size_t> head_index;
    std::optional<std::size_t> hair_index;
    std::optional<std::size_t> hair_color_index;
    std::optional<std::size_t> hand_index;
    std::optional<std::size_t> hand_texture_index;
    std::optional<std::size_t> foot_index;
    std::optional<std::size_t> foot_texture_index;
    std::optional<std::size_t> pants_index;
    std::optional<std::size_t> pants_texture_index;
    std::optional<std::size_t> cloak_index;
    std::optional<std::size_t> shoulder_index;
    std::optional<std::size_t> shoulder_texture_index;
    std::optional<std::size_t> helmet_index;
    std::optional<std::size_t> helmet_texture_index;
    std::optional<std::size_t> weapon_index;
    std::optional<std::size_t> back_index;
    std::optional<std::size_t> shield_index;
    bool mount_enabled = false;
    std::optional<std::size_t> mount_body_index;
    float yaw_degrees = 0.0f;
    bool show_weapon = false;
    bool operator==(const GmNpcDraft&) const = default;
};

struct GmNpcEditorState {
    std::optional<GmNpcDraft> draft;
    bool open = false;
    bool preview_dirty = false;
    bool delete_armed = false;
    // Set while the name field holds the keyboard: typed keys go into the
    // name, and movement and hotkeys do not see them.
    bool name_editing = false;
    bool operator==(const GmNpcEditorState&) const = default;
};

// The digest of the draft's appearance the preview last showed, and the
// placement whose NPC the preview hides (only that one is shown again).
struct GmNpcPreviewHash {
    std::optional<std::uint64_t> digest;
    std::optional<std::string> hidden_placement_id;
    bool operator==(const GmNpcPreviewHash&) const = default;
};

}  // namespace yeln_client::gm_npc_editor
