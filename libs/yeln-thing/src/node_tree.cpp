/*
 * Decodes a node hierarchy stored as a flat run of records, for two formats that share the record
 * layout but differ in header, axis order and messages. A record is followed by its sibling's
 * whole subtree, if flagged, and then by its own children, so where the children start is known
 * only after the siblings are read. The decode loop handles this with a stack of frames, each
 * passing its end offset to the one below. The first failure discards the partial tree.
 */
#include "yeln_thing/node_tree.hpp"

#include <string_view>

#include <engine/core/byte_cursor.hpp>
#include <yeln_archive/legacy_text.hpp>

namespace yeln_thing::node_tree {
namespace {

// min_length is first_node plus the 4-byte name length: 17 + 4 = 21 and 7 + 4 = 11. swap_yz also
// selects how the version is read.
struct Format {
    std::string_view magic;
    std::size_t first_node;
    std::size_t min_length;  // the file must be longer than this
    bool swap_yz;            // THING stores x, z, y
    const char* bad_magic;
    const char* short_header;
    const char* node_limit;
    const char* no_length;
    const char* bad_length;
};

constexpr Format THING_FORMAT{
    "THING", 17, 21, true,
    "THING node-tree decoding requires a THING-prefixed mesh asset.",
    "THING node-tree decoding requires a complete THING node header.",
    "THING node-tree exceeded the supported node limit.",
    "THING node-tree ended before the next node name length.",
    "THING node-tree contained an invalid node name length.",
};

constexpr Format ATF_FORMAT{
    "ATF", 7, 11, false,
    "ATF node-tree decoding requires an ATF-prefixed hierarchy asset.",
    "ATF node-tree decoding requires a complete ATF node header.",
    "ATF node-tree exceeded the supported node limit.",
    "ATF node-tree ended before the next node name length.",
    "ATF node-tree contained an invalid node name length.",
};

// One pending parse of a subtree. Kept on an explicit stack so a deep tree
// cannot exhaust the thread's stack (worker threads may have small ones).
struct Frame {
    std::size_t offset = 0;
    std::optional<std::string> parent;
    int phase = 0;  // 0: read the node, 1: sibling chain done, 2: children done
    // End of what has been read for this subtree so far: first the record, then the sibling chain.
    std::size_t cursor = 0;
    std::string name;
    bool has_child = false;
};

Frame subtree_at(std::size_t offset, std::optional<std::string> parent) {
    Frame f;
    f.offset = offset;
    f.parent = std::move(parent);
    return f;
}

// Appends the node at frame.offset to the tree and returns the offset just past it. It also fills
// in the frame's name and child flag for the later phases.
std::expected<std::size_t, ArchiveFormatError> read_record(const Format& fmt, std::span<const std::uint8_t> bytes,
                                                           Frame& frame, DecodedThingNodeTree& tree,
                                                           bool& has_sibling) {
    // Each frame reads one node, so this limit also bounds the depth of the stack.
    if (tree.nodes.size() >= MAX_THING_NODES) return std::unexpected(ArchiveFormatError(fmt.node_limit));
    engine::ByteCursor c(bytes);
    if (!c.seek(frame.offset)) return std::unexpected(ArchiveFormatError(fmt.no_length));
    const auto length = c.u32();
    if (!length) return std::unexpected(ArchiveFormatError(fmt.no_length));
    // The fixed part is 22 bytes: 4 length, 4 flags, 12 translation and 2 link bytes, so a 5-byte
    // name makes a 27-byte record. The unchecked reads below depend on this test.
    if (*length == 0 || *length > MAX_NODE_NAME_LENGTH || std::uint64_t{frame.offset} + 22 + *length > bytes.size()) {
        return std::unexpected(ArchiveFormatError(fmt.bad_length));
    }
    DecodedThingNode node;
    node.name = yeln_archive::legacy_text::decode_legacy_name(*c.bytes(*length));
    node.node_flags = *c.u32();
    // Separate declarators are initialised left to right, so the reads follow file order.
    const float w1 = *c.f32(), w2 = *c.f32(), w3 = *c.f32();
    node.translation = fmt.swap_yz ? std::array{w1, w3, w2} : std::array{w1, w2, w3};
    node.has_sibling = *c.u8() != 0;
    node.has_child = *c.u8() != 0;
    // Must be taken before the push to equal the node's position in tree.nodes.
    node.node_index = tree.nodes.size();
    node.parent_name = frame.parent;
    // Siblings of the first node have no parent either, so there can be several roots.
    if (!frame.parent) tree.root_names.push_back(node.name);
    frame.name = node.name;
    frame.has_child = node.has_child;
    has_sibling = node.has_sibling;
    tree.nodes.push_back(std::move(node));
    return c.position();
}

std::expected<DecodedThingNodeTree, ArchiveFormatError> decode(const Format& fmt, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < fmt.magic.size() ||
        std::string_view(reinterpret_cast<const char*>(bytes.data()), fmt.magic.size()) != fmt.magic) {
        return std::unexpected(ArchiveFormatError(fmt.bad_magic));
    }
    // This also guarantees that the version reads below fit.
    if (bytes.size() <= fmt.min_length) return std::unexpected(ArchiveFormatError(fmt.short_header));
    DecodedThingNodeTree tree;
    engine::ByteCursor header(bytes);
    if (fmt.swap_yz) {
        header.seek(5);
        tree.version = *header.u32();
    } else {
        tree.version = bytes[3];
    }

    std::vector<Frame> stack;
    stack.push_back(subtree_at(fmt.first_node, std::nullopt));
    std::size_t returned = 0;  // offset handed back by the frame that just finished
    while (!stack.empty()) {
        // A push may reallocate the stack and invalidate this reference, so phase and cursor are
        // updated before each push and `continue` follows it.
        Frame& frame = stack.back();
        if (frame.phase == 0) {
            bool has_sibling = false;
            auto end = read_record(fmt, bytes, frame, tree, has_sibling);
            if (!end) return std::unexpected(end.error());
            frame.cursor = *end;
            frame.phase = 1;
            if (has_sibling) {
                // The sibling shares this node's parent.
                stack.push_back(subtree_at(frame.cursor, frame.parent));
                continue;
            }
            returned = frame.cursor;
        }
        // Say A has children B and C. The file holds A, B, C, C's children, B's children: B pushes
        // C, and `returned` then tells B where its own children begin.
        if (frame.phase == 1) {
            frame.cursor = returned;
            frame.phase = 2;
            if (frame.has_child) {
                stack.push_back(subtree_at(frame.cursor, frame.name));
                continue;
            }
            returned = frame.cursor;
        }
        // phase 2: the children (if any) ended at `returned`.
        stack.pop_back();
    }
    return tree;
}

}  // namespace

std::expected<DecodedThingNodeTree, ArchiveFormatError> decode_thing_node_tree(std::span<const std::uint8_t> bytes) {
    return decode(THING_FORMAT, bytes);
}

std::expected<DecodedThingNodeTree, ArchiveFormatError> decode_atf_node_tree(std::span<const std::uint8_t> bytes) {
    return decode(ATF_FORMAT, bytes);
}

}  // namespace yeln_thing::node_tree
