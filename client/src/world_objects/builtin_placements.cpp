/*
 * Turns each table row into a placement record by sampling the terrain height under it, dropping
 * the row if a number is not finite, and converting world units to file units with the terrain
 * frame's scale and x mirroring.
 */
#include "world_objects/builtin_placements.hpp"

#include <cmath>

#include <engine/core/num.hpp>
#include <engine/log/log.hpp>

namespace yeln_client::builtin_placements {

namespace {
constexpr std::string_view LOG_TARGET = "yeln_client::builtin_placements";

std::int32_t to_file_units(float value) {
    return engine::saturating_round<std::int32_t>(value);
}
}  // namespace

void append_builtin_placements(std::span<const BuiltinPlacementRecord> table,
                               const static_thing_placement::TerrainGround& ground,
                               std::vector<yeln_sce::object_placement::SceObjectPlacement>& out) {
    const auto& f = ground.frame;
    const float s = f.units_per_world_unit;
    for (const BuiltinPlacementRecord& row : table) {
        // The height is sampled before the test below, so one check covers the row's own numbers
        // and the ground.
        const float h = static_thing_placement::terrain_height_at_world_position(ground, row.x, row.z);
        if (!std::isfinite(row.x) || !std::isfinite(row.z) || !std::isfinite(row.yaw) || !std::isfinite(h)) {
            engine::log::warn(LOG_TARGET, "skipping built-in placement '{}' ({}): x {} z {} yaw {} ground {}",
                              row.name, row.number, row.x, row.z, row.yaw, h);
            continue;
        }
        yeln_sce::object_placement::SceObjectPlacement p;
        p.instance_id = row.number + BUILTIN_ID_BASE;
        p.definition_id = p.instance_id;
        // File x runs the other way: x is mirrored about the middle of the world range before
        // scaling. With a range of 0 to 200, x 30 becomes 170, then is multiplied by s.
        p.x = to_file_units(s * ((f.world_min + f.world_max) - row.x));
        p.y = to_file_units(s * h);
        p.z = to_file_units(s * row.z);
        // The record keeps the rotation as its integer code.
        p.orientation = engine::saturating_cast<std::int32_t>(row.yaw);
        p.definition_name = row.name;
        out.push_back(std::move(p));
    }
}

}  // namespace yeln_client::builtin_placements
