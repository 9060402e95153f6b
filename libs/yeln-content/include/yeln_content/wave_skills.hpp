#pragma once
// Skills whose damage comes in repeated waves, attacks, times or strikes, as
// their tips in the language XML tell.

#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace yeln_content::wave_skills {

std::unordered_set<std::uint32_t> parse_wave_skill_ids(std::string_view xml);

}  // namespace yeln_content::wave_skills
