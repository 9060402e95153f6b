// Seeds: a bare engine part, a tree with leaf textures, billboards and most
// top-level sections, one with precomputed leaf clusters, and a tree that
// grows, with billboard images.

#include <cstdint>
#include <vector>

#include "durizirir/testing/spt_writer.hpp"
#include "sample_tree.hpp"

using durizirir::testing::SptFlag;
using durizirir::testing::SptTreeDescription;
using durizirir::testing::SptWriter;
using durizirir::testing::spt_flat_curve;
using durizirir::testing::spt_tree_file;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    SptTreeDescription bare;
    // One tree field and one level with a single integer field are all this seed sets, which
    // leaves the rest of the description at its defaults.
    bare.tree_fields = {{2006, 10.0f}};
    bare.levels = {{{6008, 4}}};
    seeds.push_back(spt_tree_file(bare));

    // Most sections below open with a token ending in 000 and close with the next number, as 8000
    // and 8001 do. Keep such pairs together when adding fields, since the fields belong between
    // them.
    SptWriter w;
    w.begin_file().general_tree({{2005, 3}}, {{{6004, spt_flat_curve(0.0f, 5.0f)}}, {{6009, 2}}});
    w.token(1004).token(1009).i32(1006).i32(1).i32(1007).token(4003).str("a/leaf.dds").token(1008).i32(1010)
        .token(1005).token(1011).token(5005).f32(0.3f).token(1012).token(1001);
    w.token(8000).token(8002).i32(1).token(8001);
    w.token(9000).token(9002).i32(2).token(9005).token(9007).i32(2).token(9006).token(9001);
    w.token(10000).token(10002).i32(1);
    // The count of 1 written just before is followed by one group of eight floats, running from 0
    // to 0.875 in steps of an eighth.
    for (int i = 0; i < 8; ++i) w.f32(0.125f * static_cast<float>(i));
    // Three images around the tree and the horizontal one.
    w.token(10003).i32(4);
    // The count of 4 needs four groups of eight, hence 32 floats. They run from 0 to 0.96875, so
    // every float differs and a misplaced read shows up as a wrong value.
    for (int i = 0; i < 32; ++i) w.f32(0.03125f * static_cast<float>(i));
    w.token(10006).flag(true);
    w.token(10001);
    w.token(12000).token(12003).f32(1).f32(2).f32(3).f32(4).f32(5).token(12001);
    w.token(13000).token(13007).flag(true).token(13008).i32(1).i32(14000).token(14003).f32(0.5f).token(14001)
        .token(13001);
    w.token(16000);
    // Two records are written, as many as the levels given to general_tree above. Each carries
    // nine values under tokens 16004 to 16012 after its first two fields.
    for (int level = 0; level < 2; ++level) {
        w.token(16002).f32(1.0f).token(16003).i32(1);
        for (int t = 16004; t <= 16012; ++t) w.token(t).f32(0.5f);
    }
    w.token(16001);
    w.token(18000).token(18002).vec3(1, 0, 0).token(18001);
    w.token(19000).token(19002).str("seed").token(19001);
    w.token(20000).token(20005);
    for (int i = 0; i < 8; ++i) w.f32(1.0f);
    w.token(20001);
    w.token(27000).token(27002).flag(true).token(27001);
    w.token(30000).token(30002).f32(0.5f).token(30001);
    w.token(71000).token(71001).i32(1).token(71002).token(71005).token(71006).vec3(1, 2, 3).token(71011)
        .token(71013).i32(0).token(71013).i32(0).token(71013).i32(0).token(71014).token(71015);
    // Here 7000 and 7001 are nested within the 72000 block, whereas the next seed writes 7000 on
    // its own after the engine part.
    w.token(72000).token(7000).token(72001).flag(true).token(72003).i32(0).token(7001).token(72004);
    w.token(73000).token(73002).token(73004).f32(1.0f).token(73003).token(73001);
    w.token(74000).token(74002).f32(10.0f).token(74001);
    w.token(75000).token(75004).flag(true).token(75001);
    seeds.push_back(w.take());

    // A new writer starts from an empty buffer, and the empty lists give a general part without
    // added fields or levels, so the seed stays small around its 7000 section.
    SptWriter c;
    c.begin_file().general_tree({}, {}).token(1004).token(1009).i32(1006).i32(1).i32(1007).token(1008).i32(1010)
        .token(1005).token(1001);
    c.token(7000).i32(2).token(7002).token(7004).token(7012).byte(128).token(7015).vec3(1, 2, 3).token(7005)
        .token(7003).token(7001);
    seeds.push_back(c.take());
    // A tree that grows, with billboard images to fade into.
    seeds.push_back(sample_tree::billboard_tree());
    return seeds;
}
