/*
 * Turns cached tree geometry and a list of placements into drawable entities under one root. A
 * call first builds meshes and materials per tree name, then creates the root, then walks the
 * placements. With batching off a placement spawns its own entities; with batching on its vertices
 * are transformed and gathered by part and name, and the gathered meshes are spawned at the end.
 * The tables and counters for this live in one object that lasts for a single call. The plugin
 * connects loading and spawning to the scene loader.
 */
#include "statics/tree_spawner.hpp"

#include <algorithm>
#include <cmath>

#include <array>
#include <map>
#include <string>

#include <engine/core/env.hpp>
#include <engine/log/log.hpp>
#include <engine/render/camera.hpp>
#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "scene/scene_point_light_grid.hpp"
#include "scene/terrain_water.hpp"
#include "core/render_layers.hpp"
#include "statics/static_mesh_data.hpp"
#include "statics/static_thing_placement.hpp"

namespace yeln_client::tree_spawner {

namespace {

// Reads a vertex stream that may be shorter than the positions, so a missing entry becomes the
// fallback instead of a read past the end.
template <class T>
T at_or(const std::vector<T>& v, std::size_t i, T fallback) {
    return i < v.size() ? v[i] : fallback;
}

// n / |n|, or zero when 1 / |n| is not a finite positive number.
glm::vec3 unit_or_zero(glm::vec3 n) {
    // (3, 0, 4) gives inv 0.2 and the result (0.6, 0, 0.8). A zero vector makes inv infinite, and
    // one whose squared length overflows makes it 0, so both end as zero rather than NaN.
    const float inv = 1.0f / std::sqrt(glm::dot(n, n));
    return std::isfinite(inv) && inv > 0.0f ? n * inv : glm::vec3(0.0f);
}

}  // namespace

// Colours and tangents go in only when they are asked for and present, so a part without them
// yields a mesh lacking those attributes.
engine::Mesh DurizIrirMeshData::to_mesh(bool with_tangents, bool with_colors) const {
    engine::Mesh mesh(engine::MeshTopology::TriangleList);
    mesh.insert_positions(positions);
    mesh.insert_normals(normals);
    mesh.insert_uvs(uvs);
    if (with_colors && !colors.empty()) mesh.insert_colors(colors);
    if (with_tangents && !tangents.empty()) mesh.insert_tangents(tangents);
    mesh.set_indices(indices);
    return mesh;
}

// A part without indices or without positions gives nothing, so callers can treat a returned value
// as having both.
std::optional<DurizIrirMeshData> mesh_part_to_data(const yeln_durizirir::sdk_mesh::MergedMeshPart& part) {
    if (part.indices.empty() || part.positions.empty()) return std::nullopt;
    return DurizIrirMeshData{static_cast<const TreeVertexStreams&>(part), part.baked_mesh_leaf};
}

// Appends one placed copy of a tree part. Both refusals come before the first write, so a false
// result leaves the batch as it was.
bool DurizIrirMeshBatch::push_transformed(const DurizIrirMeshData& data, const engine::Transform& transform,
                                          TreePartKind kind) {
    const std::size_t count = data.positions.size();
    const auto base = static_mesh_data::batch_index_base(positions.size(), count);
    if (!base) return false;
    // An index at or past this piece's vertex count would, once the base is added, point into
    // vertices of whichever piece is appended next.
    if (std::any_of(data.indices.begin(), data.indices.end(), [&](std::uint32_t i) { return i >= count; }))
        return false;

    // Rotation times scale, without the translation, because normals must not be moved by it.
    const glm::mat3 m = glm::mat3_cast(transform.rotation) * glm::mat3(glm::vec3(transform.scale.x, 0, 0),
                                                                       glm::vec3(0, transform.scale.y, 0),
                                                                       glm::vec3(0, 0, transform.scale.z));
    const glm::vec3 t = transform.translation;
    // Inverse transpose from the cofactors; a singular matrix gives zero normals.
    const float det = glm::determinant(m);
    // A zero scale on one axis makes the determinant 0, and dividing the cofactors by it would
    // spread infinities or NaN into the normals. For a plain scale of 2 the determinant is 8 and
    // the cofactors are 4, giving 0.5 on the diagonal; the length is put right later by
    // unit_or_zero.
    const bool invertible = det != 0.0f && std::isfinite(det);
    const glm::mat3 normal_matrix =
        invertible ? glm::mat3(glm::cross(m[1], m[2]) / det, glm::cross(m[2], m[0]) / det,
                               glm::cross(m[0], m[1]) / det)
                   : glm::mat3(0.0f);
    // The magnitude is used so that a negative scale cannot flip the sign of a card's width or
    // height.
    const float sx = std::fabs(transform.scale.x);

    positions.reserve(positions.size() + count);
    normals.reserve(normals.size() + count);
    uvs.reserve(uvs.size() + count);
    colors.reserve(colors.size() + count);
    tangents.reserve(tangents.size() + count);
    // Whatever branch is taken, a vertex adds one entry to each of the five streams. They must
    // stay equally long, since one index addresses them together.
    for (std::size_t i = 0; i < count; ++i) {
        const glm::vec3 p = data.positions[i];
        const glm::vec3 n = at_or(data.normals, i, glm::vec3(0, 1, 0));
        const glm::vec4 a = at_or(data.colors, i, glm::vec4(0.0f));
        const glm::vec4 b = at_or(data.tangents, i, glm::vec4(0.0f));
        const glm::vec2 uv = at_or(data.uvs, i, glm::vec2(0.0f));
        if (kind == TreePartKind::CardLeaf) {
            // The card centre moves; width and height grow with the scale.
            positions.push_back(m * p + t);
            // For cards the normal slot holds width and height in x and y. A width of 2 under a
            // scale of -0.5 becomes 1; z passes through unscaled.
            normals.emplace_back(n.x * sx, n.y * sx, n.z);
            colors.push_back(a);
            tangents.push_back(b);
        } else if (kind == TreePartKind::MeshLeaf && data.baked_mesh_leaf) {
            // The leaf orientation and centre the shader would apply, baked in.
            const glm::vec3 third = i < data.tangents.size() ? glm::vec3(b) : glm::vec3(0, 0, 1);
            // Projects the vertex onto three axes taken from its normal and tangent. A vertex
            // without a tangent uses (0, 0, 1), as the zero fallback would flatten the leaf. The
            // colour's xyz is the leaf centre and is added before the tree's own transform.
            const glm::vec3 leaf(glm::dot(p, n), -glm::dot(p, glm::cross(n, third)), glm::dot(p, third));
            positions.push_back(m * (leaf + glm::vec3(a)) + t);
            // These values make the projection above an identity: with normal (1, 0, 0) and
            // tangent (0, 0, 1) it returns p itself, and a zero centre adds nothing. A shader
            // doing the same steps therefore leaves the baked vertex in place. The colour's w is
            // kept.
            normals.emplace_back(1, 0, 0);
            colors.emplace_back(0, 0, 0, a.w);
            tangents.emplace_back(0, 0, 1, 0);
        } else {
            // Branches, fronds and mesh leaves without the baked flag take this ordinary path.
            positions.push_back(m * p + t);
            normals.push_back(invertible ? unit_or_zero(normal_matrix * n) : glm::vec3(0.0f));
            // The colour's xyz is treated as a point and moves with the vertex, while w is passed
            // on. A vertex without a colour starts from zero and so ends up with the translation.
            colors.emplace_back(m * glm::vec3(a) + t, a.w);
            tangents.push_back(b);
        }
        uvs.push_back(uv);
    }
    indices.reserve(indices.size() + data.indices.size());
    // Indices are local to the piece and are shifted to where its vertices begin: with a base of
    // 100 the triangle 0, 1, 2 becomes 100, 101, 102.
    for (const std::uint32_t i : data.indices) indices.push_back(i + *base);
    return true;
}

// Works on an expiring batch because the indices are moved out. Colours need no emptiness check
// here, since push_transformed pads that stream to the vertex count.
engine::Mesh DurizIrirMeshBatch::into_mesh(bool with_tangents) && {
    engine::Mesh mesh(engine::MeshTopology::TriangleList);
    mesh.insert_positions(positions);
    mesh.insert_normals(normals);
    mesh.insert_uvs(uvs);
    mesh.insert_colors(colors);
    if (with_tangents) mesh.insert_tangents(tangents);
    mesh.set_indices(std::move(indices));
    return mesh;
}

// ---- spawning -------------------------------------------------------------------

namespace {

using MaterialHandle = engine::Handle<DurizIrirMaterial>;

// What one part kind of every cached tree keeps for one call, by upper-cased name.
struct PartTable {
    // Mesh handles shared by the single placements of a tree; used when batching is off.
    std::map<std::string, engine::Handle<engine::Mesh>> meshes;
    // The same geometry kept in main memory, which push_transformed reads when batching is on.
    std::map<std::string, DurizIrirMeshData> data;
    // Must hold a name before that part is drawn, because spawn_drawn looks it up with at(), which
    // throws on a missing key.
    std::map<std::string, MaterialHandle> with_wind;
    // Filled for oriented mesh leaves and card leaves, whose reflection is a separate entity.
    std::map<std::string, MaterialHandle> without_wind;
    // One batch per tree name within a part, so that a batch needs just one material.
    std::map<std::string, DurizIrirMeshBatch> batches;
};

// How one part kind is drawn: its marker, its kind for the batch push, and
// whether it has tangents and a reflection copy (layer 0 for the main view
// and a windless copy on the reflection layer) instead of both layers at once.
enum class Marker : std::uint8_t { Branch, Frond, MeshLeaf, CardLeaf };
struct PartStyle {
    Marker marker;
    TreePartKind kind;
    bool oriented;
};

// In the order batches are spawned: branches, fronds, plain mesh leaves,
// oriented mesh leaves, card leaves.
enum Part : std::size_t { BRANCHES, FRONDS, PLAIN_LEAVES, ORIENTED_LEAVES, CARD_LEAVES, PART_COUNT };
// Indexed by Part, so the rows must follow the enum's order. Plain leaves borrow the branch marker
// and kind, which sends them through the ordinary vertex path.
constexpr std::array<PartStyle, PART_COUNT> STYLES{{
    {Marker::Branch, TreePartKind::BranchOrFrond, false},
    {Marker::Frond, TreePartKind::BranchOrFrond, false},
    {Marker::Branch, TreePartKind::BranchOrFrond, false},
    {Marker::MeshLeaf, TreePartKind::MeshLeaf, true},
    {Marker::CardLeaf, TreePartKind::CardLeaf, true},
}};
// The order the placement loop draws them in.
constexpr std::array<Part, PART_COUNT> PLACEMENT_ORDER{BRANCHES, FRONDS, ORIENTED_LEAVES, PLAIN_LEAVES, CARD_LEAVES};

// Working state of one spawn call. The order matters: prepare for the cached trees, then set root,
// then place for the placements, then spawn_batches if batching. Spawning before root is set would
// attach children to a default entity.
struct TreeSpawner {
    engine::Commands& commands;
    TreeAssets& assets;
    TreeSpawnSummary summary;
    engine::Entity root{};
    std::array<PartTable, PART_COUNT> tables;

    // Fills the tables for one tree. A part's material may be stored even when its geometry was
    // refused; place then finds no mesh and skips that part.
    void prepare(const std::string& name, const yeln_durizirir::mesh_cache::DurizIrirAssetMesh& tree,
                 const durizirir_material::DurizIrirRenderContext& context) {
        using durizirir_material::FoliageMesh;
        const float wind = tree_wind_strength(name);
        const auto texture = [](const auto& t) { return t ? &t->image : nullptr; };
        const auto material = [&](const auto& t, FoliageMesh kind, bool repeat) {
            return durizirir_material::textured_material(assets.images, assets.materials, texture(t), kind, repeat,
                                                         context, wind);
        };
        // Keeps both the uploaded mesh and its source data. Only oriented parts carry tangents and
        // colours in the uploaded mesh.
        const auto record = [&](Part part, const DurizIrirMeshData& data) {
            const bool streams = STYLES[part].oriented;
            tables[part].meshes.emplace(name, assets.meshes.add(data.to_mesh(streams, streams)));
            tables[part].data.emplace(name, data);
        };
        // Reads the windy material with at(), so it must run after that material has been stored
        // under the same name.
        const auto still_copy = [&](Part part) {
            if (auto copy = clone_durizirir_material_without_wind(assets.materials, tables[part].with_wind.at(name)))
                tables[part].without_wind.emplace(name, std::move(*copy));
        };
        const std::pair<Part, const yeln_durizirir::sdk_mesh::MergedMeshPart*> plain[] = {{BRANCHES, &tree.branches},
                                                                                          {FRONDS, &tree.fronds}};
        for (const auto& [part, merged] : plain) {
            if (merged->indices.empty()) continue;
            if (auto data = mesh_part_to_data(*merged)) record(part, *data);
            tables[part].with_wind.emplace(
                name, material(part == BRANCHES ? tree.branch_texture : tree.frond_texture, FoliageMesh::Plain, true));
        }
        if (!tree.leaves.indices.empty()) {
            // The baked flag sends a tree's mesh leaves to exactly one of two tables, and only the
            // oriented one gets a windless copy.
            if (auto data = mesh_part_to_data(tree.leaves)) {
                const Part part = data->baked_mesh_leaf ? ORIENTED_LEAVES : PLAIN_LEAVES;
                record(part, *data);
                tables[part].with_wind.emplace(
                    name, material(tree.leaf_texture,
                                   data->baked_mesh_leaf ? FoliageMesh::MeshLeaf : FoliageMesh::Plain, false));
                if (part == ORIENTED_LEAVES) still_copy(part);
            }
        }
        if (!tree.card_leaves.indices.empty()) {
            if (auto data = mesh_part_to_data(tree.card_leaves)) record(CARD_LEAVES, *data);
            tables[CARD_LEAVES].with_wind.emplace(name, material(tree.leaf_texture, FoliageMesh::CardLeaf, false));
            still_copy(CARD_LEAVES);
        }
    }

    void spawn_part(Part part, engine::Handle<engine::Mesh> mesh, const MaterialHandle& material,
                    const engine::RenderLayers& layers, const engine::Transform& transform, bool reflection) {
        auto e = commands.spawn(engine::Mesh3d{std::move(mesh)}, engine::MeshMaterial3d<DurizIrirMaterial>{material},
                                layers, engine::NotShadowCaster{}, engine::NotShadowReceiver{}, engine::ChildOf{root});
        switch (STYLES[part].marker) {
            case Marker::Branch: e.insert(DurizIrirBranchInstance{}); break;
            case Marker::Frond: e.insert(DurizIrirFrondInstance{}); break;
            case Marker::MeshLeaf: e.insert(DurizIrirMeshLeafInstance{}); break;
            case Marker::CardLeaf: e.insert(DurizIrirCardLeafInstance{}); break;
        }
        if (reflection) e.insert(terrain_water::WaterReflectionOnly{});
        // Only entities with a transform are placed and drawn; a batch's is
        // the identity, so its baked vertices stay in the root's space.
        e.insert(transform);
        // Counts entities rather than parts: an oriented part with a reflection copy adds two.
        ++summary.children;
    }

    // The main entity and, for oriented parts with a windless material, its reflection copy.
    void spawn_drawn(Part part, const std::string& name, engine::Handle<engine::Mesh> mesh,
                     const engine::Transform& transform) {
        const PartTable& table = tables[part];
        if (!STYLES[part].oriented) {
            // The same entity serves the main view and the reflection, so these parts use their
            // windy material in both.
            spawn_part(part, std::move(mesh), table.with_wind.at(name),
                       engine::RenderLayers::of({render_layers::WORLD, render_layers::WATER_REFLECTION}), transform,
                       false);
            return;
        }
        // The mesh handle is copied here because the reflection copy below may still need it.
        spawn_part(part, mesh, table.with_wind.at(name), engine::RenderLayers::layer(render_layers::WORLD), transform,
                   false);
        if (auto it = table.without_wind.find(name); it != table.without_wind.end())
            spawn_part(part, std::move(mesh), it->second, engine::RenderLayers::layer(render_layers::WATER_REFLECTION),
                       transform, true);
    }

    // Draws or gathers every part the named tree has. The name must already be upper-cased, as the
    // tables are keyed that way.
    void place(const std::string& name, const engine::Transform& transform) {
        for (const Part part : PLACEMENT_ORDER) {
            PartTable& table = tables[part];
            const auto mesh = table.meshes.find(name);
            if (mesh == table.meshes.end() || !table.with_wind.contains(name)) continue;
            if (!summary.batching) {
                spawn_drawn(part, name, mesh->second, transform);
                continue;
            }
            const auto data = table.data.find(name);
            if (data == table.data.end()) continue;
            // The lookup creates the batch on first use; only accepted pieces are counted.
            if (table.batches[name].push_transformed(data->second, transform, STYLES[part].kind)) ++summary.pushed;
        }
    }

    // Uses up the batches, so it belongs after the last placement and runs once. Parts go in enum
    // order and names in map order, which keeps the spawn order the same from run to run.
    void spawn_batches() {
        for (std::size_t p = 0; p < PART_COUNT; ++p) {
            const Part part = static_cast<Part>(p);
            for (auto& [name, batch] : tables[part].batches) {
                if (!tables[part].with_wind.contains(name)) continue;
                auto mesh = assets.meshes.add(std::move(batch).into_mesh(STYLES[part].oriented));
                spawn_drawn(part, name, std::move(mesh), engine::Transform{});
            }
        }
    }
};

}  // namespace

// Matches anywhere in the name and is case-sensitive, so a lower-case name would get the normal
// wind strength.
float tree_wind_strength(std::string_view upper_name) {
    for (const std::string_view still : {"ELEPHANTEARCLUSTER_LD", "GROUNDIVY", "WATERLILY"})
        if (upper_name.find(still) != std::string_view::npos) return 0.0f;
    return durizirir_material::WIND_STRENGTH;
}

// Converts a world placement to a transform relative to the root, sinking the tree so that its
// base does not hang over sloping ground.
engine::Transform instance_transform(const yeln_durizirir::placement::DurizIrirWorldPlacement& placement,
                                     float centre, const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
    const static_thing_placement::TerrainGround ground{&terrain.heightmap, terrain.height_offset,
                                                       terrain.world_config};
    const float s = placement.scale * 0.24f;
    // The sampling radius follows the tree's size within limits: a placement scale of 1 gives s =
    // 0.24 and r = 1.92, while a scale of 2 would give 3.84 and is held at 3.
    const float r = std::clamp(std::fabs(s) * 8.0f, 0.75f, 3.0f);
    const float h = r * 0.5f;
    const auto [x, y, z] = placement.position;
    // The centre, four points at half radius, four at full radius and four diagonals. The
    // diagonals lie about 0.71 r out, inside the circle.
    const std::array<std::array<float, 2>, 13> offsets{{{0, 0},
                                                        {h, 0},
                                                        {-h, 0},
                                                        {0, h},
                                                        {0, -h},
                                                        {r, 0},
                                                        {-r, 0},
                                                        {0, r},
                                                        {0, -r},
                                                        {h, h},
                                                        {h, -h},
                                                        {-h, h},
                                                        {-h, -h}}};
    // Starting from the tree's own height means higher ground nearby cannot lift it; samples can
    // only lower the floor. NaN heights are passed over.
    float floor = y;
    for (const auto& [dx, dz] : offsets) {
        const float height = static_thing_placement::terrain_height_at_world_position(ground, x + dx, z + dz);
        if (!std::isnan(height)) floor = std::min(floor, height);
    }
    // A tree at 10 with a lowest sample of 9.5 sinks by 0.68. On level ground it still sinks 0.18,
    // and the cap of 2.25 keeps a cliff edge from swallowing it.
    const float sink = std::clamp(y - floor + 0.18f, 0.0f, 2.25f);
    engine::Transform t;
    t.translation = {x - centre, y - sink, z - centre};
    t.rotation = glm::angleAxis(placement.yaw + placement.base_rotation, glm::vec3(0.0f, 1.0f, 0.0f));
    t.scale = glm::vec3(s);
    return t;
}

// Adds a second material that differs only in its two wind fields; the source stays unchanged. A
// handle that finds no material gives none.
std::optional<engine::Handle<DurizIrirMaterial>> clone_durizirir_material_without_wind(
    engine::Assets<DurizIrirMaterial>& materials, const engine::Handle<DurizIrirMaterial>& material) {
    const DurizIrirMaterial* source = materials.get(material);
    if (!source) return std::nullopt;
    DurizIrirMaterial copy = *source;
    copy.uniform.wind_strength = 0.0f;
    copy.configured_wind_strength = 0.0f;
    return materials.add(std::move(copy));
}

TreeSwitches read_tree_switches() {
    TreeSwitches s;
    s.disable_scene_light = static_mesh_data::env_flag("YELN_DURIZIRIR_DISABLE_SCENE_LIGHT", false);
    s.disable_scene_fog = static_mesh_data::env_flag("YELN_DURIZIRIR_DISABLE_SCENE_FOG", false);
    // Either distance variable asks for per-part culling, which a batch cannot give.
    const bool distances =
        engine::env::var("YELN_DURIZIRIR_DETAIL_DISTANCE") || engine::env::var("YELN_DURIZIRIR_DRAW_DISTANCE");
    // A distance variable wins over the batch flag, so both being set still means separate
    // entities.
    s.batching = !distances && static_mesh_data::env_flag("YELN_DURIZIRIR_BATCH", true);
    return s;
}

// Placements whose tree is not in the cache are skipped. The returned summary holds the root and
// the counters.
TreeSpawnSummary spawn_durizirir_instances(engine::Commands& commands, TreeAssets assets,
                                           const yeln_durizirir::mesh_cache::DurizIrirAssetCache& cache,
                                           std::span<const DurizIrirSceneInstance> placements,
                                           const yeln_sce::terrain_scene::TerrainSceneAssets& terrain,
                                           const yeln_sce::scene_global_light::SceneGlobalLightAsset* global_light,
                                           std::optional<scene_lighting::FogSettings> fog) {
    // Leaves before the switches are read or any asset is added, so no root exists and nothing is
    // logged.
    if (placements.empty()) return {};
    const TreeSwitches switches = read_tree_switches();
    // The spawner refers to this call's own assets parameter and must not outlive it.
    TreeSpawner spawner{commands, assets, {}, {}, {}};
    spawner.summary.batching = switches.batching;

    durizirir_material::DurizIrirRenderContext context;
    context.lighting = durizirir_material::DurizIrirSceneLighting::from_scene_global_light(
        switches.disable_scene_light ? nullptr : global_light);
    context.fog = switches.disable_scene_fog ? std::nullopt : fog;
    context.point_light_grid = scene_point_light_grid::scene_point_light_grid_textures(terrain, assets.images);
    context.scene_world_min = terrain.world_config.world_min;
    context.scene_world_size = terrain.world_config.world_size;
    // The middle of the world on both axes: a minimum of 0 and a size of 1000 give 500. The root
    // and the instances must use the same value for their offsets to cancel.
    const float centre = terrain.world_config.world_min + terrain.world_config.world_size * 0.5f;

    for (const auto& [name, tree] : cache.assets()) spawner.prepare(name, tree, context);

    // Instance positions have the centre subtracted, so under this root a tree placed at world x,
    // z is drawn at x - 0.5, z + 0.5.
    spawner.root = commands
                       .spawn(DurizIrirRoot{}, engine::Transform::from_xyz(centre - 0.5f, 0.0f, centre + 0.5f),
                              engine::Visibility::Inherited)
                       .id();
    spawner.summary.root = spawner.root;
    for (const auto& placement : placements) {
        // Only ASCII letters are raised, independent of the locale; other bytes stay as they are.
        std::string key = placement.asset_name;
        for (char& ch : key)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (!cache.get(key)) continue;
        spawner.place(key, instance_transform(placement.placement, centre, terrain));
    }
    if (switches.batching) spawner.spawn_batches();

    engine::log::eprintln(fmt::format("[DURIZIRIR] Spawned {} tree instances ({} child entities)", placements.size(),
                                      spawner.summary.children));
    if (switches.batching)
        engine::log::eprintln(fmt::format("[DURIZIRIR-BATCH] Combined {} tree parts into {} material/type batches",
                                          spawner.summary.pushed, spawner.summary.children));
    return spawner.summary;
}

void plugin(engine::App& app) {
    app.init_resource<engine::Assets<engine::Mesh>>();
    app.init_resource<engine::Assets<engine::Image>>();
    app.add_plugins(durizirir_material::plugin);
    // The resource has to exist before the next line dereferences the pointer to it.
    app.init_resource<scene_loader::SceneLoaderSeams>();
    auto& seams = *app.world().get_resource_mut<scene_loader::SceneLoaderSeams>();
    seams.load_durizirir_scene = [](const yeln_archive::catalog::LpqCatalog& catalog, const std::filesystem::path&,
                                    std::span<const std::uint8_t> bytes, const scene_loader::TerrainExtent& extent)
        -> std::expected<scene_loader::DurizIrirSceneLoad, std::string> {
        auto cache = std::make_shared<yeln_durizirir::mesh_cache::DurizIrirAssetCache>();
        auto instances = yeln_durizirir::scene::load_durizirir_scene(
            *cache, catalog, bytes, yeln_durizirir::placement::PlacementSpace{extent[0], extent[1], extent[2]}, 0.0f);
        scene_loader::DurizIrirSceneLoad out;
        // Read while the cache pointer is still held here; it is moved into the result further
        // down.
        out.cached_types = cache->size();
        out.placements.reserve(instances.size());
        for (auto& instance : instances) {
            // Copied out first, because the instance is moved away within the same call that uses
            // the position.
            const auto position = instance.placement.position;
            out.placements.push_back(scene_loader::DurizIrirPlacement{
                position[0], position[2], std::make_shared<const DurizIrirSceneInstance>(std::move(instance))});
        }
        out.cache = std::move(cache);
        return out;
    };
    // The load outlives the queued command: it is applied before the loader's next stage.
    seams.spawn_durizirir_instances = [](engine::Commands& commands, const scene_loader::DurizIrirTreeCache& trees,
                                         std::span<const scene_loader::DurizIrirPlacement> placed,
                                         const scene_loader::PreparedSceneLoad& load,
                                         const std::optional<scene_lighting::FogSettings>& fog) {
        // The loader passes the cache and instances through pointers of another type. These casts
        // are valid because the loading function above stored exactly these types, so both
        // functions must change together.
        auto cache = std::static_pointer_cast<const yeln_durizirir::mesh_cache::DurizIrirAssetCache>(trees.cache);
        if (!cache) return;
        std::vector<DurizIrirSceneInstance> instances;
        instances.reserve(placed.size());
        for (const auto& p : placed)
            if (p.instance) instances.push_back(*std::static_pointer_cast<const DurizIrirSceneInstance>(p.instance));
        // The command runs later, so it shares ownership of the cache and owns copies of the
        // instances and fog instead of keeping the caller's span and references.
        commands.queue([cache = std::move(cache), instances = std::move(instances), load = &load,
                        fog](engine::World& world) {
            engine::CommandQueue queue;
            engine::Commands deferred(world, queue);
            const auto& terrain = load->terrain;
            // Entity changes are collected in a local queue while the asset references taken from
            // the world are in use. Applying that queue afterwards means the trees exist once this
            // command ends.
            spawn_durizirir_instances(deferred,
                                      TreeAssets{*world.get_resource_mut<engine::Assets<engine::Mesh>>(),
                                                 *world.get_resource_mut<engine::Assets<DurizIrirMaterial>>(),
                                                 *world.get_resource_mut<engine::Assets<engine::Image>>()},
                                      *cache, instances, terrain,
                                      terrain.global_light ? &*terrain.global_light : nullptr, fog);
            queue.apply(world);
        });
    };
}

}  // namespace yeln_client::tree_spawner
