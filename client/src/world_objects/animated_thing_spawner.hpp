#pragma once
// The decisions the animated-thing spawners take from the names the game data
// gives to model files (assets) and their submeshes (segments), the conversion
// of a decoded segment into mirrored mesh data, and the small geometric rules
// of water segments, effect cards and model nodes. All pure; the switch
// readers only read the process environment.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/glm.hpp>

#include <engine/transform/transform.hpp>

#include <yeln_thing/thing_animation_sampler.hpp>
#include <yeln_thing/thing_node_hierarchy.hpp>
#include <yeln_thing/types.hpp>

#include "statics/thing_vertex_conversion.hpp"

namespace yeln_client::animated_thing_spawner {

using yeln_thing::types::DecodedThingSubmesh;
using AnimatedSegmentMeshData = thing_vertex_conversion::ThingMeshData;
using thing_vertex_conversion::IndexRange;

// ---- switches ---------------------------------------------------------------

// Whether one comma-separated entry of the variable names the asset.
bool env_asset_matches(std::string_view name, std::string_view asset_name);
// The same test on a value already read.
bool asset_list_matches(std::string_view list, std::string_view asset_name);
// On unless the trimmed value is "0", "no", "NO", "off", "OFF", "false" or "FALSE".
bool env_flag(std::string_view name);

// ---- names ------------------------------------------------------------------

// The file name after the last backslash, upper-cased: MESH\EFFECT\m_Light.obj → M_LIGHT.OBJ.
std::string mesh_asset_name(std::string_view path);
bool is_quest_marker_asset(std::string_view asset_name);
bool is_quest_marker_camera_card(std::string_view asset_name, std::string_view segment_name);
bool is_login_firefly_asset(std::string_view asset_name);
bool is_excluded_static_ribbon(std::string_view asset_stem, std::string_view segment_name);
bool is_color_preserving_overlay(std::string_view name);
bool is_water_shore_submesh_name(std::string_view segment_name);
bool is_transparent_water_submesh(std::string_view segment_name);
bool is_water_particle_submesh_name(std::string_view segment_name);

// Asset properties of a single legacy thing, from its path ('/' taken as '\').
bool is_effect_asset(std::string_view path);
bool is_teleport_asset(std::string_view path);
bool is_card_detection_asset(std::string_view path);
bool is_flying_asset(std::string_view path);
bool is_card_billboard_asset(std::string_view asset_name);

// "m_light…" submeshes carry a mesh-attached light and are not drawn.
bool is_mesh_attached_light_plane_submesh_name(std::string_view submesh_name);
// Whether a segment of a single legacy thing names a placeholder texture.
bool should_skip_single_legacy_segment_texture(std::optional<std::string_view> texture_name,
                                               std::string_view asset_path);
// The model that gets no mesh-attached lights (M_HBD019).
bool is_mesh_attached_light_excluded_mesh(std::string_view mesh);

// ---- geometry ---------------------------------------------------------------

// The mirrored segment of the given index ranges, in order; none when the
// segment has no vertices, no range, an empty range or one past its indices,
// or is damaged (warned).
std::optional<AnimatedSegmentMeshData> thing_segments_to_data(const DecodedThingSubmesh& segment,
                                                              std::span<const IndexRange> ranges);

// (u rate, v rate) a water material scrolls by, from how its uvs change with height.
glm::vec2 resolve_water_stream_scroll(const DecodedThingSubmesh& segment);
// A card whose smallest extent is at most a thousandth of its largest.
bool is_planar_effect_card(std::span<const glm::vec3> positions);
// The card's mean normal, or the axis of its smallest extent when the normals cancel.
glm::vec3 effect_card_rotation_axis(const AnimatedSegmentMeshData& data);
// The centre of the model's mirrored x and its z, at height 0.
glm::vec3 decoded_mesh_horizontal_center(std::span<const DecodedThingSubmesh> segments);
// 1 / the first-frame scale of node "m_05" or "m_06" for those segments, else 1.
glm::vec3 effect_card_inverse_node_scale(
    std::string_view segment_name,
    std::span<const yeln_thing::thing_animation_sampler::ThingAnimationBinding> bindings);
// The ACT path of a model: upper-cased, every ".OBJ" turned into ".ACT".
std::string animation_path_of(std::string_view mesh_path);
// A node's local transform in its binding's first frame (x negated, rotation mirrored).
engine::Transform first_frame_transform(const yeln_thing::thing_animation_sampler::ThingAnimationBinding& b);
// World matrices of the model's nodes in the first frame, below a translation by `offset`.
std::unordered_map<std::string, glm::mat4> initial_node_matrices(
    const yeln_thing::thing_node_hierarchy::ThingNodeHierarchy& hierarchy,
    std::span<const yeln_thing::thing_animation_sampler::ThingAnimationBinding> bindings, glm::vec3 offset);

}  // namespace yeln_client::animated_thing_spawner
