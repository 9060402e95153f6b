/*
 * Compares node matrices of models animated on the CPU with the solved GPU poses of models that
 * share their mesh name and clip time, and reports the largest difference. The system entry reads
 * the settings resource and calls the check, which first indexes the GPU poses by name and time,
 * then walks the entity tree below each CPU instance and matches nodes by name. Results go into
 * the returned report and, unless quiet, to stderr.
 */
#include "world_objects/anim_validation.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include <fmt/format.h>

#include <engine/ecs/query.hpp>
#include <engine/transform/transform.hpp>

#include "world_objects/anim_switches.hpp"
#include "core/runtime_thing_asset.hpp"
#include "world_objects/thing_animation_system.hpp"

namespace yeln_client::anim_validation {

using runtime_thing_asset::AnimatedThingInstance;
using runtime_thing_asset::AnimatedThingPose;
using thing_animation_system::ThingAnimationInstance;
using thing_animation_system::ThingAnimationNode;

ValidationSettings validation_settings_from(const std::optional<std::string>& value) {
    // The time stamp taken here starts the quiet period that the system measures against.
    return ValidationSettings{anim_switches::default_off(value), std::chrono::steady_clock::now()};
}

ValidationSettings validation_settings_from_env() {
    return validation_settings_from(anim_switches::env_value("YELN_ANIM_GPU_VALIDATE"));
}

// The starting entity itself is not recorded, just its descendants. The walk also goes through
// children that fail the test, so nodes below a plain grouping entity are still found. If two
// nodes share a name, the one visited last wins.
void collect_legacy_joint_matrices(engine::World& world, engine::Entity entity, const glm::mat4& model_from_world,
                                   std::map<std::string, glm::mat4>& out) {
    for (const engine::Entity child : world.children(entity)) {
        const auto* global = world.get<engine::GlobalTransform>(child);
        const auto* name = world.get<engine::Name>(child);
        if (world.has<ThingAnimationNode>(child) && global && name)
            out[name->name] = model_from_world * global->matrix;
        collect_legacy_joint_matrices(world, child, model_from_world, out);
    }
}

namespace {

// Largest absolute difference over the 16 elements, so one wrong element is enough to show up.
// Translation and rotation elements are weighed alike.
float max_abs_diff(const glm::mat4& a, const glm::mat4& b) {
    float d = 0.0f;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) d = std::max(d, std::fabs(a[c][r] - b[c][r]));
    return d;
}

// Both pointers are borrowed, one from the asset store and one from a component in the world. They
// serve within a single check, during which nothing may be added or removed.
struct GpuTwin {
    const runtime_thing_asset::RuntimeAnimatedThingAsset* asset;
    const AnimatedThingPose* pose;
};

}  // namespace

ValidationReport validate_gpu_animations(engine::World& world, bool quiet) {
    const auto start = std::chrono::steady_clock::now();
    ValidationReport report;
    const auto* assets = world.get_resource<runtime_thing_asset::RuntimeAssetStore>();
    std::map<std::pair<std::string, float>, GpuTwin> twins;
    for (auto [tag, instance, pose] :
         engine::query<const MeshNameTag&, const AnimatedThingInstance&, const AnimatedThingPose&>(world)) {
        const auto* asset = assets ? assets->get(instance.asset.id()) : nullptr;
        // A NaN time is kept out because it has no place in the map's ordering. Instances with
        // equal name and time share one key, and the last one stays.
        if (asset && !std::isnan(instance.time)) twins[{tag.name, instance.time}] = {asset, &pose};
    }
    // The CPU instances are copied out first, so the tree walks below run after the query has
    // ended.
    std::vector<std::pair<engine::Entity, std::pair<std::string, float>>> cpu;
    for (auto [e, tag, instance] : engine::query<engine::Entity, const MeshNameTag&, const ThingAnimationInstance&>(world))
        cpu.push_back({e, {tag.name, instance.time}});

    for (const auto& [root, key] : cpu) {
        // The time must match exactly as a float: an instance at 1.5 finds a twin at 1.5, not one
        // at 1.5001.
        const auto twin = twins.find(key);
        if (twin == twins.end()) continue;
        ++report.pairs;
        // The GPU pose is relative to the model's root, so the CPU nodes are
        // taken out of the world by the root's world matrix.
        const auto* global = world.get<engine::GlobalTransform>(root);
        const glm::mat4 model_from_world = glm::inverse(global ? global->matrix : glm::mat4(1.0f));
        std::map<std::string, glm::mat4> cpu_nodes;
        collect_legacy_joint_matrices(world, root, model_from_world, cpu_nodes);
        const auto& nodes = twin->second.asset->nodes;
        const auto& matrices = twin->second.pose->node_world_matrices;
        // Node and matrix are paired by index, and the loop stops at the shorter list. Nodes
        // without a CPU counterpart are skipped and do not count as compared.
        for (std::size_t i = 0; i < nodes.size() && i < matrices.size(); ++i) {
            const auto it = cpu_nodes.find(nodes[i].name);
            if (it == cpu_nodes.end()) continue;
            ++report.compared;
            const float diff = max_abs_diff(matrices[i], it->second);
            report.max_diff = std::max(report.max_diff, diff);
            // The limit itself still passes: 0.0001 is accepted, 0.0003 is a mismatch. The maximum
            // above is updated in either case.
            if (diff > CRITICAL_DIFF) {
                ++report.critical;
                if (!quiet)
                    std::cerr << fmt::format("[VALIDATE-WARN] Joint mismatch on {} node {}: diff={:.6f}\n", key.first,
                                             nodes[i].name, diff);
            }
        }
    }
    if (!quiet) {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        std::cerr << fmt::format("[ANIM-VALIDATE] Checked visible instances in {}us, max_diff={:.6f}, critical_mismatch={}\n",
                                 us.count(), report.max_diff, report.critical);
    }
    return report;
}

void validate_gpu_animations_system(engine::World& world) {
    const auto* settings = world.get_resource<ValidationSettings>();
    if (!settings || !settings->enabled) return;
    // For the first five seconds the comparison still runs in full; just its printing is held
    // back.
    const bool quiet = std::chrono::steady_clock::now() - settings->created_at < std::chrono::seconds(5);
    validate_gpu_animations(world, quiet);
}

}  // namespace yeln_client::anim_validation
