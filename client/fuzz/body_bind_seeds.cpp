/*
 * Describes two small node trees in code and encodes each as a skeleton file for the fuzzer to
 * mutate.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/node_tree.hpp>

using namespace yeln_fixture;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // A looping parent chain through a repeated name, and a far pelvis (absolute translations).
    const std::vector<TreeNode> looping = {
        tree_node("A", {tree_node("B", {tree_node("A").with_words(0, 0, 1)})})};
    // Bip01_Head stands beside Bip01 rather than under it, so this file has two top-level nodes,
    // one with nested children and one without.
    const std::vector<TreeNode> body = {
        tree_node("Bip01", {tree_node("Bip01_Pelvis", {tree_node("Bip01_Spine").with_words(0.5f, 0.25f, 2),
                                                       tree_node("Bip01_L_Thigh").with_words(1, -1, 0)})
                                .with_words(0, 2.5f, 0)
                                .with_flags(3)}),
        tree_node("Bip01_Head").with_words(0, 0, 0),
    };
    return {atf_node_tree_file(looping), atf_node_tree_file(body)};
}
