/*
 * Puts a dressed, animated character on the select and create screens. tick_character_preview
 * takes the looks and worn items of the current screen, hashes them, and rebuilds the body when
 * the hash or anchor changes or no body stands. A rebuild goes through dressed_recipe and
 * preview_part_list to the spawn function, which loads skeleton, clips and meshes before it spawns
 * a root with a child per segment. CharacterPreviewState remembers the last body built. The create
 * camera is separate: its view must be made active from the playback before mouse input can turn
 * or zoom it.
 */
#include "characters/character_preview.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <fmt/format.h>

#include <engine/log/log.hpp>
#include <engine/render/material.hpp>
#include <yeln_thing/decoder.hpp>
#include <yeln_thing/node_tree.hpp>

#include "characters/npc_spawner/body_segments.hpp"
#include "characters/equipment.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "characters/player_animation.hpp"
#include "core/nameplate_anchor.hpp"
#include "scene/scene_loader.hpp"
#include "statics/dds_images.hpp"
#include "statics/static_thing_placement.hpp"
#include "world_objects/player_spawner.hpp"

namespace yeln_client::character_preview {

namespace {

using runtime_thing_asset::MeshGroupMarker;
using runtime_thing_asset::RuntimePoseNode;
using runtime_thing_asset::RuntimeThingMeshGroup;
using yeln_dfm_client::controller::screen_state::DfmScreenState;

// Mask mode drops texels whose alpha is under the cutoff, so the low value for hair keeps faint
// strands that the other parts' cutoff would remove.
constexpr float HAIR_ALPHA_CUTOFF = 0.05f;
constexpr float PART_ALPHA_CUTOFF = 0.3f;

// The search is case-sensitive, and text without a match comes back unchanged.
std::string replace_first(std::string text, std::string_view from, std::string_view to) {
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One drawable submesh of a loaded part.
struct Segment {
    engine::Handle<engine::Mesh> mesh;
    engine::Handle<GpuAnimatedThingMaterial> material;
    std::string slot;
    bool skinned = false;
    // This and bind_pose_nodes are filled for skinned segments alone; a rigid segment leaves both
    // empty. The matrices are indexed by skeleton node.
    std::optional<std::vector<glm::mat4>> joint_inverse_binds;
    std::optional<std::vector<RuntimePoseNode>> bind_pose_nodes;
    std::vector<std::string> skin_record_names;
};

// Carries a decoded part from the loading pass to the segment pass. The texture is still a stem
// here and is loaded once the segments are built.
struct LoadedPart {
    std::string texture_stem;
    std::string slot;
    yeln_thing::types::DecodedThingMesh model;
};

struct SegmentMesh {
    engine::Mesh mesh;
    bool skinned = false;
    std::vector<std::string> missing_bones;  // skin records naming no joint, skipped
};

// Vertex data of one submesh: whole groups only, the joints from its skin
// records when any of them names a skeleton bone, else rigid on its bone.
SegmentMesh build_segment_mesh(const yeln_thing::types::DecodedThingSubmesh& submesh,
                               const player_spawner::NodeIndexMap& joints, std::size_t node_count) {
    SegmentMesh out{equipment::submesh_vertices(submesh)};
    out.mesh.set_indices(std::vector<std::uint32_t>(submesh.indices.begin(), submesh.indices.end()));
    // The count is taken from the finished mesh, because the joint and weight arrays below need
    // one entry for each of its vertices.
    const std::size_t vertices = out.mesh.vertex_count();

    std::vector<glm::uvec4> joint_indices;
    std::vector<glm::vec4> joint_weights;
    // One matching record is enough to skin the whole submesh. Records that name no joint are then
    // reported through missing_bones.
    const bool binds = std::any_of(submesh.skin_records.begin(), submesh.skin_records.end(),
                                   [&](const auto& r) { return joints.contains(r.bone_name); });
    if (binds) {
        const auto skin = player_spawner::build_skin_attributes(vertices, submesh.skin_records, joints, node_count);
        out.missing_bones = skin.missing_bones;
        for (std::size_t v = 0; v < vertices; ++v) {
            const auto& j = skin.joints[v];
            const auto& w = skin.weights[v];
            joint_indices.emplace_back(j[0], j[1], j[2], j[3]);
            joint_weights.emplace_back(w[0], w[1], w[2], w[3]);
        }
        out.skinned = true;
    } else {
        // A rigid submesh follows one bone, worked out from its own name, with full weight. If the
        // skeleton lacks that bone, node 0 takes its place, so the index stays in the joint range
        // of a skeleton that has nodes.
        const auto bone = joints.find(std::string(player_spawner::get_bone_name_for_submesh(submesh.name)));
        const auto index = static_cast<std::uint32_t>(bone != joints.end() ? bone->second : 0);
        joint_indices.assign(vertices, glm::uvec4(index, 0, 0, 0));
        joint_weights.assign(vertices, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    }
    // Both branches have filled the arrays to the vertex count by now, so skinned and rigid meshes
    // carry the same attributes and can share one material type.
    gpu_animated_thing_material::insert_joint_attributes(out.mesh, joint_indices, joint_weights);
    return out;
}

// Stem M_BODY1100203 is read from MESH\BEING\TEX\M_BODY1100203.DDS. A file that cannot be read and
// one that cannot be decoded both give nullopt, and the caller goes on to build the material
// without a texture.
std::optional<engine::Handle<engine::Image>> load_part_texture(const LpqCatalog& catalog, std::string_view stem,
                                                               engine::Assets<engine::Image>& images) {
    const std::string path = "MESH\\BEING\\TEX\\" + std::string(stem) + ".DDS";
    const auto bytes = catalog.read_file_by_path(path);
    if (!bytes) return std::nullopt;
    auto image = dds_images::dds_to_engine_image_with_class(*bytes, images, {&catalog, path});
    if (!image) return std::nullopt;
    return std::move(image->first);
}

float window_length(const RuntimeAnimatedThingAsset& asset) { return asset.clip_end - asset.clip_start; }

}  // namespace

// ---- assembly ----------------------------------------------------------------

std::vector<PreviewPart> preview_part_list(const CharacterAppearanceRecipe& recipe) {
    // The body is listed unconditionally; any other part needs both its mesh stem and its texture
    // stem. The helmet is left out because the spawn function hangs it on a socket of the finished
    // skeleton instead.
    std::vector<PreviewPart> parts;
    const auto model = [](std::string_view folder, std::string_view stem) {
        return "MESH\\BEING\\PLAYER\\" + std::string(folder) + "\\" + std::string(stem) + ".ATM";
    };
    parts.push_back({model("BODY", recipe.body_stem), "body", recipe.body_texture_stem});
    const auto optional_part = [&](const std::optional<std::string>& stem, const std::optional<std::string>& texture,
                                   std::string_view folder, std::string_view slot) {
        if (stem && texture) parts.push_back({model(folder, *stem), std::string(slot), *texture});
    };
    optional_part(recipe.head_stem, recipe.head_texture_stem, "HEAD", "head");
    optional_part(recipe.hair_stem, recipe.hair_texture_stem, "HAIR", "hair");
    if (recipe.hand_stem && recipe.hand_texture_stem) {
        optional_part(recipe.hand_stem, recipe.hand_texture_stem, "HAND", "hands");
        // Hands come as two meshes under one texture: M_HANDA11002 brings in M_HANDB11002. The
        // second has its own slot name, so its segments can be told apart. The feet below follow
        // the same pattern.
        optional_part(replace_first(*recipe.hand_stem, "M_HANDA", "M_HANDB"), recipe.hand_texture_stem, "HAND",
                      "hands_b");
    }
    if (recipe.foot_stem && recipe.foot_texture_stem) {
        optional_part(recipe.foot_stem, recipe.foot_texture_stem, "FOOT", "feet");
        optional_part(replace_first(*recipe.foot_stem, "M_FOOTA", "M_FOOTB"), recipe.foot_texture_stem, "FOOT",
                      "feet_b");
    }
    optional_part(recipe.pants_stem, recipe.pants_texture_stem, "PANTS", "pants");
    optional_part(recipe.cloak_stem, recipe.cloak_texture_stem, "CLOAK", "cloak");
    return parts;
}

constexpr std::string_view PLAYER_FRAME_FOLDER = "MESH\\BEING\\PLAYER\\FRAME\\";

// Prefix PH101 with action IDLE reads PH101IDLE.ACT from the frame folder. A missing clip and an
// undecodable one look alike to the caller, which decides whether it can do without that action.
std::optional<yeln_act::DecodedActAnimation> load_animation(const LpqCatalog& catalog, std::string_view prefix,
                                                            std::string_view action) {
    const auto bytes = catalog.read_file_by_path(std::string(PLAYER_FRAME_FOLDER) + std::string(prefix) +
                                                 std::string(action) + ".ACT");
    if (!bytes) return std::nullopt;
    auto clip = yeln_act::decode_act_animation(*bytes);
    if (!clip) return std::nullopt;
    return std::move(*clip);
}

RuntimeAnimatedThingAsset build_runtime_asset(std::string_view name, yeln_act::DecodedActAnimation clip,
                                              std::vector<RuntimePoseNode> pose_nodes,
                                              std::vector<std::optional<std::size_t>> parents,
                                              std::vector<RuntimeThingMeshGroup> mesh_groups,
                                              std::vector<glm::mat4> inverse_binds) {
    // Fixes the window choice for all preview clips in one place, so the idle, bored and run
    // assets are cut by the same rule.
    return npc_spawner::build_runtime_asset(name, std::move(clip), std::move(pose_nodes), std::move(parents),
                                            std::move(mesh_groups), std::move(inverse_binds),
                                            npc_spawner::ClipWindowChoice::First, 0);
}

float preview_alpha_cutoff(std::string_view slot) { return slot == "hair" ? HAIR_ALPHA_CUTOFF : PART_ALPHA_CUTOFF; }

GpuAnimatedThingMaterial preview_segment_material(std::optional<engine::Handle<engine::Image>> texture,
                                                  std::string_view slot) {
    return npc_spawner::body_segment_material(std::move(texture), preview_alpha_cutoff(slot),
                                              engine::AlphaMode::Mask);
}

float preview_foot_drop(std::span<const glm::mat4> bind_world, const std::vector<std::string>& node_names) {
    // Starting from 0 means the result is zero or negative: feet above the origin do not lower the
    // body. Feet at -0.9 and -0.8 give -0.9, the lower of the two.
    float drop = 0.0f;
    // The two lists run in step by node index, and the loop stops at the shorter one.
    for (std::size_t i = 0; i < node_names.size() && i < bind_world.size(); ++i)
        if (node_names[i] == "Bip01_L_Foot" || node_names[i] == "Bip01_R_Foot")
            drop = std::min(drop, bind_world[i][3].y);
    return drop;
}

engine::Transform preview_root_transform(glm::vec3 position, float yaw, float scale, float vertical_offset,
                                         float foot_drop) {
    engine::Transform t;
    // The drop is negative, so subtracting it lifts the root until the lower foot meets the
    // ground. It is measured in model units and must be scaled first: ground 3, drop -0.9, scale 2
    // and offset 0.25 give 3 + 1.8 + 0.25 = 5.05.
    t.translation = {position.x, position.y - foot_drop * scale + vertical_offset, position.z};
    // A half turn is added to the yaw, then the angle is halved for the quaternion, whose parts
    // are given as w, x, y, z. Yaw 0 gives (0, 0, 1, 0), a half turn about the vertical axis.
    const float half = (yaw + std::numbers::pi_v<float>) / 2.0f;
    t.rotation = glm::quat(std::cos(half), 0.0f, std::sin(half), 0.0f);
    // The legacy models are authored mirrored in x.
    t.scale = {-scale, scale, scale};
    return t;
}

// Looks for the two files the spawn function cannot do without, the skeleton and the idle clip,
// and returns the path of the first one absent. It tests presence alone: with nullopt a spawn can
// still fail on a file that does not decode or on a body without segments.
std::optional<std::string> missing_body_file(const LpqCatalog& catalog, const CharacterAppearanceRecipe& recipe) {
    if (!catalog.has_file_by_path(recipe.frame_path)) return recipe.frame_path;
    std::string idle = std::string(PLAYER_FRAME_FOLDER) + recipe.frame_prefix + "IDLE.ACT";
    if (!catalog.has_file_by_path(idle)) return idle;
    return std::nullopt;
}

std::optional<engine::Entity> spawn_character_from_recipe_with_equipment(
    engine::Commands& commands, const AssetStores& stores, const LpqCatalog& catalog,
    const CharacterAppearanceRecipe& recipe, const PreviewPlacement& placement,
    engine::Assets<scene_mesh_material::SceneMeshMaterial>* scene_materials) {
    // A screen asks for its body again every frame until it stands: each
    // failure is said the first time only.
    const auto once = [&](std::string_view kind, std::string_view file, std::string_view line) {
        // first_report is asked with the kind and the file together, so a second broken file of
        // the same kind still gets its own line.
        if (catalog.first_report(kind, file)) engine::log::eprintln(line);
    };
    // The required files are read first. Each failure from here to the segment check returns
    // nullopt before any entity is spawned, so the caller has no half-built body to remove.
    const auto atf = catalog.read_file_by_path(recipe.frame_path);
    if (!atf) {
        once("preview skeleton", recipe.frame_path, "[PREVIEW] Failed to load ATF: " + recipe.frame_path);
        return std::nullopt;
    }
    const auto tree = yeln_thing::node_tree::decode_atf_node_tree(*atf);
    if (!tree) {
        once("preview skeleton decode", recipe.frame_path,
             "[PREVIEW] Failed to decode ATF: " + tree.error().debug_string());
        return std::nullopt;
    }
    auto idle = load_animation(catalog, recipe.frame_prefix, "IDLE");
    if (!idle) {
        once("preview idle", recipe.frame_prefix, "[PREVIEW] Failed to load IDLE animation for " + recipe.frame_prefix);
        return std::nullopt;
    }
    // IDLE02, like RUN further down, is optional: without it the animation set has no bored clip,
    // and the body still stands in its idle.
    auto idle02 = load_animation(catalog, recipe.frame_prefix, "IDLE02");

    std::vector<LoadedPart> parts;
    // A part that is missing or does not decode is passed over and the rest are kept. The
    // character is refused later only if no segment at all was built.
    for (auto& entry : preview_part_list(recipe)) {
        const auto bytes = catalog.read_file_by_path(entry.model_path);
        if (!bytes) continue;
        auto model = yeln_thing::decoder::decode_thing_mesh(*bytes);
        if (!model) continue;
        parts.push_back({std::move(entry.texture_stem), std::move(entry.slot), std::move(*model)});
    }

    const auto& skeleton = tree->nodes;
    std::vector<yeln_thing::types::DecodedThingMesh> models;
    // models keeps the order of parts, so models[p] is the model of parts[p]; the per-part bind
    // below depends on that.
    models.reserve(parts.size());
    for (const auto& part : parts) models.push_back(part.model);
    // Parents listed after their children stay at the identity when the
    // children are composed, as the legacy data expects.
    const npc_spawner::BodyBindData bind = npc_spawner::build_body_bind_data(skeleton, models);
    const std::size_t node_count = skeleton.size();

    std::vector<Segment> segments;
    std::vector<RuntimeThingMeshGroup> mesh_groups;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const LoadedPart& part = parts[p];
        // Two binds are in use. The shared one, made from all the parts, gives the joint numbering
        // and the clips' matrices; this one sees a single part, so that part's segments are
        // skinned with the bind matrices it was authored with.
        const npc_spawner::BodyBindData own = npc_spawner::build_body_bind_data(skeleton, std::span(&models[p], 1));
        const auto skin_names = player_spawner::collect_non_head_hair_skin_record_names(part.slot, part.model);
        std::vector<glm::mat4> joint_inverse_binds(node_count, glm::mat4(1.0f));
        // The part's matrices are filed under the joint indexes of the shared bind, since the
        // vertex joints use that numbering. Nodes the part does not bind keep the identity, so the
        // list still has one matrix per node.
        for (const auto& [bone, matrix] : own.bind_map)
            if (const auto at = bind.joint_map.find(bone); at != bind.joint_map.end())
                joint_inverse_binds[at->second] = matrix;
        // Loaded once for the part; its submeshes each get a material of their own over the same
        // image.
        const auto texture = load_part_texture(catalog, part.texture_stem, stores.images);

        for (const auto& submesh : part.model.submeshes) {
            SegmentMesh built = build_segment_mesh(submesh, bind.joint_map, node_count);
            if (!built.missing_bones.empty()) {
                const std::string bones = fmt::format("{}", fmt::join(built.missing_bones, ", "));
                // The bone list is part of the key, so another set of missing bones on the same
                // skeleton is still reported.
                once("preview missing joints", recipe.frame_path + "|" + bones,
                     "[PREVIEW] Skipped skin records for missing joints: " + bones);
            }
            auto mesh = stores.meshes.add(std::move(built.mesh));
            RuntimeThingMeshGroup group;
            group.name = submesh.name;
            group.mesh = mesh;
            group.texture_name = part.texture_stem;
            const auto bone = bind.joint_map.find(std::string(player_spawner::get_bone_name_for_submesh(submesh.name)));
            // Falls back to node 0 just as build_segment_mesh does for a rigid submesh; the two
            // must agree, or the group and its vertices would name different nodes.
            group.node_index = bone != bind.joint_map.end() ? bone->second : 0;
            mesh_groups.push_back(std::move(group));

            Segment segment;
            // The group took its copy of the handle above, so the last use can move it.
            segment.mesh = std::move(mesh);
            segment.material = stores.materials.add(preview_segment_material(texture, part.slot));
            segment.slot = part.slot;
            segment.skinned = built.skinned;
            if (built.skinned) {
                segment.joint_inverse_binds = joint_inverse_binds;
                segment.bind_pose_nodes = own.pose_nodes;
            }
            segment.skin_record_names = skin_names;
            segments.push_back(std::move(segment));
        }
    }

    auto run = load_animation(catalog, recipe.frame_prefix, "RUN");
    // Called after the loop, when mesh_groups is complete, because each clip asset gets a copy of
    // the groups as they stand at the call. The pose and bind data are copied too, so build can be
    // used for all three clips.
    const auto build = [&](std::string_view name, yeln_act::DecodedActAnimation clip) {
        return build_runtime_asset(name, std::move(clip), bind.pose_nodes, bind.parent_indexes, mesh_groups,
                                   bind.inverse_bind_matrices);
    };
    const auto idle_asset = stores.clips.add(build("PREVIEW_IDLE", std::move(*idle)));
    std::optional<runtime_thing_asset::RuntimeAssetHandle> idle02_asset, run_asset;
    float bored_duration = 1.0f;
    if (idle02) {
        auto asset = build("PREVIEW_IDLE02", std::move(*idle02));
        // The tiny floor keeps the duration above zero even for a clip whose window is empty.
        // Without an IDLE02 clip the value stays 1.
        bored_duration = std::max(window_length(asset), 1e-6f);
        idle02_asset = stores.clips.add(std::move(asset));
    }
    if (run) run_asset = stores.clips.add(build("PREVIEW_RUN", std::move(*run)));

    // The last check before spawning. Clip assets have already been added to the store by now, but
    // no entity exists yet.
    if (segments.empty()) {
        once("preview segments", recipe.frame_path + "|" + recipe.body_stem,
             "[PREVIEW] No mesh segments loaded for preview character");
        return std::nullopt;
    }

    // Names are copied in node order, which lets preview_foot_drop pair them with the rest
    // matrices by index.
    std::vector<std::string> node_names;
    node_names.reserve(node_count);
    for (const auto& node : skeleton) node_names.push_back(node.name);
    const float foot_drop = preview_foot_drop(bind.rest_matrices, node_names);

    player_animation::PlayerAnimationSet animation_set;
    animation_set.idle_clip = idle_asset;
    animation_set.bored_clip = idle02_asset;
    animation_set.run_clip = run_asset;
    // Starting values for the animation set: the bored countdown begins at 10, and the duration is
    // the length of the IDLE02 window worked out above.
    animation_set.bored_countdown = 10.0f;
    animation_set.bored_duration = bored_duration;

    // The root holds placement, clip and pose for the whole body; its id is needed below to attach
    // the anchor, the segments and the helmet. The pose starts with an identity matrix for each
    // skeleton node, so its size matches the joint indexes.
    const engine::Entity root =
        commands
            .spawn(preview_root_transform(placement.position, placement.yaw, placement.scale,
                                          placement.vertical_offset, foot_drop),
                   engine::Visibility::Inherited, engine::InheritedVisibility{}, CharacterPreview{},
                   runtime_thing_asset::AnimatedThingInstance{
                       .asset = idle_asset, .mesh_name = "PreviewCharacter", .time = 0.0f, .speed = 1.0f},
                   std::move(animation_set),
                   runtime_thing_asset::AnimatedThingPose{std::vector<glm::mat4>(node_count, glm::mat4(1.0f))},
                   engine::Name{"CharacterPreview"})
            .id();
    // A skeleton without a head bone gets no nameplate anchor. The test also protects the lookup
    // below, since at throws on a name it does not hold. The anchor is added disabled.
    if (const auto head = std::find(node_names.begin(), node_names.end(), "Bip01_Head"); head != node_names.end()) {
        const std::size_t index = bind.joint_map.at("Bip01_Head");
        commands.entity(root).insert(dfm_nameplate_ui::CharacterNameplateAnchor{
            .anchor = root,
            .offset = dfm_nameplate_ui::nameplate_anchor_offset_from_rest_pose(bind.rest_matrices, index),
            .enabled = false});
    }
    // Each segment becomes a child with an identity transform, so placement, scale and the
    // mirroring come from the root alone. The bind data is moved out, which leaves the segments
    // spent after this loop.
    for (Segment& segment : segments) {
        const engine::Entity child =
            commands
                .spawn(engine::Mesh3d{segment.mesh}, engine::MeshMaterial3d<GpuAnimatedThingMaterial>{segment.material},
                       engine::Transform{}, engine::Visibility::Inherited, engine::InheritedVisibility{},
                       engine::NoFrustumCulling{}, engine::Name{"PreviewSegment_" + segment.slot},
                       MeshGroupMarker{.inverse_bind_matrices = std::move(segment.joint_inverse_binds),
                                       .nodes = std::move(segment.bind_pose_nodes),
                                       .static_node_names = std::move(segment.skin_record_names),
                                       .skinned = segment.skinned})
                .id();
        commands.entity(root).add_child(child);
    }

    // A helmet needs a stem and the scene material store, and it may lack a texture. It comes
    // after the root because it is attached to that entity, and it uses the shared bind's joints
    // and rest matrices to find its place.
    if (scene_materials && recipe.helmet_stem) {
        std::optional<std::string_view> helmet_texture;
        if (recipe.helmet_texture_stem) helmet_texture = *recipe.helmet_texture_stem;
        equipment::spawn_socketed_equipment(commands, stores.meshes, *scene_materials, stores.images, catalog, root,
                                            equipment::EquipmentSocketKind::Helmet, *recipe.helmet_stem,
                                            *recipe.helmet_stem, helmet_texture, bind.joint_map, bind.rest_matrices);
    }
    return root;
}

std::optional<engine::Entity> spawn_character_from_recipe(engine::Commands& commands, const AssetStores& stores,
                                                          const LpqCatalog& catalog,
                                                          const CharacterAppearanceRecipe& recipe,
                                                          const PreviewPlacement& placement) {
    // With no scene material store the helmet step is skipped; the rest of the body is built in
    // the same way.
    return spawn_character_from_recipe_with_equipment(commands, stores, catalog, recipe, placement, nullptr);
}

// ---- preview screens' rules -------------------------------------------------------

AppearanceIndexes create_state_from_dto(const CharacterDto& c) {
    // Negative values become 0 before the cast; cast directly, -1 would turn into 4294967295 and
    // select an arbitrary table entry.
    const auto raise = [](std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
    return {raise(c.class_index), raise(c.gender_index), raise(c.hair_index),  raise(c.hair_color_index),
            raise(c.style_index), raise(c.style2_index), raise(c.region_index)};
}

const EquippedItemDto* selected_hero_equipment(std::string_view character_id,
                                               const yeln_net_client::SelectedCharacterSession& session,
                                               const dfm_equip_ui::EquippedItemsState& equipped,
                                               std::string_view slot_key, const EquippedItemDto* fallback) {
    // The live equipment belongs to the session's character, so any other character on the screen
    // keeps the item from its own record.
    if (!session.character_id) return fallback;
    if (session.character_id->to_string() != character_id) return fallback;
    const auto it = equipped.items.find(std::string(slot_key));
    // For the session's character the live state is final: a slot missing there means nothing is
    // worn, even if the record still lists an item. The pointer leads into the map and must not
    // outlive a change to it.
    return it != equipped.items.end() ? &it->second : nullptr;
}

PreviewEquipment selected_preview_equipment(const CharacterDto& character,
                                            const yeln_net_client::SelectedCharacterSession& session,
                                            const dfm_equip_ui::EquippedItemsState& equipped) {
    PreviewEquipment out{};
    // Results are stored by slot position, and dressed_recipe unpacks them in that order. The
    // pointers borrow from the character record or the live state, so both must stay in place
    // while the result is used.
    for (std::size_t i = 0; i < PREVIEW_EQUIPMENT_SLOTS.size(); ++i) {
        const std::string_view key = PREVIEW_EQUIPMENT_SLOTS[i];
        const EquippedItemDto* fallback = nullptr;
        if (key == "armor") {
            if (character.equipped_armor) fallback = &*character.equipped_armor;
        } else if (key == "gloves") {
            // Armor and gloves have fields of their own in the record; the remaining slots are
            // searched for by key in its item list.
            if (character.equipped_gloves) fallback = &*character.equipped_gloves;
        } else {
            const auto it = std::find_if(character.equipped_items.begin(), character.equipped_items.end(),
                                         [&](const EquippedItemDto& item) { return item.slot_key == key; });
            if (it != character.equipped_items.end()) fallback = &*it;
        }
        out[i] = selected_hero_equipment(character.id, session, equipped, key, fallback);
    }
    return out;
}

std::uint64_t preview_signature(const AppearanceIndexes& looks, std::uint64_t slot_number,
                                const PreviewEquipment& equipment) {
    std::uint32_t appearance = 0;
    // Multiplying before each addition makes the position count, so swapping two unequal values
    // normally changes the result. The arithmetic is unsigned and wraps on overflow.
    for (std::uint32_t v : {looks.gender_index, looks.class_index, looks.hair_index, looks.hair_color_index,
                            looks.style_index, looks.style2_index, looks.region_index})
        appearance = appearance * 31u + v;
    std::uint64_t signature = std::uint64_t{appearance} * 67u + slot_number;
    for (const EquippedItemDto* item : equipment) {
        // An empty slot adds 0 but still multiplies the signature, so the same item in another
        // slot gives another value. For an id "ab" the hash is 97 * 31 + 98 = 3105.
        std::uint64_t hash = 0;
        if (item)
            for (unsigned char byte : item->instance_id) hash = hash * 31u + byte;
        signature = signature * 67u + hash;
    }
    return signature;
}

CharacterAppearanceRecipe dressed_recipe(const AppearanceIndexes& looks, const PreviewEquipment& equipment) {
    CharacterAppearanceRecipe recipe = character_appearance::resolve_create_appearance(looks);
    // The names are bound by position and have to follow the order of PREVIEW_EQUIPMENT_SLOTS.
    const auto [armor, gloves, boots, belt, cape, helmet] = equipment;
    const auto both = [](const EquippedItemDto* item, std::string& stem, std::string& texture) {
        // Stem and texture are replaced together or not at all, so an item with just one of them
        // cannot put its mesh under the default texture or the reverse.
        if (item && item->equipment_stem && item->equipment_texture_stem) {
            stem = *item->equipment_stem;
            texture = *item->equipment_texture_stem;
        }
    };
    const auto both_optional = [](const EquippedItemDto* item, std::optional<std::string>& stem,
                                  std::optional<std::string>& texture) {
        if (item && item->equipment_stem && item->equipment_texture_stem) {
            stem = item->equipment_stem;
            texture = item->equipment_texture_stem;
        }
    };
    // The default hands, feet and pants were already resolved from the looks, so armor changes the
    // body mesh without renaming them.
    both(armor, recipe.body_stem, recipe.body_texture_stem);
    both_optional(gloves, recipe.hand_stem, recipe.hand_texture_stem);
    both_optional(boots, recipe.foot_stem, recipe.foot_texture_stem);
    both_optional(belt, recipe.pants_stem, recipe.pants_texture_stem);
    // A cape needs just a stem to enter the recipe, as there is no default cloak to protect. If
    // its texture is absent, preview_part_list leaves the cloak out.
    if (cape && cape->equipment_stem) {
        recipe.cloak_stem = cape->equipment_stem;
        recipe.cloak_texture_stem = cape->equipment_texture_stem;
    }
    if (helmet) {
        recipe.helmet_stem = helmet->equipment_stem;
        recipe.helmet_texture_stem = helmet->equipment_texture_stem;
        std::optional<std::string_view> hair, hair_texture;
        if (recipe.hair_stem) hair = *recipe.hair_stem;
        if (recipe.hair_texture_stem) hair_texture = *recipe.hair_texture_stem;
        // The hair counts as covered when the helmet item has a mesh stem; an item without one
        // leaves the hair as it was. The views point into the recipe, but the results are strings
        // of their own, so they can be moved over the old stems.
        auto [stem, texture] =
            character_appearance::resolve_retail_covered_hair(hair, hair_texture, recipe.helmet_stem.has_value());
        recipe.hair_stem = std::move(stem);
        recipe.hair_texture_stem = std::move(texture);
    }
    return recipe;
}

// ---- preview systems ---------------------------------------------------------------

void tick_character_preview(
    engine::Commands commands, CharacterPreviewScreens screens, engine::Res<scene_state::DurizIrirCatalog> catalog,
    engine::ResOpt<scene_loader::SceneTerrain> terrain, CharacterPreviewAssets assets,
    engine::Query<const engine::Transform&, engine::With<MainCamera>, engine::With<fly_camera::FlyCamera>> cameras,
    engine::Query<engine::Entity, engine::With<PreGameCharacterPreview>> previews,
    engine::Res<auth_scene::AuthCameraPlayback> playback, engine::ResMut<CharacterPreviewState> state,
    CharacterPreviewEquipment equipment) {
    using client_state::ClientState;
    const ClientState client = screens.client_state->get();
    const DfmScreenState screen = screens.screen->screen;
    const auto& select = *screens.select;
    // Client state and screen must agree, and the selection must lie within the list, which also
    // rules out an empty list before it is indexed below.
    const bool select_mode = client == ClientState::CharacterSelect && screen == DfmScreenState::CharacterSelect &&
                             select.selected < select.characters.size();
    const bool create_mode = client == ClientState::CharacterCreate && screen == DfmScreenState::CharacterCreate;
    const auto despawn_previews = [&] {
        for (engine::Entity e : previews) commands.entity(e).despawn();
    };
    if (!select_mode && !create_mode) {
        despawn_previews();
        // Resetting the state forgets the last signature and anchor, so coming back to either
        // screen starts with a fresh build.
        state.set_if_neq(CharacterPreviewState{});
        return;
    }

    AppearanceIndexes looks;
    std::uint64_t slot_number = 0;
    float vertical_offset = 0.0f;
    PreviewEquipment worn{};
    if (select_mode) {
        const CharacterDto& character = select.characters[select.selected];
        looks = create_state_from_dto(character);
        // Counting from 1 leaves 0 to the create screen, so the first character in the list does
        // not share its slot number.
        slot_number = std::uint64_t{select.selected} + 1;
        vertical_offset = 0.25f;
        worn = selected_preview_equipment(character, *equipment.selected_session, *equipment.equipment);
    } else {
        looks = *screens.create;
    }

    // The first pass after a reset asks for a build whatever the signature says. The flag keeps
    // this to once per visit.
    if (!state->initialized) {
        auto& s = state.write();
        s.force_respawn = true;
        s.initialized = true;
        s.signature.reset();
    }
    const std::uint64_t signature = preview_signature(looks, slot_number, worn);
    const std::optional<glm::vec3>& anchor = playback->preview_anchor;
    // A change is an anchor that appears, moves or goes away; with none before and none now,
    // nothing has changed.
    const bool anchor_changed = anchor ? (!state->anchor || *state->anchor != *anchor) : state->anchor.has_value();
    const bool shown = previews.begin() != previews.end();
    // Work stops here on an ordinary frame. The body must also be standing: if something else
    // removed it, the same signature does not prevent a rebuild.
    if (!state->force_respawn && !anchor_changed && state->signature == signature && shown) return;

    despawn_previews();
    const auto camera = cameras.single();
    // Without a single matching camera there is nothing to place the body by. The state is left
    // unwritten, so the next frame tries again.
    if (!camera) return;
    const engine::Transform& eye = **camera;

    const CharacterAppearanceRecipe recipe = dressed_recipe(looks, worn);
    glm::vec3 position;
    if (anchor) {
        // The anchor gives x and z; the height starts at 0 and is replaced by the terrain's when
        // there is a terrain.
        position = {anchor->x, 0.0f, anchor->z};
    } else {
        const glm::vec3 forward = eye.forward();
        // Without an anchor the body stands ahead of the camera, ten units along its view with the
        // vertical part dropped: an eye at x 5, z 5 looking along -z puts it at x 5, z -5.
        position = {eye.translation.x + 10.0f * forward.x, 0.0f, eye.translation.z + 10.0f * forward.z};
    }
    if (terrain) {
        const auto& t = terrain->terrain;
        position.y = static_thing_placement::terrain_height_at_world_position(
            {.grid = &t.heightmap, .height_offset = t.height_offset, .frame = t.world_config}, position.x, position.z);
    }
    // Turns the body toward the camera. The half turn here and the one in preview_root_transform
    // add up to a full circle, so both must change together. With the eye straight along +z the
    // angle is 0, the total is a full turn, and the model's own +z side faces the eye.
    const float yaw =
        std::atan2(eye.translation.x - position.x, eye.translation.z - position.z) + std::numbers::pi_v<float>;

    const AssetStores stores{assets.meshes.write(), assets.materials.write(), assets.clips.write(),
                             assets.images.write()};
    const auto root = spawn_character_from_recipe_with_equipment(
        commands, stores, *catalog->archives, recipe,
        {.position = position, .yaw = yaw, .scale = PREVIEW_SCALE, .vertical_offset = vertical_offset},
        &equipment.scene_materials.write());
    // On failure the state keeps its old values, so the build is tried again on the next frame;
    // the reports in the spawn function are limited to the first time for that reason.
    if (!root) return;
    commands.entity(*root).insert(PreGameCharacterPreview{});
    auto& s = state.write();
    // Recorded after success, so signature and anchor describe the body that was actually spawned.
    s.force_respawn = false;
    s.signature = signature;
    s.anchor = anchor;
}

void sync_create_view_from_camera_playback(engine::Res<engine::State<client_state::ClientState>> client_state,
                                           engine::Res<auth_scene::AuthCameraPlayback> playback,
                                           engine::ResMut<auth_scene::AuthCreateViewState> view) {
    constexpr float FOV_TOLERANCE = 1.1920929e-7f;
    if (client_state->get() == client_state::ClientState::CharacterCreate) {
        // Until the playback has frames there is no last one to read, and the view stays as it is.
        if (playback->frames.empty()) return;
        const auto& frame = playback->frames.back();
        // If the view already matches the last frame, it is left alone. This is what lets the
        // player's zoom and turn survive from frame to frame, because the write below sets them
        // back to 1 and 0.
        if (view->active && view->position == frame.position && view->target == frame.target &&
            std::abs(view->fov_degrees - frame.fov_degrees) <= FOV_TOLERANCE)
            return;
        auto& v = view.write();
        v.active = true;
        v.position = frame.position;
        v.target = frame.target;
        v.fov_degrees = frame.fov_degrees;
        v.distance_factor = 1.0f;
        v.yaw_offset = 0.0f;
        return;
    }
    // Leaving the create screen switches the view off and clears zoom and turn once; later frames
    // find it inactive and write nothing.
    if (view->active) {
        auto& v = view.write();
        v.active = false;
        v.distance_factor = 1.0f;
        v.yaw_offset = 0.0f;
    }
}

void apply_orbit_drag(auth_scene::AuthCreateViewState& view, glm::vec2 delta) {
    if (delta == glm::vec2(0.0f)) return;
    // Moving 100 to the right changes the turn by -0.4. The turn is not limited, while the
    // distance below is.
    view.yaw_offset += delta.x * -0.004f;
    const float f = 1.0f + delta.y * -0.0025f;
    // Moving down by 100 gives a factor of 0.75 and brings the view closer. At 400 or more the
    // factor is zero or negative, and the distance is then left unchanged instead of jumping to
    // the limit.
    if (f > 0.0f) view.distance_factor = std::clamp(view.distance_factor * f, 0.55f, 1.7f);
}

void apply_orbit_wheel(auth_scene::AuthCreateViewState& view, float notches) {
    // One step a frame, whatever the sum.
    if (notches > 0.0f) view.distance_factor = std::max(view.distance_factor / 1.1f, 0.55f);
    if (notches < 0.0f) view.distance_factor = std::min(view.distance_factor * 1.1f, 1.7f);
}

void tick_create_view_mouse_orbit(engine::Res<engine::State<client_state::ClientState>> client_state,
                                  engine::Res<engine::ButtonInput<engine::MouseButton>> buttons,
                                  engine::MessageReader<engine::MouseMotion> motion,
                                  engine::MessageReader<engine::MouseWheel> wheel,
                                  engine::ResMut<auth_scene::AuthCreateViewState> view) {
    // Input is marked read while the orbit is off, so movement and scrolling from before do not
    // act on the view when it becomes active.
    if (client_state->get() != client_state::ClientState::CharacterCreate || !view->active) {
        motion.mark_all_read();
        wheel.mark_all_read();
        return;
    }
    // Changes are made on a copy and compared at the end, so a frame without input leaves the view
    // unwritten.
    auth_scene::AuthCreateViewState next = *view;
    if (buttons->pressed(engine::MouseButton::Right)) {
        glm::vec2 sum(0.0f);
        // All motion of the frame is summed first, so the distance factor is applied once to the
        // total.
        for (const auto& m : motion.read()) sum += m.delta;
        apply_orbit_drag(next, sum);
    } else {
        // Motion made without the button never turns the view later.
        motion.mark_all_read();
    }
    float notches = 0.0f;
    // Pixel scrolling is brought to wheel notches at 40 to one: 120 pixels count as 3. Opposite
    // movements within a frame cancel out before the single step is taken.
    for (const auto& w : wheel.read()) notches += w.unit == engine::MouseScrollUnit::Pixel ? w.y / 40.0f : w.y;
    apply_orbit_wheel(next, notches);
    view.set_if_neq(next);
}

}  // namespace yeln_client::character_preview
