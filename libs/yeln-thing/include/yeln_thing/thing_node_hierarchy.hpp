#pragma once
// The flat, name-indexed form of a node tree used by animation and anchors.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "yeln_thing/node_tree.hpp"

namespace yeln_thing::thing_node_hierarchy {

struct ThingNodeHierarchyEntry {
    std::string name;
    std::optional<std::string> parent_name;
    std::array<float, 3> translation{};
    bool flagged = false;
};

struct ThingNodeHierarchy {
    std::vector<ThingNodeHierarchyEntry> entries;
    std::unordered_map<std::string, std::uint64_t> index_by_name;  // first entry of each name
    std::uint64_t default_node_index = 0;
};

ThingNodeHierarchy build_thing_node_hierarchy(const node_tree::DecodedThingNodeTree& tree, bool mirror_x);

}  // namespace yeln_thing::thing_node_hierarchy
