/*
 * Decides from submesh names, ignoring ASCII case, which parts of a static thing are drawn, and
 * from the triangle count whether a collision platform is left out.
 */
#include "yeln_thing/static_thing_render_rules.hpp"

#include <algorithm>
#include <string>

#include <engine/core/text.hpp>

namespace yeln_thing::static_thing_render_rules {
namespace {

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Lower-cased `name` starts with `prefix` and only digits follow.
bool prefix_then_digits(std::string_view name, std::string_view prefix) {
    if (name.size() < prefix.size()) return false;
    // The digits may be missing: "m_select" and "M_Select12" both match that prefix, "m_select_1"
    // does not.
    return engine::text::ascii_iequals(name.substr(0, prefix.size()), prefix) && all_digits(name.substr(prefix.size()));
}

}  // namespace

bool is_renderable_static_thing_submesh(std::string_view name) {
    // Just one leading underscore is dropped, so "_m_select3" is not drawn either.
    if (name.starts_with('_')) name.remove_prefix(1);
    if (name.empty()) return true;
    return !prefix_then_digits(name, "m_select");
}

bool should_exclude_light_submesh(std::string_view name) { return prefix_then_digits(name, "m_light"); }

bool is_collision_platform_submesh_name(std::string_view name) {
    return name.size() == 4 && engine::text::ascii_iequals(name, "m_hd");
}

bool should_exclude_collision_platform(std::string_view name, std::uint32_t triangle_count,
                                       bool has_multiple_renderable_submeshes) {
    // A platform that is the sole renderable submesh stays; otherwise 64 triangles are left out
    // and 65 are kept.
    return has_multiple_renderable_submeshes && is_collision_platform_submesh_name(name) && triangle_count < 65;
}

}  // namespace yeln_thing::static_thing_render_rules
