// Ribbon trails: sampling, extension, fading and trimming on tables of
// anchor motions; rebasing when the ribbon entity moves; a singular frame is
// skipped; and the system's first frame, missing anchors and missing meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>

#include "world_objects/thing_ribbons.hpp"

namespace {

using namespace yeln_client::thing_ribbon;

glm::mat4 at(glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); }

ThingRibbonBinding ribbon(float spacing = 1.0f, float max_length = 10.0f) {
    return ThingRibbonBinding::make(engine::Entity{}, spacing, 0.5f, max_length);
}

std::vector<float> lengths(const ThingRibbonBinding& r) {
    std::vector<float> out;
    for (const auto& s : r.samples) out.push_back(s.length);
    return out;
}

void expect_lengths(const ThingRibbonBinding& r, const std::vector<float>& want, const char* what) {
    const auto got = lengths(r);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " sample " << i;
}

TEST(RibbonTrail, FirstFrameTakesOneFreshSampleAndDrawsTwoVertices) {
    auto r = ribbon();
    ASSERT_TRUE(update_ribbon(r, glm::mat4(1.0f), at({1, 2, 3}), 0.0f));
    ASSERT_EQ(r.samples.size(), 1u);
    EXPECT_EQ(r.samples[0].position, glm::vec3(1, 2, 3));
    EXPECT_EQ(r.samples[0].axis, glm::vec3(0, 1, 0));
    EXPECT_EQ(r.samples[0].length, 0.0f);
    EXPECT_EQ(r.samples[0].life, 1.0f);
    engine::Mesh mesh = create_ribbon_mesh();
    write_ribbon_mesh(r, mesh);
    ASSERT_EQ(mesh.vertex_count(), 2u);
    EXPECT_EQ(r.positions[0], glm::vec3(1, 2.5f, 3));
    EXPECT_EQ(r.positions[1], glm::vec3(1, 1.5f, 3));
    EXPECT_EQ(r.uvs[0], glm::vec2(1, 0));
    EXPECT_EQ(r.uvs[1], glm::vec2(1, 1));
    EXPECT_EQ(r.colors[0], glm::vec4(1));
}

// The anchor moving along x by `step` each frame of 0.1 s.
TEST(RibbonTrail, SamplesExtendFadeAndSplitByHowFarTheAnchorMoves) {
    struct Case {
        const char* what;
        float step;
        int frames;
        std::vector<float> lengths;  // newest first
        float front_life;
        float oldest_life;
    };
    const Case cases[] = {
        // 0.3 × spacing: the front sample grows to 0.9, then a new one starts; all
        // lives, the refreshed front's too, lose dt every frame.
        {"slow", 0.3f, 5, {0.3f, 0.9f}, 0.9f, 0.8f},
        // Half a spacing or more: the front grows to 0.6, then a sample a frame; nothing fades.
        {"fast", 0.6f, 4, {0.6f, 0.6f, 0.6f}, 1.0f, 1.0f},
        // Standing still: one sample, refreshed and faded each frame.
        {"still", 0.0f, 4, {0.0f}, 0.9f, 0.9f},
    };
    for (const Case& c : cases) {
        auto r = ribbon(1.0f, 100.0f);
        for (int f = 0; f < c.frames; ++f)
            ASSERT_TRUE(update_ribbon(r, glm::mat4(1.0f), at({c.step * static_cast<float>(f), 0, 0}), f == 0 ? 0.0f : 0.1f));
        expect_lengths(r, c.lengths, c.what);
        EXPECT_NEAR(r.samples.front().life, c.front_life, 1e-5f) << c.what;
        EXPECT_NEAR(r.samples.back().life, c.oldest_life, 1e-5f) << c.what;
    }
}

TEST(RibbonTrail, TrimCutsTheSampleThatPassesTheLimitToItsExcess) {
    // Spacing 1, length 2.5: lengths 1, 1, 1, 1 sum to 1, 2, 3 at the third.
    auto r = ribbon(1.0f, 2.5f);
    for (int k = 0; k < 4; ++k) r.samples.push_back({glm::vec3(static_cast<float>(k), 0, 0), {0, 1, 0}, 1.0f, 1.0f});
    r.last_anchor_position = glm::vec3(0.0f);
    r.parent_matrix = glm::mat4(1.0f);
    ASSERT_TRUE(update_ribbon(r, glm::mat4(1.0f), glm::mat4(1.0f), 0.0f));
    expect_lengths(r, {1.0f, 1.0f, 0.5f}, "trim");
    engine::Mesh mesh = create_ribbon_mesh();
    write_ribbon_mesh(r, mesh);
    ASSERT_EQ(r.uvs.size(), 6u);
    EXPECT_NEAR(r.uvs[4].x, 1.0f - 2.0f / 2.5f, 1e-6f);

    // However fast the anchor goes, at most 64 samples remain.
    auto fast = ribbon(1.0f, 1000.0f);
    for (int f = 0; f < 100; ++f) update_ribbon(fast, glm::mat4(1.0f), at({2.0f * f, 0, 0}), 0.1f);
    EXPECT_EQ(fast.samples.size(), MAX_RIBBON_SAMPLES);
}

TEST(RibbonTrail, AMovingRibbonKeepsItsTrailInTheWorld) {
    auto r = ribbon();
    const glm::mat4 anchor = at({5, 0, 0});
    update_ribbon(r, glm::mat4(1.0f), anchor, 0.0f);
    // The ribbon entity moves by (0, 0, 2) and turns; the anchor stays.
    const glm::mat4 moved = at({0, 0, 2}) * glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0, 1, 0));
    ASSERT_TRUE(update_ribbon(r, moved, anchor, 0.1f));
    ASSERT_EQ(r.samples.size(), 1u);
    const glm::vec3 world = glm::vec3(moved * glm::vec4(r.samples[0].position, 1.0f));
    EXPECT_NEAR(glm::distance(world, glm::vec3(5, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(r.samples[0].length, 0.0f, 1e-5f);  // m = 0
}

TEST(RibbonTrail, AStoppedRibbonOnlyFadesToZero) {
    auto r = ribbon(1.0f, 100.0f);
    for (int f = 0; f < 3; ++f) update_ribbon(r, glm::mat4(1.0f), at({0.6f * f, 0, 0}), 0.1f);
    const auto before = r.samples;
    r.emitting = false;
    for (int f = 0; f < 12; ++f) update_ribbon(r, glm::mat4(1.0f), at({9, 9, 9}), 0.1f);
    ASSERT_EQ(r.samples.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(r.samples[i].position, before[i].position);
        EXPECT_EQ(r.samples[i].life, 0.0f);
    }
}

TEST(RibbonTrail, ASingularFrameIsSkippedWithoutNaN) {
    auto r = ribbon();
    update_ribbon(r, glm::mat4(1.0f), at({1, 0, 0}), 0.0f);
    update_ribbon(r, glm::mat4(1.0f), at({1.2f, 0, 0}), 0.1f);
    const auto samples = r.samples;
    const auto parent = r.parent_matrix;
    const glm::mat4 flat = glm::scale(glm::mat4(1.0f), glm::vec3(1, 0, 1));  // scale 0 in y
    const float nan = std::nanf("");
    for (const glm::mat4& bad : {flat, glm::mat4(0.0f), glm::mat4(nan)}) {
        EXPECT_FALSE(update_ribbon(r, bad, at({3, 0, 0}), 0.1f));
        ASSERT_EQ(r.samples.size(), samples.size());
        EXPECT_EQ(r.samples.front().position, samples.front().position);
        EXPECT_EQ(r.parent_matrix, parent);
    }
    // A non-finite anchor is skipped too.
    EXPECT_FALSE(update_ribbon(r, glm::mat4(1.0f), glm::mat4(nan), 0.1f));
    // The next sound frame goes on from the last sound one.
    ASSERT_TRUE(update_ribbon(r, glm::mat4(1.0f), at({1.4f, 0, 0}), 0.1f));
    for (const auto& s : r.samples) {
        EXPECT_TRUE(std::isfinite(s.position.x) && std::isfinite(s.axis.y) && std::isfinite(s.length));
    }
    EXPECT_NEAR(r.samples.front().length, 0.4f, 1e-5f);
}

TEST(RibbonTrail, TheSystemStartsAtZeroDeltaAndSkipsWhatIsMissing) {
    engine::App app;
    auto& w = app.world();
    w.init_resource<engine::Time<>>();
    auto& meshes = w.init_resource<engine::Assets<engine::Mesh>>();
    const auto handle = meshes.add(create_ribbon_mesh());
    const engine::Entity anchor = w.spawn(engine::GlobalTransform{at({0, 1, 0})});
    auto binding = ThingRibbonBinding::make(anchor, 1.0f, 0.5f, 10.0f);
    const engine::Entity trail = w.spawn(binding, engine::GlobalTransform{}, engine::Mesh3d{handle});
    auto orphan = ThingRibbonBinding::make(w.spawn(), 1.0f, 0.5f, 10.0f);  // its anchor has no transform
    const engine::Entity frozen = w.spawn(orphan, engine::GlobalTransform{}, engine::Mesh3d{handle});
    const engine::Entity unseen =
        w.spawn(ThingRibbonBinding::make(anchor, 1.0f, 0.5f, 10.0f), engine::GlobalTransform{},
                engine::Mesh3d{engine::Handle<engine::Mesh>{}});
    app.add_systems(engine::Update, tick_thing_ribbons);
    const auto frame = [&](int ms) {
        w.get_resource_mut<engine::Time<>>()->advance_by(std::chrono::milliseconds(ms));
        ASSERT_TRUE(app.update());
    };
    frame(500);
    ASSERT_EQ(w.get<ThingRibbonBinding>(trail)->samples.size(), 1u);
    EXPECT_EQ(w.get<ThingRibbonBinding>(trail)->samples[0].life, 1.0f);  // no fading on the first frame
    EXPECT_EQ(meshes.get(handle)->vertex_count(), 2u);
    EXPECT_TRUE(w.get<ThingRibbonBinding>(frozen)->samples.empty());
    EXPECT_FALSE(w.get<ThingRibbonBinding>(frozen)->parent_matrix);
    // Without a mesh the samples still move on.
    EXPECT_EQ(w.get<ThingRibbonBinding>(unseen)->samples.size(), 1u);

    frame(100);
    EXPECT_NEAR(w.get<ThingRibbonBinding>(trail)->samples[0].life, 0.9f, 1e-5f);
    w.get_mut<ThingRibbonBinding>(trail).write().emitting = false;
    frame(100);
    EXPECT_NEAR(w.get<ThingRibbonBinding>(trail)->samples[0].life, 0.8f, 1e-5f);
}

}  // namespace
