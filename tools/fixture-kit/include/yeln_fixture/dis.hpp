#pragma once
// Terrain district files (.dis): three skipped sections, one byte, then four
// vertex blocks of 256 records each.
//
//   auto file = dis_file(vertices);  // 1024 vertices, four per cooked cell

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "yeln_fixture/byte_writer.hpp"

namespace yeln_fixture {

struct DisVertexRecord {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::array<float, 8> uv{};
};

// Vertices beyond 1024 are dropped and missing ones are zero records; the
// skipped sections hold `skipped_records` records each.
inline std::vector<std::uint8_t> dis_file(std::span<const DisVertexRecord> vertices, std::uint32_t skipped_records = 1) {
    ByteWriter w;
    w.u32(skipped_records).zeros(32 * skipped_records);
    w.u32(skipped_records).zeros(32 * skipped_records);
    w.u32(skipped_records).zeros(46 * skipped_records);
    w.u8(0x5A);
    for (std::size_t block = 0; block < 4; ++block) {
        w.u32(skipped_records).zeros(4 * skipped_records);
        w.u32(0);
        w.zeros(25);
        for (std::size_t v = 0; v < 256; ++v) {
            const std::size_t k = block * 256 + v;
            const DisVertexRecord record = k < vertices.size() ? vertices[k] : DisVertexRecord{};
            w.f32(record.x).f32(record.y).f32(record.z).f32(0.0f).f32(1.0f).f32(0.0f);
            for (float f : record.uv) w.f32(f);
            w.f32(0.0f).f32(0.0f);
        }
    }
    return w.take();
}

}  // namespace yeln_fixture
