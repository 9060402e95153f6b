#pragma once
// The game's combat skill definition table (CONFIGUPDATE\SKILLDEF.TXT), the
// skill names and tips of the language XML, and the skill-duration script.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace yeln_content::skills {

struct CombatSkillDefinition {
    std::uint32_t class_id = 0;
    std::uint32_t skill_id = 0;
    std::optional<std::string> skill_type;
    std::optional<std::string> target;
    std::optional<std::uint32_t> range;
    std::optional<std::uint32_t> cd_time;
    std::optional<std::int32_t> prohibit;
    std::optional<std::int32_t> limit1;
    std::optional<std::int32_t> limit2;
    std::optional<std::uint32_t> level_req;
    std::optional<std::uint32_t> level_max;
    std::optional<std::string> action;
    std::optional<std::uint32_t> x_sing;
    std::optional<std::uint32_t> x_sing_loop;
    std::optional<std::uint32_t> seq_time;
    std::optional<std::uint32_t> x_cast;
    std::optional<std::uint32_t> x_fire;
    std::optional<std::uint32_t> x_fly;
    std::optional<std::uint32_t> fly_speed;
    std::optional<std::uint32_t> x_hit;
    std::optional<std::uint32_t> x_boom;
    std::optional<float> duration_seconds;

    bool is_passive() const;
    bool is_buff_like() const;
    bool is_self_cast_buff() const;
    bool can_target_enemy() const;
    bool can_target_friendly_player() const;
    // CDTime in seconds; 1 when absent or 0.
    float cooldown_seconds() const;

    bool operator==(const CombatSkillDefinition&) const = default;
};

using CombatSkillTable = std::map<std::uint32_t, CombatSkillDefinition>;
using LanguageSkillMap = std::map<std::uint32_t, std::string>;
using SkillDurationMap = std::map<std::uint32_t, float>;

CombatSkillTable parse_combat_skill_definitions(std::string_view table_text);

bool is_original_self_buff_skill_id(std::uint32_t skill_id);

// The first run of non-white-space characters as a signed 32-bit decimal.
std::optional<std::int32_t> parse_i32_prefix(std::string_view text);

// Entries of the sections "<{name}N>…</{name}M>"; key = N × 100 + entry index.
LanguageSkillMap parse_language_skill_section(std::string_view xml, std::string_view section_name);
LanguageSkillMap parse_language_skill_tips(std::string_view xml);
LanguageSkillMap parse_language_skill_names(std::string_view xml);

// "return 10 * SLV;" with the skill level taken as 1; only products read.
std::optional<float> parse_return_duration(std::string_view text);
SkillDurationMap parse_skill_duration_seconds(std::string_view script_text);
void apply_combat_skill_durations(CombatSkillTable& table, std::string_view script_text);

}  // namespace yeln_content::skills
