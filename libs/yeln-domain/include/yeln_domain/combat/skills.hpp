#pragma once
// Target groups, limit rules and prohibition flags of a skill.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/record.hpp"

namespace yeln_domain::combat::skills {

enum class SkillTargetGroup : std::uint8_t {
    All = 0,
    Ally = 1,
    AllyCorpse = 2,
    Dual = 3,
    EBuild = 4,
    Enemy = 5,
    EnemyCorpse = 6,
    HBuild = 7,
    Neuter = 8,
    NeuterCorpse = 9,
    Object = 10,
    OBuild = 11,
    Self = 12,
    Wand = 13,
};

// Sixteen tests against the skill-use context, numbered as the skill data numbers them.
enum class SkillLimitKind : std::uint8_t {
    Kind0, Kind1, Kind2, Kind3, Kind4, Kind5, Kind6, Kind7,
    Kind8, Kind9, Kind10, Kind11, Kind12, Kind13, Kind14, Kind15,
};

struct SkillLimitRule {
    std::optional<std::int32_t> threshold;  // read by kind 12 only; absent counts as 0
    SkillLimitKind kind = SkillLimitKind::Kind0;
    std::string note;                       // free text from the skill data, never tested
};

struct SkillProhibitFlags {
    bool first_group_allowed = false;
    bool second_group_allowed = false;
};

// Readers of structured documents (keys are the member names).
const engine::json::EnumDesc& json_enum_desc(const SkillTargetGroup*);
const engine::json::EnumDesc& json_enum_desc(const SkillLimitKind*);
const engine::json::RecordDesc& json_record_desc(const SkillLimitRule*);
const engine::json::RecordDesc& json_record_desc(const SkillProhibitFlags*);

// The Target column: pieces separated by ";", words outside the table skipped.
std::vector<SkillTargetGroup> parse_skill_targets(std::string_view text);

bool is_target_group_allowed(const std::vector<SkillTargetGroup>& skill_groups, SkillTargetGroup target_group);

}  // namespace yeln_domain::combat::skills
