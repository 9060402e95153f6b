/*
 * Checks how a table of built-in records becomes placements: positions are put on the terrain and
 * rounded to integers, unusable records are skipped with a log line, and identifiers are offset
 * from a fixed base.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <engine/log/log.hpp>

#include "world_objects/builtin_placements.hpp"

using namespace yeln_client::builtin_placements;
using yeln_client::static_thing_placement::TerrainGround;
using yeln_sce::object_placement::SceObjectPlacement;

TEST(BuiltinPlacements, RecordsStandOnTheGroundInFileUnits) {
    // A flat grid lifted to 2.5 by its offset.
    yeln_sce::heightmap::SceHeightmap flat;
    flat.width = flat.height = 2;
    flat.heights = {0, 0, 0, 0};
    const TerrainGround ground{&flat, 2.5f, {1.0f, 0.0f, 100.0f, 100.0f}};
    // The two middle records hold a NaN position and an infinite rotation, so each is skipped and
    // logged. The last is finite though huge, so it must still produce a placement.
    const std::vector<BuiltinPlacementRecord> table = {
        {"M_HAS001", 7, 30.4f, 10.5f, 2.0f},
        {"M_BAD", 8, NAN, 1.0f, 0.0f},
        {"M_BAD", 9, 1.0f, 1.0f, INFINITY},
        {"M_FAR", 0xFFFFFFFFu, -1e30f, 1e30f, 1.0f},
    };
    std::vector<SceObjectPlacement> out;
    // The capture has to exist before the call, or the messages would be missed.
    engine::log::Capture log;
    append_builtin_placements(table, ground, out);

    EXPECT_EQ(log.count_containing("skipping built-in placement"), 2u);
    ASSERT_EQ(out.size(), 2u);
    const SceObjectPlacement& p = out[0];
    // 100 − 30.4 = 69.6 → 70; 2.5 → 3 and 10.5 → 11, halves away from zero.
    EXPECT_EQ(p.x, 70);
    EXPECT_EQ(p.y, 3);
    EXPECT_EQ(p.z, 11);
    EXPECT_EQ(p.instance_id, 1280507904u + 7);
    EXPECT_EQ(p.definition_id, 1280507904u + 7);
    EXPECT_EQ(p.definition_name, "M_HAS001");
    EXPECT_EQ(p.orientation, 2);
    EXPECT_TRUE(p.variant_indices.empty());
    EXPECT_TRUE(p.transform_values.empty());
    EXPECT_FALSE(p.has_transform);
    EXPECT_EQ(p.aux, 0);
    EXPECT_EQ(p.repeat_index, 0);

    // Far outside every integer: saturated, and the identifier wraps.
    EXPECT_EQ(out[1].x, 2147483647);
    EXPECT_EQ(out[1].z, 2147483647);
    EXPECT_EQ(out[1].instance_id, 1280507904u - 1);
}
