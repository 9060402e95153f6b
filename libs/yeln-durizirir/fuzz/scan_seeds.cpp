/*
 * Builds two byte strings by hand: a scene with two tree placement blocks, and tree data with
 * leaf-texture tokens and embedded texture names. Each has its own writer, so no bytes carry over.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/byte_writer.hpp>
#include <yeln_fixture/sce.hpp>

namespace {

// One id and five floats make 24 bytes, the size of kRecordSize.
void record(yeln_fixture::SceWriter& w, std::uint32_t id, float x, float yaw, float scale) {
    w.u32(id).f32(x).f32(1.0f).f32(-x).f32(yaw).f32(scale);
}

}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    {
        yeln_fixture::SceWriter w;
        // The 2 has to match the record calls that follow.
        w.zeros(7).text("oak_01.SPT").u32(2);
        record(w, 1, 10.0f, 90.0f, 1.0f);
        record(w, 2, -10.0f, 0.0f, 2.0f);
        w.text("my-pine.spt0042").u32(1);
        record(w, 3, 0.0f, 720.0f, 10.0f);
        seeds.push_back(w.take());
    }
    {
        // Leaf textures with mesh entries, then the blocks that flag them.
        yeln_fixture::ByteWriter w;
        w.i32(1009)
            .i32(1006)
            .i32(2)
            .i32(1007)
            .i32(4003)
            .i32(12)
            .text("textures\\a.dds")
            .i32(4000)
            .u8(1)
            .i32(1008);
        w.i32(1007).i32(4001).zeros(12).i32(4002).zeros(4).i32(1008);
        w.i32(72000).i32(7000).i32(72001).u8(1).i32(72003).i32(0).i32(72002).zeros(4).i32(7000).i32(72001).u8(
            0);
        // Mixed separators and letter case for the texture name scan; 7004 is the token
        // has_stored_leaf_instances looks for.
        w.text(" bark\\tree_bark.tga  leaves/Oak_LEAF.dds ").i32(7004);
        seeds.push_back(w.take());
    }
    return seeds;
}
