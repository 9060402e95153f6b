#pragma once

// The messages the server sends on the world session: one JSON object per
// text frame, its kind named by the member "type" anywhere among the
// payload's own members.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "engine/json/error.hpp"
#include "yeln_protocol/combat.hpp"
#include "yeln_protocol/crafting.hpp"
#include "yeln_protocol/forging.hpp"
#include "yeln_protocol/guild.hpp"
#include "yeln_protocol/inventory.hpp"
#include "yeln_protocol/presence.hpp"
#include "yeln_protocol/quest.hpp"
#include "yeln_protocol/scene_mesh_override.hpp"
#include "yeln_protocol/session.hpp"
#include "yeln_protocol/snapshot.hpp"
#include "yeln_protocol/social_state.hpp"

namespace yeln_protocol::server_to_client {

// The kinds in their fixed order: dispatching code relies on the indexes.
enum class ServerKind : std::uint8_t {
    GuildSnapshot,
    EquipmentForgeStationOpened,
    ForgeEquipmentResult,
    CraftingStationOpened,
    CraftEquipmentResult,
    QuestState,
    QuestDialogue,
    QuestNotice,
    Snapshot,
    MobSnapshot,
    MobSnapshotChunk,
    MobSpawned,
    MobDespawned,
    MobTransform,
    MobVitals,
    MobHit,
    SkillHit,
    BuffApplied,
    PlayerHit,
    Resurrected,
    PlayerAction,
    PlayerSnapshot,
    PlayerJoined,
    PlayerPosition,
    ObservedPlayerJoined,
    PlayerTransform,
    ObservedPlayerAppearance,
    ObservedMountRideState,
    ObservedTaxiState,
    CharacterUpdated,
    PlayerLeft,
    Chat,
    GameMasterCommand,
    PartyInvite,
    PartyInviteResult,
    PartyUpdate,
    TradeInvite,
    TradeInviteResult,
    TradeAccepted,
    SceneTransitionAccepted,
    SceneTransitionRejected,
    LeaveWorldRejected,
    WorldClosed,
    PlayerLoggingOut,
    NpcAppearanceChanged,
    NpcPlacementDeleted,
    SceneMeshOverrides,
    SceneMeshOverrideChanged,
    SceneMeshOverrideDeleted,
    InventorySnapshot,
    CosmeticEquipmentSnapshot,
    EquipmentSnapshot,
    MountRoster,
    MountRideState,
    ItemUseResult,
    Wallet,
    RageState,
};

inline constexpr std::size_t SERVER_KIND_COUNT = 57;

// The accepted values of "type", by kind index.
inline constexpr std::array<std::string_view, SERVER_KIND_COUNT> SERVER_TAGS = {
    "guildSnapshot",
    "equipmentForgeStationOpened",
    "forgeEquipmentResult",
    "craftingStationOpened",
    "craftEquipmentResult",
    "questState",
    "questDialogue",
    "questNotice",
    "snapshot",
    "mobSnapshot",
    "mobSnapshotChunk",
    "mobSpawned",
    "mobDespawned",
    "mobTransform",
    "mobVitals",
    "mobHit",
    "skillHit",
    "buffApplied",
    "playerHit",
    "resurrected",
    "playerAction",
    "playerSnapshot",
    "playerJoined",
    "playerPosition",
    "observedPlayerJoined",
    "playerTransform",
    "observedPlayerAppearance",
    "observedMountRideState",
    "observedTaxiState",
    "characterUpdated",
    "playerLeft",
    "chat",
    "gameMasterCommand",
    "partyInvite",
    "partyInviteResult",
    "partyUpdate",
    "tradeInvite",
    "tradeInviteResult",
    "tradeAccepted",
    "sceneTransitionAccepted",
    "sceneTransitionRejected",
    "leaveWorldRejected",
    "worldClosed",
    "playerLoggingOut",
    "npcAppearanceChanged",
    "npcPlacementDeleted",
    "sceneMeshOverrides",
    "sceneMeshOverrideChanged",
    "sceneMeshOverrideDeleted",
    "inventorySnapshot",
    "cosmeticEquipmentSnapshot",
    "equipmentSnapshot",
    "mountRoster",
    "mountRideState",
    "itemUseResult",
    "wallet",
    "rageState",
};

// One alternative per kind, in kind order.
using ServerPayload = std::variant<
    guild::GuildSnapshotEvent, forging::EquipmentForgeStationOpenedEvent, forging::ForgeEquipmentResultEvent,
    crafting::CraftingStationOpenedEvent, crafting::CraftEquipmentResultEvent, quest::QuestStateEvent,
    quest::QuestDialogueEvent, quest::QuestNoticeEvent, snapshot::SnapshotEvent, snapshot::MobSnapshotEvent,
    snapshot::MobSnapshotChunkEvent, snapshot::MobSpawnedEvent, snapshot::MobDespawnedEvent,
    snapshot::MobTransformEvent, combat::MobVitalsEvent, combat::MobHitEvent, combat::SkillHitEvent,
    combat::BuffAppliedEvent, combat::PlayerHitEvent, social_state::ResurrectedEvent, presence::PlayerActionEvent,
    snapshot::PlayerSnapshotEvent, presence::PlayerJoinedEvent, presence::PlayerPositionEvent,
    presence::ObservedPlayerJoinedEvent, presence::PlayerTransformEvent, presence::ObservedPlayerAppearanceEvent,
    presence::ObservedMountRideStateEvent, presence::ObservedTaxiStateEvent, presence::CharacterUpdatedEvent,
    presence::PlayerLeftEvent, social_state::ChatEvent, session::GameMasterCommandEvent,
    social_state::PartyInviteEvent, social_state::PartyInviteResultEvent, social_state::PartyUpdateEvent,
    social_state::TradeInviteEvent, social_state::TradeInviteResultEvent, social_state::TradeAcceptedEvent,
    session::SceneTransitionAcceptedEvent, session::SceneTransitionRejectedEvent, session::LeaveWorldRejectedEvent,
    session::WorldClosedEvent, presence::PlayerLoggingOutEvent, session::NpcAppearanceChangedEvent,
    session::NpcPlacementDeletedEvent, scene_mesh_override::SceneMeshOverridesEvent,
    scene_mesh_override::SceneMeshOverrideChangedEvent, scene_mesh_override::SceneMeshOverrideDeletedEvent,
    inventory::InventorySnapshotEvent, inventory::CosmeticEquipmentSnapshotEvent, inventory::EquipmentSnapshotEvent,
    presence::MountRosterEvent, presence::MountRideStateEvent, inventory::ItemUseResultEvent, inventory::WalletEvent,
    social_state::RageStateEvent>;

static_assert(std::variant_size_v<ServerPayload> == SERVER_KIND_COUNT);

struct ServerToClient {
    ServerPayload payload;

    ServerKind kind() const { return static_cast<ServerKind>(payload.index()); }
    std::string_view tag() const { return SERVER_TAGS[payload.index()]; }
};

std::string_view tag_of(ServerKind kind);

// Decodes the text of one frame. A frame that fails anywhere yields only the
// error, whose message names the problem and its line and column.
std::expected<ServerToClient, engine::json::Error> decode_server_message(std::string_view frame);
// As above; `one_pass` tells whether the frame was read in one pass over its
// text, not read again through a parsed document (errors always are).
std::expected<ServerToClient, engine::json::Error> decode_server_message(std::string_view frame, bool& one_pass);
// The frame read only through a parsed document, as frames are that the one
// pass does not take: the reader whose errors and positions are reported.
std::expected<ServerToClient, engine::json::Error> decode_server_message_through_document(std::string_view frame);

// The tag and the payload under its member names, for logs.
std::string debug_text(const ServerToClient& message);

}  // namespace yeln_protocol::server_to_client
