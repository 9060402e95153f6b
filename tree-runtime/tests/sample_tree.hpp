#pragma once
// A three-level tree file with leaves, fronds, texture coordinates and a
// self-shadow, built in code; shared by the tree-object tests.

#include <cstdint>
#include <vector>

#include "durizirir/testing/spt_writer.hpp"

namespace sample_tree {

using durizirir::testing::SptWriter;

inline std::vector<std::uint8_t> bridge_tree() { return durizirir::testing::spt_leafy_tree(); }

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
