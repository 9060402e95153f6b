#pragma once
// THING and ATF node trees. A node's record is followed by its sibling chain
// (with the siblings' own subtrees), then by its children.
//
//   auto bytes = thing_node_tree_file({tree_node("Root", {tree_node("Arm").with_words(1, 2, 3)})});

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yeln_fixture {

struct TreeNode {
    std::string name;  // raw bytes, NUL padding included if wanted
    std::uint32_t flags = 0;
    std::array<float, 3> words{};  // the three floats in file order
    std::vector<TreeNode> children;
    std::optional<std::uint32_t> name_length_field;  // written in place of name.size()

    TreeNode& with_flags(std::uint32_t value) {
        flags = value;
        return *this;
    }
    TreeNode& with_words(float w1, float w2, float w3) {
        words = {w1, w2, w3};
        return *this;
    }
    TreeNode& with_name_length(std::uint32_t value) {
        name_length_field = value;
        return *this;
    }
};

inline TreeNode tree_node(std::string name, std::vector<TreeNode> children = {}) {
    TreeNode node;
    node.name = std::move(name);
    node.children = std::move(children);
    return node;
}

// One record, 22 + name length bytes.
std::vector<std::uint8_t> node_record(const TreeNode& node, bool has_sibling, bool has_child);
// A chain of siblings and their subtrees, as the readers expect them.
std::vector<std::uint8_t> node_chain(const std::vector<TreeNode>& chain);

// "THING", u32 version, 8 unread bytes, then the chain at offset 17.
std::vector<std::uint8_t> thing_node_tree_file(const std::vector<TreeNode>& roots, std::uint32_t version = 1);
// "ATF", version byte, 3 unread bytes, then the chain at offset 7.
std::vector<std::uint8_t> atf_node_tree_file(const std::vector<TreeNode>& roots, std::uint8_t version = 1);

}  // namespace yeln_fixture
