// Seeds: a branch-level block, a record supplemental block, an engine
// supplemental block, a legacy branch list and a bare curve string.

#include <cstdint>
#include <vector>

#include "durizirir/testing/spt_writer.hpp"

using durizirir::testing::SptField;
using durizirir::testing::SptFlag;
using durizirir::testing::SptWriter;
using durizirir::testing::spt_curve;
using durizirir::testing::spt_flat_curve;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    // The four fields hold a curve, an integer, a float and a flag, so one short block touches
    // each of these value kinds.
    const std::vector<SptField> level = {
        {6004, spt_curve(0.0f, 20.0f, 0.5f, {{0.0f, 0.2f, 1.0f, 1.0f, 0.2f}, {1.0f, 0.9f, 1.0f, 0.0f, 0.3f}})},
        {6008, 5},
        {6010, 0.25f},
        {6015, SptFlag{false}},
    };
    seeds.push_back(SptWriter().branch_level(level).take());
    // The same four kinds of value appear again, this time through the supplemental reader.
    seeds.push_back(SptWriter()
                        .record_supplemental({{15003, 0.5f}, {16003, 3}, {26009, SptFlag{true}}, {26013, spt_flat_curve(0.0f, 1.0f)}})
                        .take());
    // The level block is written first so that a level has already been read when the engine's
    // supplemental block arrives.
    seeds.push_back(SptWriter()
                        .branch_level({{6008, 4}})
                        .engine_supplemental({{{26004, 0.3f}, {26008, 2}, {26022, spt_flat_curve(0.0f, 2.0f)}}})
                        .take());
    // The 1 after token 1014 matches the single level that follows, and 1015 ends the list. A
    // second level would need the count raised to 2.
    seeds.push_back(SptWriter().token(1014).i32(1).branch_level({{6009, 7}, {6016, SptFlag{true}}}).token(1015).take());
    // Token 5 matches no block case in the stream target, so it falls to the default branch, which
    // reads the string and evaluates it as a curve.
    seeds.push_back(SptWriter().token(5).str(spt_curve(1.0f, 3.0f, 0.1f,
                                                       {{0.0f, 0.0f, 1.0f, 0.0f, 0.1f},
                                                        {0.5f, 1.0f, 1.0f, 0.0f, 0.2f},
                                                        {1.0f, 0.5f, 1.0f, -1.0f, 0.1f}}))
                        .take());
    return seeds;
}
