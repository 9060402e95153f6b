/*
 * Encodes the messages a client sends to the server. encode_client_message opens the object,
 * writes the tag under "type", then visits the payload: record payloads are written from their
 * json_record_desc table, the summon command by its own writer, and payloads without members just
 * close the object. A skill target is a nested tagged object that uses "kind" instead of "type",
 * handled by the Codec specialization at the end. The tables are constant, so encoding shares no
 * mutable state beyond the caller's output string.
 */
#include "yeln_protocol/client_message.hpp"

#include <type_traits>

#include "tagged.hpp"
#include "yeln_protocol/debug_text.hpp"

namespace yeln_protocol::client_to_server {

using namespace engine::json;

const EnumDesc& json_enum_desc(const SummonCommand*) {
    // Position links word and enumerator: "follow" is index 0, "attack" 3, "dismiss" 4.
    // write_summon_command takes its word through the codec for this enum, so a wrong order here
    // would send a wrong order to the summon.
    static constexpr std::string_view wire[] = {"follow", "station", "counterattack", "attack", "dismiss"};
    static constexpr EnumDesc desc = enumeration("SummonCommand", wire);
    return desc;
}

const RecordDesc& json_record_desc(const ForgeEquipmentRequest*) {
    using T = ForgeEquipmentRequest;
    // equipment_instance_id and mithril_instance_id both name single items by instance, so
    // swapping them still gives a well-formed message. The table cannot catch that.
    static constexpr FieldDesc fields[] = {
        required<&T::npc_placement_id>("npcPlacementId"),
        required<&T::equipment_instance_id>("equipmentInstanceId"),
        required<&T::mithril_instance_id>("mithrilInstanceId"),
        required<&T::mithril_shards>("mithrilShards"),
    };
    static constexpr RecordDesc desc = record("ForgeEquipmentRequest", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CraftEquipmentRequest*) {
    using T = CraftEquipmentRequest;
    // Materials are named by instance id, not by family and quantity as in a recipe's
    // requirements, so the client has to choose the concrete items before it sends this.
    static constexpr FieldDesc fields[] = {
        required<&T::npc_placement_id>("npcPlacementId"),
        required<&T::recipe_id>("recipeId"),
        required<&T::material_instance_ids>("materialInstanceIds"),
    };
    static constexpr RecordDesc desc = record("CraftEquipmentRequest", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestInteract*) {
    using T = QuestInteract;
    static constexpr FieldDesc fields[] = {
        required<&T::npc_placement_id>("npcPlacementId"),
    };
    static constexpr RecordDesc desc = record("QuestInteract", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestDecision*) {
    using T = QuestDecision;
    // One message covers both answers: accepted tells a yes from a no, so a refusal is sent as
    // false rather than by leaving the message out.
    static constexpr FieldDesc fields[] = {
        required<&T::quest_id>("questId"),
        required<&T::accepted>("accepted"),
    };
    static constexpr RecordDesc desc = record("QuestDecision", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestAbandon*) {
    using T = QuestAbandon;
    static constexpr FieldDesc fields[] = {
        required<&T::quest_id>("questId"),
    };
    static constexpr RecordDesc desc = record("QuestAbandon", fields);
    return desc;
}

const RecordDesc& json_record_desc(const Position*) {
    using T = Position;
    // The yaw sits beside the nested position, not inside it, unlike PositionWithYaw, which keeps
    // the angle with its coordinates.
    static constexpr FieldDesc fields[] = {
        required<&T::position>("position"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::yaw_degrees>("yawDegrees"),
    };
    static constexpr RecordDesc desc = record("Position", fields);
    return desc;
}

const RecordDesc& json_record_desc(const BasicAttack*) {
    using T = BasicAttack;
    // Takes a mob id only. Other kinds of target go through UseSkill, whose target says what it
    // points at.
    static constexpr FieldDesc fields[] = {
        required<&T::target_mob_id>("targetMobId"),
    };
    static constexpr RecordDesc desc = record("BasicAttack", fields);
    return desc;
}

const RecordDesc& json_record_desc(const UseSkill*) {
    using T = UseSkill;
    // target is a nested object with its own tag. A skill aimed at a mob has a target with "kind"
    // set to "mob" and the id under "mobId"; one aimed at the caster has the kind "selfTarget" and
    // no id.
    static constexpr FieldDesc fields[] = {
        required<&T::skill_id>("skillId"),
        required<&T::target>("target"),
    };
    static constexpr RecordDesc desc = record("UseSkill", fields);
    return desc;
}

const RecordDesc& json_record_desc(const Resurrect*) {
    using T = Resurrect;
    static constexpr FieldDesc fields[] = {
        required<&T::mode>("mode"),
    };
    static constexpr RecordDesc desc = record("Resurrect", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SceneTransition*) {
    using T = SceneTransition;
    // Both ends of the move are named: the source_ rows give the scene and position being left,
    // the plain ones those being entered. The pairs have parallel names, so check the prefix when
    // filling them.
    static constexpr FieldDesc fields[] = {
        required<&T::position>("position"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::source_position>("sourcePosition"),
        required<&T::source_scene_id>("sourceSceneId"),
        required<&T::source_scene_path>("sourceScenePath"),
        required<&T::yaw_degrees>("yawDegrees"),
        required<&T::transition_id>("transitionId"),
    };
    static constexpr RecordDesc desc = record("SceneTransition", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SceneReady*) {
    using T = SceneReady;
    // refresh_snapshot is required, so the sender states in either case whether it wants the
    // snapshot again.
    static constexpr FieldDesc fields[] = {
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::refresh_snapshot>("refreshSnapshot"),
    };
    static constexpr RecordDesc desc = record("SceneReady", fields);
    return desc;
}

const RecordDesc& json_record_desc(const Chat*) {
    using T = Chat;
    // Only the channel and the text are sent. The sender's id, name and time, which
    // WorldChatMessageDto has, are not part of this request.
    static constexpr FieldDesc fields[] = {
        required<&T::channel_key>("channelKey"),
        required<&T::text>("text"),
    };
    static constexpr RecordDesc desc = record("Chat", fields);
    return desc;
}

const RecordDesc& json_record_desc(const LearnSkill*) {
    using T = LearnSkill;
    static constexpr FieldDesc fields[] = {
        required<&T::skill_id>("skillId"),
    };
    static constexpr RecordDesc desc = record("LearnSkill", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SetHotkeyAssignments*) {
    using T = SetHotkeyAssignments;
    // Carries the assignments as one member, with no key for a single slot, so a change to one
    // hotkey is sent with the whole set.
    static constexpr FieldDesc fields[] = {
        required<&T::assignments>("assignments"),
    };
    static constexpr RecordDesc desc = record("SetHotkeyAssignments", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SpendAttribute*) {
    using T = SpendAttribute;
    static constexpr FieldDesc fields[] = {
        required<&T::attribute>("attribute"),
    };
    static constexpr RecordDesc desc = record("SpendAttribute", fields);
    return desc;
}

const RecordDesc& json_record_desc(const GameMasterTeleport*) {
    using T = GameMasterTeleport;
    // Names a scene but no position or source, unlike SceneTransition, so the arrival point is not
    // the client's to give.
    static constexpr FieldDesc fields[] = {
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::transition_id>("transitionId"),
    };
    static constexpr RecordDesc desc = record("GameMasterTeleport", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PartyInvite*) {
    using T = PartyInvite;
    // PartyInvite, PartyPromote and PartyKick have this same single key. Their bodies are
    // identical, and only the "type" tag tells an invitation from a removal.
    static constexpr FieldDesc fields[] = {
        required<&T::target_character_id>("targetCharacterId"),
    };
    static constexpr RecordDesc desc = record("PartyInvite", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PartyInviteResponse*) {
    using T = PartyInviteResponse;
    // Has the same keys as TradeInviteResponse. invite_id says which invitation is answered, and
    // the message tag says whether it was one to a party or to a trade.
    static constexpr FieldDesc fields[] = {
        required<&T::accepted>("accepted"),
        required<&T::invite_id>("inviteId"),
    };
    static constexpr RecordDesc desc = record("PartyInviteResponse", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PartyPromote*) {
    using T = PartyPromote;
    static constexpr FieldDesc fields[] = {
        required<&T::target_character_id>("targetCharacterId"),
    };
    static constexpr RecordDesc desc = record("PartyPromote", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PartyKick*) {
    using T = PartyKick;
    static constexpr FieldDesc fields[] = {
        required<&T::target_character_id>("targetCharacterId"),
    };
    static constexpr RecordDesc desc = record("PartyKick", fields);
    return desc;
}

const RecordDesc& json_record_desc(const TradeInvite*) {
    using T = TradeInvite;
    // kind is an ordinary member of the payload here, not a tag; the message itself is tagged
    // under "type", so the two keys do not collide.
    static constexpr FieldDesc fields[] = {
        required<&T::target_character_id>("targetCharacterId"),
        required<&T::kind>("kind"),
    };
    static constexpr RecordDesc desc = record("TradeInvite", fields);
    return desc;
}

const RecordDesc& json_record_desc(const TradeInviteResponse*) {
    using T = TradeInviteResponse;
    static constexpr FieldDesc fields[] = {
        required<&T::accepted>("accepted"),
        required<&T::invite_id>("inviteId"),
    };
    static constexpr RecordDesc desc = record("TradeInviteResponse", fields);
    return desc;
}

// The stems member has no key of its own: flatten puts its parts next to placementId in the same
// object, under the names listed. One row thus stands for many keys, which is why the table comes
// from field_table and not from a plain FieldDesc array.
const RecordDesc& json_record_desc(const NpcPlacementUpdate*) {
    using T = NpcPlacementUpdate;
    // The body keys in this message's own order, not the record's.
    static constexpr auto fields = field_table(
        required<&T::placement_id>("placementId"),
        required<&T::scene_id>("sceneId"),
        required<&T::body_mode>("bodyMode"),
        flatten<&T::stems>({"npcBodyStem", "npcBodyTexture", "playerBodyStem", "playerBodyTexture",
                            "playerHeadStem", "playerHeadTexture", "playerHairStem", "playerHairTexture",
                            "playerHandStem", "playerHandTexture", "playerFootStem", "playerFootTexture",
                            "playerPantsStem", "playerPantsTexture", "playerCloakStem",
                            "playerCloakTexture", "playerShoulderStem", "playerShoulderTexture",
                            "playerHelmetStem", "playerHelmetTexture", "playerWeaponStem", "playerBackStem",
                            "playerShieldStem", "mountBodyStem", "mountArmorStem", "mountAnimationOverride",
                            "playerFramePrefixOverride"}),
        required<&T::hidden_mesh_names>("hiddenMeshNames"),
        optional<&T::yaw_degrees>("yawDegrees"),
        optional<&T::show_weapon>("showWeapon"),
        optional<&T::display_name>("displayName"));
    static constexpr RecordDesc desc = record("NpcPlacementUpdate", fields);
    return desc;
}

const RecordDesc& json_record_desc(const NpcPlacementDelete*) {
    using T = NpcPlacementDelete;
    // The placement is named together with its scene, the same pair of keys that opens
    // NpcPlacementUpdate.
    static constexpr FieldDesc fields[] = {
        required<&T::placement_id>("placementId"),
        required<&T::scene_id>("sceneId"),
    };
    static constexpr RecordDesc desc = record("NpcPlacementDelete", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SceneMeshOverrideUpdateRequest*) {
    using T = SceneMeshOverrideUpdateRequest;
    // Offset and rotation are complete sets of three required rows, so an update states the full
    // override and cannot change a single axis on its own. Angles are in degrees.
    static constexpr FieldDesc fields[] = {
        required<&T::scene_id>("sceneId"),
        required<&T::mesh_id>("meshId"),
        required<&T::mesh_name>("meshName"),
        required<&T::mesh_kind>("meshKind"),
        required<&T::offset_x>("offsetX"),
        required<&T::offset_y>("offsetY"),
        required<&T::offset_z>("offsetZ"),
        required<&T::rotation_x_degrees>("rotationXDegrees"),
        required<&T::rotation_y_degrees>("rotationYDegrees"),
        required<&T::rotation_z_degrees>("rotationZDegrees"),
    };
    static constexpr RecordDesc desc = record("SceneMeshOverrideUpdateRequest", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SceneMeshOverrideDeleteRequest*) {
    using T = SceneMeshOverrideDeleteRequest;
    static constexpr FieldDesc fields[] = {
        required<&T::scene_id>("sceneId"),
        required<&T::mesh_id>("meshId"),
    };
    static constexpr RecordDesc desc = record("SceneMeshOverrideDeleteRequest", fields);
    return desc;
}

const RecordDesc& json_record_desc(const UseInventoryItem*) {
    using T = UseInventoryItem;
    // The body is one instanceId, as in DeleteInventoryItem, EquipItem and RideMount. Using and
    // deleting an item differ on the wire by the tag alone, so a mixed-up payload type would not
    // show in the members.
    static constexpr FieldDesc fields[] = {
        required<&T::instance_id>("instanceId"),
    };
    static constexpr RecordDesc desc = record("UseInventoryItem", fields);
    return desc;
}

const RecordDesc& json_record_desc(const MoveInventoryItem*) {
    using T = MoveInventoryItem;
    // Gives the item and its destination only. The slot it comes from is not sent, so the receiver
    // has to find it by instance_id.
    static constexpr FieldDesc fields[] = {
        required<&T::instance_id>("instanceId"),
        required<&T::target_slot_index>("targetSlotIndex"),
    };
    static constexpr RecordDesc desc = record("MoveInventoryItem", fields);
    return desc;
}

const RecordDesc& json_record_desc(const DeleteInventoryItem*) {
    using T = DeleteInventoryItem;
    static constexpr FieldDesc fields[] = {
        required<&T::instance_id>("instanceId"),
    };
    static constexpr RecordDesc desc = record("DeleteInventoryItem", fields);
    return desc;
}

const RecordDesc& json_record_desc(const UnequipCosmetic*) {
    using T = UnequipCosmetic;
    // Shares its single slotKey with UnequipItem; which set of slots is meant follows from the
    // message type.
    static constexpr FieldDesc fields[] = {
        required<&T::slot_key>("slotKey"),
    };
    static constexpr RecordDesc desc = record("UnequipCosmetic", fields);
    return desc;
}

const RecordDesc& json_record_desc(const EquipItem*) {
    using T = EquipItem;
    static constexpr FieldDesc fields[] = {
        required<&T::instance_id>("instanceId"),
    };
    static constexpr RecordDesc desc = record("EquipItem", fields);
    return desc;
}

const RecordDesc& json_record_desc(const UnequipItem*) {
    using T = UnequipItem;
    static constexpr FieldDesc fields[] = {
        required<&T::slot_key>("slotKey"),
    };
    static constexpr RecordDesc desc = record("UnequipItem", fields);
    return desc;
}

const RecordDesc& json_record_desc(const RideMount*) {
    using T = RideMount;
    static constexpr FieldDesc fields[] = {
        required<&T::instance_id>("instanceId"),
    };
    static constexpr RecordDesc desc = record("RideMount", fields);
    return desc;
}

const RecordDesc& json_record_desc(const RenameMount*) {
    using T = RenameMount;
    static constexpr FieldDesc fields[] = {
        required<&T::instance_id>("instanceId"),
        required<&T::name>("name"),
    };
    static constexpr RecordDesc desc = record("RenameMount", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SetMountChroma*) {
    using T = SetMountChroma;
    // variant_index is required, so there is no way to leave it out: going back to a first look
    // also takes an explicit number.
    static constexpr FieldDesc fields[] = {
        required<&T::instance_id>("instanceId"),
        required<&T::variant_index>("variantIndex"),
    };
    static constexpr RecordDesc desc = record("SetMountChroma", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SummonCommandRequest*) {
    using T = SummonCommandRequest;
    // This table and write_summon_command describe the same message in two places. A key added or
    // renamed here has to be changed there too, because encode_client_message does not use this
    // table for the payload.
    static constexpr FieldDesc fields[] = {
        required<&T::summon_id>("summonId"),
        required<&T::command>("command"),
        optional_tail<&T::target_mob_id>("targetMobId"),
    };
    static constexpr RecordDesc desc = record("SummonCommandRequest", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SetPvpMode*) {
    using T = SetPvpMode;
    // mode is sent as one of the words listed for PvpMode in the character tables.
    static constexpr FieldDesc fields[] = {
        required<&T::mode>("mode"),
    };
    static constexpr RecordDesc desc = record("SetPvpMode", fields);
    return desc;
}

const RecordDesc& json_record_desc(const InvadeRealm*) {
    using T = InvadeRealm;
    // The region is given by number while the NPC is given by its placement id, as in the guild
    // and crafting requests.
    static constexpr FieldDesc fields[] = {
        required<&T::target_region_index>("targetRegionIndex"),
        required<&T::npc_placement_id>("npcPlacementId"),
    };
    static constexpr RecordDesc desc = record("InvadeRealm", fields);
    return desc;
}

namespace {

// The order of these words has to match both the alternatives of SkillTargetRequest's variant and
// the entries of target_fields. "mob" is index 1 in all three; moving it in one place alone would
// pair a tag with the wrong members.
const EnumDesc& target_variants() {
    static constexpr std::string_view wire[] = {"selfTarget", "mob", "player", "npc"};
    static constexpr EnumDesc desc = enumeration("SkillTargetRequest", wire);
    return desc;
}

// The desc functions for mob, player and npc are reached by plain name through target_fields, not
// by overload. Their ids have different keys, "mobId", "characterId" and "npcId", so the key has
// to agree with the tag.
const RecordDesc& mob_desc() {
    using T = SkillTargetRequest::Mob;
    static constexpr FieldDesc fields[] = {required<&T::mob_id>("mobId")};
    static constexpr RecordDesc desc = record("SkillTargetRequest::Mob", fields);
    return desc;
}

const RecordDesc& player_desc() {
    using T = SkillTargetRequest::Player;
    static constexpr FieldDesc fields[] = {required<&T::character_id>("characterId")};
    static constexpr RecordDesc desc = record("SkillTargetRequest::Player", fields);
    return desc;
}

const RecordDesc& npc_desc() {
    using T = SkillTargetRequest::Npc;
    static constexpr FieldDesc fields[] = {required<&T::npc_id>("npcId")};
    static constexpr RecordDesc desc = record("SkillTargetRequest::Npc", fields);
    return desc;
}

// Continues an object that encode_client_message has already opened with its tag, which is why it
// starts with a comma and closes the brace itself. With summon "s1", the attack order and target
// "m7" it adds ,"summonId":"s1","command":"attack","targetMobId":"m7"} to the text.
void write_summon_command(const SummonCommandRequest& in, std::string& out) {
    out += ",\"summonId\":";
    append_string(out, in.summon_id);
    out += ",\"command\":";
    // The codec writes the enum as its quoted wire word, so no quotes are added here.
    Codec<SummonCommand>::write(in.command, out);
    // The server takes an absent target, not a null one.
    if (in.target_mob_id) {
        out += ",\"targetMobId\":";
        append_string(out, *in.target_mob_id);
    }
    out.push_back('}');
}

}  // namespace

// Replaces the content of out, so a caller can keep one string for many messages and reuse its
// storage. out must not be a string held inside message, since it is cleared before the message is
// read.
void encode_client_message(const ClientToServer& message, std::string& out) {
    out.clear();
    out += "{\"type\":";
    append_string(out, message.tag());
    // The three branches share one duty: they have to end the object. A payload type that wrote
    // members without the final brace would leave broken JSON, because nothing is added after the
    // visit.
    std::visit(
        [&out](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            // Has to come before the Record test, because SummonCommandRequest has a record table
            // as well and would otherwise take the general path.
            if constexpr (std::is_same_v<T, SummonCommandRequest>) {
                write_summon_command(payload, out);
            } else if constexpr (Record<T>) {
                // Is relied on for the comma before the first member and for the closing brace.
                write_members(out, payload);
            } else {
                // A payload without a record table has no members to send, so the message is just
                // its tag: {"type":"..."}.
                out.push_back('}');
            }
        },
        message.payload);
}

// Convenience form that returns a fresh string per call; a sender in a loop can avoid the
// allocation with the two-argument form.
std::string encode_client_message(const ClientToServer& message) {
    std::string out;
    encode_client_message(message, out);
    return out;
}

// Built from the encoded JSON, so the diagnostic text follows the wire form, including which
// optional members were left out.
std::string debug_text(const ClientToServer& message) { return diagnostic_from_json(encode_client_message(message)); }

}  // namespace yeln_protocol::client_to_server

namespace engine::json {

using yeln_protocol::client_to_server::SkillTargetRequest;

namespace {
// Gives the member table for a variant alternative by its index. The array is set up on the first
// call, which C++ makes thread-safe for a local static, and it points to descriptors that are
// themselves static, so the pointers stay valid.
const yeln_protocol::detail::VariantFields<decltype(SkillTargetRequest::value)>& target_fields() {
    using namespace yeln_protocol::client_to_server;
    // The first entry is null because selfTarget has no members beyond its tag; the others follow
    // the order of target_variants.
    static const yeln_protocol::detail::VariantFields<decltype(SkillTargetRequest::value)> fields = {
        nullptr, &mob_desc(), &player_desc(), &npc_desc()};
    return fields;
}
}  // namespace

// Reads the "kind" word, then the members that belong to it. read_tagged gets the same word list
// and member tables as write, so both directions agree on the form. The result tells whether the
// read succeeded, so check it before using out.
bool Codec<SkillTargetRequest>::read(SkillTargetRequest& out, ValueRef v, ReadContext& ctx) {
    return yeln_protocol::detail::read_tagged(out.value, v, ctx, "internally tagged enum SkillTargetRequest", "kind",
                                              yeln_protocol::client_to_server::target_variants(), target_fields());
}

// Uses the same key, words and tables as read. A new kind of target needs a variant alternative, a
// word in target_variants and an entry in target_fields, all at the same index.
void Codec<SkillTargetRequest>::write(const SkillTargetRequest& in, std::string& out) {
    yeln_protocol::detail::write_tagged(in.value, out, "kind", yeln_protocol::client_to_server::target_variants(),
                                        target_fields());
}

}  // namespace engine::json
