// Loading and growing a representative tree (about 20,000 triangles at the
// most detailed level) from its file bytes, per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "durizirir/testing/spt_writer.hpp"
#include "durizirir/tree_object.hpp"

using namespace durizirir;
using durizirir::testing::SptField;
using durizirir::testing::SptWriter;
using durizirir::testing::spt_flat_curve;

namespace {

// Makes the field list for one branch level. Only the five arguments differ between levels; the
// other fields are the same for each.
std::vector<SptField> level(float length, float radius, float frequency, int crossSegments, int lengthSegments) {
    return {{6004, spt_flat_curve(0.0f, length)}, {6005, spt_flat_curve(0.0f, radius)},
            {6006, spt_flat_curve(0.0f, 1.0f)},    {6007, spt_flat_curve(0.0f, 50.0f)},
            {6001, spt_flat_curve(0.0f, 0.1f)},    {6002, spt_flat_curve(0.0f, 0.5f)},
            {6003, spt_flat_curve(0.0f, 1.0f)},    {6000, spt_flat_curve(0.0f, 0.1f)},
            {6017, spt_flat_curve(0.0f, 0.5f)},    {6008, crossSegments},
            {6009, lengthSegments},                {6010, 0.2f},
            {6011, 1.0f},                          {6012, frequency}};
}

// Writes a tree with three levels, from 24 x 24 segments down to 6 x 4, so the first level has the
// finest mesh per branch.
std::vector<std::uint8_t> representative_tree() {
    SptWriter w;
    w.begin_file().general_tree({{2005, 11}, {2006, 30.0f}},
                                {level(1.0f, 0.05f, 80.0f, 24, 24), level(0.45f, 0.35f, 40.0f, 10, 10),
                                 level(0.35f, 0.3f, 12.0f, 6, 4)});
    // The writer appends in call order, so the order of these calls is the layout of the file.
    w.token(1004).token(1009).i32(1006).i32(1).i32(1007).token(4005).vec3(0.05f, 0.05f, 0.0f).token(1008)
        .i32(1010).token(1005).token(1001);
    return w.take();
}

// Level of detail 1 draws the most detailed level of every kind.
int triangles_at_lod0(CRurizIzavER& tree) {
    // The total adds up branches, fronds and leaves, each asked for separately.
    return tree.GetNumBranchTriangles(1.0f) + tree.GetNumFrondTriangles(1.0f) + tree.GetNumLeafTriangles(1.0f);
}

void BM_LoadAndComputeTree(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = representative_tree();
    int nTriangles = 0;
    for (auto _ : state) {
        // A new object per pass makes each one load and grow from nothing; its destruction is
        // timed as well.
        CRurizIzavER tree;
        // Compute runs only after a successful load, because || stops at the first failure.
        if (!tree.LoadTree(bytes.data(), static_cast<unsigned int>(bytes.size())) ||
            !tree.Compute(nullptr, 1, true)) {
            state.SkipWithError(CRurizIzavER::GetCurrentError());
            return;
        }
        // Overwritten, not summed: the counter shows the triangles of one tree.
        nTriangles = triangles_at_lod0(tree);
        benchmark::DoNotOptimize(tree.m_afBoundingBox);
    }
    state.counters["triangles_lod0"] = nTriangles;
    // kIsRate divides the number of iterations by the measured time, which gives trees per second.
    state.counters["trees_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadAndComputeTree)->Unit(benchmark::kMillisecond);

}  // namespace
