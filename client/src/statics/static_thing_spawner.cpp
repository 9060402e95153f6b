/*
 * Turns the placement records of a scene into entities under one root, and keeps the station
 * scene's buildings up to date. A pass first resolves and decodes the models the records name,
 * caching them by path, then goes through the records again to pose them, draw their segments, add
 * their lights and gather collision triangles. Segments either hang below their placement as
 * separate meshes or, with batching, are merged per material and spawned at the end. The scene
 * loader starts a pass through a queued command; a system repeats it when the building revision
 * changes, after removing the old roots. A second system turns the light cards towards the camera.
 */
#include "statics/static_thing_spawner.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

#include <engine/core/num.hpp>
#include <engine/log/log.hpp>
#include <fmt/format.h>
#include <yeln_sce/compact_placement.hpp>
#include <yeln_sce/placement_transform.hpp>
#include <yeln_thing/decoder.hpp>
#include <yeln_thing/static_thing_pivot.hpp>
#include <yeln_thing/static_thing_render_rules.hpp>
#include <yeln_thing/thing_rest_anchor.hpp>

#include "core/scene_mesh_identity.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/scene_lighting.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_point_light_grid.hpp"
#include "scene/scene_state.hpp"
#include "core/render_layers.hpp"
#include "statics/dds_images.hpp"
#include "statics/legacy_asset_paths.hpp"
#include "statics/static_mesh_data.hpp"
#include "statics/static_thing_placement.hpp"

namespace yeln_client::static_thing_spawner {

namespace {

constexpr std::string_view LOG = "yeln_client::static_thing_spawner";

namespace render_rules = yeln_thing::static_thing_render_rules;
namespace name_hash = yeln_archive::name_hash;
using legacy_asset_paths::ResolvedArchivePath;
using static_mesh_data::SegmentMeshData;
using static_mesh_data::SegmentMeshEntry;
using static_mesh_data::StaticMeshBatch;
using static_thing_placement::PlacedPose;
using static_thing_placement::StaticModelFacts;
using static_thing_placement::TerrainGround;
using yeln_thing::types::DecodedThingMesh;
using yeln_thing::types::DecodedThingSubmesh;

constexpr std::string_view LIGHT_FILES[] = {"LIGHTS\\LIGHT01.LIO", "LIGHTS\\LIGHT17.LIO"};

// One built-in station building. x and z are world coordinates, handed to station_record
// unchanged; the slot is added to LEGION_DEFAULT_ID_BASE to form the record's id, and the rotation
// becomes the record's orientation code.
struct DefaultStation {
    std::uint32_t slot;
    std::string_view model;
    std::uint16_t x, z;
    std::uint8_t rotation;
};
// The slots run from 1 to 9 without gaps, and is_legion_station_runtime_default recognises these
// buildings by exactly that id range. A new row therefore needs the range there widened as well.
constexpr DefaultStation DEFAULT_STATIONS[] = {
    {1, "m_hbl013", 76, 150, 3}, {2, "m_hbl021", 155, 77, 0}, {3, "m_hbl006", 178, 116, 0},
    {4, "m_hbl012", 70, 80, 0},  {5, "m_hbl014", 70, 110, 3}, {6, "m_hbl015", 70, 130, 3},
    {7, "m_hbl018", 105, 135, 0}, {8, "m_hbl022", 130, 105, 0}, {9, "m_hbl010", 130, 145, 0},
};

// Folds ASCII capitals of the text only, so the prefix must be given in lower case: "M_Light02"
// starts with "m_light", but a prefix "M_LIGHT" would match nothing. An empty prefix matches any
// text.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// When this is off, run leaves `light` empty and no attached light or card is made. The light
// submeshes stay out of the drawn segments all the same, because prepare_segments does not ask
// this flag.
bool mesh_attached_lights_on() { return static_mesh_data::env_flag("YELN_MESH_ATTACHED_LIGHTS", true); }

engine::RenderLayers scene_layers() {
    return engine::RenderLayers::of({render_layers::WORLD, render_layers::WATER_REFLECTION});
}

// The path's sibling with another four-character ending, by hash pair.
name_hash::HashPair sibling_pair(std::string_view path, std::string_view ending) {
    // The ending includes its dot, so four characters are cut and four are put in their place:
    // with ".STO", "HOUSE.XYZ" is hashed as "HOUSE" + ".STO". A path shorter than four characters
    // is kept whole and the ending is appended.
    const std::string_view stem = path.size() >= 4 ? path.substr(0, path.size() - 4) : path;
    return name_hash::compute_name_hash_pair_from_parts({stem, ending});
}

// Builds a record in the scene file's own integer units, so that station buildings take the same
// route through resolving, posing and spawning as records read from the file.
SceObjectPlacement station_record(std::string_view model, std::optional<std::uint32_t> folder, std::uint32_t id,
                                  float world_x, float world_z, std::uint8_t rotation,
                                  const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
    const auto& frame = terrain.world_config;
    const TerrainGround ground{&terrain.heightmap, terrain.height_offset, frame};
    const float s = frame.units_per_world_unit;
    // Sampled with the unmirrored world x, since the height lookup does its own mirroring; passing
    // the record's x would read the ground on the opposite side of the map.
    const float height = static_thing_placement::terrain_height_at_world_position(ground, world_x, world_z);
    SceObjectPlacement r;
    // The id also serves as definition id, which is part of the model key in run. Two stations
    // with the same model thus get separate path entries but still share one decoded model, as
    // models are cached by path.
    r.instance_id = id;
    r.definition_id = id;
    r.definition_name = std::string(model);
    r.folder_index = folder;
    // Record x runs against world x. With a frame from 0 to 256 and 10 units per world unit, world
    // x 76 is stored as 10 · (0 + 256 − 76) = 1800, while z 150 is stored as plain 1500. The
    // rounding saturates, so a value too large for 32 bits ends at the limit and does not wrap.
    r.x = engine::saturating_round<std::int32_t>(s * (frame.world_min + frame.world_max - world_x));
    r.y = engine::saturating_round<std::int32_t>(s * height);
    r.z = engine::saturating_round<std::int32_t>(s * world_z);
    r.orientation = rotation;
    return r;
}

// ---- per-model preparation -------------------------------------------------

struct PreparedModel {
    // Kept after the segments are built, because the collision and light passes read the raw
    // submeshes, which the segments leave out.
    DecodedThingMesh mesh;
    std::vector<SegmentMeshEntry> segments;
    StaticModelFacts facts;
    // Indices into mesh.submeshes, so that vector must not be reordered or shortened once they are
    // gathered.
    std::vector<std::size_t> collision_submeshes;
};

// Tells whether some submesh starts at its own corner instead of being centred on the origin. One
// matching submesh is enough. x from 0 to 24 with z from 0 to 6 qualifies; x from −12 to 12 does
// not, as it reaches below −0.5. The x here is the decoded one, before mirroring.
bool is_corner_origin(const DecodedThingMesh& mesh) {
    for (const auto& sub : mesh.submeshes) {
        // Submeshes with fewer positions than their vertex count promises are passed over, which
        // keeps the reads below in bounds. The product is taken in 64 bits so that a huge count
        // cannot wrap round to a small one and slip through.
        if (sub.vertex_count == 0 || sub.positions.size() < std::uint64_t{3} * sub.vertex_count) continue;
        float min_x = std::numeric_limits<float>::max(), max_x = std::numeric_limits<float>::lowest();
        float min_z = min_x, max_z = max_x;
        for (std::uint32_t v = 0; v < sub.vertex_count; ++v) {
            const float x = sub.positions[3 * std::size_t{v}], z = sub.positions[3 * std::size_t{v} + 2];
            min_x = std::min(min_x, x), max_x = std::max(max_x, x);
            min_z = std::min(min_z, z), max_z = std::max(max_z, z);
        }
        // Both axes are tested differently: x merely may not begin below −0.5, while z has to
        // begin within half a unit of zero. An extent of 20 on either axis is required, so small
        // props do not count as corner-origin models.
        if (min_x >= -0.5f && std::abs(min_z) <= 0.5f && (max_x - min_x >= 20.0f || max_z - min_z >= 20.0f))
            return true;
    }
    return false;
}

// Splits a model into the pieces that are drawn, one per usable material segment, in submesh
// order. The mesh asset is added here once and shared by the placements; the vertex data is kept
// beside it for draping, batching and measuring.
std::vector<SegmentMeshEntry> prepare_segments(const DecodedThingMesh& mesh, std::string_view model_path,
                                               engine::Assets<engine::Mesh>& meshes) {
    std::vector<SegmentMeshEntry> out;
    // Counted before the filtering loop because the collision-platform rule needs to know whether
    // the model has more than one renderable submesh, which cannot be told while looking at a
    // single one.
    const auto renderable = std::count_if(mesh.submeshes.begin(), mesh.submeshes.end(), [](const auto& s) {
        return render_rules::is_renderable_static_thing_submesh(s.name);
    });
    const auto add = [&](SegmentMeshData data, const DecodedThingSubmesh& sub, std::optional<std::string> texture) {
        auto handle = meshes.add(data.to_mesh());
        out.push_back(SegmentMeshEntry{std::move(data), sub.name, std::move(texture), std::move(handle)});
    };
    for (const auto& sub : mesh.submeshes) {
        if (!render_rules::is_renderable_static_thing_submesh(sub.name) ||
            render_rules::should_exclude_collision_platform(sub.name, sub.triangle_count, renderable > 1) ||
            render_rules::should_exclude_light_submesh(sub.name) ||
            is_mesh_attached_light_submesh_name(sub.name, model_path))
            continue;
        // Remembers the output size so that the code after the loop can tell whether this submesh
        // produced anything.
        const std::size_t before = out.size();
        for (const auto& segment : sub.material_segments) {
            if (segment.index_count == 0) continue;
            if (auto data = static_mesh_data::thing_segment_to_engine(sub, segment.index_start, segment.index_count))
                add(std::move(*data), sub, segment.texture_name);
        }
        // The fallback: when no material segment gave geometry, the submesh is drawn as one piece
        // over its full index range, with the first sanitized texture token or none. Without the
        // check a submesh with working segments would be drawn twice.
        if (out.size() != before) continue;
        if (auto data = static_mesh_data::thing_segment_to_engine(sub, 0, sub.index_count)) {
            const auto tokens = static_mesh_data::sanitize_texture_tokens(sub.texture_tokens);
            std::optional<std::string> token;
            if (!tokens.empty()) token = std::string(tokens.front());
            add(std::move(*data), sub, std::move(token));
        }
    }
    return out;
}

std::optional<PreparedModel> prepare_model(const yeln_archive::catalog::LpqCatalog& catalog,
                                           const ResolvedArchivePath& path, engine::Assets<engine::Mesh>& meshes) {
    // Models with an animation beside them are the animated things' to place.
    if (catalog.has_file_by_hash_pair(sibling_pair(path.path, ".ACT"))) return std::nullopt;
    // Here and below, a file that cannot be read or decoded gives no model. run stores that empty
    // result too, so the work is not repeated for the model's other placements, and those are
    // counted as skipped.
    auto bytes = catalog.read_file_by_hash_pair(path.hash_pair);
    if (!bytes) return std::nullopt;
    auto decoded = yeln_thing::decoder::decode_thing_mesh(*bytes);
    if (!decoded) return std::nullopt;
    PreparedModel model;
    model.mesh = std::move(*decoded);
    auto& facts = model.facts;
    facts.header_word_a = model.mesh.header_value_a;
    facts.header_word_b = model.mesh.header_value_b;
    facts.has_sto_sibling = catalog.has_file_by_hash_pair(sibling_pair(path.path, ".STO"));
    facts.corner_origin = is_corner_origin(model.mesh);
    const auto anchor = yeln_thing::thing_rest_anchor::compute_thing_rest_anchor(model.mesh);
    facts.rest_anchor = {anchor[0], anchor[1], anchor[2]};
    const auto pivot = yeln_thing::static_thing_pivot::compute_static_thing_pivot(model.mesh);
    facts.pivot = glm::vec3(pivot[0], pivot[1], pivot[2]);
    for (std::size_t i = 0; i < model.mesh.submeshes.size(); ++i) {
        const auto& name = model.mesh.submeshes[i].name;
        // Accumulates over the submeshes: a single repeat submesh sets the fact for the whole
        // model, and later names cannot clear it.
        facts.has_repeat_submeshes |= yeln_sce::compact_placement::is_compact_thing_repeat_submesh_name(name);
        if (render_rules::is_collision_platform_submesh_name(name)) model.collision_submeshes.push_back(i);
    }
    // Must come after the mesh has moved into the model, since it reads the mesh from there.
    model.segments = prepare_segments(model.mesh, path.path, meshes);
    return model;
}

// ---- materials ----------------------------------------------------------------

// texture path, has image, preserve colour, alpha class (the always-set flag of
// the key adds nothing to equality and is left out).
using MaterialKey = std::tuple<std::optional<std::string>, bool, bool, std::uint8_t>;

// Values that stay the same for a whole pass. run fills them before the first material is built;
// because fog and lighting cannot differ between two materials of one pass, MaterialKey does not
// need to hold them.
struct SceneInputs {
    engine::Handle<engine::Image> white;
    bool batching = false;
    bool classify = true;
    std::optional<scene_lighting::FogSettings> fog;
    gpu_animated_thing_material::SceneLightingUniforms lighting;
};

// The sign of `cutoff` chooses the alpha mode: negative blends, zero is opaque, positive is a mask
// with that threshold. material_for passes −1, 0 or 0.3. The same number goes to the shader in the
// last component of fog_params, with or without fog.
SceneMeshMaterial build_material(const SceneInputs& in, std::optional<engine::Handle<engine::Image>> image,
                                 bool preserve, float cutoff) {
    SceneMeshMaterial m;
    auto& u = m.uniform;
    // Without an image the surface becomes a flat grey: the white pixel texture is bound in its
    // place and the base colour supplies the tint.
    u.base_color = image ? glm::vec4(1.0f) : glm::vec4(0.6f, 0.6f, 0.65f, 1.0f);
    m.color_texture = image ? *image : in.white;
    if (in.fog) {
        u.fog_color = {in.fog->color, 1.0f};
        u.fog_params = {1.0f, in.fog->start, in.fog->end, cutoff};
    } else {
        u.fog_color = glm::vec4(0.0f);
        u.fog_params = {0.0f, 0.0f, 1.0f, cutoff};
    }
    auto& l = u.lighting;
    // Preserving the colour means full ambient, no sun and the unlit flag together, so the texture
    // is shown at its own brightness whatever the scene's light is.
    l.ambient = preserve ? glm::vec3(1.0f) : in.lighting.ambient;
    l.unlit = preserve ? 1.0f : 0.0f;
    l.diffuse = preserve ? glm::vec3(0.0f) : in.lighting.diffuse;
    l.light_dir = in.lighting.light_dir;
    // No point-light grid: static meshes take the sun and ambient only, so
    // neither the scene's local lights nor the lamps spawned here light them.
    l.scene_world_min = 0.0f;
    l.scene_world_size = 0.0f;
    l.scene_point_light_grid = glm::vec4(0.0f);
    m.alpha_mode = cutoff < 0.0f   ? engine::AlphaMode::Blend
                   : cutoff > 0.0f ? engine::AlphaMode::Mask
                                   : engine::AlphaMode::Opaque;
    m.double_sided = true;
    return m;
}

// Both fields stay empty when the texture could not be read or converted. That entry is cached
// like any other, so a broken texture is tried once per pass.
struct TextureEntry {
    std::optional<engine::Handle<engine::Image>> image;
    std::optional<dds_images::TextureAlphaClass> alpha_class;
};

// ---- one call -----------------------------------------------------------------

struct Spawner {
    // The spawning function initialises the first five members by position, so their order must
    // not change and new members belong after them. The references are borrowed for the duration
    // of the call.
    engine::Commands& commands;
    StaticThingAssets& assets;
    const yeln_archive::catalog::LpqCatalog& catalog;
    const StaticThingScene& scene;
    TerrainGround ground;
    StaticSpawnSummary summary;
    SceneInputs inputs;
    // Set at the start of run; empty when attached lights are switched off or no light asset could
    // be loaded. spawn_lights dereferences it, so callers test it first.
    std::optional<yeln_sce::scene_light::SceneLightAsset> light;
    engine::Entity root{};
    glm::vec3 root_translation{0.0f};

    std::map<std::string, TextureEntry> textures;
    std::map<MaterialKey, engine::Handle<SceneMeshMaterial>> materials;
    // The material handle is stored next to the batch, because by the time the batches are spawned
    // only the key and this entry are at hand.
    std::map<MaterialKey, std::pair<engine::Handle<SceneMeshMaterial>, StaticMeshBatch>> batches;
    // Collision triangles in world space, moved into a resource at the end of the pass.
    std::vector<std::array<glm::vec3, 3>> triangles;

    // The returned reference remains valid while further textures are added, as std::map does not
    // move its nodes.
    const TextureEntry& texture(const ResolvedArchivePath& path) {
        if (auto it = textures.find(path.path); it != textures.end()) return it->second;
        TextureEntry entry;
        if (auto bytes = catalog.read_file_by_hash_pair(path.hash_pair)) {
            if (auto converted =
                    dds_images::dds_to_engine_image_with_class(*bytes, assets.images, {&catalog, path.path})) {
                entry.image = std::move(converted->first);
                entry.alpha_class = converted->second;
            }
        }
        return textures.emplace(path.path, std::move(entry)).first->second;
    }

    // Finds or creates the material for one segment. The key is returned along with the handle,
    // since draw_segments files its batches under the same key and segments that share a material
    // then end in one batch.
    std::pair<MaterialKey, engine::Handle<SceneMeshMaterial>> material_for(const SegmentMeshEntry& entry,
                                                                           std::string_view model_path,
                                                                           std::uint32_t variant) {
        const std::optional<std::string_view> token =
            entry.texture_token ? std::optional<std::string_view>(*entry.texture_token) : std::nullopt;
        const auto path = legacy_asset_paths::resolve_texture_path(catalog, model_path, token, variant);
        std::optional<engine::Handle<engine::Image>> image;
        bool opaque_texture = true;
        if (path) {
            const TextureEntry& t = texture(*path);
            image = t.image;
            // A missing class counts as opaque, so an image gets a mask only on positive evidence
            // of transparency. This matters while classification is on; with it off, the image is
            // masked without regard to the class.
            opaque_texture = !t.alpha_class || *t.alpha_class == dds_images::TextureAlphaClass::Opaque;
        }
        // The two values change together: 0 goes with class 0, 0.3 with class 1 and −1 with class
        // 2. The key holds the class and not the cutoff, so a new cutoff needs its own class or it
        // would receive another segment's cached material.
        float cutoff = 0.0f;
        std::uint8_t alpha_class = 0;
        // The order decides which rule wins: a forced opaque model keeps the zeros above even if
        // it is also listed as translucent, and both model rules go before what the texture
        // suggests.
        if (static_mesh_data::should_force_opaque_static_mesh(model_path)) {
        } else if (static_mesh_data::is_authored_translucent_static_mesh(model_path)) {
            cutoff = -1.0f, alpha_class = 2;
        } else if (image && (!inputs.classify || !opaque_texture)) {
            cutoff = 0.3f, alpha_class = 1;
        }
        const bool preserve = static_mesh_data::should_preserve_static_mesh_texture_color(model_path);
        // The path alone is not enough, because a texture that resolves but fails to load gives a
        // path without an image. Such a segment gets the grey look, and the flag records that.
        MaterialKey key{path ? std::optional<std::string>(path->path) : std::nullopt, image.has_value(), preserve,
                        alpha_class};
        if (auto it = materials.find(key); it != materials.end()) return {std::move(key), it->second};
        auto handle = assets.scene_materials.add(build_material(inputs, image, preserve, cutoff));
        materials.emplace(key, handle);
        return {std::move(key), std::move(handle)};
    }

    // Appends the triangles of the model's collision platforms, put through the same pose as the
    // visible mesh. These submeshes are read from the decoded model directly and need not be among
    // the drawn segments.
    void collect_triangles(const PreparedModel& model, const PlacedPose& pose) {
        for (const std::size_t index : model.collision_submeshes) {
            const auto& sub = model.mesh.submeshes[index];
            const std::size_t vertices = sub.positions.size() / 3;
            for (std::uint64_t t = 0; t < sub.triangle_count; ++t) {
                // Stops at the first triangle whose indices are incomplete. With 3 triangles
                // declared but 8 indices stored, t = 2 would need index 8, so two triangles are
                // taken.
                if (3 * t + 2 >= sub.indices.size()) break;
                std::array<glm::vec3, 3> tri;
                bool inside = true;
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::size_t v = sub.indices[3 * t + k];
                    if (v >= vertices) {
                        inside = false;
                        break;
                    }
                    // The decoded x is negated before the pose is applied, as for the light
                    // centres below; leaving it out would mirror the platforms against their
                    // model.
                    const glm::vec3 p{-sub.positions[3 * v], sub.positions[3 * v + 1], sub.positions[3 * v + 2]};
                    tri[k] = pose.world_point(root_translation, p);
                }
                // An index past the positions only comes from a damaged file: that triangle is left out.
                if (inside) triangles.push_back(tri);
            }
        }
    }

    // Adds one point light at the middle of each light submesh, and a card there when cards are
    // enabled. Requires `light` to be set.
    void spawn_lights(const PreparedModel& model, std::string_view model_path, std::string_view model_name,
                      const PlacedPose& pose, std::uint32_t variant) {
        const MeshAttachedLightSpec light_values = mesh_attached_light_spec(*light);
        for (const auto& sub : model.mesh.submeshes) {
            if (!is_mesh_attached_light_submesh_name(sub.name, model_path)) continue;
            engine::log::println(fmt::format("[LIGHTING] Found m_light submesh {} in static mesh {}", sub.name,
                                             model_name));
            // The submesh has been logged as found by now, so a "Found" line without a following
            // "Spawning" line points to one with missing vertices.
            if (sub.vertex_count == 0 || sub.positions.size() < std::uint64_t{3} * sub.vertex_count) continue;
            glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
            for (std::uint32_t v = 0; v < sub.vertex_count; ++v) {
                const glm::vec3 p(sub.positions[3 * std::size_t{v}], sub.positions[3 * std::size_t{v} + 1],
                                  sub.positions[3 * std::size_t{v} + 2]);
                lo = glm::min(lo, p), hi = glm::max(hi, p);
            }
            // The middle of the bounding box, not the average of the vertices, with x negated: x
            // from 2 to 6 gives −4.
            const glm::vec3 centre{-(lo.x + hi.x) / 2.0f, (lo.y + hi.y) / 2.0f, (lo.z + hi.z) / 2.0f};
            // A zero root is passed because the light is a child of the root, which adds its own
            // translation. Passing root_translation, as the collision triangles do, would apply it
            // twice. The logged position is therefore relative to the root too.
            const glm::vec3 at = pose.world_point(glm::vec3(0.0f), centre);
            engine::log::println(fmt::format("[LIGHTING] Spawning mesh-attached light billboard for {} at position "
                                             "({:.3}, {:.3}, {:.3})",
                                             model_name, at.x, at.y, at.z));
            const auto& lv = light_values;
            commands.spawn(engine::PointLight{{lv.color.r, lv.color.g, lv.color.b, 1.0}, lv.intensity, lv.range},
                           engine::Transform::from_translation(at), engine::Visibility::Inherited,
                           engine::ChildOf{root});
            ++summary.point_lights;
            if (should_spawn_mesh_attached_light_card()) spawn_card(sub, model_path, at, variant);
        }
    }

    // Counts a card only if one was really spawned; a missing texture or unusable geometry leaves
    // the light without a card.
    void spawn_card(const DecodedThingSubmesh& sub, std::string_view model_path, glm::vec3 at, std::uint32_t variant) {
        if (spawn_mesh_attached_light_card(commands, catalog,
                                           LightCardStores{assets.meshes, assets.standard_materials, assets.images},
                                           sub, model_path, at, variant, root))
            ++summary.light_cards;
    }

    // Draws the segments this placement shows. Unbatched ones become children of the pivot entity,
    // whose ancestors supply the pose; batched ones have the pose matrix applied as they are
    // merged, and the pivot stays without children.
    void draw_segments(const PreparedModel& model, std::string_view model_path,
                       const static_thing_placement::StaticPlacement& placed, std::uint32_t variant,
                       engine::Entity pivot) {
        const std::optional<std::string_view> repeat =
            placed.repeat_name ? std::optional<std::string_view>(*placed.repeat_name) : std::nullopt;
        // Relative to the root. Both draping and batching use it, and the batches are children of
        // the root, so the root's translation must not be in it.
        const glm::mat4 matrix = placed.pose.matrix();
        for (const auto& entry : model.segments) {
            if (!static_mesh_data::passes_repeat_submesh_filter(entry.submesh_name, repeat)) continue;
            auto [key, material] = material_for(entry, model_path, variant);
            std::optional<SegmentMeshData> conformed;
            // A flat cover is bent to the ground under this very placement, so it needs its own
            // copy of the vertices and cannot use the shared mesh.
            if (placed.flat_ground_cover)
                conformed = static_thing_placement::terrain_conform_ground_plane_mesh(
                    entry.data, matrix, root_translation, placed.ground_height, ground);
            const SegmentMeshData& data = conformed ? *conformed : entry.data;
            if (inputs.batching) {
                auto it = batches.find(key);
                if (it == batches.end()) it = batches.emplace(key, std::pair{material, StaticMeshBatch{}}).first;
                // Segments the batch does not accept are left out of the count, so
                // combined_segments tells how many really went in.
                if (it->second.second.push(data, matrix)) ++summary.combined_segments;
                continue;
            }
            auto mesh = conformed ? assets.meshes.add(conformed->to_mesh()) : entry.mesh;
            commands.spawn(engine::Mesh3d{std::move(mesh)}, engine::MeshMaterial3d<SceneMeshMaterial>{material},
                           engine::Transform{}, engine::Visibility::Inherited, scene_layers(),
                           engine::NotShadowCaster{}, engine::NotShadowReceiver{}, engine::ChildOf{pivot});
        }
    }

    // Spawns one mesh per material with an identity transform, as the vertices already stand
    // relative to the root. The vertex data is moved out of the batches, so this can run once per
    // pass.
    void spawn_batches() {
        for (auto& [key, entry] : batches) {
            auto& [material, batch] = entry;
            if (batch.data.positions.empty()) continue;
            commands.spawn(engine::Mesh3d{assets.meshes.add(std::move(batch).into_mesh())},
                           engine::MeshMaterial3d<SceneMeshMaterial>{material}, engine::Transform{},
                           engine::Visibility::Inherited, scene_layers(), engine::NotShadowCaster{},
                           engine::NotShadowReceiver{}, engine::ChildOf{root});
            ++summary.material_batches;
        }
    }

    void count_materials() {
        // The total comes from the map, while the counts below look up the stored assets; a handle
        // that no longer resolves is in the total but in none of the counts.
        summary.shared_materials = materials.size();
        for (const auto& [key, handle] : materials) {
            const SceneMeshMaterial* m = assets.scene_materials.get(handle);
            if (!m) continue;
            if (m->alpha_mode == engine::AlphaMode::Opaque)
                ++summary.opaque;
            else if (m->alpha_mode == engine::AlphaMode::Mask)
                ++summary.masked;
            else
                ++summary.blended;
            ++(m->double_sided ? summary.two_sided : summary.backface_cull);
        }
    }

    void run();
};

// Works in a fixed order: load the light, gather records, resolve and decode models, spawn the
// root, fill the inputs, place the records, then spawn batches and publish the collision
// triangles. Later steps depend on earlier ones, for instance material_for on `inputs` and
// children on `root`.
void Spawner::run() {
    if (mesh_attached_lights_on()) light = load_mesh_attached_light_asset(catalog);
    auto block = yeln_sce::object_placement::find_sce_object_placement_block(scene.scene_bytes);
    // A scene without a placement block ends here, before a root exists or spawned_root is set,
    // and station buildings are not added either.
    if (!block) return;
    std::vector<SceObjectPlacement> records = std::move(block->placements);
    // Station buildings go behind the scene's own records. The index in this list enters the
    // editor ids and the placement rules, so putting them in front would shift it for the records
    // from the file.
    if (scene.scene_id == LEGION_STATION_SCENE_ID) {
        auto stations = legion_station_placements(scene.legion_buildings, *scene.terrain);
        std::move(stations.begin(), stations.end(), std::back_inserter(records));
    }

    using ModelKey = std::tuple<std::string, std::uint32_t, std::optional<std::uint32_t>>;
    // Two levels of caching: this one maps what a record says to an archive path, the next maps
    // the path to the decoded model. Records with different names or folders that resolve to the
    // same file share one model.
    std::map<ModelKey, ResolvedArchivePath> paths;
    std::map<std::string, std::optional<PreparedModel>> models;
    for (const auto& r : records) {
        if (!r.definition_name || r.definition_name->empty()) continue;
        ModelKey key{*r.definition_name, r.definition_id, r.folder_index};
        if (paths.contains(key)) continue;
        auto path = legacy_asset_paths::resolve_mesh_path(catalog, *r.definition_name, r.folder_index);
        // An unresolved key gets no entry, and the placing loop takes the missing entry as its
        // sign to skip the record.
        if (!path) continue;
        if (!models.contains(path->path)) models.emplace(path->path, prepare_model(catalog, *path, assets.meshes));
        paths.emplace(std::move(key), std::move(*path));
    }
    summary.unique_meshes =
        std::count_if(models.begin(), models.end(), [](const auto& m) { return m.second.has_value(); });

    const auto& frame = scene.frame;
    // The root stands at the middle of the frame, shifted by half a unit on x and z: a frame from
    // 0 with size 256 puts it at (127.5, 0, 128.5). Placement poses are relative to this point, so
    // place_static_thing must be given the same vector.
    const float c = frame.world_min + frame.world_size / 2.0f;
    root_translation = {c - 0.5f, 0.0f, c + 0.5f};
    root = commands.spawn(StaticThingRoot{}, engine::Transform::from_translation(root_translation),
                          engine::Visibility::Inherited)
               .id();
    summary.spawned_root = true;
    summary.root = root;

    inputs.white = scene_mesh_material::white_pixel_texture(assets.images);
    // Scene "100" is batched regardless of the environment flag; elsewhere the flag decides and is
    // off by default.
    inputs.batching = scene.scene_id == "100" || static_mesh_data::env_flag("YELN_STATIC_MESH_BATCH", false);
    inputs.classify = static_mesh_data::env_flag("YELN_STATIC_MATERIAL_CLASSIFY", true);
    inputs.fog = scene_lighting::scene_fog_settings(*scene.terrain);
    inputs.lighting = gpu_animated_thing_material::scene_lighting_uniforms(scene.global_light);
    summary.batching = inputs.batching;
    std::optional<legacy_asset_paths::SceneMeshExclusion> exclusion;
    if (scene.scene_id == "10300") exclusion = legacy_asset_paths::SceneMeshExclusion{{"M_NAR007"}};
    const std::uint32_t scene_number = gm_mesh_editor::scene_mesh_scene_number(scene.scene_id);

    // Successful placements so far, counted by the name the scene uses and not by the resolved
    // path.
    std::map<std::string, std::uint32_t> instances;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const auto& r = records[index];
        // Nameless records are passed over without being counted as skipped, just as the first
        // loop ignored them.
        if (!r.definition_name || r.definition_name->empty()) continue;
        const std::string& name = *r.definition_name;
        // Must be built from the same three fields as in the first loop, or the lookup would miss.
        const auto path_it = paths.find(ModelKey{name, r.definition_id, r.folder_index});
        if (path_it == paths.end() || (exclusion && exclusion->should_exclude(path_it->second.path))) {
            ++summary.skipped;
            continue;
        }
        const std::string& model_path = path_it->second.path;
        const auto model_it = models.find(model_path);
        // A model that failed to load or has nothing to draw is skipped as a whole, so its
        // collision and light submeshes have no effect either.
        if (model_it == models.end() || !model_it->second || model_it->second->segments.empty()) {
            ++summary.skipped;
            continue;
        }
        const PreparedModel& model = *model_it->second;
        // The request carries count + 1, and the counter moves only after the placement succeeded.
        // If the first instance stands and the second is rejected, both the second and the third
        // ask as number 2, so the rules tied to instance numbers are not shifted by rejected
        // records.
        std::uint32_t& count = instances[name];
        static_thing_placement::PlacementRequest request{&r, model_path, name, scene.scene_id, index, count + 1};
        const auto placed =
            static_thing_placement::place_static_thing(request, model.facts, model.segments, root_translation, ground);
        if (!placed) {
            ++summary.skipped;
            continue;
        }
        ++count;
        // Of this transform just the texture variant is used; position and rotation come from
        // place_static_thing, which applies the model rules.
        const std::uint32_t variant =
            yeln_sce::placement_transform::create_placement_transform(r, frame).texture_variant;
        if (!model.collision_submeshes.empty()) collect_triangles(model, placed->pose);
        if (light && !model.mesh.submeshes.empty()) spawn_lights(model, model_path, name, placed->pose, variant);

        const std::optional<std::string_view> repeat =
            placed->repeat_name ? std::optional<std::string_view>(*placed->repeat_name) : std::nullopt;
        // Leaves out the pivot offset, which goes on the child entity below. Parent and child
        // together then give translation · rotation · scale · pivot offset, the same chain as
        // PlacedPose.
        engine::Transform transform;
        transform.translation = placed->pose.translation;
        transform.rotation = placed->pose.rotation;
        transform.scale = placed->pose.scale;
        // The entity the mesh editor works with. The base transform starts as a copy of the
        // entity's own, which keeps the original pose at hand after the entity has been moved.
        auto placement = commands.spawn(
            StaticThingPlacement{}, MeshNameTag{name},
            gm_mesh_editor::SceneMeshEditable{gm_mesh_editor::scene_mesh_id("static", index, r.definition_id, name),
                                              name, "static", scene_number},
            gm_mesh_editor::SceneMeshBaseTransform{transform}, transform, engine::Visibility::Inherited,
            engine::ChildOf{root});
        // The bounds take in the pivot offset because they sit on the placement entity, above the
        // pivot. Without any, the component is simply not added.
        if (auto bounds = static_mesh_data::segment_pick_bounds(model.segments, repeat,
                                                                               placed->pose.pivot_offset))
            placement.insert(std::move(*bounds));
        const engine::Entity pivot =
            commands
                .spawn(engine::Transform::from_translation(placed->pose.pivot_offset), engine::Visibility::Inherited,
                       engine::ChildOf{placement.id()})
                .id();
        draw_segments(model, model_path, *placed, variant, pivot);
        ++summary.spawned;
    }
    // Has to wait for the end of the loop, as any record may still add to a batch.
    if (inputs.batching) spawn_batches();

    count_materials();
    engine::log::eprintln(fmt::format("Static Things: {} spawned, {} skipped, {} unique meshes, {} shared materials",
                                      summary.spawned, summary.skipped, summary.unique_meshes,
                                      summary.shared_materials));
    engine::log::eprintln(fmt::format("[STATIC-MAT-DIAG] Opaque={} Masked={} Blended={} TwoSided={} BackfaceCull={}",
                                      summary.opaque, summary.masked, summary.blended, summary.two_sided,
                                      summary.backface_cull));
    if (inputs.batching)
        engine::log::eprintln(fmt::format("[STATIC-BATCH] Combined {} static segments into {} material batches",
                                          summary.combined_segments, summary.material_batches));
    summary.collision_triangles = triangles.size();
    // The resource is either replaced or removed, so platforms of an earlier scene do not linger
    // when this one has none.
    if (!triangles.empty()) {
        engine::log::eprintln(fmt::format("Collision Platforms: {} m_hd triangles collected", triangles.size()));
        commands.insert_resource(SceneCollisionPlatforms{std::move(triangles)});
    } else {
        commands.remove_resource<SceneCollisionPlatforms>();
    }
}

}  // namespace

// ---- light submeshes and cards -------------------------------------------------

bool spawn_mesh_attached_light_card(engine::Commands& commands, const yeln_archive::catalog::LpqCatalog& catalog,
                                    LightCardStores assets, const DecodedThingSubmesh& sub,
                                    std::string_view model_path, glm::vec3 at, std::uint32_t variant,
                                    engine::Entity parent) {
    // The name comes from the submesh's first texture token, else from its first material segment.
    // With neither there is no card. Each failure below also returns false before anything is
    // spawned, leaving the point light on its own.
    std::optional<std::string_view> name;
    if (!sub.texture_tokens.empty())
        name = sub.texture_tokens.front();
    else if (!sub.material_segments.empty() && sub.material_segments.front().texture_name)
        name = *sub.material_segments.front().texture_name;
    if (!name) return false;
    auto data = static_mesh_data::thing_segment_to_engine(sub, 0, sub.index_count);
    if (!data) return false;
    // `at` is already the centre of the submesh. Without centring, the vertices' own offset would
    // be added a second time and the card would swing around a distant point when it turns.
    data->center();
    const auto path = legacy_asset_paths::resolve_texture_path(catalog, model_path, name, variant);
    if (!path) return false;
    auto bytes = catalog.read_file_by_path(path->path);
    if (!bytes) return false;
    auto image = dds_images::dds_to_engine_light_card_image(*bytes, assets.images, {&catalog, path->path});
    if (!image) return false;
    // An additive, unlit and fogless surface seen from both sides: it adds its texture's colour to
    // what lies behind, and black parts of the texture vanish.
    engine::StandardMaterial material;
    material.base_color = glm::vec4(1.0f);
    material.base_color_texture = std::move(*image);
    material.unlit = true;
    material.alpha_mode = engine::AlphaMode::Add;
    material.cull_mode = engine::gpu::CullMode::None;
    material.fog_enabled = false;
    auto transform = engine::Transform::from_translation(at);
    // A fixed size for the card; the scale and rotation of the placement affect its position
    // alone, through `at`.
    transform.scale = glm::vec3(0.45f);
    // The local −x direction is the side that is turned to the camera. For the excluded model the
    // facing flag is false and the card keeps its spawned orientation.
    commands.spawn(engine::Mesh3d{assets.meshes.add(std::move(*data).into_mesh())},
                   engine::MeshMaterial3d<engine::StandardMaterial>{assets.standard_materials.add(std::move(material))},
                   transform,
                   MeshAttachedLightBillboard{{-1.0f, 0.0f, 0.0f}, !is_mesh_attached_light_excluded_mesh(model_path)},
                   engine::NotShadowCaster{}, engine::NotShadowReceiver{}, engine::Visibility::Inherited,
                   engine::ChildOf{parent});
    return true;
}

// For this one model, submeshes named like lights are not treated as such: spawn_lights makes
// nothing of them, and the matching test in prepare_segments does not drop them.
bool is_mesh_attached_light_excluded_mesh(std::string_view model_path) {
    return static_mesh_data::model_stem(model_path) == "M_HBD019";
}

bool is_mesh_attached_light_submesh_name(std::string_view submesh_name, std::string_view model_path) {
    return starts_with_ci(submesh_name, "m_light") && !is_mesh_attached_light_excluded_mesh(model_path);
}

// Affects the visible cards only; the point lights are still spawned when this is off.
bool should_spawn_mesh_attached_light_card() {
    return static_mesh_data::env_flag("YELN_MESH_ATTACHED_LIGHT_CARDS", true);
}

// Derives the light's colour, intensity and range from the asset, replacing unusable numbers on
// the way. The asset is wrapped in an otherwise default light object because the shared parameter
// function takes one.
MeshAttachedLightSpec mesh_attached_light_spec(const yeln_sce::scene_light::SceneLightAsset& light) {
    yeln_sce::scene_light::SceneLightObject object;
    object.light = light;
    const auto p = scene_point_light_grid::scene_light_parameters(object);
    // NaN is handled separately because std::clamp would hand it through.
    const auto clamp01 = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    const glm::vec3 c{clamp01(p.diffuse[0]), clamp01(p.diffuse[1]), clamp01(p.diffuse[2])};
    const float v = std::max({c.r, c.g, c.b});
    MeshAttachedLightSpec s;
    // A quarter of the own colour plus a warm share of the brightest channel. White becomes (1,
    // 0.94, 0.805); (1, 0.5, 0) has v = 1 and becomes (1, 0.815, 0.555). Black stays black.
    s.color = {0.25f * c.r + 0.75f * v, 0.25f * c.g + 0.69f * v, 0.25f * c.b + 0.555f * v, 1.0f};
    const float brightness = std::max(p.brightness[0], p.brightness[1]);
    // The larger brightness is held between 0.05 and 4 and then multiplied by 170000, so 1 gives
    // 170000 and the result lies between 8500 and 680000. NaN takes the lower limit.
    s.intensity = (std::isnan(brightness) ? 0.05f : std::clamp(brightness, 0.05f, 4.0f)) * 250000.0f * 0.68f;
    // Keeps the range above zero, also for NaN.
    s.range = std::isnan(p.range) ? 0.001f : std::max(p.range, 0.001f);
    return s;
}

std::optional<yeln_sce::scene_light::SceneLightAsset> load_mesh_attached_light_asset(
    const yeln_archive::catalog::LpqCatalog& catalog) {
    // The first file that can be read and decoded wins. A missing or damaged one is logged and the
    // next is tried; if none works, the pass runs without attached lights.
    for (const std::string_view path : LIGHT_FILES) {
        auto bytes = catalog.read_file_by_path(path);
        if (!bytes) {
            engine::log::println(fmt::format("[LIGHTING] Mesh-attached light asset {} not found in catalog: {}", path,
                                             bytes.error().message()));
            continue;
        }
        auto light = yeln_sce::scene_light::decode_lio_light(*bytes);
        if (!light) {
            engine::log::println(fmt::format("[LIGHTING] Failed to decode mesh-attached light asset {}: {}", path,
                                             light.error().message()));
            continue;
        }
        engine::log::println(fmt::format("[LIGHTING] Found mesh-attached light asset: {}", path));
        return *light;
    }
    return std::nullopt;
}

// The rotation that turns `axis` to the horizontal direction from card to camera. Height is
// ignored, so with a horizontal axis the card stays upright when the camera looks from above.
// Gives none when no direction can be formed.
std::optional<glm::quat> light_card_rotation(glm::vec3 axis, glm::vec3 card_position, glm::vec3 camera_position) {
    const glm::vec3 d = camera_position - card_position;
    const glm::vec3 h{d.x, 0.0f, d.z};
    const float len2 = h.x * h.x + h.z * h.z;
    // The limit equals a horizontal distance of 0.001: straight above or below the card there is
    // no usable direction. Written as a negated comparison so that NaN is turned away too.
    if (!(len2 > 1e-6f)) return std::nullopt;
    const glm::vec3 to = h / std::sqrt(len2);
    const float len_axis = glm::length(axis);
    if (!(len_axis > 0.0f)) return std::nullopt;
    const glm::vec3 from = axis / len_axis;
    const float cosine = glm::dot(from, to);
    // For opposite directions the formula at the end gives a quaternion of nearly zero length,
    // which cannot be normalised, so this case is taken out first.
    if (cosine < -0.999999f) {
        // Opposite directions: half a turn about any axis perpendicular to them.
        glm::vec3 ortho = glm::cross(from, glm::vec3(0.0f, 1.0f, 0.0f));
        if (glm::dot(ortho, ortho) < 1e-6f) ortho = glm::cross(from, glm::vec3(1.0f, 0.0f, 0.0f));
        return glm::angleAxis(glm::pi<float>(), glm::normalize(ortho));
    }
    const glm::vec3 cross = glm::cross(from, to);
    // Adding 1 to the cosine before normalising yields the half angle without trigonometry. From
    // (−1, 0, 0) to (0, 0, 1) the cosine is 0 and the cross product (0, 1, 0), giving (1, 0, 1, 0)
    // / √2, a quarter turn about y.
    return glm::normalize(glm::quat(1.0f + cosine, cross.x, cross.y, cross.z));
}

void update_mesh_attached_light_billboards(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const MeshAttachedLightBillboard&, const engine::GlobalTransform&, engine::Mut<engine::Transform>>
        cards) {
    const auto camera = cameras.single();
    if (!camera) return;
    const glm::vec3 eye = glm::vec3((*camera)->matrix[3]);
    for (auto [card, global, transform] : cards) {
        if (!card.face_camera) continue;
        // Worked out in world space but written as the local rotation. The two agree as long as
        // the card's ancestors are not rotated, which holds below the static root, as it carries a
        // translation alone. Without a result the card keeps its last rotation.
        const auto rotation = light_card_rotation(card.axis, glm::vec3(global.matrix[3]), eye);
        if (!rotation) continue;
        // Compares before asking for write access, so cards are not touched while the camera
        // stands still.
        if (transform->rotation != *rotation) transform.write().rotation = *rotation;
    }
}

// ---- legion station ---------------------------------------------------------------

bool is_legion_station_runtime_default(const SceObjectPlacement& placement) {
    return placement.instance_id >= LEGION_DEFAULT_ID_BASE + 1 && placement.instance_id <= LEGION_DEFAULT_ID_BASE + 9;
}

// Default buildings come first, then the runtime ones in the order given. Defaults take their ids
// from the slot, starting at base + 1, and always use folder 0; runtime ids start at their base
// itself and pass the building's folder hint on.
std::vector<SceObjectPlacement> legion_station_placements(std::span<const ResolvedLegionBuilding> runtime,
                                                          const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
    std::vector<SceObjectPlacement> out;
    out.reserve(std::size(DEFAULT_STATIONS) + runtime.size());
    for (const auto& d : DEFAULT_STATIONS)
        out.push_back(station_record(d.model, 0u, LEGION_DEFAULT_ID_BASE + d.slot, d.x, d.z, d.rotation, terrain));
    for (std::size_t i = 0; i < runtime.size(); ++i) {
        const auto& b = runtime[i];
        // Ids past the 32-bit range wrap, as the station never holds that many buildings.
        const auto id = static_cast<std::uint32_t>(LEGION_RUNTIME_ID_BASE + i);
        out.push_back(station_record(b.model_name, b.folder_hint, id, b.world_x, b.world_z, b.rotation_code, terrain));
    }
    return out;
}

// ---- spawning ------------------------------------------------------------------

StaticSpawnSummary spawn_static_thing_instances(engine::Commands& commands, StaticThingAssets assets,
                                                const yeln_archive::catalog::LpqCatalog& catalog,
                                                const StaticThingScene& scene) {
    // Without terrain nothing is spawned and an empty summary is returned; the code behind this
    // point dereferences the terrain freely.
    if (scene.terrain == nullptr) return {};
    Spawner spawner{commands, assets, catalog, scene, TerrainGround{&scene.terrain->heightmap,
                                                                    scene.terrain->height_offset, scene.frame}};
    spawner.run();
    return std::move(spawner.summary);
}

// ---- refresh and plugin -----------------------------------------------------

namespace {

// In seconds. The delay doubles with each failed read: 0.5, 1, 2, 4, 8, 16, then 30 from there on,
// as 32 is cut to the limit.
constexpr double FIRST_RETRY_DELAY = 0.5;
constexpr double LONGEST_RETRY_DELAY = 30.0;

// Copies the frame but only refers to the terrain, bytes, id and buildings, so these must outlive
// the returned scene. A terrain without a global light gives a null pointer.
StaticThingScene scene_of(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain,
                          std::span<const std::uint8_t> bytes, std::string_view scene_id,
                          std::span<const ResolvedLegionBuilding> buildings) {
    return StaticThingScene{bytes, scene_id, terrain.world_config, &terrain,
                            terrain.global_light ? &*terrain.global_light : nullptr, buildings};
}

}  // namespace

// Respawns the static things of the station scene when the building revision is no longer the one
// last applied. The revision is marked as applied at the end, so an attempt that could not go
// through is taken up again in a later run.
void refresh_legion_station_buildings(engine::Commands commands, engine::Res<LegionStationBuildingState> state,
                                      engine::ResMut<LegionBuildingRefreshState> refresh,
                                      engine::ResOpt<scene_loader::SceneTerrain> scene,
                                      engine::ResOpt<scene_state::DurizIrirCatalog> catalog,
                                      engine::Res<engine::Time<>> time, StaticThingStores stores,
                                      engine::Query<engine::Entity, engine::With<StaticThingRoot>> roots) {
    if (state->revision == refresh->applied_revision) return;
    // The scene or archives are not there yet. Nothing is recorded, so the change remains pending.
    if (!scene || !catalog || !catalog->archives) return;
    const std::string scene_id = scene_state::scene_id_from_path(scene->scene_path);
    // In another scene there is nothing to redraw, and the revision can be marked as done: loading
    // the station scene later reads the building list from the resource directly.
    if (scene_id != LEGION_STATION_SCENE_ID) {
        auto& r = refresh.write();
        r.applied_revision = state->revision;
        r.failed_path.reset();
        return;
    }
    const double now = time->elapsed_secs_f64();
    // The waiting time belongs to one path. If another scene file is current by now, it is read at
    // once and starts its own delay on failure.
    const bool retrying = refresh->failed_path == scene->scene_path;
    if (retrying && now < refresh->retry_at) return;
    // Read before the old roots are removed, so a failed read leaves the present buildings
    // standing.
    auto bytes = catalog->archives->read_file_by_path(scene->scene_path);
    if (!bytes) {
        // A failing read would repeat every frame: warn once per path, retry with back-off.
        auto& r = refresh.write();
        if (!retrying) {
            engine::log::warn(LOG, "Could not refresh Legion station buildings path={}", scene->scene_path);
            r.failed_path = scene->scene_path;
            r.retry_delay = FIRST_RETRY_DELAY;
        } else {
            r.retry_delay = std::min(r.retry_delay * 2.0, LONGEST_RETRY_DELAY);
        }
        r.retry_at = now + r.retry_delay;
        return;
    }
    // Queued ahead of the new spawns. The query sees the roots from before this run, so the new
    // root cannot be caught by it.
    for (const engine::Entity root : roots) commands.entity(root).try_despawn();
    spawn_static_thing_instances(commands,
                                 StaticThingAssets{stores.meshes.write(), stores.scene_materials.write(),
                                                   stores.standard_materials.write(), stores.images.write()},
                                 *catalog->archives, scene_of(scene->terrain, *bytes, scene_id, state->buildings));
    // Clearing the failed path ends the back-off, so a later failure warns again and starts from
    // the shortest delay.
    auto& r = refresh.write();
    r.applied_revision = state->revision;
    r.failed_path.reset();
}

void plugin(engine::App& app) {
    app.init_resource<engine::Assets<engine::Mesh>>();
    app.init_resource<engine::Assets<SceneMeshMaterial>>();
    app.init_resource<engine::Assets<engine::StandardMaterial>>();
    app.init_resource<engine::Assets<engine::Image>>();
    app.init_resource<LegionStationBuildingState>();
    app.init_resource<LegionBuildingRefreshState>();
    app.add_systems(engine::Update, update_mesh_attached_light_billboards);
    app.add_systems(engine::Update, refresh_legion_station_buildings);
    // Must stand before the lookup on the next line, whose result is dereferenced without a test.
    app.init_resource<scene_loader::SceneLoaderSeams>();
    auto& seams = *app.world().get_resource_mut<scene_loader::SceneLoaderSeams>();
    // The load and the catalog outlive the queued command: it is applied
    // before the loader's next stage.
    seams.spawn_static_thing_instances = [](engine::Commands& commands, const yeln_archive::catalog::LpqCatalog& catalog,
                                            const scene_loader::PreparedSceneLoad& load) {
        // The work is put off into a command because it needs the world itself, for the building
        // list and the asset stores, and the caller supplies just `commands`.
        commands.queue([load = &load, catalog = &catalog](engine::World& world) {
            // May be absent, in which case the pass runs with an empty building list and the
            // station shows its defaults.
            const auto* legion = world.get_resource<LegionStationBuildingState>();
            const std::span<const ResolvedLegionBuilding> buildings =
                legion ? std::span<const ResolvedLegionBuilding>(legion->buildings) : std::span<const ResolvedLegionBuilding>{};
            const StaticThingScene scene = scene_of(load->terrain, load->scene_bytes, load->scene_id, buildings);
            // A queue of its own, applied at the end of this command, so the spawned entities
            // exist when the command returns and do not wait for the outer queue.
            engine::CommandQueue queue;
            engine::Commands deferred(world, queue);
            spawn_static_thing_instances(
                deferred,
                StaticThingAssets{*world.get_resource_mut<engine::Assets<engine::Mesh>>(),
                                  *world.get_resource_mut<engine::Assets<SceneMeshMaterial>>(),
                                  *world.get_resource_mut<engine::Assets<engine::StandardMaterial>>(),
                                  *world.get_resource_mut<engine::Assets<engine::Image>>()},
                *catalog, scene);
            queue.apply(world);
        });
    };
}

}  // namespace yeln_client::static_thing_spawner
