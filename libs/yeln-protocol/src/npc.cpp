/*
 * Supplies the JSON table for a placed npc, joining its own fields with those of the nested stems
 * struct in one flat object.
 */
#include "yeln_protocol/npc.hpp"

namespace yeln_protocol::npc {

using namespace engine::json;

// flatten adds no "stems" key: the nested fields appear beside the others. Its place between mapY
// and position counts, since elements of the array form are told apart by order alone.
const RecordDesc& json_record_desc(const WorldNpcDto*) {
    using T = WorldNpcDto;
    // Every element of the array form must be there, optional ones as null.
    static constexpr auto fields = field_table(
        required<&T::body_mode>("bodyMode"),
        required<&T::display_name>("displayName"),
        required<&T::hidden_mesh_names>("hiddenMeshNames"),
        required<&T::icon_id>("iconId"),
        required<&T::id>("id"),
        required<&T::kind>("kind"),
        required<&T::map_x>("mapX"),
        required<&T::map_y>("mapY"),
        flatten<&T::stems>(),  // mountAnimationOverride … playerShieldStem
        required<&T::position>("position"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        optional<&T::show_weapon>("showWeapon"),
        optional<&T::source_path>("sourcePath"),
        optional<&T::source_tooltip>("sourceTooltip"),
        optional<&T::yaw_degrees>("yawDegrees"));
    static constexpr RecordDesc desc = record("WorldNpcDto", fields);
    return desc;
}

}  // namespace yeln_protocol::npc
