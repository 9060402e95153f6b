/*
 * Turns a decoded model's submeshes into drawable entries, each with its own engine mesh.
 * Submeshes are filtered by name, then their material segments are either built one by one or
 * gathered by texture and blend code and built as one mesh. A submesh that yields no usable
 * segment falls back to a single entry over all its indices. The mesh handles come from the
 * caller's store, while the entries also keep the mesh data.
 */
#include "world_objects/animated_segment_entries.hpp"

#include <map>
#include <utility>

#include <engine/core/text.hpp>
#include <yeln_thing/static_thing_render_rules.hpp>

#include "statics/static_mesh_data.hpp"

namespace yeln_client::animated_thing_spawner {

namespace {

using yeln_thing::types::DecodedThingSubmesh;

// Absent texture first, then by bytes; within one texture, absent blend code first.
using MergeKey = std::pair<std::optional<std::string>, std::optional<std::uint32_t>>;

// "MODELS\LAMP.OBJ" gives "LAMP". A repeated ending is removed in full, so "LAMP.OBJ.OBJ" gives
// the same stem.
std::string model_stem(std::string_view mesh_path) {
    if (const auto slash = mesh_path.rfind('\\'); slash != std::string_view::npos)
        mesh_path.remove_prefix(slash + 1);
    while (mesh_path.ends_with(".OBJ")) mesh_path.remove_suffix(4);
    return engine::text::ascii_upper(mesh_path);
}

bool is_water_submesh(std::string_view name) {
    return is_transparent_water_submesh(name) || is_water_shore_submesh_name(name) ||
           is_stream_segment_name(name) || is_water_particle_submesh_name(name);
}

// Holds references to the caller's store and result list, so it must not outlive the build call.
struct Builder {
    engine::Assets<engine::Mesh>& meshes;
    std::vector<SegmentEntry>& out;

    bool add(const DecodedThingSubmesh& sub, std::span<const IndexRange> ranges,
             std::optional<std::string> texture, std::optional<DecodedThingMaterialAnimation> animation,
             std::optional<std::uint32_t> blend, std::uint64_t count, glm::vec2 scroll) {
        // The data is made before anything is stored, so a failed conversion leaves neither a mesh
        // nor an entry behind.
        auto data = thing_segments_to_data(sub, ranges);
        if (!data) return false;
        auto mesh = meshes.add(data->to_mesh());
        out.push_back(SegmentEntry{sub.name, std::move(*data), std::move(texture), std::move(animation),
                                   blend, std::move(mesh), count, scroll});
        return true;
    }
};

}  // namespace

bool is_stream_segment_name(std::string_view name) {
    if (name.size() < 3 || (name[0] != 'm' && name[0] != 'M') || name[1] != '_' ||
        (name[2] != 'w' && name[2] != 'W'))
        return false;
    // A name that ends after the prefix passes, since there is nothing left to test: "m_w" and
    // "M_W12" are streams, "m_w1a" is not.
    for (std::size_t i = 3; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

std::vector<SegmentEntry> build_segment_entries(const DecodedThingMesh& mesh, std::string_view mesh_path,
                                                engine::Assets<engine::Mesh>& meshes, bool merge) {
    namespace rules = yeln_thing::static_thing_render_rules;
    std::vector<SegmentEntry> out;
    Builder builder{meshes, out};
    const std::string stem = model_stem(mesh_path);
    for (const DecodedThingSubmesh& sub : mesh.submeshes) {
        if (!rules::is_renderable_static_thing_submesh(sub.name) ||
            is_excluded_static_ribbon(stem, sub.name) || is_mesh_attached_light_plane_submesh_name(sub.name))
            continue;
        const glm::vec2 scroll =
            is_stream_segment_name(sub.name) ? resolve_water_stream_scroll(sub) : glm::vec2(0.0f);
        const bool mergeable_submesh = merge && !is_water_submesh(sub.name);
        // The map belongs to one submesh, so segments are not merged across submeshes. Its order
        // makes the merged entries come out by key, after the entries built directly in the loop.
        std::map<MergeKey, std::vector<IndexRange>> groups;
        bool any = false;
        for (const auto& segment : sub.material_segments) {
            // Empty segments do not count as usable, so a submesh with nothing else takes the
            // fallback below.
            if (segment.index_count == 0) continue;
            const IndexRange range{segment.index_start, segment.index_count};
            // An animated segment stays on its own, because a merged entry carries no animation.
            if (mergeable_submesh && !segment.animation) {
                groups[{segment.texture_name, segment.material_value}].push_back(range);
                any = true;
                continue;
            }
            // Here a segment counts as usable only if its mesh could be built, whereas a grouped
            // one counts as soon as it is gathered.
            any |= builder.add(sub, std::span(&range, 1), segment.texture_name, segment.animation,
                               segment.material_value, 1, scroll);
        }
        // The number of ranges is kept as the segment count: three merged segments give one entry
        // with a count of 3.
        for (auto& [key, ranges] : groups)
            builder.add(sub, ranges, key.first, std::nullopt, key.second, ranges.size(), scroll);
        if (any) continue;
        // No usable material segment: the whole submesh is one entry.
        const auto tokens = static_mesh_data::sanitize_texture_tokens(sub.texture_tokens);
        std::optional<std::string> token;
        if (!tokens.empty()) token = std::string(tokens.front());
        const IndexRange whole{0, sub.index_count};
        builder.add(sub, std::span(&whole, 1), std::move(token), std::nullopt, std::nullopt, 1, scroll);
    }
    return out;
}

}  // namespace yeln_client::animated_thing_spawner
