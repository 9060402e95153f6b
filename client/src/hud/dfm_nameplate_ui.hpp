#pragma once
// Floating nameplates over the characters the player sees: the local player,
// other players, monsters that are nobody's summon and NPCs whose body shows.
// Players carry their organisation lines over the name; the name's colour
// tells realm, sin and guild; game masters get the peerage icon; the combat
// target is framed by two pulsing arrows. Plates are rebuilt only when what
// they say changes; each frame only their place and visibility are written.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/window.hpp"
#include "characters/npc_activation.hpp"
#include "characters/npc_spawner/mounts.hpp"
#include "core/nameplate_anchor.hpp"
#include "hud/panel_covers.hpp"
#include "core/remote_mob.hpp"
#include "core/remote_npc.hpp"
#include "core/remote_player.hpp"
#include "core/selected_target.hpp"
#include "core/game_master.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_protocol/guild.hpp"

namespace yeln_client::dfm_nameplate_ui {

inline constexpr std::string_view PEERAGE_ICON = "INTERFACE\\GCGENERAL\\PEERAGE-2-100000.DDS";
inline constexpr std::string_view LOCAL_NAME_PREFIX = "LocalPlayer_";
inline constexpr float PLATE_RANGE = 160.0f;
inline constexpr float MONSTER_RANGE = 80.0f;
inline constexpr float NPC_RANGE = 50.0f;
inline constexpr float LINE_HEIGHT = 16.0f;
// Plates hang in the world: under the HUD forms (z 100 and up) and every
// window, so none covers the radar or a faceplate; over the damage digits.
// One that meets what a panel draws is hidden (panel_covers).
inline constexpr std::int32_t ROOT_Z = 90;

struct NameplateEntry {
    std::vector<std::string> lines;  // name last
    engine::Entity plate;
    bool game_master = false;
    bool icon_shown = false;
    bool selected = false;
    bool guild_member = false;
    std::uint8_t colour_class = 0;
    // The plate entity does not count.
    bool same_content(const NameplateEntry& other) const;
};

struct DfmNameplateState {
    std::optional<engine::Handle<engine::Image>> peerage_icon;
    std::map<engine::Entity, NameplateEntry> entries;
    std::optional<engine::Entity> root;
};

struct NameplateRoot {};
struct CharacterNameplate {
    engine::Entity owner;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const CharacterNameplate&) const = default;
};
struct SelectedNameplateArrow {};

std::vector<std::string> player_nameplate_lines(std::string_view name,
                                                const yeln_protocol::guild::PlayerOrganizationDto& organization);
engine::gpu::Color organization_nameplate_line_color(std::string_view line);
// 0 normal, 1 other realm, 2 sin 51 and more, 3 sin 1 to 50, 4 monster or NPC.
std::uint8_t sin_colour_class(std::int32_t sin_value);
std::uint8_t player_colour_class(std::optional<std::int32_t> local_realm, std::int32_t realm, std::int32_t sin_value);
engine::gpu::Color name_colour(std::uint8_t colour_class, bool guild_member);
// The local player's label from its name component.
std::string local_player_name(const std::string* name_component);

// 4 px plus 7 for each ASCII character and 14 for any other.
float text_width(std::string_view utf8);
struct PlateSize {
    float name_width = 0;  // n
    float row_width = 0;   // r
    float width = 0;       // W
    float height = 0;      // H
    bool operator==(const PlateSize&) const = default;
};
PlateSize plate_size(const std::vector<std::string>& lines, bool selected, bool icon_shown);

// The arrows' alpha at elapsed time t.
float arrow_alpha(double t);

enum class OwnerKind : std::uint8_t { Local, Player, Monster, Npc };
// Whether a plate at `point` shows: within the camera's range, the
// monster's and NPC's range of the player, and in front of the camera.
bool in_view(glm::vec3 point, OwnerKind kind, glm::vec3 camera, glm::vec3 view_direction,
             std::optional<glm::vec3> player);
// The plate's top-left corner for a projected head point.
glm::vec2 plate_corner(glm::vec2 projected, float width, float height);
// NPCs named or placed "dundory" hang higher.
bool lifted_npc(const net::server_event_apply::RemoteNpc& npc);

using Rgba = engine::gpu::Color;

struct NameplateOwners {
    engine::Query<engine::Entity, const engine::Transform&, const engine::GlobalTransform&,
                  engine::Opt<const engine::Name&>, engine::With<PlayerCharacter>>
        local;
    engine::Query<engine::Entity, const engine::GlobalTransform&, const net::server_event_apply::RemotePlayer&,
                  engine::Without<PlayerCharacter>>
        players;
    engine::Query<engine::Entity, const engine::GlobalTransform&, const net::server_event_apply::RemoteMob&,
                  engine::Without<PlayerCharacter>, engine::Without<net::server_event_apply::RemotePlayer>>
        monsters;
    engine::Query<engine::Entity, const engine::GlobalTransform&, const net::server_event_apply::RemoteNpc&,
                  engine::With<npc_activation::ActiveNpcVisual>, engine::Without<PlayerCharacter>,
                  engine::Without<net::server_event_apply::RemotePlayer>>
        npcs;
    engine::Query<const CharacterNameplateAnchor&, const engine::GlobalTransform&> anchors;
    engine::Query<engine::Entity, engine::With<npc_spawner::MountedPlayer>> riders;
};

struct NameplateContext {
    engine::ResOpt<game_master::GameMasterState> game_master;
    engine::ResOpt<yeln_dfm_client::controller::player_profile::DfmPlayerProfile> profile;
    engine::ResOpt<net::combat_sync::SelectedTarget> selected;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<engine::Assets<engine::Image>> images;
    engine::Query<const engine::Window&> windows;
    // What the open panels draw: a plate meeting any of it is hidden.
    engine::Res<panel_covers::PanelCovers> covers;
};

void tick_nameplates(engine::Commands commands, engine::ResMut<DfmNameplateState> state,
                     engine::Query<const engine::Projection&, const engine::Transform&, engine::With<MainCamera>> cameras,
                     NameplateOwners owners,
                     engine::Query<const CharacterNameplate&, engine::Mut<engine::Node>, engine::Mut<engine::Visibility>> plates,
                     NameplateContext context);

void tick_selected_nameplate_arrows(engine::Res<engine::Time<>> time,
                                    engine::Query<engine::Mut<engine::Text>, engine::With<SelectedNameplateArrow>> arrows);

void plugin(engine::App& app);

}  // namespace yeln_client::dfm_nameplate_ui
