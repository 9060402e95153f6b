#pragma once
// The forging window: an NPC station opens it, the player puts an item in
// (from the backpack), picks 1 to 4 shards, reads the rate and cost and
// forges; a success plays a two-second effect over the item. The window is
// redrawn only when what it shows changes; the star and effect animations
// only swap images of nodes that exist.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/dfm_system_message.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "forms/dfm_caption_util.hpp"
#include "inventory/dfm_backpack_tooltip.hpp"
#include "inventory/dfm_forging_ui.hpp"
#include "inventory/load_backoff.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/server_message.hpp"

namespace yeln_client::dfm_forging_ui {

using dfm_backpack_ui::EquipmentStarIcon;

inline constexpr std::string_view FORGE_FORM = "FORMFORGE.DFM";
inline constexpr std::int32_t LUCKY_STONE_SKILL_ID = -7065;
inline constexpr std::uint32_t FORGE_BUTTON_ID = 40, SHARD_BUTTON_ID = 20;
inline constexpr std::uint32_t SUCCESS_EFFECT_FRAMES = 40;
inline constexpr std::uint32_t MAX_DRAWN_STARS = 15;

struct ForgeStarIcon {};
struct ForgeCurrencyRow {};
struct ForgeSuccessEffectIcon {
    std::uint32_t frame = 0;
    bool operator==(const ForgeSuccessEffectIcon&) const = default;
};

// 4 -> 1 -> 2 -> 3 -> 4; 0 goes to 2.
std::uint32_t next_shard_count(std::uint32_t shards);
// The bonus while it lasts, else 0.
std::uint32_t lucky_bonus_now(const ForgingUiState& state, double now);
// Rate and cost of the next star of an item (no item: no cost, rate 0).
struct ForgePreview {
    std::optional<std::uint64_t> cost;
    std::uint32_t success = 0;
    bool operator==(const ForgePreview&) const = default;
};
ForgePreview forge_preview(const DfmBackpackItem* item, std::uint32_t shards, std::uint32_t bonus);
// x of a star frame in its strip: tiers 3, 5, 6, 7 and 8 animate over six frames.
bool star_tier_animates(std::uint8_t tier);
std::uint32_t star_strip_x(std::uint8_t tier, std::uint32_t frame);
// The effect's frame `elapsed` seconds after it started, 20 a second.
std::uint32_t success_effect_frame(double elapsed);
// The star strip's frame at a time: 10 a second, over six.
std::uint32_t star_animation_frame(double elapsed);

// One server event applied to the state. A lucky stone counts only when it
// targets `local_character`, the character of the current world session.
// Returns the line for the system messages, if any.
std::optional<std::string> apply_forging_event(ForgingUiState& state,
                                               const yeln_protocol::server_to_client::ServerToClient& event, double now,
                                               const std::optional<yeln_types::CharacterId>& local_character);

using ForgeControlQuery = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                        const yeln_dfm_client::widget::DfmControlOwner&>;

// The first control owned by the root with this name (ASCII case ignored).
std::optional<engine::Entity> find_owned_control(engine::Entity root, std::string_view name,
                                                 const ForgeControlQuery& controls);

struct ForgeImages {
    engine::ResOpt<scene_state::DurizIrirCatalog> game_data;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
};

void receive_forging_events(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                            engine::ResMut<ForgingUiState> state,
                            engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
                            engine::Res<engine::Time<>> time,
                            engine::ResOpt<yeln_net_client::SelectedCharacterSession> session);

void open_forging_form(engine::ResMut<ForgingUiState> state,
                       engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                       engine::Query<const engine::Node&> nodes,
                       engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles);

void handle_forging_material_selection(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::ResMut<ForgingUiState> state, engine::Res<DfmBackpackState> backpack,
    engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends);

struct ForgeFormQueries {
    ForgeControlQuery controls;
    dfm_caption_util::ChildLists children;
    dfm_caption_util::CaptionEntities captions;
    dfm_caption_util::CaptionValues caption_values;
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<engine::Entity, engine::Or<engine::With<ForgeEquipmentIcon>, engine::With<ForgeStarIcon>,
                                             engine::With<ForgeCurrencyRow>>>
        drawn;
};

void render_forging_form(engine::Commands commands, engine::ResMut<ForgingUiState> state,
                         engine::Res<DfmBackpackState> backpack,
                         engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry, ForgeFormQueries q,
                         ForgeImages images, engine::Res<engine::Time<>> time,
                         engine::Local<inventory_load_backoff::LoadBackoff> backoff);

void animate_forging_success_effect(
    engine::Commands commands, engine::ResMut<ForgingUiState> state, engine::Res<engine::Time<>> time,
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry, engine::Query<const engine::Node&> nodes,
    ForgeControlQuery controls, ForgeImages images,
    engine::Query<engine::Entity, engine::Mut<ForgeSuccessEffectIcon>, engine::Mut<engine::ImageNode>> layers,
    engine::Local<inventory_load_backoff::LoadBackoff> backoff);

void animate_equipment_star_icons(engine::Res<engine::Time<>> time, ForgeImages images,
                                  engine::Query<engine::Mut<EquipmentStarIcon>, engine::Mut<engine::ImageNode>> stars,
                                  engine::Local<inventory_load_backoff::LoadBackoff> backoff);

// The station, selection and pending forge belong to one world session.
void end_forging_session(engine::ResMut<ForgingUiState> state);
void end_forging_session_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                       engine::ResMut<ForgingUiState> state);

}  // namespace yeln_client::dfm_forging_ui
