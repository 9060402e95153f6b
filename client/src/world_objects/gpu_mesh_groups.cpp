/*
 * Sorts the drawable parts of a decoded model into groups that can share one material, merges each
 * group into a single skinned mesh, and makes the material such a mesh is drawn with. The grouping
 * step only records index ranges and node indices; the mesh step reads the vertices through them,
 * so both must be given the same decoded model. The kind stored in the key becomes flags on the
 * finished group, and those flags later choose the alpha mode. A separate system keeps the
 * point-light grid of the materials in line with the loaded scene.
 */
#include "world_objects/gpu_mesh_groups.hpp"

#include <engine/core/text.hpp>
#include <yeln_thing/static_thing_render_rules.hpp>

#include "scene/scene_loader.hpp"
#include "statics/static_mesh_data.hpp"
#include "world_objects/animated_thing_spawner.hpp"

namespace yeln_client::animated_thing_spawner {

namespace {

// Repeated suffixes all go, so MESH\M_A.OBJ.OBJ gives M_A. The suffix test is case-sensitive and
// runs before the upper-casing, so it expects an upper-case .OBJ.
std::string stem_of(std::string_view mesh_path) {
    if (const auto slash = mesh_path.rfind('\\'); slash != std::string_view::npos) mesh_path.remove_prefix(slash + 1);
    while (mesh_path.ends_with(".OBJ")) mesh_path.remove_suffix(4);
    return engine::text::ascii_upper(mesh_path);
}

}  // namespace

std::map<SegmentMaterialKey, std::vector<GpuGroupEntry>> group_gpu_segments(
    const yeln_thing::types::DecodedThingMesh& mesh, std::string_view mesh_path,
    const std::function<std::optional<std::uint32_t>(std::string_view)>& node_of) {
    namespace rules = yeln_thing::static_thing_render_rules;
    const std::string stem = stem_of(mesh_path);
    // Whether the model has a renderable submesh besides its collision platforms. The exclusion
    // rule in the second loop needs the answer for the whole model, so it is worked out before any
    // submesh is judged.
    bool visible = false;
    for (const auto& sub : mesh.submeshes)
        visible = visible || (rules::is_renderable_static_thing_submesh(sub.name) &&
                              !rules::is_collision_platform_submesh_name(sub.name));
    std::map<SegmentMaterialKey, std::vector<GpuGroupEntry>> groups;
    for (std::size_t s = 0; s < mesh.submeshes.size(); ++s) {
        const auto& sub = mesh.submeshes[s];
        if (!rules::is_renderable_static_thing_submesh(sub.name) || is_excluded_static_ribbon(stem, sub.name) ||
            is_mesh_attached_light_plane_submesh_name(sub.name) ||
            rules::should_exclude_collision_platform(sub.name, sub.triangle_count, visible))
            continue;
        const std::uint32_t node = node_of(sub.name).value_or(0);
        const bool transparent = is_transparent_water_submesh(sub.name);
        // The condition covers both tests: transparent water or water particles get 10, everything
        // else 0. The value goes into the key along with texture and kind.
        const std::int32_t depth_bias = transparent || is_water_particle_submesh_name(sub.name) ? 10 : 0;
        if (!sub.material_segments.empty()) {
            for (const auto& seg : sub.material_segments) {
                // An empty range would still bring in all vertices of its submesh in
                // build_gpu_mesh_groups, without a single triangle to use them.
                if (seg.index_count == 0) continue;
                SegmentMaterialKey key;
                key.texture_path = seg.texture_name;
                SegmentMaterialKind kind;
                // The order decides: a water name wins over the material value, and shore wins
                // over transparent water. For other names value 1 is additive and 2 to 4 blend; 0,
                // 5 or no value falls through to opaque, split by whether a texture is named.
                if (is_water_shore_submesh_name(sub.name))
                    kind = SegmentMaterialKind::Shore;
                else if (transparent)
                    kind = SegmentMaterialKind::TransparentWater;
                else if (seg.material_value && *seg.material_value == 1)
                    kind = SegmentMaterialKind::Additive;
                else if (seg.material_value && *seg.material_value >= 2 && *seg.material_value <= 4)
                    kind = SegmentMaterialKind::AlphaBlend;
                else
                    kind = seg.texture_name ? SegmentMaterialKind::OpaqueTextured : SegmentMaterialKind::OpaqueUntextured;
                key.kind = static_cast<std::uint16_t>(kind);
                // The tint follows from the texture name alone, so shore segments with the same
                // texture get the same tint. Other kinds leave the field at its default.
                if (kind == SegmentMaterialKind::Shore)
                    key.shore_tint = seg.texture_name && is_color_preserving_overlay(*seg.texture_name) ? 1000 : 1600;
                key.depth_bias = depth_bias;
                groups[key].push_back({s, seg.index_start, seg.index_count, node});
            }
            continue;
        }
        // Without material segments the whole submesh becomes one entry starting at index 0, with
        // the first usable texture token as its texture.
        const auto tokens = static_mesh_data::sanitize_texture_tokens(sub.texture_tokens);
        SegmentMaterialKey key;
        if (!tokens.empty()) key.texture_path = std::string(tokens.front());
        // A shore without segments is grouped as transparent water.
        key.kind = static_cast<std::uint16_t>(transparent ? SegmentMaterialKind::TransparentWater
                                              : key.texture_path ? SegmentMaterialKind::OpaqueTextured
                                                                 : SegmentMaterialKind::OpaqueUntextured);
        key.depth_bias = depth_bias;
        groups[key].push_back({s, 0, sub.index_count, node});
    }
    return groups;
}

// Groups come out in key order. Each entry appends every vertex of its submesh, not just those its
// range uses, so two ranges of one submesh in a group store its vertices twice. Two entries of 4
// vertices and 6 indices each give 8 vertices and 12 indices, the second entry's indices shifted
// by 4.
std::vector<runtime_thing_asset::RuntimeThingMeshGroup> build_gpu_mesh_groups(
    const yeln_thing::types::DecodedThingMesh& mesh, std::string_view, std::string_view asset_name,
    const std::map<SegmentMaterialKey, std::vector<GpuGroupEntry>>& groups, engine::Assets<engine::Mesh>& meshes) {
    std::vector<runtime_thing_asset::RuntimeThingMeshGroup> out;
    for (const auto& [key, entries] : groups) {
        std::vector<glm::vec3> positions, normals;
        std::vector<glm::vec2> uvs;
        std::vector<glm::uvec4> joints;
        std::vector<glm::vec4> weights;
        std::vector<std::uint32_t> indices;
        std::uint64_t used = 0;
        for (const auto& e : entries) {
            if (e.submesh >= mesh.submeshes.size()) continue;
            const auto& sub = mesh.submeshes[e.submesh];
            const std::size_t n = sub.positions.size() / 3;
            if (n == 0) continue;
            // Numbers from the file are checked: a range or an index past the lists skips the entry.
            const std::uint64_t start = e.index_start;
            // Rounds down to whole triangles: 8 indices become 6. The 64-bit type keeps start +
            // count from wrapping before it is compared with the list size.
            const std::uint64_t count = std::uint64_t{e.index_count} / 3 * 3;
            if (start + count > sub.indices.size()) continue;
            bool inside = true;
            // All indices are checked before anything is appended, so a rejected entry leaves no
            // stray vertices in the group.
            for (std::uint64_t i = start; i < start + count && inside; ++i) inside = sub.indices[i] < n;
            if (!inside) continue;
            const auto base = static_cast<std::uint32_t>(positions.size());
            for (std::size_t v = 0; v < n; ++v) {
                positions.emplace_back(-sub.positions[3 * v], sub.positions[3 * v + 1], sub.positions[3 * v + 2]);
                // Short normal or uv lists are filled up per vertex, with an upward normal and a
                // zero uv, so every attribute list stays as long as the positions.
                if (3 * v + 2 < sub.normals.size())
                    normals.emplace_back(-sub.normals[3 * v], sub.normals[3 * v + 1], sub.normals[3 * v + 2]);
                else
                    normals.emplace_back(0.0f, 1.0f, 0.0f);
                uvs.push_back(2 * v + 1 < sub.uvs.size() ? glm::vec2(sub.uvs[2 * v], sub.uvs[2 * v + 1]) : glm::vec2(0.0f));
                // Each vertex follows exactly one node at full weight, so submeshes move rigidly
                // even though they share a skinned mesh.
                joints.emplace_back(e.node, 0, 0, 0);
                weights.emplace_back(1.0f, 0.0f, 0.0f, 0.0f);
            }
            // Negating x turns the triangles inside out, so the last two corners are swapped to
            // restore the winding. With base 4 the triangle 0, 1, 2 is stored as 4, 6, 5.
            for (std::uint64_t t = start; t < start + count; t += 3)
                indices.insert(indices.end(), {base + sub.indices[t], base + sub.indices[t + 2], base + sub.indices[t + 1]});
            // Counts the entries that really added geometry; skipped ones are left out of
            // entry_count.
            ++used;
        }
        if (positions.empty()) continue;
        engine::Mesh m;
        m.insert_positions(positions);
        m.insert_normals(normals);
        m.insert_uvs(uvs);
        m.set_indices(std::move(indices));
        // Joint indices past the palette leave the group unskinned (the attribute rule warns once).
        gpu_animated_thing_material::insert_joint_attributes(m, joints, weights);
        runtime_thing_asset::RuntimeThingMeshGroup g;
        g.name = std::string(asset_name);
        g.mesh = meshes.add(std::move(m));
        g.texture_name = key.texture_path;
        g.entry_count = used;
        const auto kind = static_cast<SegmentMaterialKind>(key.kind);
        g.transparent_water = kind == SegmentMaterialKind::TransparentWater;
        g.shore = kind == SegmentMaterialKind::Shore;
        g.additive = kind == SegmentMaterialKind::Additive;
        // For the kinds group_gpu_segments assigns, exactly one of blended, additive and opaque is
        // true. Shore and transparent water are blended as well as carrying their own flag.
        g.blended = g.shore || g.transparent_water || kind == SegmentMaterialKind::AlphaBlend;
        g.opaque = kind == SegmentMaterialKind::OpaqueTextured || kind == SegmentMaterialKind::OpaqueUntextured;
        out.push_back(std::move(g));
    }
    return out;
}

gpu_animated_thing_material::GpuAnimatedThingMaterial gpu_group_material(
    const runtime_thing_asset::RuntimeThingMeshGroup& group, std::optional<engine::Handle<engine::Image>> image,
    const std::optional<scene_lighting::FogSettings>& fog,
    const gpu_animated_thing_material::SceneLightingUniforms& lighting) {
    gpu_animated_thing_material::GpuAnimatedThingMaterial m;
    // The flags come first and the image only decides for opaque groups. A group that names a
    // texture but is given no image is therefore drawn as Opaque, without a cutoff.
    m.alpha_mode = group.blended    ? engine::AlphaMode::Blend
                   : group.additive ? engine::AlphaMode::Add
                   : image          ? engine::AlphaMode::Mask
                                    : engine::AlphaMode::Opaque;
    const float cutoff = m.alpha_mode == engine::AlphaMode::Mask ? 0.3f : 0.0f;
    m.uniform.base_color = glm::vec4(1.0f);
    // The first component switches fog on or off, and the last carries the alpha cutoff in both
    // branches, because masked materials need it without fog too.
    if (fog) {
        m.uniform.fog_color = glm::vec4(fog->color, 1.0f);
        m.uniform.fog_params = {1.0f, fog->start, fog->end, cutoff};
    } else {
        m.uniform.fog_color = glm::vec4(0.0f);
        m.uniform.fog_params = {0.0f, 0.0f, 1.0f, cutoff};
    }
    m.uniform.lighting.ambient = lighting.ambient;
    m.uniform.lighting.diffuse = lighting.diffuse;
    m.uniform.lighting.light_dir = lighting.light_dir;
    m.uniform.lighting.unlit = 0.0f;
    m.color_texture = image;
    // Starts without a palette slot: the zero flag, not the slot number, is what
    // assign_palette_slots tests.
    m.pose_palette_binding.slot = 0xffffffffu;
    m.pose_palette_binding.shared_buffer_enabled = 0;
    return m;
}

// No scene and a scene with grid size 0 give the same empty value, so moving between them does not
// count as a change in sync_gpu_group_point_light_grid.
GroupPointLightGrid group_point_light_grid(const scene_loader::SceneTerrain* scene) {
    if (!scene || scene->point_light_grid.grid_size == 0) return {};
    return {scene->point_light_grid, scene->terrain.world_config.world_min, scene->terrain.world_config.world_size};
}

void apply_point_light_grid(gpu_animated_thing_material::GpuAnimatedThingMaterial& material,
                            const GroupPointLightGrid& grid) {
    auto& l = material.uniform.lighting;
    const auto* t = grid.textures ? &*grid.textures : nullptr;
    l.scene_world_min = t ? grid.world_min : 0.0f;
    l.scene_world_size = t ? grid.world_size : 0.0f;
    l.scene_point_light_grid =
        t ? glm::vec4(static_cast<float>(t->grid_size), static_cast<float>(scene_point_light_grid::SLOTS_PER_CELL), 0.0f,
                      0.0f)
          : glm::vec4(0.0f);
    // Picks one handle of the grid by member pointer. With the grid off it yields none, which also
    // clears handles left from an earlier scene.
    const auto image = [t](engine::Handle<engine::Image> scene_point_light_grid::ScenePointLightGridTextures::* member)
        -> std::optional<engine::Handle<engine::Image>> {
        if (!t) return std::nullopt;
        return t->*member;
    };
    using Grid = scene_point_light_grid::ScenePointLightGridTextures;
    material.point_light_ambient = image(&Grid::ambient);
    material.point_light_attenuation_spot = image(&Grid::attenuation_spot);
    material.point_light_color_falloff = image(&Grid::color_falloff);
    material.point_light_direction_spot = image(&Grid::direction_spot);
    material.point_light_position_range = image(&Grid::position_range);
}

void sync_gpu_group_point_light_grid(
    engine::ResOpt<scene_loader::SceneTerrain> scene,
    engine::ResMutOpt<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>> materials,
    engine::Query<const engine::MeshMaterial3d<gpu_animated_thing_material::GpuAnimatedThingMaterial>&,
                  engine::With<GpuMeshGroupChild>>
        groups,
    engine::Query<const engine::MeshMaterial3d<gpu_animated_thing_material::GpuAnimatedThingMaterial>&,
                  engine::Added<GpuMeshGroupChild>>
        fresh,
    engine::Local<std::optional<GroupPointLightGrid>> applied) {
    // Leaving here does not touch `applied`, so a grid change is still seen as new on a later run.
    if (!materials) return;
    GroupPointLightGrid grid = group_point_light_grid(scene ? &*scene : nullptr);
    // Writing a material re-prepares it, so only new children are written while the grid stays.
    const auto write = [&](const auto& handle) {
        if (auto* m = materials.write().get_mut(handle.handle.id())) apply_point_light_grid(*m, grid);
    };
    // `applied` starts empty and an empty optional equals no grid, so the first full run writes
    // every child even when there is no scene. After that, only a changed grid takes the long
    // path, which reaches newly added children too.
    if (*applied == grid) {
        for (const auto& handle : fresh) write(handle);
        return;
    }
    for (const auto& handle : groups) write(handle);
    *applied = std::move(grid);
}

}  // namespace yeln_client::animated_thing_spawner
