#pragma once
// Which submeshes of a thing model are drawn, decided by name.

#include <cstdint>
#include <string_view>

namespace yeln_thing::static_thing_render_rules {

// Selection outlines (m_select + digits, one leading "_" ignored) are not drawn.
bool is_renderable_static_thing_submesh(std::string_view name);
// m_light + digits, any case.
bool should_exclude_light_submesh(std::string_view name);
// "m_hd", any case.
bool is_collision_platform_submesh_name(std::string_view name);
// A small collision plate beside other renderable geometry.
bool should_exclude_collision_platform(std::string_view name, std::uint32_t triangle_count,
                                       bool has_multiple_renderable_submeshes);

}  // namespace yeln_thing::static_thing_render_rules
