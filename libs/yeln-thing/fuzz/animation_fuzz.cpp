// Animation binding and sampling over a hostile node tree and a hostile ACT
// file: the first two bytes give the node tree's length, the rest is the ACT
// file; the last byte picks the sampling time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include <yeln_act/act.hpp>
#include <yeln_thing/node_tree.hpp>
#include <yeln_thing/thing_animation_sampler.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t tree_size = std::min<std::size_t>(size - 2, static_cast<std::size_t>(data[0] | data[1] << 8));
    const std::span<const std::uint8_t> tree_bytes(data + 2, tree_size);
    const std::span<const std::uint8_t> act_bytes(data + 2 + tree_size, size - 2 - tree_size);
    const auto tree = yeln_thing::node_tree::decode_thing_node_tree(tree_bytes);
    const auto act = yeln_act::decode_act_animation(act_bytes);
    if (!act) return 0;
    namespace sampler = yeln_thing::thing_animation_sampler;
    if (tree) (void)sampler::build_animation_bindings(tree->nodes, act->nodes);
    // Times inside, at the ends of and far outside the clip.
    const float spread = size > 0 ? static_cast<float>(data[size - 1]) - 128.0f : 0.0f;
    for (const float t : {0.0f, act->duration, act->duration * 0.5f, spread * 1e6f, -1.0f}) {
        (void)sampler::sample_animated_node_tracks(act->nodes, t);
    }
    return 0;
}
