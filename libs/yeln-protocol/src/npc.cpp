#include "yeln_protocol/npc.hpp"

namespace yeln_protocol::npc {

using namespace engine::json;

const RecordDesc& json_record_desc(const WorldNpcDto*) {
    using T = WorldNpcDto;
    // Every element of the array form must be there, optional ones as null.
    static constexpr FieldDesc fields[] = {
        required<&T::body_mode>("bodyMode"),
        required<&T::display_name>("displayName"),
        required<&T::hidden_mesh_names>("hiddenMeshNames"),
        required<&T::icon_id>("iconId"),
        required<&T::id>("id"),
        required<&T::kind>("kind"),
        required<&T::map_x>("mapX"),
        required<&T::map_y>("mapY"),
        optional<&T::mount_animation_override>("mountAnimationOverride"),
        optional<&T::mount_armor_stem>("mountArmorStem"),
        optional<&T::mount_body_stem>("mountBodyStem"),
        optional<&T::npc_body_stem>("npcBodyStem"),
        optional<&T::npc_body_texture>("npcBodyTexture"),
        optional<&T::player_body_stem>("playerBodyStem"),
        optional<&T::player_body_texture>("playerBodyTexture"),
        optional<&T::player_cloak_stem>("playerCloakStem"),
        optional<&T::player_cloak_texture>("playerCloakTexture"),
        optional<&T::player_foot_stem>("playerFootStem"),
        optional<&T::player_foot_texture>("playerFootTexture"),
        optional<&T::player_frame_prefix_override>("playerFramePrefixOverride"),
        optional<&T::player_hair_stem>("playerHairStem"),
        optional<&T::player_hair_texture>("playerHairTexture"),
        optional<&T::player_hand_stem>("playerHandStem"),
        optional<&T::player_hand_texture>("playerHandTexture"),
        optional<&T::player_head_stem>("playerHeadStem"),
        optional<&T::player_head_texture>("playerHeadTexture"),
        optional<&T::player_pants_stem>("playerPantsStem"),
        optional<&T::player_pants_texture>("playerPantsTexture"),
        optional<&T::player_shoulder_stem>("playerShoulderStem"),
        optional<&T::player_shoulder_texture>("playerShoulderTexture"),
        optional<&T::player_helmet_stem>("playerHelmetStem"),
        optional<&T::player_helmet_texture>("playerHelmetTexture"),
        optional<&T::player_weapon_stem>("playerWeaponStem"),
        optional<&T::player_back_stem>("playerBackStem"),
        optional<&T::player_shield_stem>("playerShieldStem"),
        required<&T::position>("position"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        optional<&T::show_weapon>("showWeapon"),
        optional<&T::source_path>("sourcePath"),
        optional<&T::source_tooltip>("sourceTooltip"),
        optional<&T::yaw_degrees>("yawDegrees"),
    };
    static constexpr RecordDesc desc = record("WorldNpcDto", fields);
    return desc;
}

}  // namespace yeln_protocol::npc
