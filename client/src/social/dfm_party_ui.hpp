/*
 * Declares the components that tie form controls to party members, the query and resource bundles
 * the systems take, and the systems themselves. PartyMemberPanel is the link between them:
 * sync_party_hud writes it, and the click and tooltip systems find their member through it. The
 * value types compare by all their fields, and most of those comparisons decide whether something
 * on screen is left alone or rebuilt.
 */
#pragma once
// The party HUD on its legacy form: member panels with live vitals, HP/MP
// ring portraits, names, leader icons (also on the own faceplate), a click
// that targets the member, the vitals box under the pointer and the status
// rows. The plugin registers these and the menu, invitation and trade
// systems in their order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/buff_status.hpp"
#include "core/party_ui_state.hpp"
#include "core/remote_player.hpp"
#include "core/selected_target.hpp"
#include "core/ui_press.hpp"
#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "hud/dfm_hud_composite.hpp"
#include "scene/scene_state.hpp"
#include "social/party_rules.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_party_ui {

inline constexpr std::string_view PARTY_FORM = "FORMPARTY.DFM";
inline constexpr std::string_view HERO_FORM = "FORMHERO.DFM";
inline constexpr std::string_view LEADER_ICON = "INTERFACE\\GCGENERAL\\TITLE0801.DDS";
// The component id tells what a control is for, and its tag tells the slot. Panel, name, portrait
// and status rows of one member share a tag, and that is how the systems bring them together.
inline constexpr std::uint32_t PANEL_ID = 100, NAME_ID = 101, PORTRAIT_ID = 102, BUFF_ROW_ID = 110, DEBUFF_ROW_ID = 111;
// Distance from one member panel to the next; the name caption, at 64 with a height of 16, ends
// exactly at 80.
inline constexpr float SLOT_HEIGHT = 80.0f;
// The caption offsets and the leader icon's position are written as plain numbers that fit this
// size, so they have to change along with it.
inline constexpr std::uint32_t PORTRAIT_SIZE = 64;

using party_ui::PartyMemberPortraitSlot;

// Sits on a panel control while its slot is filled and is removed when the slot empties. The field
// order matters, because panel_value fills the struct by position.
struct PartyMemberPanel {
    std::string character_id;
    std::string name;
    std::int32_t class_id = 0;
    std::uint32_t level = 0;
    std::int32_t current_hp = 0, max_hp = 0, current_mp = 0, max_mp = 0;
    bool operator==(const PartyMemberPanel&) const = default;
};

// Records what the ring image on a portrait control currently shows, so the next update can tell
// whether a new image is needed.
struct PartyMemberPortrait {
    std::string character_id;
    // Redraws overwrite this image in place, so each portrait needs an image of its own; a shared
    // one would change on every control that uses it.
    engine::Handle<engine::Image> image;
    float hp_ratio = 0.0f, mp_ratio = 0.0f;
    bool operator==(const PartyMemberPortrait&) const = default;
};

// Empty marks used to find spawned icons again: status icons are removed all at once, a leader
// icon by searching the children of its control.
struct PartyMemberStatusVisual {};
struct PartyLeaderMarker {};

// Both the content of the tooltip and its identity: the box on screen stays as long as this equals
// the values of the panel under the pointer.
struct PartyMemberVitalsTooltip {
    std::string character_id;
    std::int32_t class_id = 0;
    std::uint32_t level = 0;
    std::int32_t current_hp = 0, max_hp = 0, current_mp = 0, max_mp = 0;
    bool operator==(const PartyMemberVitalsTooltip&) const = default;
};

// The panel value of a member: the record's vitals, or the live ones of the
// member's player in the world.
PartyMemberPanel panel_value(const WorldPartyMemberDto& member,
                             const net::server_event_apply::RemotePlayer* live);

using Controls = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                               const yeln_dfm_client::widget::DfmControlOwner&>;
using ChildLists = engine::Query<const engine::Children&>;
using LeaderMarkers = engine::Query<engine::Entity, engine::With<PartyLeaderMarker>>;
using RemotePlayers = engine::Query<const net::server_event_apply::RemotePlayer&>;

struct PartyImages {
    // May be absent, or present with no archives yet. Both have to be checked before an image is
    // loaded or composed.
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<dfm_hud_composite::DfmHudTextureCache> textures;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMut<engine::Assets<engine::Image>> images;
};

struct PartyHudQueries {
    Controls controls;
    ChildLists children;
    LeaderMarkers markers;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
    // The one query here with write access, used for layout. The other components are read here
    // and changed through commands, which take effect later.
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<const PartyMemberPanel&> panels;
    engine::Query<const PartyMemberPortrait&> portraits;
    // Read only to learn whether a control already has an image node, which decides if a portrait
    // can be redrawn in place.
    engine::Query<const engine::ImageNode&> image_nodes;
};

// Adds the leader icon under `control` or takes it away.
void update_party_leader_marker(engine::Commands& commands, engine::Entity control, bool is_leader,
                                bool on_own_faceplate, const ChildLists& children, const LeaderMarkers& markers,
                                PartyImages& images);

void sync_party_hud(engine::Commands commands, engine::Res<PartyUiState> state,
                    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry, PartyImages images,
                    RemotePlayers remote_players, PartyHudQueries q,
                    engine::Local<dfm_hud_composite::CompositorBackoff> backoff);

void sync_local_party_leader_marker(engine::Commands commands, engine::Res<PartyUiState> state,
                                    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                                    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                                    PartyImages images, Controls controls, ChildLists children,
                                    LeaderMarkers markers);

// The member panels under the pointer; a panel of a hidden or covered party
// frame is under it nowhere.
struct PanelHits {
    engine::Query<engine::Entity, const PartyMemberPanel&, const engine::ComputedNode&,
                  const engine::UiGlobalTransform&>
        panels;
    ui_press::UiPointerHits pointer;
};
using Windows = engine::Query<const engine::Window&>;

// A left click where a member panel draws targets that member.
void select_party_member_from_hud(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, PanelHits panels,
                                  engine::ResMut<net::combat_sync::SelectedTarget> target);

using Tooltips = engine::Query<engine::Entity, const PartyMemberVitalsTooltip&>;

// Removes every tooltip the query finds; the sync calls it when no panel is hit and before it
// spawns a new box.
void despawn_party_vitals_tooltips(engine::Commands& commands, const Tooltips& tooltips);

void sync_party_member_vitals_tooltip(engine::Commands commands, Windows windows,
                                      engine::Res<yeln_dfm_client::form::DfmResources> resources, PanelHits panels,
                                      Tooltips tooltips);

// Gathers what the status rows are drawn from. Member order counts, because it sets the slots, so
// the same members in another order cause a redraw.
struct PartyStatusRenderKey {
    std::vector<std::string> member_ids;
    std::optional<std::string> party_id;
    // Stays 0 while the status resource is absent.
    std::uint64_t status_revision = 0;
    std::uint64_t whole_seconds = 0;
    bool operator==(const PartyStatusRenderKey&) const = default;
};
// Empty before the first run; an empty value equals no key, so the first pass goes through.
struct PartyStatusMemory {
    std::optional<PartyStatusRenderKey> last;
};

void sync_party_status_icons(engine::Commands commands, engine::Res<engine::Time<>> time,
                             engine::Res<PartyUiState> state,
                             engine::ResOpt<dfm_buff_status_ui::DfmBuffStatusState> statuses,
                             engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                             engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
                             PartyImages images, Controls controls,
                             engine::Query<engine::Entity, engine::With<PartyMemberStatusVisual>> icons,
                             engine::Local<PartyStatusMemory> memory);

void plugin(engine::App& app);

}  // namespace yeln_client::dfm_party_ui
