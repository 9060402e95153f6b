/*
 * Keeps effect models standing over the NPCs that the quest state lists, and hides them while a
 * panel lies over them. sync_quest_markers compares the list with the marker entities, despawning
 * what no longer fits and spawning what is absent. follow_quest_markers then moves the markers
 * with their NPCs and turns them to the camera, and hide_quest_markers_under_panels projects their
 * parts to the screen and sets their visibility. The link between the three is QuestMarkerEffect
 * on the spawned root, holding the placement id, the NPC entity and the kind.
 */
#include "quests/quest_markers.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "scene/scene_roots.hpp"

namespace yeln_client::quest_runtime {

namespace {

constexpr std::string_view LOG = "yeln_client::quest_runtime";
namespace quest = yeln_protocol::quest;
using net::server_event_apply::RemoteNpc;

std::string_view kind_word(quest::QuestNpcMarkerKind kind) {
    switch (kind) {
        case quest::QuestNpcMarkerKind::Announce: return "announce";
        case quest::QuestNpcMarkerKind::Proceed: return "proceed";
        case quest::QuestNpcMarkerKind::Finish: return "finish";
    }
    return "announce";
}

// One placement can be listed with several kinds, so id and kind must both match.
bool listed(const QuestUiState& state, std::string_view id, quest::QuestNpcMarkerKind kind) {
    return std::ranges::any_of(state.npc_markers, [&](const quest::QuestNpcMarkerDto& m) {
        return m.npc_placement_id == id && m.kind == kind;
    });
}

}  // namespace

std::string_view marker_model(quest::QuestNpcMarkerKind kind) {
    switch (kind) {
        case quest::QuestNpcMarkerKind::Announce: return "EFFECT\\EFM\\QUEST_ANNOUNCE.OBJ";
        case quest::QuestNpcMarkerKind::Proceed: return "EFFECT\\EFM\\QUEST_PROCEED.OBJ";
        case quest::QuestNpcMarkerKind::Finish: return "EFFECT\\EFM\\QUEST_FINISH.OBJ";
    }
    return "EFFECT\\EFM\\QUEST_ANNOUNCE.OBJ";
}

// Resolves the anchors into world space in one pass, so that callers can search a plain list for
// each NPC. An anchor whose entity has no global transform is left out, and its NPC then falls
// back to the height by build unless another anchor names it.
std::vector<AnchorPoint> anchor_points(const AnchorQuery& anchors, const GlobalQuery& globals) {
    std::vector<AnchorPoint> out;
    for (const auto& anchor : anchors) {
        const auto global = globals.get(anchor.anchor);
        if (!global) continue;
        out.push_back({anchor.anchor, (*global)->transform_point(anchor.offset)});
    }
    return out;
}

// The first anchor naming this NPC wins: an anchor at height 10 puts the root at 8.75. Without one
// the root goes 5.25 - 1.25 = 4 above the NPC's origin if it counts as tall, else 2.05 - 1.25 =
// 0.8.
glm::vec3 quest_marker_root_position(engine::Entity npc, glm::vec3 npc_translation, const RemoteNpc& record,
                                     std::span<const AnchorPoint> anchors) {
    for (const AnchorPoint& a : anchors)
        if (a.character == npc) return a.world - glm::vec3(0.0f, 1.25f, 0.0f);
    const bool tall = record.mount_body_stem.has_value() ||
                      engine::text::ascii_lower(record.display_name).find("dundory") != std::string::npos;
    const float h = tall ? 5.25f : 2.05f;
    return npc_translation + glm::vec3(0.0f, h - 1.25f, 0.0f);
}

// Yaw is left at 0 because follow_quest_markers sets the facing afterwards; the scale given here
// is kept by it.
animated_thing_spawner::SingleThingRequest quest_marker_request(std::string_view model, glm::vec3 at,
                                                                animated_thing_spawner::TerrainBounds bounds) {
    return {.asset_path = model,
            .mesh_key = "quest_marker",
            .position = at,
            .yaw = 0.0f,
            .scale = 1.8f,
            .terrain_bounds = bounds,
            .world_space = true,
            .loop_effects = false};
}

std::optional<glm::quat> face_camera(glm::vec3 marker, glm::vec3 camera) {
    const float dx = camera.x - marker.x, dz = camera.z - marker.z;
    // The negated comparison also turns a NaN distance into nothing. The limit applies to the
    // squared distance, so it stands for 0.001 units sideways; closer than that there is no usable
    // direction to normalise.
    if (!(dx * dx + dz * dz > 0.000001f)) return std::nullopt;
    // The height difference is dropped, so the sign turns without tilting. A camera 3 units along
    // +X gives the direction (1, 0, 0), a quarter turn from +Z.
    return glm::rotation(glm::vec3(0.0f, 0.0f, 1.0f), glm::normalize(glm::vec3(dx, 0.0f, dz)));
}

void sync_quest_markers(engine::Commands commands, engine::Res<QuestUiState> state,
                        engine::Query<engine::Entity, const QuestMarkerEffect&> markers,
                        engine::Query<engine::Entity, const engine::GlobalTransform&, const RemoteNpc&> npcs,
                        AnchorQuery anchors, GlobalQuery globals, engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                        engine::ResOpt<scene_loader::SceneTerrain> terrain, scene_portals::PortalVisualStores stores,
                        engine::ResOpt<QuestMarkerSpawner> spawner, engine::ResMut<QuestSkinCache> skins) {
    // Clearing comes before the early returns, so stale markers go even when nothing can be
    // spawned. A marker stays while its NPC entity exists, still has the same placement id and is
    // still listed with that kind; an entity that now stands for another placement fails the
    // second test.
    for (auto [e, marker] : markers) {
        const auto npc = npcs.get(marker.npc);
        const bool keep = npc && std::get<2>(*npc).id == marker.npc_placement_id &&
                          listed(*state, marker.npc_placement_id, marker.kind);
        if (!keep) commands.entity(e).try_despawn();
    }
    if (!terrain || state->npc_markers.empty()) return;
    // The spawner holds a std::function, and calling an empty one would throw, so its content is
    // tested as well.
    if (!game_data || !game_data->archives || !spawner || !spawner->spawn) return;
    if (!stores.meshes || !stores.standard_materials || !stores.images) return;
    // The back-off is shared with the skins; its frame advances in the dialogue system.
    auto& backoff = skins.bypass_change_detection().backoff;
    // Filled by the first entry that gets as far as a position and reused by the rest, so a run
    // with nothing to spawn skips the anchor pass.
    std::optional<std::vector<AnchorPoint>> points;
    for (const auto& entry : state->npc_markers) {
        const bool exists = std::ranges::any_of(markers, [&](const auto& item) {
            const auto& [e, m] = item;
            return m.npc_placement_id == entry.npc_placement_id && m.kind == entry.kind;
        });
        if (exists) continue;
        const std::string_view model = marker_model(entry.kind);
        // The wait is keyed by model path, so one failure holds back the other entries that use
        // the same model.
        if (!backoff.may_try(model)) continue;
        std::optional<std::tuple<engine::Entity, glm::vec3, const RemoteNpc*>> found;
        for (auto [e, global, npc] : npcs)
            if (npc.id == entry.npc_placement_id) {
                found.emplace(e, global.translation(), &npc);
                break;
            }
        // A listed NPC may not be in the world yet; its entry is passed over and looked up again
        // on the next run.
        if (!found) continue;
        if (!points) points = anchor_points(anchors, globals);
        const auto [npc, translation, record] = *found;
        const glm::vec3 at = quest_marker_root_position(npc, translation, *record, *points);
        // A missing configuration counts as shared. The animated scene materials are handed over
        // only when shared, and the two optional stores go in as null when absent.
        const bool shared = !stores.animated_config || stores.animated_config->shared;
        const animated_thing_spawner::SingleThingStores into{
            stores.meshes.write(), stores.standard_materials.write(),
            shared && stores.animated_scene_materials ? &stores.animated_scene_materials.write() : nullptr,
            stores.legacy_effect_materials ? &stores.legacy_effect_materials.write() : nullptr, stores.images.write()};
        const auto spawned = spawner->spawn(commands, into, *game_data->archives,
                                            quest_marker_request(model, at, {terrain->extent[1], terrain->extent[3]}));
        if (!spawned) {
            // A missing model waits with back-off instead of being read every frame.
            if (backoff.failed(model))
                engine::log::warn(LOG, "Quest marker model {} is missing or undecodable", model);
            continue;
        }
        backoff.succeeded(model);
        engine::log::info(LOG, "Spawned quest marker effect npc_placement_id={} asset={} kind={} world_position=({}, {}, {})",
                          entry.npc_placement_id, model, kind_word(entry.kind), at.x, at.y, at.z);
        // The exists test above and the two later systems look for this component; without it the
        // entry would spawn another model on each run.
        commands.entity(*spawned).insert(QuestMarkerEffect{entry.npc_placement_id, npc, entry.kind},
                                         AlwaysVisibleAnimatedThing{});
    }
}

void follow_quest_markers(engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
                          engine::Query<const engine::GlobalTransform&, const RemoteNpc&> npcs, AnchorQuery anchors,
                          GlobalQuery globals,
                          engine::Query<const QuestMarkerEffect&, engine::Mut<engine::Transform>,
                                        engine::Without<RemoteNpc>>
                              markers) {
    if (markers.is_empty()) return;
    // Without a single main camera the markers still follow their NPCs but keep their last
    // rotation.
    const auto camera = cameras.single();
    const std::optional<glm::vec3> eye = camera ? std::optional((*camera)->translation()) : std::nullopt;
    const auto points = anchor_points(anchors, globals);
    for (auto [marker, transform] : markers) {
        const auto npc = npcs.get(marker.npc);
        if (!npc) continue;
        const auto& [global, record] = *npc;
        const glm::vec3 at = quest_marker_root_position(marker.npc, global.translation(), record, points);
        // Starts from the current transform so that the spawned scale survives.
        engine::Transform next = *transform;
        next.translation = at;
        if (eye)
            if (const auto turn = face_camera(at, *eye)) next.rotation = *turn;
        transform.set_if_neq(next);
    }
}

std::optional<QuestMarkerScreenBox> screen_box_of(std::span<const glm::vec3> corners,
                                                  const engine::Projection& projection,
                                                  const engine::GlobalTransform& camera, glm::vec2 viewport) {
    std::optional<QuestMarkerScreenBox> box;
    for (const glm::vec3& corner : corners) {
        const auto p = engine::world_to_viewport(projection, camera, viewport, corner);
        // Corners that do not project are skipped, so a sign partly behind the camera is boxed by
        // those that remain. The points (100, 50) and (140, 30) give min (100, 30) and max (140,
        // 50).
        if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) continue;
        if (!box) box = QuestMarkerScreenBox{*p, *p};
        box->min = glm::min(box->min, *p);
        box->max = glm::max(box->max, *p);
    }
    return box;
}

namespace {

// Deep enough for any marker model; a deeper tree is cut.
constexpr int MAX_MARKER_DEPTH = 32;
// A sign's reach round its root when none of its parts has bounds yet.
constexpr float BARE_SIGN_REACH = 0.5f;

// The three low bits of i pick the side on each axis: 5 is binary 101, giving +x, -y, +z. The
// corners are transformed one by one because a turned box no longer lies along the world axes.
void push_box_corners(const engine::Aabb& box, const engine::GlobalTransform& at, std::vector<glm::vec3>& out) {
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 sign{i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f};
        out.push_back(at.transform_point(box.center + sign * box.half_extents));
    }
}

// The parts query leaves out QuestMarkerEffect, so the marker root adds no corners of its own,
// only its descendants do. The root counts as depth 0, and depth 32 is still read.
void gather_part_corners(engine::Entity e, const engine::Query<const engine::Children&>& children,
                         const engine::Query<const engine::Aabb&, const engine::GlobalTransform&,
                                             engine::Without<QuestMarkerEffect>>& parts,
                         std::vector<glm::vec3>& out, int depth) {
    if (depth > MAX_MARKER_DEPTH) return;
    if (const auto part = parts.get(e)) push_box_corners(std::get<0>(*part), std::get<1>(*part), out);
    if (const auto kids = children.get(e))
        for (const engine::Entity child : (*kids)->entities()) gather_part_corners(child, children, parts, out, depth + 1);
}

}  // namespace

// The box comes from bounds and transforms, not from what is drawn, so a hidden marker is still
// measured and shows again once the panel is gone.
void hide_quest_markers_under_panels(
    engine::Commands commands,
    engine::Query<const engine::Projection&, const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows,
    engine::ResOpt<panel_covers::PanelCovers> covers,
    engine::Query<engine::Entity, const engine::GlobalTransform&, engine::Mut<engine::Visibility>,
                  engine::Opt<const QuestMarkerScreenBox&>, engine::With<QuestMarkerEffect>>
        markers,
    engine::Query<const engine::Children&> children,
    engine::Query<const engine::Aabb&, const engine::GlobalTransform&, engine::Without<QuestMarkerEffect>> parts) {
    if (markers.is_empty()) return;
    const auto camera = cameras.single();
    const auto window = windows.single();
    // With no camera or window nothing can be projected, and the markers keep the visibility they
    // had.
    if (!camera || !window) return;
    const auto& [projection, camera_global] = *camera;
    const glm::vec2 viewport{(*window)->width(), (*window)->height()};
    std::vector<glm::vec3> corners;
    for (auto [e, global, visibility, shown] : markers) {
        corners.clear();
        gather_part_corners(e, children, parts, corners, 0);
        // Until bounds exist the sign is taken as a cube 1 unit wide round the root, which lets a
        // panel hide it already. Only the root's position is used, not its scale or turn.
        if (corners.empty()) {
            const engine::Aabb bare{glm::vec3(0.0f), glm::vec3(BARE_SIGN_REACH)};
            push_box_corners(bare, engine::GlobalTransform::from(engine::Transform::from_translation(global.translation())),
                             corners);
        }
        auto box = screen_box_of(corners, projection, camera_global, viewport);
        if (box) box->under_panel = covers && covers->meets(box->min, box->max - box->min);
        visibility.set_if_neq(box && box->under_panel ? engine::Visibility::Hidden : engine::Visibility::Inherited);
        // The component mirrors the box: it is removed once no corner projects, and inserted again
        // only when the corners or under_panel differ from the stored value.
        if (!box) {
            if (shown) commands.entity(e).remove<QuestMarkerScreenBox>();
        } else if (!shown || *shown != *box) {
            commands.entity(e).insert(*box);
        }
    }
}

}  // namespace yeln_client::quest_runtime
