// Both node-tree readers and the hierarchy over arbitrary bytes. The first
// byte picks the format so one corpus covers both.
#include <cstddef>
#include <cstdint>
#include <span>

#include <yeln_thing/node_tree.hpp>
#include <yeln_thing/thing_node_hierarchy.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (auto decode : {yeln_thing::node_tree::decode_thing_node_tree, yeln_thing::node_tree::decode_atf_node_tree}) {
        if (const auto tree = decode(bytes)) {
            (void)yeln_thing::thing_node_hierarchy::build_thing_node_hierarchy(*tree, true);
        }
    }
    return 0;
}
