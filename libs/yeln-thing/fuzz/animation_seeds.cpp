/*
 * Builds one seed in the layout the animation fuzzer splits: a two-byte tree length, the node
 * tree, then the ACT file. Bip01 and Tail occur in both; Other has no track and Missing has no
 * tree node.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/act.hpp>
#include <yeln_fixture/node_tree.hpp>

using namespace yeln_fixture;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    const auto tree = thing_node_tree_file({tree_node("Bip01", {tree_node("Tail")}), tree_node("Other")});
    ActFile file;
    file.nodes.push_back(
        act_node("Bip01").position_key(0, 1, 2, 3).position_key(4800, 4, 5, 6).rotation_key(2400, 0, 0, 0, 1).scale_key(0, 1, 1, 1));
    file.nodes.push_back(act_node("Tail").rotation_key(0, 0, 0, 0, 1).rotation_key(10, 0, 1, 0, 0));
    file.nodes.push_back(act_node("Missing"));
    const auto act = act_file(file);
    // Low byte first, as the fuzzer reads it; the tree must stay under 65536 bytes.
    std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(tree.size()), static_cast<std::uint8_t>(tree.size() >> 8)};
    seed.insert(seed.end(), tree.begin(), tree.end());
    seed.insert(seed.end(), act.begin(), act.end());
    return {seed};
}
