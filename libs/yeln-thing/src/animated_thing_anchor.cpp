/*
 * Finds where an animated model stands by posing its submeshes at time 0 and taking one corner of
 * the lowest flat ones. world_transforms samples the clip, mirrors it across x and chains local
 * poses into world poses; compute_animated_thing_anchor then sends vertices through the pose of
 * the submesh's node and boxes them. The transform list keeps the order of the hierarchy's
 * entries, because an index found in one is used in the other.
 */
#include "yeln_thing/animated_thing_anchor.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

#include <engine/core/text.hpp>

#include "platform_box.hpp"
#include "yeln_thing/static_thing_render_rules.hpp"
#include "yeln_thing/thing_animation_sampler.hpp"
#include "yeln_thing/thing_node_hierarchy.hpp"

namespace yeln_thing::animated_thing_anchor {
namespace {

namespace sampler = thing_animation_sampler;
using sampler::Quat;
using sampler::Vec3;

struct Transform {
    Quat rotation = sampler::IDENTITY_QUAT;
    Vec3 translation{};
    Vec3 scale{1.0f, 1.0f, 1.0f};

    // Rotation comes first, then scale, then translation: without rotation, point {1, 0, 0} under
    // scale {2, 1, 1} and translation {5, 0, 0} lands on {7, 0, 0}.
    Vec3 apply(const Vec3& p) const {
        const Vec3 r = sampler::rotate(rotation, p);
        return {translation[0] + scale[0] * r[0], translation[1] + scale[1] * r[1], translation[2] + scale[2] * r[2]};
    }
};

Transform compose(const Transform& parent, const Transform& local) {
    Transform out;
    out.rotation = sampler::multiply(parent.rotation, local.rotation);
    // The child's origin goes through the whole parent transform, so the parent's scale and
    // rotation move the child as well as shape it.
    out.translation = parent.apply(local.translation);
    for (std::size_t k = 0; k < 3; ++k) out.scale[k] = parent.scale[k] * local.scale[k];
    return out;
}

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Also true when nothing follows the prefix, as all_of holds for an empty range: "m_w" and "m_w12"
// both match "m_w", "m_wall" does not.
bool digits_only_after(std::string_view name, std::string_view prefix) {
    return name.starts_with(prefix) && all_digits(name.substr(prefix.size()));
}

std::vector<Transform> world_transforms(const thing_node_hierarchy::ThingNodeHierarchy& hierarchy,
                                        std::span<const node_tree::DecodedThingNode> nodes,
                                        std::span<const yeln_act::DecodedActNodeAnimation> animations) {
    std::unordered_map<std::string, Transform> sampled;
    for (const auto& binding : sampler::build_animation_bindings(nodes, animations)) {
        Transform t;
        t.translation = sampler::sample_vector_track(binding.position, 0.0f, binding.rest_translation);
        // Mirroring has two halves, this sign and the mirrored rotation below; one without the
        // other would pull the pose apart.
        t.translation[0] = -t.translation[0];
        t.rotation = sampler::mirror_quaternion_across_x(sampler::sample_quaternion_track(binding.rotation, 0.0f));
        t.scale = sampler::sample_vector_track(binding.scale, 0.0f, {1, 1, 1});
        // When bindings share a node name, the later one wins.
        sampled.insert_or_assign(binding.node_name, t);
    }
    std::vector<Transform> world;
    world.reserve(hierarchy.entries.size());
    for (const auto& entry : hierarchy.entries) {
        const auto it = sampled.find(entry.name);
        Transform local;
        if (it != sampled.end()) {
            local = it->second;
        } else {
            // Taken without a sign change, because the hierarchy was built with mirror_x set.
            local.translation = entry.translation;
        }
        world.push_back(local);
    }
    // Turns local transforms into world transforms in place. This relies on a parent standing
    // before its children, so that its slot already holds a world pose when a child reads it. A
    // node without a parent, or with an unknown parent name, keeps its local transform.
    for (std::size_t i = 0; i < hierarchy.entries.size(); ++i) {
        const auto& parent = hierarchy.entries[i].parent_name;
        if (!parent) continue;
        const auto p = hierarchy.index_by_name.find(*parent);
        if (p == hierarchy.index_by_name.end() || p->second >= world.size()) continue;
        world[i] = compose(world[static_cast<std::size_t>(p->second)], world[i]);
    }
    return world;
}

}  // namespace

bool is_excluded_effect_submesh(std::string_view raw) {
    if (raw.size() < 2) return false;
    const std::string lowered = engine::text::ascii_lower(raw);
    const std::string_view name = lowered;
    if (!name.starts_with("m_")) return false;
    if (digits_only_after(name, "m_w") || digits_only_after(name, "m_fog")) return true;
    if (name.starts_with("m_shore")) {
        // At least one digit, then nothing but letters: "m_shore1" and "m_shore12ab" match,
        // "m_shore" and "m_shore1_2" do not.
        const std::string_view rest = name.substr(7);
        const std::size_t digits = std::find_if(rest.begin(), rest.end(), [](char c) { return c < '0' || c > '9'; }) - rest.begin();
        return digits > 0 && std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(digits), rest.end(),
                                         [](char c) { return c >= 'a' && c <= 'z'; });
    }
    if (!name.starts_with("m_select") && digits_only_after(name, "m_s")) return true;
    // The length test demands a digit here, so a bare "m_p" can still be a base.
    return name.size() > 3 && digits_only_after(name, "m_p");
}

std::array<float, 3> compute_animated_thing_anchor(const types::DecodedThingMesh& mesh,
                                                   std::span<const node_tree::DecodedThingNode> nodes,
                                                   std::span<const yeln_act::DecodedActNodeAnimation> animations) {
    node_tree::DecodedThingNodeTree tree;
    tree.nodes.assign(nodes.begin(), nodes.end());
    // One hierarchy serves both the node lookup and the pose: neither is changed here.
    const auto hierarchy = thing_node_hierarchy::build_thing_node_hierarchy(tree, true);
    const std::vector<Transform> world = world_transforms(hierarchy, nodes, animations);

    constexpr float BIG = std::numeric_limits<float>::max();
    std::vector<detail::Box> platforms;
    for (const auto& submesh : mesh.submeshes) {
        if (!static_thing_render_rules::is_renderable_static_thing_submesh(submesh.name)) continue;
        if (is_excluded_effect_submesh(submesh.name)) continue;
        // A submesh whose name matches no node uses the default node; one that matches an
        // unflagged node is dropped.
        std::size_t node = hierarchy.default_node_index;
        if (const auto it = hierarchy.index_by_name.find(submesh.name); it != hierarchy.index_by_name.end()) {
            if (!hierarchy.entries[static_cast<std::size_t>(it->second)].flagged) continue;
            node = static_cast<std::size_t>(it->second);
        }
        // Without any node there is no transform to place the submesh by.
        if (node >= world.size()) continue;
        const std::uint64_t count = submesh.vertex_count;
        if (count == 0 || submesh.positions.size() < 3 * count) continue;
        detail::Box box = detail::Box::empty(BIG);
        for (std::size_t v = 0; v < count; ++v) {
            // The world transforms are in mirrored space but the stored vertices are not, so x is
            // negated before the transform is applied.
            box.add(world[node].apply({-submesh.positions[3 * v], submesh.positions[3 * v + 1], submesh.positions[3 * v + 2]}));
        }
        if (box.is_flat_base()) platforms.push_back(box);
    }
    if (platforms.empty()) return {0.0f, 0.0f, 0.0f};

    // Takes the largest x but the smallest y and z. The start values sit at the far ends of the
    // float range, so the first platform replaces them: max x of 3 and 5 gives 5, min z of -2 and
    // 1 gives -2.
    float x = -BIG, y = BIG, z = BIG;
    for (const auto& p : detail::lowest_platforms(platforms)) {
        x = std::max(x, p.max[0]);
        y = std::min(y, p.min[1]);
        z = std::min(z, p.min[2]);
    }
    return {detail::zero_if_small(x), detail::height_or_zero(y), detail::zero_if_small(z)};
}

}  // namespace yeln_thing::animated_thing_anchor
