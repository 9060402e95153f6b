/*
 * Picks the compact or the wide world config for a scene, from its file name in one special case
 * and otherwise from the bounds of its placed objects.
 */
#include "yeln_sce/world_config.hpp"

#include <engine/core/text.hpp>

#include "yeln_sce/object_placement.hpp"

namespace yeln_sce::world_config {

std::expected<SceneWorldConfig, std::string> resolve_scene_world_config(std::string_view scene_path,
                                                                        std::span<const std::uint8_t> sce) {
    // Checked before the bounds are searched, so this scene is wide whatever its placements say,
    // even if no bounds could be found in it.
    if (engine::text::ascii_upper(scene_layout::scene_file_stem(scene_path)) == WIDE_SCENE_STEM)
        return SceneWorldConfig::wide();
    auto bounds = object_placement::find_sce_placement_bounds(sce);
    if (!bounds) return std::unexpected(std::move(bounds.error()));
    return object_placement::is_compact_placement_bounds(*bounds) ? SceneWorldConfig::compact()
                                                                   : SceneWorldConfig::wide();
}

}  // namespace yeln_sce::world_config
