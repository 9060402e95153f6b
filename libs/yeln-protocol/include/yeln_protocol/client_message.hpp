/*
 * Models each client message as a plain struct and gathers the structs in one variant,
 * ClientPayload. The variant's index is the message kind, and CLIENT_TAGS turns the same index
 * into the "type" text, so both lists must stay in the same order. Encoding takes a ClientToServer
 * and yields the frame text. Most payloads have a JSON description declared near the end, while
 * SkillTargetRequest has its own codec because its members depend on the kind of target.
 */
#pragma once

// The messages the client sends on the world session: one compact JSON
// object per text frame, "type" first, the kind's members after it in a fixed
// order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/character.hpp"
#include "yeln_protocol/guild.hpp"
#include "yeln_protocol/npc.hpp"
#include "yeln_types/world_position.hpp"

namespace yeln_protocol::client_to_server {

// What a skill is aimed at; written as an object with "kind" first.
struct SkillTargetRequest {
    struct SelfTarget {
        // The struct is empty, so two of them always compare equal. The operator is still needed,
        // because comparing the variant requires every alternative to be comparable.
        friend bool operator==(const SelfTarget&, const SelfTarget&) = default;
    };
    struct Mob {
        std::string mob_id;
        friend bool operator==(const Mob&, const Mob&) = default;
    };
    struct Player {
        std::string character_id;
        friend bool operator==(const Player&, const Player&) = default;
    };
    struct Npc {
        std::string npc_id;
        friend bool operator==(const Npc&, const Npc&) = default;
    };
    // SelfTarget comes first, so a default-constructed request aims at the caster. Equality also
    // compares the alternative: Mob "x" and Player "x" differ although both hold the same text.
    std::variant<SelfTarget, Mob, Player, Npc> value;
    friend bool operator==(const SkillTargetRequest&, const SkillTargetRequest&) = default;
};

// Follow is 0 and also the default in SummonCommandRequest, so a request whose command was not set
// asks to follow.
enum class SummonCommand : std::uint8_t { Follow, Station, Counterattack, Attack, Dismiss };

// Kinds without members.
struct LeaveWorld {};
// These are separate types although they are empty: which alternative the payload holds is all
// that tells one such request from another.
struct GuildLeave {};
struct GuildDisband {};
struct PartyLeave {};

struct ForgeEquipmentRequest {
    std::string npc_placement_id;
    std::string equipment_instance_id;
    std::string mithril_instance_id;
    std::uint32_t mithril_shards = 0;
};

struct CraftEquipmentRequest {
    std::string npc_placement_id;  // the station's, from its opening message
    std::string recipe_id;
    std::vector<std::string> material_instance_ids;
};

struct QuestInteract {
    std::string npc_placement_id;
};
struct QuestDecision {
    std::string quest_id;
    // Starts as a refusal, so accepting has to be set explicitly. The party and trade invite
    // responses do the same.
    bool accepted = false;
};
struct QuestAbandon {
    std::string quest_id;
};

// No member carries a sequence number, so the order of positions rests on the order in which the
// frames are sent.
struct Position {
    yeln_types::WorldPosition position;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    float yaw_degrees = 0.0f;
};

struct BasicAttack {
    std::string target_mob_id;
};
struct UseSkill {
    std::uint32_t skill_id = 0;
    // Aims at the caster until another target is assigned.
    SkillTargetRequest target;
};
struct Resurrect {
    // Starts as empty text, which is none of these, so the sender has to set it.
    std::string mode;  // "home", "weak" or "healthy"
};

// The unprefixed members name the destination, the source ones the place left.
struct SceneTransition {
    yeln_types::WorldPosition position;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    // The position, scene id and path of the source form one set and have to be filled together.
    // The facing has no source counterpart.
    yeln_types::WorldPosition source_position;
    std::uint32_t source_scene_id = 0;
    std::string source_scene_path;
    float yaw_degrees = 0.0f;
    std::string transition_id;
};

struct SceneReady {
    std::uint32_t scene_id = 0;
    std::string scene_path;
    bool refresh_snapshot = false;
};
struct Chat {
    std::string channel_key;
    std::string text;
};
struct LearnSkill {
    std::uint32_t skill_id = 0;
};
// One entry per hotkey slot, in slot order; an empty slot is none.
struct SetHotkeyAssignments {
    // The index in the vector is the slot number, so empty slots must keep their entry. In {12,
    // none, 7} skill 7 is in slot 2; dropping the none would move it to slot 1.
    std::vector<std::optional<std::uint32_t>> assignments;
};
struct SpendAttribute {
    std::string attribute;
};
struct GameMasterTeleport {
    std::uint32_t scene_id = 0;
    std::string scene_path;
    std::string transition_id;
};
struct PartyInvite {
    std::string target_character_id;
};
struct PartyInviteResponse {
    bool accepted = false;
    std::string invite_id;
};
struct PartyPromote {
    std::string target_character_id;
};
struct PartyKick {
    std::string target_character_id;
};
struct TradeInvite {
    std::string target_character_id;
    std::string kind;
};
struct TradeInviteResponse {
    bool accepted = false;
    std::string invite_id;
};

struct NpcPlacementUpdate {
    std::string placement_id;
    std::uint32_t scene_id = 0;
    std::string body_mode;
    npc::NpcBodyStems stems;
    std::vector<std::string> hidden_mesh_names;
    // None is distinct from 0, which is a real facing. The same holds for the next two: false and
    // empty text are values, not the absence of one.
    std::optional<float> yaw_degrees;
    std::optional<bool> show_weapon;
    std::optional<std::string> display_name;
};

struct NpcPlacementDelete {
    std::string placement_id;
    std::uint32_t scene_id = 0;
};

// An override as the editor sends it: the received record without its
// removal flag.
struct SceneMeshOverrideUpdateRequest {
    std::uint32_t scene_id = 0;
    std::string mesh_id;
    std::string mesh_name;
    std::string mesh_kind;
    // The three offsets and three rotations default to zero, which means no shift and no turn.
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float offset_z = 0.0f;
    float rotation_x_degrees = 0.0f;
    float rotation_y_degrees = 0.0f;
    float rotation_z_degrees = 0.0f;
};

struct SceneMeshOverrideDeleteRequest {
    std::uint32_t scene_id = 0;
    std::string mesh_id;
};

struct UseInventoryItem {
    std::string instance_id;
};
struct MoveInventoryItem {
    std::string instance_id;
    // An unsigned index has no way to say "no slot", and the default 0 looks like a chosen slot,
    // so it has to be set.
    std::uint32_t target_slot_index = 0;
};
struct DeleteInventoryItem {
    std::string instance_id;
};
struct UnequipCosmetic {
    std::string slot_key;
};
struct EquipItem {
    std::string instance_id;
};
struct UnequipItem {
    std::string slot_key;
};
struct RideMount {
    std::string instance_id;
};
struct RenameMount {
    std::string instance_id;
    std::string name;
};
struct SetMountChroma {
    std::string instance_id;
    // Holds 0 to 255. A wider index must be checked before it is converted: 256 would become 0.
    std::uint8_t variant_index = 0;
};

// `target_mob_id` is left out of the message when empty.
struct SummonCommandRequest {
    std::string summon_id;
    SummonCommand command = SummonCommand::Follow;
    std::optional<std::string> target_mob_id;
};

struct SetPvpMode {
    character::PvpMode mode = character::PvpMode::Peace;
};
struct InvadeRealm {
    std::int32_t target_region_index = 0;
    std::string npc_placement_id;
};

// Sizes the tag table and is checked against the variant, so adding a kind means changing this
// number, the variant and the table together.
inline constexpr std::size_t CLIENT_KIND_COUNT = 48;

// One alternative per kind, in kind order: game code relies on the indexes.
using ClientPayload =
    std::variant<LeaveWorld, guild::CreateGuildRequest, guild::CreateLegionRequest,
                 guild::LegionResourceContributionRequest, guild::GuildInviteRequest, guild::GuildMemberActionRequest,
                 guild::GuildBulletinUpdateRequest, GuildLeave, GuildDisband, ForgeEquipmentRequest,
                 CraftEquipmentRequest, QuestInteract, QuestDecision, QuestAbandon, Position, BasicAttack, UseSkill,
                 Resurrect, SceneTransition, SceneReady, Chat, LearnSkill, SetHotkeyAssignments, SpendAttribute,
                 GameMasterTeleport, PartyInvite, PartyInviteResponse, PartyLeave, PartyPromote, PartyKick,
                 TradeInvite, TradeInviteResponse, NpcPlacementUpdate, NpcPlacementDelete,
                 SceneMeshOverrideUpdateRequest, SceneMeshOverrideDeleteRequest, UseInventoryItem, MoveInventoryItem,
                 DeleteInventoryItem, UnequipCosmetic, EquipItem, UnequipItem, RideMount, RenameMount, SetMountChroma,
                 SummonCommandRequest, SetPvpMode, InvadeRealm>;

// Stops the build when a kind is added to the variant, or removed, without changing the count. It
// compares sizes only, not order.
static_assert(std::variant_size_v<ClientPayload> == CLIENT_KIND_COUNT);

// Entry n is the tag of alternative n in ClientPayload: index 16 is UseSkill there and "useSkill"
// here. Swapping two entries still compiles but sends messages under the wrong type. An
// initializer with too few entries compiles as well and leaves empty tags at the end, so count
// them when adding a kind. Struct names are no guide to the tags:
// LegionResourceContributionRequest goes out as "contributeLegionResource".
inline constexpr std::array<std::string_view, CLIENT_KIND_COUNT> CLIENT_TAGS = {
    "leaveWorld",
    "createGuild",
    "createLegion",
    "contributeLegionResource",
    "guildInvite",
    "guildMemberAction",
    "guildUpdateBulletin",
    "guildLeave",
    "guildDisband",
    "forgeEquipment",
    "craftEquipment",
    "questInteract",
    "questDecision",
    "questAbandon",
    "position",
    "basicAttack",
    "useSkill",
    "resurrect",
    "sceneTransition",
    "sceneReady",
    "chat",
    "learnSkill",
    "setHotkeyAssignments",
    "spendAttribute",
    "gameMasterTeleport",
    "partyInvite",
    "partyInviteResponse",
    "partyLeave",
    "partyPromote",
    "partyKick",
    "tradeInvite",
    "tradeInviteResponse",
    "npcPlacementUpdate",
    "npcPlacementDelete",
    "sceneMeshOverrideUpdate",
    "sceneMeshOverrideDelete",
    "useInventoryItem",
    "moveInventoryItem",
    "deleteInventoryItem",
    "unequipCosmetic",
    "equipItem",
    "unequipItem",
    "rideMount",
    "renameMount",
    "setMountChroma",
    "summonCommand",
    "setPvpMode",
    "invadeRealm",
};

// A default-constructed message holds the first alternative, LeaveWorld, so one whose payload was
// never assigned is a request to leave the world.
struct ClientToServer {
    ClientPayload payload;

    std::size_t kind_index() const { return payload.index(); }
    // The payload must hold a value. A variant left valueless by an assignment that threw reports
    // an index of npos, far outside the table. The view refers to a string literal and stays valid
    // after the message is gone.
    std::string_view tag() const { return CLIENT_TAGS[payload.index()]; }
};

// The compact JSON text of one message. Encoding cannot fail; a float that
// is not finite is written as null.
std::string encode_client_message(const ClientToServer& message);
// The same, into `out` (cleared first), for senders that reuse a buffer.
void encode_client_message(const ClientToServer& message, std::string& out);
// The encoded members under their member names, for logs.
std::string debug_text(const ClientToServer& message);

// The pointer parameters serve only to choose the overload by type. A new payload struct with
// members needs its own declaration in this list; the four kinds without members have none.
const engine::json::EnumDesc& json_enum_desc(const SummonCommand*);
const engine::json::RecordDesc& json_record_desc(const ForgeEquipmentRequest*);
const engine::json::RecordDesc& json_record_desc(const CraftEquipmentRequest*);
const engine::json::RecordDesc& json_record_desc(const QuestInteract*);
const engine::json::RecordDesc& json_record_desc(const QuestDecision*);
const engine::json::RecordDesc& json_record_desc(const QuestAbandon*);
const engine::json::RecordDesc& json_record_desc(const Position*);
const engine::json::RecordDesc& json_record_desc(const BasicAttack*);
const engine::json::RecordDesc& json_record_desc(const UseSkill*);
const engine::json::RecordDesc& json_record_desc(const Resurrect*);
const engine::json::RecordDesc& json_record_desc(const SceneTransition*);
const engine::json::RecordDesc& json_record_desc(const SceneReady*);
const engine::json::RecordDesc& json_record_desc(const Chat*);
const engine::json::RecordDesc& json_record_desc(const LearnSkill*);
const engine::json::RecordDesc& json_record_desc(const SetHotkeyAssignments*);
const engine::json::RecordDesc& json_record_desc(const SpendAttribute*);
const engine::json::RecordDesc& json_record_desc(const GameMasterTeleport*);
const engine::json::RecordDesc& json_record_desc(const PartyInvite*);
const engine::json::RecordDesc& json_record_desc(const PartyInviteResponse*);
const engine::json::RecordDesc& json_record_desc(const PartyPromote*);
const engine::json::RecordDesc& json_record_desc(const PartyKick*);
const engine::json::RecordDesc& json_record_desc(const TradeInvite*);
const engine::json::RecordDesc& json_record_desc(const TradeInviteResponse*);
const engine::json::RecordDesc& json_record_desc(const NpcPlacementUpdate*);
const engine::json::RecordDesc& json_record_desc(const NpcPlacementDelete*);
const engine::json::RecordDesc& json_record_desc(const SceneMeshOverrideUpdateRequest*);
const engine::json::RecordDesc& json_record_desc(const SceneMeshOverrideDeleteRequest*);
const engine::json::RecordDesc& json_record_desc(const UseInventoryItem*);
const engine::json::RecordDesc& json_record_desc(const MoveInventoryItem*);
const engine::json::RecordDesc& json_record_desc(const DeleteInventoryItem*);
const engine::json::RecordDesc& json_record_desc(const UnequipCosmetic*);
const engine::json::RecordDesc& json_record_desc(const EquipItem*);
const engine::json::RecordDesc& json_record_desc(const UnequipItem*);
const engine::json::RecordDesc& json_record_desc(const RideMount*);
const engine::json::RecordDesc& json_record_desc(const RenameMount*);
const engine::json::RecordDesc& json_record_desc(const SetMountChroma*);
const engine::json::RecordDesc& json_record_desc(const SummonCommandRequest*);
const engine::json::RecordDesc& json_record_desc(const SetPvpMode*);
const engine::json::RecordDesc& json_record_desc(const InvadeRealm*);

}  // namespace yeln_protocol::client_to_server

namespace engine::json {

// A specialization is used here because a description lists one fixed set of members, while a
// target has a different id member for each alternative, or none for SelfTarget. It must be
// declared before any code that would instantiate Codec for this type, so it belongs in this
// header beside the type. A new alternative in the variant has to be handled in both read and
// write.
template <>
struct Codec<yeln_protocol::client_to_server::SkillTargetRequest> {
    static bool read(yeln_protocol::client_to_server::SkillTargetRequest& out, ValueRef v, ReadContext& ctx);
    static void write(const yeln_protocol::client_to_server::SkillTargetRequest& in, std::string& out);
};

}  // namespace engine::json
