#pragma once
// The "m_repeat" submeshes of compact things, of which one instance shows one.

#include <cstdint>
#include <string>
#include <string_view>

namespace yeln_sce::compact_placement {

bool is_compact_thing_repeat_submesh_name(std::string_view name);
std::string get_compact_thing_repeat_submesh_name(std::uint32_t index);

}  // namespace yeln_sce::compact_placement
