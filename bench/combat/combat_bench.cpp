// A combat frame's rule work with 500 monsters in range: the views gathered,
// Tab to the next target, a click picked under the cursor ray, and the cast's
// target position and range test. The target is 0.2 ms in a release build.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/skill_cast.hpp"
#include "control/targeting.hpp"

namespace {

using namespace yeln_client::net::combat_sync;

struct Field {
    std::vector<std::string> ids;
    std::vector<MobView> mobs;
    DfmSkillDataBundle data;
    explicit Field(int count) {
        ids.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) ids.push_back("mob-" + std::to_string(i));
        for (int i = 0; i < count; ++i) {
            const float a = static_cast<float>(i) * 0.37f, r = 3.0f + static_cast<float>(i % 30);
            mobs.push_back({ids[static_cast<std::size_t>(i)], "Bristleback", "walk", "mob_01000001", 60,
                            {100.0f + r * std::cos(a), 0.0f, 100.0f + r * std::sin(a)}});
        }
        data.definitions[101] = {.target = "Enemy", .action = "Attack", .range = 5u, .cd_time = 3u};
    }
};

void BM_CombatFrameWith500MonstersInRange(benchmark::State& state) {
    Field field(500);
    const glm::vec3 player{100.0f, 0.0f, 100.0f};
    const engine::Ray3d ray{{100.0f, 20.0f, 130.0f}, glm::normalize(glm::vec3{0.0f, -0.55f, -1.0f})};
    SelectedTarget selected;
    for (auto _ : state) {
        // The views are rebuilt every frame from the queries.
        std::vector<MobView> views(field.mobs.begin(), field.mobs.end());
        if (const auto next = next_tab_target(player, selected, views, {})) apply_tab_target(selected, *next);
        benchmark::DoNotOptimize(pick_mob_target(ray, views));
        if (const auto target = resolve_skill_target(101, selected, field.data)) {
            const auto at = local_target_position(*target, {player, views, {}});
            benchmark::DoNotOptimize(skill_target_in_range(101, *target, field.data, player, at));
        }
    }
}
BENCHMARK(BM_CombatFrameWith500MonstersInRange)->Unit(benchmark::kMicrosecond);

}  // namespace

