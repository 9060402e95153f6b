#pragma once
// Quest markers: one effect model per (NPC placement, kind) listed in the
// quest state, hung under the NPC's nameplate anchor (or at a height by
// its build) and turned to face the camera about the vertical axis.

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/nameplate_anchor.hpp"
#include "core/panel_cover.hpp"
#include "core/remote_npc.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/transform/transform.hpp"
#include "engine/window/window.hpp"
#include "quests/quest_runtime.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "world_objects/portal_visuals.hpp"
#include "world_objects/single_thing_spawner.hpp"

namespace yeln_client::quest_runtime {

using AnchorQuery = engine::Query<const dfm_nameplate_ui::CharacterNameplateAnchor&>;
using GlobalQuery = engine::Query<const engine::GlobalTransform&>;

std::string_view marker_model(yeln_protocol::quest::QuestNpcMarkerKind kind);

// A nameplate anchor: the character whose plate it anchors and where it
// hangs in the world.
struct AnchorPoint {
    engine::Entity character;
    glm::vec3 world{0.0f};  // the offset through the anchor entity's global transform
};
std::vector<AnchorPoint> anchor_points(const AnchorQuery& anchors, const GlobalQuery& globals);
// Under the anchor of the NPC's own plate by 1.25 (a body's head anchor,
// which names the body, is not the NPC's: the plate does not hang there);
// without one, by the NPC's build.
glm::vec3 quest_marker_root_position(engine::Entity npc, glm::vec3 npc_translation,
                                     const net::server_event_apply::RemoteNpc& record,
                                     std::span<const AnchorPoint> anchors);
// How a marker model is spawned at `at`, its root (world coordinates).
animated_thing_spawner::SingleThingRequest quest_marker_request(std::string_view model, glm::vec3 at,
                                                                animated_thing_spawner::TerrainBounds bounds);
// The rotation that turns +Z towards the camera about the vertical axis; none when straight above.
std::optional<glm::quat> face_camera(glm::vec3 marker, glm::vec3 camera);

// The spawn call, replaceable so tests see what is asked without game data.
struct QuestMarkerSpawner {
    std::function<std::optional<engine::Entity>(engine::Commands&, animated_thing_spawner::SingleThingStores,
                                                const yeln_archive::catalog::LpqCatalog&,
                                                const animated_thing_spawner::SingleThingRequest&)>
        spawn = animated_thing_spawner::spawn_single_legacy_animated_thing;
};

void sync_quest_markers(engine::Commands commands, engine::Res<QuestUiState> state,
                        engine::Query<engine::Entity, const QuestMarkerEffect&> markers,
                        engine::Query<engine::Entity, const engine::GlobalTransform&,
                                      const net::server_event_apply::RemoteNpc&>
                            npcs,
                        AnchorQuery anchors, GlobalQuery globals, engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                        engine::ResOpt<scene_loader::SceneTerrain> terrain, scene_portals::PortalVisualStores stores,
                        engine::ResOpt<QuestMarkerSpawner> spawner, engine::ResMut<QuestSkinCache> skins);

void follow_quest_markers(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&, const net::server_event_apply::RemoteNpc&> npcs,
    AnchorQuery anchors, GlobalQuery globals,
    engine::Query<const QuestMarkerEffect&, engine::Mut<engine::Transform>,
                  engine::Without<net::server_event_apply::RemoteNpc>>
        markers);

// Where a quest marker's sign lies on screen (logical pixels) and whether a
// panel hides it: a marker hangs in the world like its NPC's plate, and one
// whose sign meets what a panel draws would show through the panel's
// see-through parts (over a party member's name) as if it were part of it,
// so it is hidden while it does.
struct QuestMarkerScreenBox {
    glm::vec2 min{0.0f}, max{0.0f};
    bool under_panel = false;
    bool operator==(const QuestMarkerScreenBox&) const = default;
};

// The screen box of world points (the corners of a sign's parts); none when
// none of them is in front of the camera.
std::optional<QuestMarkerScreenBox> screen_box_of(std::span<const glm::vec3> corners,
                                                  const engine::Projection& projection,
                                                  const engine::GlobalTransform& camera, glm::vec2 viewport);

void hide_quest_markers_under_panels(
    engine::Commands commands,
    engine::Query<const engine::Projection&, const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows,
    engine::ResOpt<panel_covers::PanelCovers> covers,
    engine::Query<engine::Entity, const engine::GlobalTransform&, engine::Mut<engine::Visibility>,
                  engine::Opt<const QuestMarkerScreenBox&>, engine::With<QuestMarkerEffect>>
        markers,
    engine::Query<const engine::Children&> children,
    engine::Query<const engine::Aabb&, const engine::GlobalTransform&, engine::Without<QuestMarkerEffect>> parts);

}  // namespace yeln_client::quest_runtime
