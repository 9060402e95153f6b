/*
 * Checks three tables that map a mesh name to a position correction: a general one, one for
 * placements, and one keyed by scene and ordinal as well. A name found in one table may be absent
 * from another.
 */
#include <gtest/gtest.h>

#include "statics/scene_mesh_offsets.hpp"

using namespace yeln_client::scene_mesh_offsets;

TEST(SceneMeshOffsets, NameNormalisation) {
    // Outer blanks, folders with either slash and repeated ".obj" endings are removed and case is
    // ignored. A dot after the extension blocks that removal, so "m_hab005.obj." finds nothing.
    const struct {
        const char* mesh;
        bool found;
    } cases[] = {
        {"M_HAB005", true},
        {"  mesh\\building\\m_hab005.obj \t", true},
        {"mesh/building/M_HAB005.OBJ.OBJ", true},
        {"m_hab005.obj.", false},
        {"M_HAB0051", false},
        {"M_HAB05", false},
        {"", false},
        {"\\", false},
    };
    for (const auto& c : cases) {
        const auto offset = scene_mesh_offset(c.mesh);
        EXPECT_EQ(offset.has_value(), c.found) << c.mesh;
        if (offset) {
            EXPECT_EQ(*offset, (Offset{-2.0f, -5.0f, 2.0f})) << c.mesh;
        }
    }
}

TEST(SceneMeshOffsets, Tables) {
    EXPECT_EQ(scene_mesh_offset("M_HAZ023"), (Offset{0.0f, 17.7f, 0.0f}));
    EXPECT_EQ(scene_mesh_offset("M_HAL043"), std::nullopt);
    EXPECT_EQ(scene_mesh_placement_offset("m_hal043"), (Offset{0.0f, 0.0f, 0.4f}));
    EXPECT_EQ(scene_mesh_placement_offset("M_HAL059.obj"), (Offset{0.1f, 0.02f, 0.0f}));
    EXPECT_EQ(scene_mesh_placement_offset("M_HAB005"), std::nullopt);

    // The scene is compared as text, so "0100" is not "100". One mesh can have several corrections
    // in a scene: ordinals 13 and 2 of M_HAT023 move it up and down.
    const struct {
        const char* mesh;
        const char* scene;
        std::uint32_t ordinal;
        std::optional<Offset> want;
    } cases[] = {
        {"M_HAS026", "100", 6, Offset{0.0f, 0.0f, -1.1f}},
        {"m_has026.obj", "100", 6, Offset{0.0f, 0.0f, -1.1f}},
        {"M_HAS026", "0100", 6, std::nullopt},
        {"M_HAS026", "100", 5, std::nullopt},
        {"M_HAT023", "10100", 13, Offset{0.0f, 1.35f, 0.0f}},
        {"M_HAT023", "10100", 2, Offset{0.0f, -0.2f, 0.0f}},
        {"M_HAT023", "10100", 3, std::nullopt},
        {"M_HAT023", "100", 2, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(scene_mesh_instance_offset(c.mesh, c.scene, c.ordinal), c.want) << c.mesh << c.scene;
}
