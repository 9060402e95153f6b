#pragma once
// Player-style bodies: the part meshes of a player (or of an NPC dressed like
// one) assembled on the shared player skeleton, with their clips, anchors,
// socketed equipment and, when riding, the mount and its seat.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <yeln_dfm_client/controller/option_plus.hpp>

#include "characters/npc_spawner/body_segments.hpp"
#include "characters/npc_spawner/mounts.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_mesh_material.hpp"

namespace yeln_client::npc_spawner {

// The character's own part under a worn piece, drawn when the piece's model
// is missing so the piece leaves no hole.
struct BasePart {
    std::string stem;
    std::optional<std::string> texture;
    bool operator==(const BasePart&) const = default;
};

// The character's own part under a piece worn there; none when nothing is
// worn or the character has no part of its own there.
std::optional<BasePart> base_part_under(const std::optional<std::string>& worn_stem,
                                        const std::optional<std::string>& own_stem,
                                        const std::optional<std::string>& own_texture);

struct PlayerBodyRequest {
    std::string body_stem;
    std::optional<std::string> body_texture;
    std::optional<std::string> head_stem, head_texture;
    std::optional<std::string> hair_stem, hair_texture;
    std::optional<std::string> hand_stem, hand_texture;
    std::optional<std::string> foot_stem, foot_texture;
    std::optional<std::string> pants_stem, pants_texture;
    std::optional<std::string> cloak_stem, cloak_texture;
    std::optional<std::string> frame_prefix_override;
    std::vector<std::string> hidden_mesh_names;
    bool show_weapon = true;
    std::optional<std::string> mount_body_stem, mount_texture, mount_armor_stem;
    std::optional<std::string> shoulder_stem, shoulder_texture;
    std::optional<std::string> helmet_stem, helmet_texture;
    std::optional<std::string> weapon_stem, weapon_texture;
    std::optional<std::string> back_stem, back_texture;
    std::optional<std::string> shield_stem;
    // Under the worn body, gloves, boots and belt (none: nothing is worn there).
    std::optional<BasePart> base_body, base_hand, base_foot, base_pants;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
};

// One listed part before its mesh is read.
struct PlayerPartSlot {
    std::string part_name;
    std::string mesh_path;
    std::string texture_stem;
    bool force_part_texture = false;
    // The character's own part, read when the archives lack `mesh_path`.
    struct Base {
        std::string mesh_path, texture_stem;
        bool force_part_texture = false;
    };
    std::optional<Base> base;
};

// "2" when the stem's 7th byte is '2', else "1": picks the skeleton and the fallback run.
char player_gender_digit(std::string_view body_stem);
// The clip prefix for the body's weapon, shield and mount.
std::string player_frame_prefix(const PlayerBodyRequest& request);
// "MESH\BEING\PLAYER\<folder>\<STEM>.ATM", the stem upper-cased.
std::string player_part_mesh_path(std::string_view folder, std::string_view stem);
// The slots of the given stems, in load order.
std::vector<PlayerPartSlot> player_part_slots(const PlayerBodyRequest& request);

struct PlayerBodyStores {
    MountStores body;
    engine::Assets<scene_mesh_material::SceneMeshMaterial>& equipment_materials;
};

// The root (the mount wrapper when riding), or none when the skeleton, the
// idle clip or every part is missing.
std::optional<engine::Entity> spawn_npc_player_body(engine::Commands& commands, const PlayerBodyStores& stores,
                                                    const yeln_archive::catalog::LpqCatalog& catalog,
                                                    const PlayerBodyRequest& request);

// Cloaks of the local player follow the cloak option; others are shown
// unless their own rules hid them.
void sync_player_cloak_visibility(
    engine::Res<yeln_dfm_client::controller::option_plus::DfmOptionPlusState> options,
    engine::Query<engine::Mut<engine::Visibility>, engine::Entity, const PlayerCloakMesh&> cloaks,
    engine::Query<const engine::ChildOf&> parents, engine::Query<engine::Entity, engine::With<PlayerCharacter>> players);

}  // namespace yeln_client::npc_spawner
