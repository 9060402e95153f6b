#pragma once
// Fixed position corrections of a few scene meshes that the game data does not
// carry, keyed by the mesh's 8-character name.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace yeln_client::scene_mesh_offsets {

using Offset = std::array<float, 3>;

// `mesh` may be a path and may carry ".OBJ" suffixes; case and surrounding white space do not matter.
std::optional<Offset> scene_mesh_offset(std::string_view mesh);
std::optional<Offset> scene_mesh_placement_offset(std::string_view mesh);
// `scene_id` is the stem of the scene file name ("100" for MAP\100.SCE), compared exactly;
// `instance_ordinal` counts that mesh's placements in the scene from 1.
std::optional<Offset> scene_mesh_instance_offset(std::string_view mesh, std::string_view scene_id,
                                                 std::uint32_t instance_ordinal);

}  // namespace yeln_client::scene_mesh_offsets
