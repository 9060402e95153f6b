#pragma once
// Synthetic tree files and tree placement blocks for the bridge's tests and
// benchmark, written with the tree-file writer (branch levels as the tree
// runtime's own tests write them) and the fixture kit.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <durizirir/testing/spt_writer.hpp>
#include <yeln_fixture/sce.hpp>

#include "sample_tree.hpp"

namespace tree_fixtures {

using durizirir::testing::SptField;
using durizirir::testing::SptWriter;
// A branch level of flat curves, as the runtime's own tests write them.
inline std::vector<SptField> level(float length, float radius, float frequency, int cross_segments) {
    return durizirir::testing::spt_branch_level(length, radius, frequency, cross_segments);
}

inline std::vector<SptField> length_segments(std::vector<SptField> fields, int segments) {
    for (SptField& f : fields)
        if (f.token == 6009) f.value = segments;
    return fields;
}

// Three branch levels with card leaves and, when asked, fronds. The leaf
// texture is named `leaf_texture` inside the file.
inline std::vector<std::uint8_t> tree_file_with_levels(const std::vector<std::vector<SptField>>& levels,
                                                       float size, std::string_view leaf_texture,
                                                       bool fronds) {
    SptWriter w;
    w.begin_file().general_tree({{2005, 5}, {2006, size}}, levels);
    w.token(1004)
        .token(1009)
        .i32(1006)
        .i32(1)
        .i32(1007)
        .token(4003)
        .str(std::string(leaf_texture))
        .token(4005)
        .vec3(0.1f, 0.1f, 0.0f)
        .token(1008)
        .i32(1010)
        .token(3001)
        .i32(2)
        .token(1005);
    w.token(1001);
    w.token(9000).token(9005).token(9007).i32(3).token(9011).i32(2).token(9006).token(9001);
    w.token(10000).token(10002).i32(1);
    for (float f : {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f}) w.f32(f);
    w.token(10004).i32(1);
    for (float f : {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f}) w.f32(f);
    w.token(10001);
    if (fronds) {
        w.token(13000)
            .token(13007)
            .flag(true)
            .token(13002)
            .i32(1)
            .token(13003)
            .i32(0)
            .token(13009)
            .i32(2)
            .token(13008)
            .i32(1)
            .i32(14000)
            .token(14002)
            .str("frond.dds")
            .token(14001)
            .token(13001);
    }
    return w.take();
}

// A small tree; `frequency` grows its branch count.
inline std::vector<std::uint8_t> tree_file(float frequency = 4.0f, std::string_view leaf_texture = "leaf.dds",
                                           bool fronds = true) {
    return tree_file_with_levels({level(1.0f, 0.05f, frequency + 2.0f, 6),
                                  level(0.4f, 0.3f, frequency + 1.0f, 4), level(0.3f, 0.3f, frequency, 3)},
                                 10.0f, leaf_texture, fronds);
}

// A medium tree: a larger crown of longer, rounder branches.
inline std::vector<std::uint8_t> medium_tree_file() {
    return tree_file_with_levels(
        {length_segments(level(1.0f, 0.05f, 40.0f, 12), 12),
         length_segments(level(0.45f, 0.35f, 20.0f, 8), 6), level(0.35f, 0.3f, 8.0f, 4)},
        30.0f, "leaf.dds", true);
}

struct Record {
    std::uint32_t id = 1;
    float x = 0.0f, y = 0.0f, z = 0.0f, yaw = 0.0f, scale = 1.0f;
};

// name + extension + digits + count + records, as a scene stores a tree block.
inline void tree_block(yeln_fixture::SceWriter& w, std::string_view name, const std::vector<Record>& records,
                       std::string_view extension = ".spt", std::string_view digits = "",
                       std::uint32_t count_override = 0) {
    w.text(name).text(extension).text(digits).u32(
        count_override != 0 ? count_override : static_cast<std::uint32_t>(records.size()));
    for (const Record& r : records) w.u32(r.id).f32(r.x).f32(r.y).f32(r.z).f32(r.yaw).f32(r.scale);
}

}  // namespace tree_fixtures
