#pragma once
// ACT animations: node records with three keyed tracks, then an optional
// table of action windows.
//
//   ActFile act;
//   act.nodes.push_back(act_node("Bip01").position_key(0, 1, 2, 3).position_key(4800, 4, 5, 6));
//   auto bytes = act_file(act);

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yeln_fixture {

struct ActKey {
    std::uint32_t tick = 0;
    std::array<float, 4> values{};  // position and scale use the first three
};

struct ActNode {
    std::string name;  // raw bytes, NUL padding included if wanted
    std::vector<ActKey> position;
    std::vector<ActKey> rotation;
    std::vector<ActKey> scale;

    ActNode& position_key(std::uint32_t tick, float x, float y, float z) {
        position.push_back({tick, {x, y, z, 0.0f}});
        return *this;
    }
    ActNode& rotation_key(std::uint32_t tick, float x, float y, float z, float w) {
        rotation.push_back({tick, {x, y, z, w}});
        return *this;
    }
    ActNode& scale_key(std::uint32_t tick, float x, float y, float z) {
        scale.push_back({tick, {x, y, z, 0.0f}});
        return *this;
    }
};

inline ActNode act_node(std::string name) {
    ActNode node;
    node.name = std::move(name);
    return node;
}

struct ActWindow {
    std::string name;
    std::uint32_t start_tick = 0;
    std::uint32_t end_tick = 0;
    float first = 0.0f;
    float second = 0.0f;
};

struct ActFile {
    std::uint8_t version = 3;
    std::vector<ActNode> nodes;
    std::optional<std::uint16_t> node_count_field;  // written in place of nodes.size()
    std::optional<std::vector<ActWindow>> windows;  // absent: the file ends after the nodes
    std::optional<std::uint32_t> window_count_field;
};

std::vector<std::uint8_t> act_file(const ActFile& file);

}  // namespace yeln_fixture
