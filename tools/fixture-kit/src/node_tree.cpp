/*
 * Serialises node trees into flat records, alone or behind a THING or ATF file header. Links
 * between nodes are not stored as offsets: two flag bytes at the end of a record say whether a
 * sibling and a child follow, so the order of the records carries the structure.
 */
#include "yeln_fixture/node_tree.hpp"

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {
namespace {
void write_chain(ByteWriter& w, const std::vector<TreeNode>& chain, std::size_t from) {
    // Iterates the chain so long sibling lists need no deep recursion here.
    for (std::size_t i = from; i < chain.size(); ++i) {
        const TreeNode& node = chain[i];
        // For siblings A and B with children C and D respectively, the records come out as A, B,
        // D, C.
        w.bytes(node_record(node, i + 1 < chain.size(), !node.children.empty()));
        if (i + 1 < chain.size()) {
            // Sibling subtree first: the rest of the chain, then this node's children.
            write_chain(w, chain, i + 1);
            if (!node.children.empty()) write_chain(w, node.children, 0);
            // The recursive call has already written the later siblings, so going on would write
            // them twice.
            return;
        }
        if (!node.children.empty()) write_chain(w, node.children, 0);
    }
}
}  // namespace

std::vector<std::uint8_t> node_record(const TreeNode& node, bool has_sibling, bool has_child) {
    ByteWriter w;
    // An override changes the stored length but not the name bytes, so a record can be given a
    // length that disagrees with its name.
    w.u32(node.name_length_field.value_or(static_cast<std::uint32_t>(node.name.size()))).text(node.name);
    w.u32(node.flags).f32(node.words[0]).f32(node.words[1]).f32(node.words[2]);
    w.u8(has_sibling ? 1 : 0).u8(has_child ? 1 : 0);
    return w.take();
}

std::vector<std::uint8_t> node_chain(const std::vector<TreeNode>& chain) {
    ByteWriter w;
    write_chain(w, chain, 0);
    return w.take();
}

std::vector<std::uint8_t> thing_node_tree_file(const std::vector<TreeNode>& roots, std::uint32_t version) {
    ByteWriter w;
    w.text("THING").u32(version).zeros(8);
    w.bytes(node_chain(roots));
    return w.take();
}

std::vector<std::uint8_t> atf_node_tree_file(const std::vector<TreeNode>& roots, std::uint8_t version) {
    ByteWriter w;
    w.text("ATF").u8(version).zeros(3);
    w.bytes(node_chain(roots));
    return w.take();
}

}  // namespace yeln_fixture
