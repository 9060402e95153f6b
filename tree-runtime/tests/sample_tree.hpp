#pragma once
// A three-level tree file with leaves, fronds, texture coordinates and a
// self-shadow, built in code; shared by the tree-object tests.

#include <cstdint>
#include <vector>

#include "durizirir/testing/spt_writer.hpp"

namespace sample_tree {

using durizirir::testing::SptField;
using durizirir::testing::SptWriter;
using durizirir::testing::spt_flat_curve;

inline std::vector<SptField> level(float length, float radius, float frequency, int crossSegments) {
    return {{6004, spt_flat_curve(0.0f, length)},     {6005, spt_flat_curve(0.0f, radius)},
            {6006, spt_flat_curve(0.0f, 1.0f)},        {6007, spt_flat_curve(0.0f, 40.0f)},
            {6001, spt_flat_curve(0.0f, 0.0f)},        {6002, spt_flat_curve(0.0f, 0.5f)},
            {6003, spt_flat_curve(0.0f, 1.0f)},        {6000, spt_flat_curve(0.0f, 0.0f)},
            {6017, spt_flat_curve(0.0f, 0.5f)},        {6008, crossSegments},
            {6009, 3},                                 {6010, 0.2f},
            {6011, 1.0f},                              {6012, frequency}};
}

inline std::vector<std::uint8_t> bridge_tree() {
    SptWriter w;
    w.begin_file().general_tree({{2005, 5}, {2006, 10.0f}},
                                {level(1.0f, 0.05f, 6.0f, 6), level(0.4f, 0.3f, 5.0f, 4), level(0.3f, 0.3f, 4.0f, 3)});
    w.token(1004).token(1009).i32(1006).i32(1).i32(1007).token(4003).str("leaf.dds").token(4005)
        .vec3(0.1f, 0.1f, 0.0f).token(1008).i32(1010).token(3001).i32(2).token(1005);
    w.token(1001);
    w.token(9000).token(9005).token(9007).i32(3).token(9011).i32(2).token(9006).token(9001);
    w.token(10000).token(10002).i32(1);
    for (float f : {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f}) w.f32(f);
    w.token(10004).i32(1);
    for (float f : {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f}) w.f32(f);
    w.token(10001);
    w.token(13000).token(13007).flag(true).token(13002).i32(1).token(13003).i32(0).token(13009).i32(2)
        .token(13008).i32(1).i32(14000).token(14002).str("frond.dds").token(14001).token(13001);
    w.token(18000).token(18002).vec3(1.0f, 0.0f, 0.0f).token(18003).vec3(0.0f, 0.0f, 1.0f).token(18001);
    return w.take();
}

// A texture-coordinate block with one leaf map, one frond map and n images
// around the tree, plus a horizontal image when asked; image i has u = i.
inline std::vector<std::uint8_t> billboard_block(int nImages, bool bHorizontal) {
    SptWriter w;
    const float afUnit[8] = {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    w.token(10000).token(10002).i32(1);
    for (float f : afUnit) w.f32(f);
    w.token(10004).i32(1);
    for (float f : afUnit) w.f32(f);
    const int nCount = nImages + (bHorizontal ? 1 : 0);
    w.token(10003).i32(nCount);
    for (int i = 0; i < nCount; ++i)
        for (int c = 0; c < 4; ++c) w.f32(static_cast<float>(i)).f32(0.25f);
    w.token(10006).flag(bHorizontal).token(10001);
    return w.take();
}

// The bridge's tree whose texture coordinates also hold billboard images.
inline std::vector<std::uint8_t> billboard_tree(int nImages = 3, bool bHorizontal = true) {
    std::vector<std::uint8_t> v = bridge_tree();
    const std::vector<std::uint8_t> block = billboard_block(nImages, bHorizontal);
    v.insert(v.end(), block.begin(), block.end());
    return v;
}

}  // namespace sample_tree
