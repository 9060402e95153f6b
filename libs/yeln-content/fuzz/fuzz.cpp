// One target for every content reader of game text: the first byte picks the
// reader, the rest is its input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "yeln_content/appearance_catalog.hpp"
#include "yeln_content/content_slices.hpp"
#include "yeln_content/equipment_visuals.hpp"
#include "yeln_content/experience_table.hpp"
#include "yeln_content/forbidden_terms.hpp"
#include "yeln_content/icon_resolution.hpp"
#include "yeln_content/item_content_pack.hpp"
#include "yeln_content/map_loading.hpp"
#include "yeln_content/mobs.hpp"
#include "yeln_content/nut_formulas.hpp"
#include "yeln_content/scenes.hpp"
#include "yeln_content/skills.hpp"
#include "yeln_content/wave_skills.hpp"

// Results are discarded because a run looks for crashes and sanitizer reports, not for right
// answers. Rejected text is a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Must come first: data[0] needs one byte, and size - 1 would wrap around for an empty input.
    if (size == 0) return 0;
    // The view points into the fuzzer's buffer, is not null-terminated and is valid only during
    // this call.
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    using namespace yeln_content;
    // Every first byte selects a reader: 25 % 12 runs case 1, and remainder 11 goes to default.
    // Changing the 12 gives many bytes of a saved corpus a different reader.
    switch (data[0] % 12) {
        case 0: {
            auto table = skills::parse_combat_skill_definitions(text);
            // The same text serves as definitions and as durations, and the loop below sees the
            // table after both steps.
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
            // "f\nreturn 1;" gives the name "f" and the script "return 1;". With no newline, the
            // whole text is used as both.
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
        case 7: (void)scenes::normalize_scene_identity(std::nullopt, text); break;
        case 8: (void)item_content_pack::parse_item_content_pack(text); break;
        // The pack is fixed and has no templates, so the input varies only the second argument.
        case 9: {
            static constexpr std::string_view PACK = R"({"schema_version":1,"content_version":"v","templates":[]})";
            (void)item_content_pack::build_item_content_pack(PACK, text);
            break;
        }
        case 10:
            (void)content_slices::parse_content_slice_manifest(text);
            (void)engine::json::from_text<mobs::MobTemplateDefinition>(text);
            break;
        // The numeric arguments derive from size, which counts the selector byte too. A size of 3
        // is odd and passes 3 - 8 = -5, so short inputs cover negative values. The last call pairs
        // the first half of the text with the whole, which makes the first name a prefix of the
        // second.
        default:
            // Stems and type names from game data and the server.
            (void)equipment_visuals::ordinary_equipment_visual(text, size, size % 2 == 0, static_cast<int>(size) - 8);
            (void)equipment_visuals::helmet_model_grade(text);
            (void)appearance_catalog::derive_frame_prefix(text);
            (void)appearance_catalog::derive_mount_armor_stem(text);
            (void)appearance_catalog::find_player_part_stem_index("shoulder", text);
            (void)icon_resolution::resolve_armor_icon(text, text, static_cast<std::uint32_t>(size));
            (void)icon_resolution::resolve_accessory_icon(text, static_cast<std::uint32_t>(size));
            (void)item_content_pack::legion_blueprint_footprint(text);
            (void)mobs::is_numeric_mob_chroma_texture(text.substr(0, text.size() / 2), text);
            break;
    }
    // Zero lets libFuzzer keep the input in its corpus, even if the reader rejected it.
    return 0;
}
