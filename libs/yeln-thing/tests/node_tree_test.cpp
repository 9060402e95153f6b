/*
 * Encodes small node trees with the fixture writers, decodes the bytes and checks reading order,
 * parent names, flags, size limits and exact error texts. Tests that loop over FORMATS hold both
 * formats to the same expectations, with differences such as header size picked by the format's
 * prefix. The hierarchy test goes one step further and passes a decoded tree to
 * build_thing_node_hierarchy. Flags, words and name lengths are set on the fixture node before
 * writing, so a test can also produce records that contradict themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <yeln_fixture/node_tree.hpp>
#include <yeln_thing/node_tree.hpp>
#include <yeln_thing/thing_node_hierarchy.hpp>

using namespace yeln_thing::node_tree;
using yeln_fixture::atf_node_tree_file;
using yeln_fixture::thing_node_tree_file;
using yeln_fixture::tree_node;
using yeln_fixture::TreeNode;

namespace {
using Decoder = std::function<std::expected<DecodedThingNodeTree, ArchiveFormatError>(std::span<const std::uint8_t>)>;
// Pairs a decoder with the writer that produces its input. The prefix is more than a trace label:
// Errors builds the expected messages from it, so it has to match the decoder's wording letter for
// letter.
struct FormatCase {
    const char* prefix;
    Decoder decode;
    std::function<std::vector<std::uint8_t>(const std::vector<TreeNode>&)> write;
};
// The lambdas pass 7 as the writers' second argument, and the first test expects that number back
// as the decoded version.
const std::array<FormatCase, 2> FORMATS = {{
    {"THING", decode_thing_node_tree, [](const std::vector<TreeNode>& r) { return thing_node_tree_file(r, 7); }},
    {"ATF", decode_atf_node_tree, [](const std::vector<TreeNode>& r) { return atf_node_tree_file(r, 7); }},
}};

// Flattens the tree to its names in decoded order, so that one comparison covers both the order
// and the number of nodes.
std::vector<std::string> names(const DecodedThingNodeTree& tree) {
    std::vector<std::string> out;
    for (const auto& n : tree.nodes) out.push_back(n.name);
    return out;
}
}  // namespace

TEST(NodeTree, ReadingOrderParentsAndRoots) {
    // Root A (children A1, A2 with child A2a), root B (child B1).
    const std::vector<TreeNode> roots = {
        tree_node("A", {tree_node("A1"), tree_node("A2", {tree_node("A2a")})}).with_flags(1),
        tree_node("B", {tree_node("B1")}),
    };
    for (const auto& f : FORMATS) {
        SCOPED_TRACE(f.prefix);
        auto bytes = f.write(roots);
        bytes.insert(bytes.end(), {0xDE, 0xAD});  // trailing bytes are ignored
        const auto tree = f.decode(bytes);
        ASSERT_TRUE(tree) << tree.error().message();
        EXPECT_EQ(tree->version, 7u);
        // A's sibling chain (B and its subtree) comes before A's children.
        EXPECT_EQ(names(*tree), (std::vector<std::string>{"A", "B", "B1", "A1", "A2", "A2a"}));
        EXPECT_EQ(tree->root_names, (std::vector<std::string>{"A", "B"}));
        // Lined up with the reading order A, B, B1, A1, A2, A2a. A2 follows A1 as its sibling and
        // so shares the parent A; a sibling step must not make the previous node the parent.
        const std::vector<std::optional<std::string>> parents = {std::nullopt, std::nullopt, "B", "A", "A", "A2"};
        for (std::size_t i = 0; i < tree->nodes.size(); ++i) {
            EXPECT_EQ(tree->nodes[i].parent_name, parents[i]) << i;
            EXPECT_EQ(tree->nodes[i].node_index, i);
        }
        // A has both links, to B and to A1. Node 5 is A2a, the last leaf, which has neither.
        EXPECT_TRUE(tree->nodes[0].has_sibling);
        EXPECT_TRUE(tree->nodes[0].has_child);
        EXPECT_EQ(tree->nodes[0].node_flags, 1u);
        EXPECT_FALSE(tree->nodes[5].has_sibling || tree->nodes[5].has_child);
    }
}

TEST(NodeTree, TranslationWordOrderAndNames) {
    // The explicit length 8 keeps the four NULs in the name; built from the literal alone, the
    // string would stop at the first one. The decoder is expected to cut the padding and return
    // "Bone".
    const std::vector<TreeNode> roots = {tree_node(std::string("Bone\0\0\0\0", 8)).with_words(1, 2, 3)};
    const auto thing = decode_thing_node_tree(thing_node_tree_file(roots));
    const auto atf = decode_atf_node_tree(atf_node_tree_file(roots));
    ASSERT_TRUE(thing && atf);
    // The same three words 1, 2, 3 go into both files. THING swaps the last two on reading, ATF
    // keeps them as they are.
    EXPECT_EQ(thing->nodes[0].translation, (std::array<float, 3>{1, 3, 2}));
    EXPECT_EQ(atf->nodes[0].translation, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(thing->nodes[0].name, "Bone");

    // Names are read as Latin-1 and returned as UTF-8, so the single bytes C9 and E9 each become
    // two: C3 89 and C3 A9.
    const auto latin = decode_atf_node_tree(atf_node_tree_file({tree_node("\xC9p\xE9")}));
    EXPECT_EQ(latin->nodes[0].name, "\xC3\x89p\xC3\xA9");
}

TEST(NodeTree, Errors) {
    for (const auto& f : FORMATS) {
        SCOPED_TRACE(f.prefix);
        const std::string p = f.prefix;
        // Success becomes the text "ok", so accepted and rejected input can be compared in the
        // same way.
        const auto error = [&](std::vector<std::uint8_t> bytes) {
            const auto tree = f.decode(bytes);
            return tree ? std::string("ok") : tree.error().message();
        };
        const auto valid = f.write({tree_node("Root")});
        // The smallest accepted header ends between header + 4 and header + 5 bytes: 21 bytes fail
        // and 22 pass for THING, 11 and 12 for ATF. Both cuts below depend on this value.
        const std::size_t header = p == "THING" ? 17 : 7;
        const std::string bad_length = p + " node-tree contained an invalid node name length.";

        auto wrong_magic = valid;
        wrong_magic[1] = 'x';
        EXPECT_EQ(error(wrong_magic), p == "THING" ? "THING node-tree decoding requires a THING-prefixed mesh asset."
                                                   : "ATF node-tree decoding requires an ATF-prefixed hierarchy asset.");
        // Two bytes are shorter than either prefix. Such input has to give the wrong-prefix
        // message, not the incomplete-header one.
        EXPECT_EQ(error(std::vector<std::uint8_t>(valid.begin(), valid.begin() + 2)), error(wrong_magic));
        const std::string short_header = p + " node-tree decoding requires a complete " + p + " node header.";
        EXPECT_EQ(error(std::vector<std::uint8_t>(valid.begin(), valid.begin() + static_cast<long>(header + 4))),
                  short_header);
        // One byte past the minimum header: the header passes, the record does not.
        EXPECT_EQ(error(std::vector<std::uint8_t>(valid.begin(), valid.begin() + static_cast<long>(header + 5))),
                  bad_length);

        // 64 bytes is the longest name accepted, 65 the first length refused.
        EXPECT_EQ(error(f.write({tree_node(std::string(64, 'n'))})), "ok");
        EXPECT_EQ(error(f.write({tree_node(std::string(65, 'n'))})), bad_length);
        // with_name_length changes the declared length and not the name. Zero is refused, and so
        // is the largest 32-bit value, which must not slip through by wrapping around in a bounds
        // sum.
        EXPECT_EQ(error(f.write({tree_node("x").with_name_length(0)})), bad_length);
        EXPECT_EQ(error(f.write({tree_node("x").with_name_length(0xFFFFFFFFu)})), bad_length);
        // The missing byte belongs to the flags after the name, yet the error is about the name
        // length: a record has to fit as a whole, flags included, before its name is accepted.
        EXPECT_EQ(error(std::vector<std::uint8_t>(valid.begin(), valid.end() - 1)), bad_length);

        // The sibling flag promises a record that is not there.
        auto dangling = valid;
        // A record ends in two flag bytes, the sibling flag first, so the last but one is the byte
        // to set.
        dangling[dangling.size() - 2] = 1;
        EXPECT_EQ(error(dangling), p + " node-tree ended before the next node name length.");
        // Two more bytes are still too few for a four-byte name length, so the message stays the
        // same.
        dangling.insert(dangling.end(), {1, 0});
        EXPECT_EQ(error(dangling), p + " node-tree ended before the next node name length.");
    }
}

TEST(NodeTree, NodeLimit) {
    for (const auto& f : FORMATS) {
        SCOPED_TRACE(f.prefix);
        // One sibling chain and one deep child chain, each of the limit.
        std::vector<TreeNode> wide(MAX_THING_NODES, tree_node("w"));
        TreeNode deep = tree_node("d");
        // Wraps the chain from the inside out. The count starts at 1 because the innermost node
        // already exists, which gives exactly MAX_THING_NODES levels. Moving matters: copying
        // would duplicate the whole chain at each level.
        for (std::size_t i = 1; i < MAX_THING_NODES; ++i) {
            TreeNode parent = tree_node("d");
            parent.children.push_back(std::move(deep));
            deep = std::move(parent);
        }
        std::vector<TreeNode> deep_roots;
        // Pushed rather than given in an initialiser list, whose elements can only be copied out.
        deep_roots.push_back(std::move(deep));
        for (auto* roots : {&wide, &deep_roots}) {
            const auto tree = f.decode(f.write(*roots));
            ASSERT_TRUE(tree) << tree.error().message();
            EXPECT_EQ(tree->nodes.size(), MAX_THING_NODES);
        }
        // One sibling more than the limit turns the accepted chain into an error.
        wide.push_back(tree_node("w"));
        const auto over = f.decode(f.write(wide));
        ASSERT_FALSE(over);
        EXPECT_EQ(over.error().message(), std::string(f.prefix) + " node-tree exceeded the supported node limit.");
    }
}

TEST(NodeHierarchy, EntriesIndexAndMirror) {
    using yeln_thing::thing_node_hierarchy::build_thing_node_hierarchy;
    // "Dup" appears twice, as a child of Root and as a second root, to show which of them the name
    // index keeps.
    const std::vector<TreeNode> roots = {
        tree_node("Root", {tree_node("Dup").with_flags(3).with_words(5, 6, 7)}).with_words(0.0f, 1, 2),
        tree_node("Dup").with_words(-4, 0, 0),
    };
    const auto tree = decode_atf_node_tree(atf_node_tree_file(roots));
    ASSERT_TRUE(tree);
    // Reading order: Root, Dup (sibling), Dup (child of Root).
    const auto plain = build_thing_node_hierarchy(*tree, false);
    ASSERT_EQ(plain.entries.size(), 3u);
    // The first node in reading order wins: "Dup" stands for the root at 1, not the child at 2.
    // Three entries therefore give two names.
    EXPECT_EQ(plain.index_by_name.at("Dup"), 1u);
    EXPECT_EQ(plain.index_by_name.at("Root"), 0u);
    EXPECT_EQ(plain.index_by_name.size(), 2u);
    EXPECT_EQ(plain.default_node_index, 0u);
    EXPECT_FALSE(plain.entries[0].flagged);
    EXPECT_TRUE(plain.entries[2].flagged);
    EXPECT_EQ(plain.entries[2].parent_name, "Root");
    EXPECT_EQ(plain.entries[2].translation, (std::array<float, 3>{5, 6, 7}));

    const auto mirrored = build_thing_node_hierarchy(*tree, true);
    // Mirroring negates x, and Root's x of 0 becomes −0. Since −0 equals 0, only the sign bit can
    // show that the negation took place.
    EXPECT_TRUE(std::signbit(mirrored.entries[0].translation[0]));
    EXPECT_EQ(mirrored.entries[0].translation[1], 1.0f);
    EXPECT_EQ(mirrored.entries[1].translation[0], 4.0f);
    EXPECT_EQ(mirrored.entries[2].translation, (std::array<float, 3>{-5, 6, 7}));
}
