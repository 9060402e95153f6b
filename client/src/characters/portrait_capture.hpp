#pragma once
// Which framing profile a portrait uses and where that puts the camera: the
// profile key of a character, the fixed fallbacks, the profile of the selected
// target, and the conversion of a profile into the portrait stage's space.
// Beside them the list rules of the party portraits, the tooltip preview's
// normals and the socketed equipment's triangles. All pure.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/render/camera.hpp>
#include <engine/render/image.hpp>
#include <engine/transform/transform.hpp>

#include "characters/character_appearance.hpp"
#include "characters/portrait_set_config.hpp"
#include "core/party_ui_state.hpp"

namespace yeln_client::portrait_capture {

using character_appearance::CharacterAppearanceRecipe;
using portrait_set_config::PortraitProfile;
using portrait_set_config::PortraitSetConfig;

// Used when the table cannot answer.
inline const PortraitProfile PLAYER_DEFAULT_PROFILE{
    {0.0f, 6.304348f, 2.6086957f}, {0.0f, 6.304348f, 0.0f}, 0.41887903f};
inline const PortraitProfile MONSTER_DEFAULT_PROFILE{
    {0.0f, 5.869565f, 5.0f}, {0.0f, 4.565217f, 0.0f}, 0.5235988f};

// Portrait models stand at (0, PORTRAIT_STAGE_HEIGHT, 0) at this scale.
inline constexpr float PORTRAIT_MODEL_SCALE = 0.23f;
inline constexpr float PORTRAIT_STAGE_HEIGHT = -50.0f;
// The second player skeleton's profile moves this far along -x (file units).
inline constexpr float SECOND_SKELETON_SHIFT = 0.16f;

// The row of the key, else "ph1", else "ph2", else the first row, else the
// player default; shifted when the key is "ph2".
PortraitProfile resolve_profile_key(const PortraitSetConfig& config, std::string_view key);

// "ph2" for a recipe on the second skeleton (by head, then body, then frame prefix), else "ph1".
std::string_view player_recipe_profile_key(const CharacterAppearanceRecipe& recipe);

// What the target rules read of the world's remote characters.
struct PortraitPlayer {
    std::string_view character_id;
    const CharacterAppearanceRecipe* recipe = nullptr;  // players without a recipe are not listed
};
struct PortraitNpc {
    std::string_view id;
    std::string_view body_mode;
    std::optional<std::string_view> player_head_stem;
    std::optional<std::string_view> player_body_stem;
    std::optional<std::string_view> body_texture;
    std::optional<std::string_view> body_stem;
};
struct PortraitMob {
    std::string_view id;
    std::optional<std::string_view> body_stem;
};
struct PortraitTargets {
    std::span<const PortraitPlayer> players;
    std::span<const PortraitNpc> npcs;
    std::span<const PortraitMob> mobs;
};

// "ph2" for an NPC drawn with a second-skeleton player body, else "ph1".
std::string_view player_body_profile_key(const PortraitNpc& npc);

// "npc_" or "mob_" and exactly eight ASCII digits (lower case only).
bool is_original_portrait_profile_stem(std::string_view text);

// The profile of the selected target ("player:" id, "npc:" id or "mob:" id).
PortraitProfile target_portrait_profile(const PortraitSetConfig& config, std::string_view target_key,
                                        const PortraitTargets& targets);

struct PortraitCameraPlacement {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f};
};

// The profile in the portrait stage's engine space.
PortraitCameraPlacement portrait_camera_placement(const PortraitProfile& profile);

// Moves the camera to the profile's eye looking at its target (up +y); a
// perspective projection takes the profile's field of view.
void apply_portrait_camera_from_profile(engine::Transform& transform, engine::Projection& projection,
                                        const PortraitProfile& profile);

// Unit normals, one per whole triple, x negated when mirrored; a zero or
// non-finite normal becomes the zero vector.
std::vector<glm::vec3> preview_normals(std::span<const float> normals, bool mirror);

// Whole triangles widened; the shoulders (socket kind 0) have their winding reversed.
std::vector<std::uint32_t> equipment_triangle_indices(std::span<const std::uint16_t> indices,
                                                      std::uint8_t socket_kind);

namespace party {

inline constexpr std::size_t PARTY_PORTRAIT_LIMIT = 7;

using PartyPortraitMember = party_ui::PartyMember;

struct DesiredPartyPortrait {
    std::string character_id;
    CharacterAppearanceRecipe recipe;
    std::uint32_t slot = 0;
    bool operator==(const DesiredPartyPortrait&) const = default;
};

// The members other than the local player, in order, up to `limit`, in slots from `first_slot` on.
std::vector<DesiredPartyPortrait> desired_party_portraits(std::span<const PartyPortraitMember> members,
                                                          std::optional<std::string_view> local_character_id,
                                                          std::size_t limit, std::uint32_t first_slot);

// Which member each party image shows (or is about to show), by slot.
struct PartyPortraitAssignments {
    std::vector<std::optional<std::string>> character_ids;
    bool operator==(const PartyPortraitAssignments&) const = default;
};

// A party portrait's camera renders this many frames of a new model, then keeps the picture.
inline constexpr std::uint8_t PARTY_CAPTURE_FRAMES = 8;

struct PartyPortraitModel {
    std::string character_id;
    CharacterAppearanceRecipe recipe;
    std::uint32_t slot = 0;
    std::uint8_t frames_left = PARTY_CAPTURE_FRAMES;
};

}  // namespace party

// The images the portrait cameras render into, read by the faceplates and
// the preview windows.
struct PortraitRenderTarget {
    std::array<engine::Handle<engine::Image>, party::PARTY_PORTRAIT_LIMIT> party_portraits;
    engine::Handle<engine::Image> hero_portrait;
    engine::Handle<engine::Image> target_portrait;
    engine::Handle<engine::Image> equipment_preview;
    engine::Handle<engine::Image> second_preview;
    engine::Handle<engine::Image> selection_preview;
};

// One of the seven party-portrait cameras; `slot` is 0 to 6.
struct PartyPortraitCamera {
    std::uint32_t slot = 0;
};

// The five single portrait cameras, one marker each.
struct HeroPortraitCamera {};
struct TargetPortraitCamera {};
struct EquipPreviewCamera {};
struct ObservePreviewCamera {};
struct EquipmentTooltipCamera {};

}  // namespace yeln_client::portrait_capture
