// Document readers of the skill-use records.

#include "yeln_domain/combat/skills.hpp"
#include "yeln_domain/combat/status.hpp"

namespace yeln_domain::combat::skills {

using namespace engine::json;

// The pointer is unnamed and never read; its type alone selects the overload. The descriptor is
// static, so the returned reference stays valid after the call.
const EnumDesc& json_enum_desc(const SkillTargetGroup*) {
    // No enumerators are passed along with these words, so position is all that can tie a word to
    // its value. Keep the order in step with the enum.
    static constexpr std::string_view wire[] = {"All",    "Ally",         "AllyCorpse", "Dual",  "EBuild",
                                                "Enemy",  "EnemyCorpse",  "HBuild",     "Neuter", "NeuterCorpse",
                                                "Object", "OBuild",       "Self",       "Wand"};
    static constexpr EnumDesc desc = enumeration("SkillTargetGroup", wire);
    return desc;
}

const EnumDesc& json_enum_desc(const SkillLimitKind*) {
    // Numeric order, not alphabetical: Kind10 comes after Kind9. A new kind also needs a case in
    // the resolver's passes switch.
    static constexpr std::string_view wire[] = {"Kind0",  "Kind1",  "Kind2",  "Kind3", "Kind4",  "Kind5",
                                                "Kind6",  "Kind7",  "Kind8",  "Kind9", "Kind10", "Kind11",
                                                "Kind12", "Kind13", "Kind14", "Kind15"};
    static constexpr EnumDesc desc = enumeration("SkillLimitKind", wire);
    return desc;
}

// Only kind is required. A threshold left out stays distinct from a stored 0 in the record, though
// the resolver compares against 0 in both cases.
const RecordDesc& json_record_desc(const SkillLimitRule*) {
    using T = SkillLimitRule;
    static constexpr FieldDesc fields[] = {
        optional<&T::threshold>("threshold"),
        required<&T::kind>("kind"),
        defaulted<&T::note>("note"),
    };
    static constexpr RecordDesc desc = record("SkillLimitRule", fields);
    return desc;
}

// Both flags are required, so a document has to state each permission explicitly instead of
// relying on a default.
const RecordDesc& json_record_desc(const SkillProhibitFlags*) {
    using T = SkillProhibitFlags;
    static constexpr FieldDesc fields[] = {
        required<&T::first_group_allowed>("first_group_allowed"),
        required<&T::second_group_allowed>("second_group_allowed"),
    };
    static constexpr RecordDesc desc = record("SkillProhibitFlags", fields);
    return desc;
}

}  // namespace yeln_domain::combat::skills

namespace yeln_domain::combat::status {

// This overload sits in the status namespace beside its type. The return type spells out
// engine::json because the using directive only takes effect inside the body.
const engine::json::RecordDesc& json_record_desc(const StatusProhibitFlags*) {
    using namespace engine::json;
    using T = StatusProhibitFlags;
    // These keys have no _allowed suffix, unlike those of SkillProhibitFlags, so the two records
    // are not interchangeable in a document.
    static constexpr FieldDesc fields[] = {
        required<&T::first_group>("first_group"),
        required<&T::second_group>("second_group"),
    };
    static constexpr RecordDesc desc = record("StatusProhibitFlags", fields);
    return desc;
}

}  // namespace yeln_domain::combat::status
