/*
 * Writes the same two-root tree, nested three deep, once in each format, so both node-tree
 * decoders get a valid input.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/node_tree.hpp>

using namespace yeln_fixture;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    const std::vector<TreeNode> roots = {
        tree_node("Root", {tree_node("Arm").with_words(1, 2, 3), tree_node("Leg", {tree_node("Foot")})}).with_flags(1),
        tree_node("Second"),
    };
    return {thing_node_tree_file(roots), atf_node_tree_file(roots)};
}
