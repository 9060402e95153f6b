/*
 * An NPC record holds its identity and place directly and leaves the looks to a nested set of
 * optional names. That set has its own field table, complete in this header, and the table of
 * WorldNpcDto can take those rows in. Struct and table are two lists kept in step by hand, so a
 * change to one calls for the same change in the other.
 */
#pragma once

// One NPC placement in the world.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_types/world_position.hpp"

namespace yeln_protocol::npc {

// How an NPC's body is put together: the model stems and textures of an
// archetype body, of a player-style body's parts and of a mount, and two
// overrides. The records that carry it hold its keys at their own level.
struct NpcBodyStems {
    // Each member here is optional and starts empty, which differs from holding an empty string. A
    // new member also needs a row in NPC_BODY_STEM_FIELDS; without one the code still compiles,
    // but the member is neither read from JSON nor written to it.
    std::optional<std::string> mount_animation_override;
    // Not each stem has a texture beside it: the mount's armor and body and the player's weapon,
    // back and shield are given by stem alone, so code that walks stem and texture pairs must
    // treat these apart.
    std::optional<std::string> mount_armor_stem;
    std::optional<std::string> mount_body_stem;
    std::optional<std::string> npc_body_stem;
    std::optional<std::string> npc_body_texture;
    std::optional<std::string> player_body_stem;
    std::optional<std::string> player_body_texture;
    std::optional<std::string> player_cloak_stem;
    std::optional<std::string> player_cloak_texture;
    std::optional<std::string> player_foot_stem;
    std::optional<std::string> player_foot_texture;
    std::optional<std::string> player_frame_prefix_override;
    std::optional<std::string> player_hair_stem;
    std::optional<std::string> player_hair_texture;
    std::optional<std::string> player_hand_stem;
    std::optional<std::string> player_hand_texture;
    std::optional<std::string> player_head_stem;
    std::optional<std::string> player_head_texture;
    std::optional<std::string> player_pants_stem;
    std::optional<std::string> player_pants_texture;
    std::optional<std::string> player_shoulder_stem;
    std::optional<std::string> player_shoulder_texture;
    std::optional<std::string> player_helmet_stem;
    std::optional<std::string> player_helmet_texture;
    std::optional<std::string> player_weapon_stem;
    std::optional<std::string> player_back_stem;
    std::optional<std::string> player_shield_stem;
    friend bool operator==(const NpcBodyStems&, const NpcBodyStems&) = default;
};

// Described here, not in a source file: the tables of the records that
// embed it are built from this one at compile time.
inline constexpr engine::json::FieldDesc NPC_BODY_STEM_FIELDS[] = {
    engine::json::optional<&NpcBodyStems::mount_animation_override>("mountAnimationOverride"),
    engine::json::optional<&NpcBodyStems::mount_armor_stem>("mountArmorStem"),
    engine::json::optional<&NpcBodyStems::mount_body_stem>("mountBodyStem"),
    engine::json::optional<&NpcBodyStems::npc_body_stem>("npcBodyStem"),
    engine::json::optional<&NpcBodyStems::npc_body_texture>("npcBodyTexture"),
    engine::json::optional<&NpcBodyStems::player_body_stem>("playerBodyStem"),
    engine::json::optional<&NpcBodyStems::player_body_texture>("playerBodyTexture"),
    engine::json::optional<&NpcBodyStems::player_cloak_stem>("playerCloakStem"),
    engine::json::optional<&NpcBodyStems::player_cloak_texture>("playerCloakTexture"),
    engine::json::optional<&NpcBodyStems::player_foot_stem>("playerFootStem"),
    engine::json::optional<&NpcBodyStems::player_foot_texture>("playerFootTexture"),
    engine::json::optional<&NpcBodyStems::player_frame_prefix_override>("playerFramePrefixOverride"),
    engine::json::optional<&NpcBodyStems::player_hair_stem>("playerHairStem"),
    engine::json::optional<&NpcBodyStems::player_hair_texture>("playerHairTexture"),
    engine::json::optional<&NpcBodyStems::player_hand_stem>("playerHandStem"),
    engine::json::optional<&NpcBodyStems::player_hand_texture>("playerHandTexture"),
    engine::json::optional<&NpcBodyStems::player_head_stem>("playerHeadStem"),
    engine::json::optional<&NpcBodyStems::player_head_texture>("playerHeadTexture"),
    engine::json::optional<&NpcBodyStems::player_pants_stem>("playerPantsStem"),
    engine::json::optional<&NpcBodyStems::player_pants_texture>("playerPantsTexture"),
    engine::json::optional<&NpcBodyStems::player_shoulder_stem>("playerShoulderStem"),
    engine::json::optional<&NpcBodyStems::player_shoulder_texture>("playerShoulderTexture"),
    engine::json::optional<&NpcBodyStems::player_helmet_stem>("playerHelmetStem"),
    engine::json::optional<&NpcBodyStems::player_helmet_texture>("playerHelmetTexture"),
    engine::json::optional<&NpcBodyStems::player_weapon_stem>("playerWeaponStem"),
    engine::json::optional<&NpcBodyStems::player_back_stem>("playerBackStem"),
    engine::json::optional<&NpcBodyStems::player_shield_stem>("playerShieldStem"),
};
// Must follow the field array, which it uses in a constant expression. Being inline, it is one
// object for the whole program, so its address is the same in each source file that includes this
// header.
inline constexpr engine::json::RecordDesc NPC_BODY_STEMS =
    engine::json::record("NpcBodyStems", NPC_BODY_STEM_FIELDS);
// Defined here and constexpr, unlike the overloads that are merely declared, so the table can also
// be looked up during compilation. The parameter has no name and is never read, which makes a null
// pointer fine.
constexpr const engine::json::RecordDesc& json_record_desc(const NpcBodyStems*) {
    // The reference stays valid for the whole run, since the table has static storage.
    return NPC_BODY_STEMS;
}

struct WorldNpcDto {
    // Being free text, it can hold words that a consumer does not know, so a comparison chain
    // needs a fallback branch.
    std::string body_mode;  // free text ("player_body", "npc_archetype", …)
    std::string display_name;
    // An empty list hides nothing.
    std::vector<std::string> hidden_mesh_names;
    std::uint32_t icon_id = 0;
    std::string id;
    std::string kind;
    // The map cell is held beside the world position, and nothing here derives one from the other;
    // code that moves an NPC has to update both.
    std::uint32_t map_x = 0;
    std::uint32_t map_y = 0;
    // Nested in C++ but flat in JSON: {"id":"n1","npcBodyStem":"a"} sets id and
    // stems.npc_body_stem, with no "stems" object around the latter. A key of this record must
    // therefore never equal one in NPC_BODY_STEM_FIELDS.
    NpcBodyStems stems;
    yeln_types::WorldPosition position;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    // Three states: not given, true and false. Testing the optional itself tells whether it was
    // given, so a held false would pass such a test; read the value after checking.
    std::optional<bool> show_weapon;
    std::optional<std::string> source_path;
    std::optional<std::string> source_tooltip;
    // No value means that no heading is given, while 0 is a real heading. WorldMobDto holds a
    // plain float, where the two cannot be told apart.
    std::optional<float> yaw_degrees;
    friend bool operator==(const WorldNpcDto&, const WorldNpcDto&) = default;
};

const engine::json::RecordDesc& json_record_desc(const WorldNpcDto*);

}  // namespace yeln_protocol::npc
