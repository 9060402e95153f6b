/*
 * Fills in fixed NPC records and an equipment snapshot for a test world. Player-style bodies are
 * described by stems joined from a look's digits, and other NPC builders use the same helper. The
 * hut keeper appears for one scene path, while the unknown NPC is placed relative to a given
 * position in whichever scene the caller names.
 */
#include "npcs_and_equipment.hpp"

#include "engine/core/text.hpp"
#include "world_message.hpp"
#include "yeln_protocol/inventory.hpp"

namespace yeln_test_game {

// Textures add a suffix to the part's number: body 13001 with suffix 02 gives M_BODY13001 and
// texture M_BODY1300102. Hands and feet have an extra A in the stem but not in the texture, as in
// M_HANDA13001 and M_HAND1300102.
yeln_protocol::npc::NpcBodyStems sample_player_body(const SampleLook& look) {
    // Copied into std::string because a string literal can't be added to a const char*.
    const std::string body(look.body), suffix(look.class_suffix);
    yeln_protocol::npc::NpcBodyStems s;
    s.player_body_stem = "M_BODY" + body;
    s.player_body_texture = "M_BODY" + body + suffix;
    s.player_head_stem = std::string("M_HEAD") + look.face;
    s.player_head_texture = std::string("M_HEAD") + look.face + look.skin;
    s.player_hair_stem = std::string("M_HAIR") + look.hair;
    s.player_hair_texture = std::string("M_HAIR") + look.hair + look.hair_colour;
    s.player_hand_stem = "M_HANDA" + body;
    s.player_hand_texture = "M_HAND" + body + suffix;
    s.player_foot_stem = "M_FOOTA" + body;
    s.player_foot_texture = "M_FOOT" + body + suffix;
    s.player_pants_stem = "M_PANTS" + body;
    s.player_pants_texture = "M_PANTS" + body + suffix;
    s.player_weapon_stem = "W01A";
    return s;
}

std::vector<yeln_protocol::npc::WorldNpcDto> scene_npcs(const std::string& scene_path) {
    // Case is ignored in the match, and the record below keeps the caller's spelling of the path.
    if (!engine::text::ascii_iequals(scene_path, "MAP\\10300.SCE")) return {};
    yeln_protocol::npc::WorldNpcDto npc;
    npc.id = NPC_PLACEMENT_ID;
    npc.display_name = "Hut Keeper";
    npc.kind = "villager";
    npc.body_mode = "player_body";
    npc.scene_id = 10300;
    npc.scene_path = scene_path;
    npc.position = {NPC_X, 2.5f, NPC_Z};
    npc.yaw_degrees = 180.0f;  // facing the arrival spot
    npc.show_weapon = true;
    // The sample's third class, in its colours.
    npc.stems = sample_player_body({"13001", "02", "10006", "13", "10003", "02"});
    return {npc};
}

yeln_protocol::npc::WorldNpcDto unknown_npc(const yeln_types::WorldPosition& near, const std::string& scene_path,
                                            std::uint32_t scene_id) {
    yeln_protocol::npc::WorldNpcDto npc;
    npc.id = UNKNOWN_NPC_ID;
    npc.display_name = UNKNOWN_NPC_NAME;
    npc.kind = "villager";
    npc.body_mode = "npc_archetype";
    npc.stems.npc_body_stem = "NPC_99000001";
    npc.scene_id = scene_id;
    npc.scene_path = scene_path;
    // For a player at x 128, z 110 this is x 125, z 107, about 4.2 units away on the ground.
    npc.position = {near.x - 3.0f, near.y, near.z - 3.0f};
    npc.yaw_degrees = 180.0f;  // facing the arrival spot
    return npc;
}

std::string equipment_change_frame() {
    yeln_protocol::inventory::EquipmentSnapshotEvent snapshot;
    yeln_protocol::items::EquippedItemDto armour;
    armour.instance_id = "item-blue-coat";
    armour.template_id = "coat-blue";
    armour.display_name = "Blue Coat";
    armour.slot_key = "armor";
    armour.equipment_stem = "M_BODY12001";
    armour.equipment_texture_stem = "M_BODY1200101";
    yeln_protocol::items::EquippedItemDto sword;
    sword.instance_id = "item-sword";
    sword.template_id = "sword-plain";
    sword.display_name = "Plain Sword";
    sword.slot_key = "weapon";
    sword.equipment_stem = "W01A";
    sword.equipment_texture_stem = "W01A";
    snapshot.items = {armour, sword};
    return world_message("equipmentSnapshot", snapshot);
}

}  // namespace yeln_test_game
