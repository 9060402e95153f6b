#pragma once
// Components the ECS benchmarks share: a 12-byte position and velocity and
// a 4-byte health.

namespace ecs_bench {

struct Pos {
    float x = 0, y = 0, z = 0;
};
struct Vel {
    float x = 1, y = 1, z = 1;
};
struct Health {
    int hp = 100;
};

}  // namespace ecs_bench
