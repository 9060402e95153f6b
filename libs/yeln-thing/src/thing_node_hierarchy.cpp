/*
 * Flattens a decoded node tree into entries of the same order plus a lookup by name, mirroring
 * translations across x on request.
 */
#include "yeln_thing/thing_node_hierarchy.hpp"

namespace yeln_thing::thing_node_hierarchy {

ThingNodeHierarchy build_thing_node_hierarchy(const node_tree::DecodedThingNodeTree& tree, bool mirror_x) {
    ThingNodeHierarchy out;
    out.entries.reserve(tree.nodes.size());
    for (const auto& node : tree.nodes) {
        ThingNodeHierarchyEntry entry;
        entry.name = node.name;
        entry.parent_name = node.parent_name;
        entry.translation = node.translation;
        // Negation flips the sign bit, so 0.0 mirrors to -0.0.
        if (mirror_x) entry.translation[0] = -entry.translation[0];
        entry.flagged = node.node_flags != 0;
        // Must come before the push, while the current size is still this entry's index; for
        // duplicate names the first one stays in the lookup.
        out.index_by_name.try_emplace(entry.name, out.entries.size());
        out.entries.push_back(std::move(entry));
    }
    out.default_node_index = 0;
    return out;
}

}  // namespace yeln_thing::thing_node_hierarchy
