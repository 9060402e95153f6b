#pragma once
// Node trees of THING models and ATF skeletons. Each record is followed by its
// sibling chain, then its children; the node list keeps that reading order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <yeln_archive/error.hpp>

namespace yeln_thing::node_tree {

using yeln_archive::ArchiveFormatError;

inline constexpr std::size_t MAX_THING_NODES = 2048;
inline constexpr std::uint32_t MAX_NODE_NAME_LENGTH = 64;

struct DecodedThingNode {
    std::string name;
    std::optional<std::string> parent_name;
    std::uint64_t node_index = 0;
    std::uint32_t node_flags = 0;
    std::array<float, 3> translation{};
    bool has_sibling = false;
    bool has_child = false;
};

struct DecodedThingNodeTree {
    std::vector<DecodedThingNode> nodes;
    std::vector<std::string> root_names;
    std::uint32_t version = 0;
};

std::expected<DecodedThingNodeTree, ArchiveFormatError> decode_thing_node_tree(std::span<const std::uint8_t> bytes);
std::expected<DecodedThingNodeTree, ArchiveFormatError> decode_atf_node_tree(std::span<const std::uint8_t> bytes);

}  // namespace yeln_thing::node_tree
