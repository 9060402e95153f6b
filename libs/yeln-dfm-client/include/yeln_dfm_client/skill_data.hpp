#pragma once
// The skill data the skill screens read: class layouts, the skill definition
// table, learning conditions, tome names and the formula tables pulled out of
// the skill scripts. Read once at start-up from the archives, read-only after.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_content/nut_formulas.hpp"
#include "yeln_dfm/archive.hpp"
#include "yeln_dfm/resource.hpp"

namespace yeln_dfm_client::skill_data {

// Case number (the skill id) to the formula text of that case.
using FormulaTable = yeln_content::nut_formulas::ExpressionMap;
using CaseList = yeln_content::nut_formulas::CaseList;

struct SkillLayoutEntry {
    std::uint32_t skill_id = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    bool operator==(const SkillLayoutEntry&) const = default;
};

struct SkillDefinition {
    std::vector<std::uint32_t> limits;
    std::optional<std::string> skill_type;
    std::optional<std::string> target;
    std::optional<std::string> action;
    std::optional<std::uint32_t> level_max;
    std::optional<std::uint32_t> level_req;
    std::optional<std::uint32_t> range;
    std::optional<std::uint32_t> cd_time;
    std::optional<std::uint32_t> x_sing;
    std::optional<std::uint32_t> x_sing_loop;
    std::optional<std::uint32_t> seq_time;
    std::optional<float> cast_act_time;
    std::optional<std::uint32_t> cast_act_index;
    std::optional<std::uint32_t> x_cast;
    std::optional<std::uint32_t> x_fire;
    std::optional<std::uint32_t> x_fly;
    std::optional<std::uint32_t> fly_speed;
    std::optional<std::uint32_t> x_hit;
    std::optional<std::uint32_t> x_boom;
    std::uint32_t skill_id = 0;
    std::uint32_t class_id = 0;
    bool operator==(const SkillDefinition&) const = default;
};

struct SkillStudyRequirement {
    std::optional<std::uint32_t> required_skill;
    std::optional<std::uint32_t> required_skill_level;
    std::uint32_t player_level = 0;
    std::uint32_t pre_points = 0;
    bool operator==(const SkillStudyRequirement&) const = default;
};

struct SkillNativeFormulaSet {
    FormulaTable call_a;
    FormulaTable call_b;
    FormulaTable call_c;
    FormulaTable call_d;
    FormulaTable call_x;
    FormulaTable call_y;
    FormulaTable call_z;
    FormulaTable get_cd_time;
    FormulaTable skill_duration;
    FormulaTable mp;
    FormulaTable need_level;
    FormulaTable need_sp;
    FormulaTable pre;
};

// Engine resource, inserted by the form loader's start-up system.
struct DfmSkillDataBundle {
    std::map<std::uint32_t, std::vector<SkillLayoutEntry>> class_layouts;
    std::map<std::uint32_t, SkillDefinition> definitions;
    std::map<std::uint32_t, SkillStudyRequirement> study_requirements;
    std::map<std::uint32_t, std::string> tome_names;
    SkillNativeFormulaSet formulas;

    // Empty when the class has no layout.
    std::span<const SkillLayoutEntry> layout_for_class(std::uint32_t class_id) const;
};

// The class ids whose layout files are looked for, in load order.
extern const std::array<std::uint32_t, 39> LAYOUT_CLASS_IDS;

// Reads every skill configuration file; missing or broken files leave their
// tables empty. Prints the layout count line to standard error.
DfmSkillDataBundle load_skill_data(const yeln_dfm::DfmFileSource& catalog);

// Configuration bytes to text: valid UTF-8 as it stands, else by byte-order
// mark (UTF-8, UTF-16LE, UTF-16BE) or Big5; leading U+FEFF dropped.
std::string decode_config_text(std::span<const std::uint8_t> bytes);

// The primary file when the catalog has it (even if its read fails), else the
// fallback; empty when neither is there or the read fails.
std::string read_optional_config_text(const yeln_dfm::DfmFileSource& catalog, std::string_view primary_path,
                                      std::string_view fallback_path);

std::vector<SkillLayoutEntry> parse_skill_layout_entries(std::span<const std::uint8_t> bytes);
std::map<std::uint32_t, SkillDefinition> parse_skill_definitions(std::string_view text);

// The class and its ancestors (the decimal prefixes of its id), ascending.
std::vector<std::uint32_t> class_lineage(std::uint32_t class_id);

std::string resolve_skill_name(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t skill_id);
std::string resolve_skill_tip(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t skill_id);
std::string resolve_class_name(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t class_id);
std::string resolve_class_description(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t class_id);

// The script readers. The scripts are never run: their text is scanned.
using yeln_content::nut_formulas::extract_nut_function_source;
using yeln_content::nut_formulas::parse_nut_function_assignment_expressions;
using yeln_content::nut_formulas::parse_nut_function_case_expressions;
using yeln_content::nut_formulas::parse_nut_function_return_expressions;
using yeln_content::nut_formulas::parse_switch_cases;
using yeln_content::nut_formulas::strip_nut_comments;

// Per case of "QuerySkillStudy": the level, points and prior skill it asks for.
std::map<std::uint32_t, SkillStudyRequirement> parse_skill_study_requirements(std::string_view text);

// Skill id to the name of the item that teaches it, from the item gather table.
std::map<std::uint32_t, std::string> parse_skill_tome_names(std::string_view text);

}  // namespace yeln_dfm_client::skill_data
