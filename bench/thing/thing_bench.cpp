// Model decoding and pose sampling at the sizes the animated things reach.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <yeln_fixture/thing.hpp>
#include <yeln_thing/decoder.hpp>
#include <yeln_thing/thing_animation_sampler.hpp>

namespace {

using namespace yeln_thing::thing_animation_sampler;

constexpr std::uint32_t TRIANGLES = 20'000;
constexpr std::size_t BONES = 60;

// Builds the bytes of a model with one skinned section, 60 bones and two materials.
std::vector<std::uint8_t> skinned_model() {
    yeln_fixture::AtmSection s;
    s.name = "m_body";
    s.geometry = yeln_fixture::strip_geometry(TRIANGLES);
    const auto vertices = static_cast<std::uint32_t>(s.geometry.vertices.size());
    // Has to agree with the number of skin records added below.
    s.skin_count_word = static_cast<std::uint32_t>(BONES);
    for (std::size_t b = 0; b < BONES; ++b) {
        yeln_fixture::SkinRecordSpec bone;
        bone.bone_name = "Bip01 Bone" + std::to_string(b);
        // Deals the vertices out in turn: bone 3 takes 3, 63, 123 and so on. Each vertex therefore
        // belongs to exactly one bone.
        for (std::uint32_t v = static_cast<std::uint32_t>(b); v < vertices; v += BONES) bone.vertex_indices.push_back(v);
        s.skins.push_back(std::move(bone));
    }
    // 60,000 is three times TRIANGLES and 30,000 is half of that, so these figures must follow any
    // change to the triangle count.
    s.region = yeln_fixture::material_region({30'000, 60'000}, {yeln_fixture::material_record("m_skin"),
                                                                yeln_fixture::material_record("m_cloth")});
    return yeln_fixture::atm_file(s, {});
}

void BM_DecodeSkinnedModel(benchmark::State& state) {
    const auto bytes = skinned_model();
    for (auto _ : state) {
        auto mesh = yeln_thing::decoder::decode_thing_mesh(bytes);
        // Comparing the record count also catches a decode that succeeds but loses bones.
        if (!mesh || mesh->submeshes[0].skin_records.size() != BONES) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(mesh);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeSkinnedModel)->Unit(benchmark::kMillisecond);

// 1,000 poses of a 60-node chain with 30 keys per track.
void BM_Sample1000Poses(benchmark::State& state) {
    std::vector<yeln_act::DecodedActNodeAnimation> animations(BONES);
    std::vector<RuntimePoseNode> nodes(BONES);
    // parents[0] stays empty, which makes node 0 the root of the chain.
    std::vector<std::optional<std::size_t>> parents(BONES), sample_of(BONES);
    for (std::size_t n = 0; n < BONES; ++n) {
        auto& a = animations[n];
        a.name = "Bone" + std::to_string(n);
        // The last number is the count of floats per key: three for a position, four for a
        // rotation. The inserts below must add exactly that many.
        yeln_act::DecodedActTrack pos{{}, {}, 3}, rot{{}, {}, 4};
        for (int k = 0; k < 30; ++k) {
            // Keys lie 0.1 apart, from 0.0 to 2.9.
            const float t = static_cast<float>(k) / 10.0f;
            pos.times.push_back(t);
            rot.times.push_back(t);
            pos.values.insert(pos.values.end(), {t, 1.0f, 0.0f});
            // A unit quaternion in x, y, z, w order, since sin² + cos² = 1: a turn of 2t about the
            // y axis.
            rot.values.insert(rot.values.end(), {0.0f, std::sin(t), 0.0f, std::cos(t)});
        }
        a.position = pos;
        a.rotation = rot;
        nodes[n].name = a.name;
        if (n > 0) parents[n] = n - 1;
        // Node n reads animation n, so the lookup is one to one.
        sample_of[n] = n;
    }
    // Allocated once and overwritten by each pose, which keeps this allocation out of the timing.
    std::vector<Mat4> out(BONES);
    for (auto _ : state) {
        for (int pose = 0; pose < 1000; ++pose) {
            // Pose times run from 0 to 2.997, so most fall between two keys and the last 33, from
            // pose 967 on, lie past the final key.
            const auto samples = sample_animated_node_tracks(animations, static_cast<float>(pose) * 0.003f);
            resolve_pose_from_samples(nodes, parents, sample_of, {}, samples, true, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(BM_Sample1000Poses)->Unit(benchmark::kMillisecond);

}  // namespace


