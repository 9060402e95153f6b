// One target for every content reader of game text: the first byte picks the
// reader, the rest is its input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "yeln_content/experience_table.hpp"
#include "yeln_content/forbidden_terms.hpp"
#include "yeln_content/map_loading.hpp"
#include "yeln_content/nut_formulas.hpp"
#include "yeln_content/scenes.hpp"
#include "yeln_content/skills.hpp"
#include "yeln_content/wave_skills.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    using namespace yeln_content;
    switch (data[0] % 8) {
        case 0: {
            auto table = skills::parse_combat_skill_definitions(text);
            skills::apply_combat_skill_durations(table, text);
            for (const auto& [id, def] : table) {
                (void)def.is_buff_like();
                (void)def.can_target_friendly_player();
            }
            break;
        }
        case 1:
            (void)skills::parse_language_skill_tips(text);
            (void)wave_skills::parse_wave_skill_ids(text);
            break;
        case 2: {
            // The first line names the function (and the section), the rest is the script.
            const auto feed = text.find('\n');
            const std::string_view name = text.substr(0, feed);
            const std::string_view script = feed == std::string_view::npos ? text : text.substr(feed + 1);
            (void)nut_formulas::parse_nut_function_return_expressions(script, name);
            (void)nut_formulas::parse_nut_function_assignment_expressions(script, "F", name);
            (void)skills::parse_language_skill_section(script, name);
            break;
        }
        case 3: (void)nut_formulas::parse_switch_cases(text); break;
        case 4: (void)map_loading::parse_map_loading_portals(text); break;
        case 5: (void)experience_table::parse_experience_table(text); break;
        case 6: (void)forbidden_terms::parse_forbidden_terms(text); break;
        default: (void)scenes::normalize_scene_identity(std::nullopt, text); break;
    }
    return 0;
}
