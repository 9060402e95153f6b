/*
 * Turns a figure's archive files into a root entity with its body segments as children. The mob
 * and NPC entry points fill a request, from which the base path and texture stem are resolved; a
 * body is then prepared, or taken from the request's cache when it has one. Preparing is the
 * costly half: it reads skeleton, mesh and clip and adds assets to the stores. Spawning takes that
 * finished body, places it and adds new materials, so one prepared body can serve many entities.
 * The cache joins a map to a recency list through stored list iterators, so the two must be
 * changed together.
 */
#include "characters/npc_spawner/archetype_bodies.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <yeln_thing/node_tree.hpp>

#include "characters/npc_spawner/body_segments.hpp"
#include "characters/mob_appearance.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "core/combat_feedback_anchor.hpp"
#include "core/nameplate_anchor.hpp"

namespace yeln_client::npc_spawner {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::npc_spawner";
// Applied to the root's transform alone; segments inherit it as children. Vertex data, bounds and
// the anchor heights worked out below stay in unscaled model units.
constexpr float ARCHETYPE_SCALE = 0.23f;

// Gives the path without an extension, so that ".ATF", ".ATM" and ".ACT" can each be appended:
// kind "NPC" and name "X" give MESH\BEING\NPC\X.
std::string archetype_base_path(std::string_view kind, std::string_view name) {
    return "MESH\\BEING\\" + std::string(kind) + "\\" + std::string(name);
}

}  // namespace

// A hit also counts as a use. The splice relinks the list node at the front without copying it, so
// the iterator kept in the entry stays valid. The returned pointer holds until that entry is
// evicted or the cache is cleared; adding other entries does not move it, since unordered_map
// keeps its elements in place when it rehashes.
const PreparedBody* BodyAssetCache::find(const std::string& key) {
    const auto it = bodies_.find(key);
    if (it == bodies_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second.used);
    return &it->second.body;
}

// Stores a freshly built body and returns the cached one. The build counter rises even when the
// key is already present, in which case the body is replaced and its entry moves to the front.
const PreparedBody& BodyAssetCache::keep(const std::string& key, PreparedBody body) {
    ++builds_;
    if (const auto it = bodies_.find(key); it != bodies_.end()) {
        it->second.body = std::move(body);
        order_.splice(order_.begin(), order_, it->second.used);
        return it->second.body;
    }
    // Makes room before inserting, so the map does not grow past the limit: with 64 bodies held, a
    // new key drops the one at the back, leaving 63, and then becomes the 64th. The map entry goes
    // first because its key is read from the list node that pop_back destroys.
    while (bodies_.size() >= MAX_SHARED_BODIES && !order_.empty()) {
        bodies_.erase(order_.back());
        order_.pop_back();
    }
    // The key enters the list before the map, because the new entry stores order_.begin() as its
    // own position.
    order_.push_front(key);
    return bodies_.emplace(key, Entry{std::move(body), order_.begin()}).first->second.body;
}

// Empties both containers together, as entries hold iterators into the list. The build counter
// keeps its value.
void BodyAssetCache::clear() {
    bodies_.clear();
    order_.clear();
}

std::optional<std::string> missing_archetype_file(const yeln_archive::catalog::LpqCatalog& catalog,
                                                  std::string_view kind, std::string_view name) {
    const std::string base = archetype_base_path(kind, name);
    // The ".ACT" file is not looked for, since a figure without one still spawns in a static pose.
    for (const char* extension : {".ATF", ".ATM"})
        if (!catalog.has_file_by_path(base + extension)) return base + extension;
    return std::nullopt;
}

namespace {

// Everything of the request that shapes the built body; position and yaw do not.
std::string shared_body_key(const ArchetypeRequest& request, const std::string& base, const std::string& texture) {
    // Fields are joined with "|", and the optional ones get a mark of their own for "not set". A
    // request with texture T00 and no options ends in "|T00|-|e|-|g". The base path is
    // upper-cased, so names that differ only in case share a body, which keeps the label of the
    // request that built it; the texture keeps its case. Hidden names are added in the given
    // order, so another order makes another entry. A new request field that changes the built body
    // must be added here, or different bodies would share one entry.
    std::string key = engine::text::ascii_upper(base) + "|" + texture + "|";
    key += request.action_index ? std::to_string(*request.action_index) : std::string("-");
    key += request.hide_equipment_groups ? "|E" : "|e";
    key += request.show_weapons ? (*request.show_weapons ? "|W" : "|w") : "|-";
    key += request.ghost ? "|G" : "|g";
    for (const std::string& name : request.hidden_submesh_names) key += "|" + engine::text::ascii_lower(name);
    return key;
}

// Does the reading and building for one body without creating any entity. The skeleton and the
// mesh are required, and both are decoded before anything is added to the stores, so a failed
// figure leaves no assets behind.
std::optional<PreparedBody> prepare_archetype(const ArchetypeStores& stores,
                                              const yeln_archive::catalog::LpqCatalog& catalog,
                                              const ArchetypeRequest& request, const std::string& base,
                                              const std::string& texture) {
    const std::string name(request.name);
    const auto atf = catalog.read_file_by_path(base + ".ATF");
    if (!atf) return std::nullopt;
    const auto tree = yeln_thing::node_tree::decode_atf_node_tree(*atf);
    if (!tree) return std::nullopt;
    auto mesh = read_part_mesh(catalog, base + ".ATM");
    if (!mesh) return std::nullopt;
    const auto& skeleton = tree->nodes;
    auto clip = read_act_clip(catalog, base + ".ACT");
    // Also reached when the ACT file exists but cannot be decoded. The replacement clip is made
    // from the skeleton alone, so the figure still gets a runtime asset.
    if (!clip) {
        engine::log::debug(LOG_TARGET, "Archetype {} has no ACT file, using static pose", name);
        clip = build_static_animation(skeleton);
    }
    const std::string label = std::string(request.kind) + "_" + name;
    // An exact, case-sensitive test that switches on the monster handling: the part name
    // "mob_body", the forced part texture and the family used by the segment rules.
    const bool mob = request.kind == "MOB";

    // The figure has a single mesh, passed as a span of one. Its joint map is used by the mesh
    // groups, the segments and the head lookup alike, so they agree on joint numbers.
    const BodyBindData bind = build_body_bind_data(skeleton, std::span(&*mesh, 1));
    // The clip is moved into the asset here and must not be read afterwards. Without an action
    // index the first clip window is chosen and the 0 passed along is a mere filler.
    auto asset = build_runtime_asset(label, std::move(*clip), bind.pose_nodes, bind.parent_indexes,
                                     mesh_groups_for_part(*mesh, texture, bind.joint_map), bind.inverse_bind_matrices,
                                     request.action_index ? ClipWindowChoice::ByIndex : ClipWindowChoice::First,
                                     request.action_index.value_or(0));
    PreparedBody body;
    body.asset = stores.clips.add(std::move(asset));
    body.label = label;
    body.joint_count = skeleton.size();

    // The mesh is moved from here, so the bind data and mesh groups above have to be made first.
    const std::vector<BodyPartMesh> parts{{mob ? "mob_body" : "body", texture, mob, std::move(*mesh)}};
    body.combat_anchor_height = combat_anchor_height(parts);
    std::optional<std::string> family;
    if (mob) family = name;
    // Weapon submeshes are hidden unless show_weapons is set and true, so an unset value, as
    // monsters have, hides them like false does. The monster rules can lift this for single
    // submeshes.
    const SegmentRequest segments_request{family,
                                          parts,
                                          skeleton,
                                          bind.joint_map,
                                          skeleton.size(),
                                          request.hidden_submesh_names,
                                          request.hide_equipment_groups,
                                          !(request.show_weapons && *request.show_weapons),
                                          request.ghost};
    body.segments = prepare_segments_for_decoded_meshes({stores.meshes, stores.images}, catalog, segments_request);
    // A skeleton without this node leaves the offset empty, and the spawned root then gets no
    // nameplate anchor.
    if (const auto head = bind.joint_map.find("Bip01_Head"); head != bind.joint_map.end())
        body.nameplate_offset =
            dfm_nameplate_ui::nameplate_anchor_offset_from_rest_pose(bind.rest_matrices, head->second);
    return body;
}

// Creates the entities of one body from prepared data, which it leaves unchanged, so it can be
// called repeatedly with the same body.
engine::Entity spawn_prepared_archetype(engine::Commands& commands, const ArchetypeStores& stores,
                                        const PreparedBody& body, glm::vec3 position, float yaw) {
    const auto segments = spawn_prepared_segments(commands, stores.materials, body.segments);

    engine::Transform transform = engine::Transform::from_translation(position);
    // Quaternion for a turn about the Y axis, given as w, x, y, z with half the angle: a yaw of
    // pi/2 gives w and y of about 0.707.
    transform.rotation = glm::quat(std::cos(yaw / 2.0f), 0.0f, std::sin(yaw / 2.0f), 0.0f);
    transform.scale = glm::vec3(ARCHETYPE_SCALE);
    // Each root gets a pose of its own, with one identity matrix per skeleton joint, while the
    // asset handle is shared with other roots of the same body.
    const engine::Entity root =
        commands
            .spawn(transform, engine::Visibility::Inherited, engine::InheritedVisibility{}, NpcVisualRoot{},
                   runtime_thing_asset::AnimatedThingInstance{
                       .asset = body.asset, .mesh_name = body.label, .time = 0.0f, .speed = 1.0f},
                   runtime_thing_asset::AnimatedThingPose{std::vector<glm::mat4>(body.joint_count, glm::mat4(1.0f))},
                   engine::Name{body.label})
            .id();
    if (body.combat_anchor_height)
        commands.entity(root).insert(combat_feedback::CombatFeedbackAnchor{{0.0f, *body.combat_anchor_height, 0.0f}});
    // Segments were spawned unparented with identity transforms; this step gives them the root's
    // position, yaw and scale.
    for (engine::Entity segment : segments) commands.entity(root).add_child(segment);
    // The anchor refers to the root itself and starts disabled.
    if (body.nameplate_offset)
        commands.entity(root).insert(dfm_nameplate_ui::CharacterNameplateAnchor{
            .anchor = root, .offset = *body.nameplate_offset, .enabled = false});
    return root;
}

}  // namespace

std::optional<engine::Entity> spawn_archetype_internal(engine::Commands& commands, const ArchetypeStores& stores,
                                                       const yeln_archive::catalog::LpqCatalog& catalog,
                                                       const ArchetypeRequest& request) {
    const std::string base = archetype_base_path(request.kind, request.name);
    // An empty texture stem counts as none. The fallback is the figure's name followed by "00", so
    // X uses X00.
    const std::string texture = request.texture_stem && !request.texture_stem->empty()
                                    ? std::string(*request.texture_stem)
                                    : std::string(request.name) + "00";
    // Without a cache the prepared body lives just for this call; the spawned entities hold their
    // own copies of its handles.
    if (!request.shared) {
        const auto body = prepare_archetype(stores, catalog, request, base, texture);
        if (!body) return std::nullopt;
        return spawn_prepared_archetype(commands, stores, *body, request.position, request.yaw);
    }
    const std::string key = shared_body_key(request, base, texture);
    const PreparedBody* body = request.shared->find(key);
    // The pointer leads into the cache and is used at once below. It must not be kept, since a
    // later insertion may evict the entry.
    if (!body) {
        // A model that fails is not kept: its callers remember that themselves.
        auto built = prepare_archetype(stores, catalog, request, base, texture);
        if (!built) return std::nullopt;
        body = &request.shared->keep(key, std::move(*built));
    }
    return spawn_prepared_archetype(commands, stores, *body, request.position, request.yaw);
}

std::optional<engine::Entity> spawn_mob_archetype(engine::Commands& commands, const ArchetypeStores& stores,
                                                  const yeln_archive::catalog::LpqCatalog& catalog,
                                                  std::string_view model, std::optional<std::string_view> texture_stem,
                                                  glm::vec3 position, float yaw,
                                                  std::optional<std::string_view> action, bool ghost,
                                                  BodyAssetCache* shared) {
    // Stays empty when no action is asked for, which selects the clip's first window.
    std::optional<std::size_t> action_index;
    if (action) action_index = get_mob_action_index(model, *action);
    return spawn_archetype_internal(commands, stores, catalog,
                                    {.name = model,
                                     .texture_stem = texture_stem,
                                     .hidden_submesh_names = {},
                                     .hide_equipment_groups = mob_appearance::correction_for_mob(model, texture_stem),
                                     .show_weapons = std::nullopt,
                                     .position = position,
                                     .yaw = yaw,
                                     .kind = "MOB",
                                     .action_index = action_index,
                                     .ghost = ghost,
                                     .shared = shared});
}

std::optional<engine::Entity> spawn_npc_archetype(engine::Commands& commands, const ArchetypeStores& stores,
                                                  const yeln_archive::catalog::LpqCatalog& catalog,
                                                  std::string_view name, std::optional<std::string_view> texture_stem,
                                                  std::span<const std::string> hidden_submesh_names,
                                                  std::optional<bool> show_weapons, glm::vec3 position, float yaw) {
    // No cache is passed, so each call reads and builds the figure anew. The "NPC" kind also
    // leaves the family unset, which keeps the monster submesh rules out of play.
    return spawn_archetype_internal(commands, stores, catalog,
                                    {.name = name,
                                     .texture_stem = texture_stem,
                                     .hidden_submesh_names = hidden_submesh_names,
                                     .hide_equipment_groups = false,
                                     .show_weapons = show_weapons,
                                     .position = position,
                                     .yaw = yaw,
                                     .kind = "NPC",
                                     .action_index = std::nullopt,
                                     .ghost = false});
}

}  // namespace yeln_client::npc_spawner
