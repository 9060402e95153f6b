/*
 * Turns an ActFile into bytes: a fixed header, the nodes, then an optional window table. Each node
 * is a length-prefixed name, 64 zero bytes and three key tracks, which share write_track and
 * differ only in the number of floats per key.
 */
#include "yeln_fixture/act.hpp"

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {
namespace {
void write_track(ByteWriter& w, const std::vector<ActKey>& keys, std::size_t components) {
    w.u32(static_cast<std::uint32_t>(keys.size()));
    for (const ActKey& key : keys) {
        w.u32(key.tick);
        // A position key takes 4 + 3 × 4 = 16 bytes, a rotation key 20.
        for (std::size_t c = 0; c < components; ++c) w.f32(key.values[c]);
    }
}
}  // namespace

std::vector<std::uint8_t> act_file(const ActFile& file) {
    ByteWriter w;
    w.text("ACT").u8(file.version).zeros(7);
    w.u16(file.node_count_field.value_or(static_cast<std::uint16_t>(file.nodes.size())));
    for (const ActNode& node : file.nodes) {
        w.u32(static_cast<std::uint32_t>(node.name.size())).text(node.name).zeros(64);
        write_track(w, node.position, 3);
        write_track(w, node.rotation, 4);
        write_track(w, node.scale, 3);
    }
    // Without a window list even the count word is left out; an empty list still writes it.
    if (file.windows) {
        w.u32(file.window_count_field.value_or(static_cast<std::uint32_t>(file.windows->size())));
        for (const ActWindow& window : *file.windows) {
            w.u32(static_cast<std::uint32_t>(window.name.size())).text(window.name);
            w.u32(window.start_tick).u32(window.end_tick).f32(window.first).f32(window.second);
        }
    }
    return w.take();
}

}  // namespace yeln_fixture
