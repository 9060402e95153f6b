#pragma once
// A development check: when one model is animated both on the CPU (node
// entities) and on the GPU (solved pose) at the same clip time, the two must
// agree node for node. Off unless YELN_ANIM_GPU_VALIDATE is on.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include <engine/ecs/world.hpp>

namespace yeln_client::anim_validation {

// The source mesh name of an animated instance.
struct MeshNameTag {
    std::string name;
};

struct ValidationSettings {
    bool enabled = false;
    std::chrono::steady_clock::time_point created_at = std::chrono::steady_clock::now();
};
ValidationSettings validation_settings_from(const std::optional<std::string>& value);
ValidationSettings validation_settings_from_env();

// Name -> matrix of every CPU node below `entity`, in the space of `model_from_world`.
void collect_legacy_joint_matrices(engine::World& world, engine::Entity entity, const glm::mat4& model_from_world,
                                   std::map<std::string, glm::mat4>& out);

struct ValidationReport {
    std::uint64_t pairs = 0;  // CPU instances with a GPU twin
    std::uint64_t compared = 0;
    float max_diff = 0.0f;
    std::uint64_t critical = 0;
};

// Above this largest element difference a node counts as a mismatch.
inline constexpr float CRITICAL_DIFF = 0.0001f;

// One frame of the check. `quiet`: during the first seconds nothing is printed.
ValidationReport validate_gpu_animations(engine::World& world, bool quiet);
// The system: does nothing unless the settings resource is enabled.
void validate_gpu_animations_system(engine::World& world);

}  // namespace yeln_client::anim_validation
