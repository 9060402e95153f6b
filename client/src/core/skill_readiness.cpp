/*
 * Answers questions about one skill id from the loaded skill data and the player's learned levels,
 * mounts and buffs. The functions keep no state between calls, so each answer depends on the
 * arguments alone. Most begin with the skill's definition and fall back to a default when it or
 * one of its fields is absent. A duration comes from the formula text first and from the buff
 * classification only when that text does not read. The MP check evaluates a cost formula at the
 * learned level, applies the warlock reduction and compares the result with the current MP.
 */
#include "core/skill_readiness.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "yeln_content/skills.hpp"
#include "yeln_domain/combat/formulas.hpp"
#include "yeln_domain/combat/possession.hpp"
#include "yeln_domain/combat/warlock.hpp"

namespace yeln_client::net::combat_sync {

namespace {

constexpr double EPSILON = std::numeric_limits<double>::epsilon();

// Cast on the caster only, whatever their `Target` says.
constexpr std::array<std::uint32_t, 26> SELF_TARGET_SKILLS{305,   310,   1211,  2113,  2213,  3112,  3208,
                                                           3212,  3308,  3312,  11313, 12113, 13112, 13113,
                                                           13311, 21110, 21111, 21312, 22113, 22313, 23112,
                                                           23313, 31212, 32313, 33113, 33213};
// These need a selected mount and never count as charged, whatever their `seq_time` says.
constexpr std::array<std::uint32_t, 3> MOUNT_SUMMON_SKILLS{13103, 13202, 13302};
// The mount health check applies to these only while their `action` is also "charge".
constexpr std::array<std::uint32_t, 7> MOUNTED_CHARGE_SKILLS{1305, 1311, 1312, 1313, 13105, 13106, 13205};
constexpr std::array<std::uint32_t, 8> POSSESSION_BLOCKING_STATUSES{2290,  33209, 33307, 33309,
                                                                    33310, 33311, 33312, 33313};
// The learned levels of this skill and the next set the MP reduction; an unlearned one counts as
// level 0.
constexpr std::uint32_t WARLOCK_MAGIC_MASTER = 23103;
constexpr std::uint32_t WARLOCK_ADVANCED_RELEASE = 23107;
constexpr std::uint32_t LOOPED_CHARGE_SKILL = 23113;

template <std::size_t N>
bool listed(const std::array<std::uint32_t, N>& list, std::uint32_t skill) {
    return std::find(list.begin(), list.end(), skill) != list.end();
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The whole text must be one finite number. `from_chars` stops quietly at the first character it
// can't use, so "10+1" would read as 10 without the end check, and it accepts "inf" and "nan",
// which the last test refuses.
std::optional<double> parse_decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Reads only factors joined by '*'. "20*SLV*1.5" becomes "20*1*1.5" and gives 30; "10+SLV" has a
// piece that is no number and gives none, as does an empty piece after a trailing '*'.
std::optional<double> duration_product(const std::string& formula) {
    std::string text = formula;
    // The longest name goes first: replacing "LV" before the others would turn "ISLV" into "IS1",
    // which no longer reads.
    replace_all(text, "ISLV", "1");
    replace_all(text, "SLV", "1");
    replace_all(text, "LV", "1");
    double product = 1.0;
    std::size_t start = 0;
    while (true) {
        const std::size_t star = text.find('*', start);
        const auto piece = engine::text::trim(
            std::string_view(text).substr(start, star == std::string::npos ? std::string::npos : star - start));
        const auto value = parse_decimal(piece);
        if (!value) return std::nullopt;
        product *= *value;
        if (star == std::string::npos) break;
        start = star + 1;
    }
    // A product below one second, such as "0.5*SLV", is raised to 1.
    return std::max(product, 1.0);
}

// None means not learned, which differs from a stored level 0; callers choose their own default, 1
// for the cost formula and 0 for the MP reduction.
std::optional<std::uint32_t> learned_level(const yeln_dfm_client::controller::skill::DfmSkillState& skills,
                                           std::uint32_t skill) {
    const auto it = skills.learned_levels.find(skill);
    if (it == skills.learned_levels.end()) return std::nullopt;
    return it->second;
}

// Null when no mount is selected or when the selected id is not in the list. The result points
// into `pets`, so it must not outlive a change to the mounts.
const yeln_dfm_client::controller::pet::DfmPetMountEntry* selected_mount_entry(
    const yeln_dfm_client::controller::pet::DfmPetState& pets) {
    if (!pets.active_mount_id) return nullptr;
    for (const auto& mount : pets.mounts)
        if (mount.instance_id == *pets.active_mount_id) return &mount;
    return nullptr;
}

}  // namespace

// The pointer refers to the entry inside `data` and is null for an unknown id; callers test it
// before use.
const SkillDefinition* skill_definition(const DfmSkillDataBundle& data, std::uint32_t skill) {
    const auto it = data.definitions.find(skill);
    return it == data.definitions.end() ? nullptr : &it->second;
}

double local_skill_repeat_seconds(std::uint32_t skill, const DfmSkillDataBundle& data) {
    const auto* def = skill_definition(data, skill);
    if (!def || !def->cd_time) return 1.0;
    // Zero is turned into 1 before the lower bound applies; otherwise it would come out as 0.25.
    const double seconds = *def->cd_time == 0 ? 1.0 : static_cast<double>(*def->cd_time);
    return std::max(seconds, 0.25);
}

float cast_action_duration_seconds(std::uint32_t skill, const DfmSkillDataBundle& data) {
    const auto* def = skill_definition(data, skill);
    if (!def || !def->cast_act_time || !std::isfinite(*def->cast_act_time)) return 1.0f;
    return std::max(*def->cast_act_time, 0.05f);
}

double local_skill_duration_seconds(std::uint32_t skill, const DfmSkillDataBundle& data) {
    const auto& formulas = data.formulas.skill_duration;
    if (const auto it = formulas.find(skill); it != formulas.end())
        if (const auto product = duration_product(it->second)) return *product;
    // Reached when there is no formula and also when there is one that `duration_product` can't
    // read.
    return is_buff_like_skill(skill, data) ? 300.0 : 1.0;
}

bool skill_uses_authored_charge(std::uint32_t skill, const DfmSkillDataBundle& data) {
    const auto* def = skill_definition(data, skill);
    if (!def || listed(MOUNT_SUMMON_SKILLS, skill)) return false;
    // With `x_sing_loop` this skill charges on any nonzero `seq_time`, so a value of 1 is enough;
    // the general rule below needs more than 1.
    if (skill == LOOPED_CHARGE_SKILL && def->x_sing_loop) return def->seq_time && *def->seq_time != 0;
    return def->seq_time && *def->seq_time > 1;
}

// The order decides: a skill in SELF_TARGET_SKILLS is refused before the content list or its
// target text can accept it. As a result its fallback duration is 1 second, not 300.
bool is_buff_like_skill(std::uint32_t skill, const DfmSkillDataBundle& data) {
    if (listed(SELF_TARGET_SKILLS, skill)) return false;
    if (yeln_content::skills::is_original_self_buff_skill_id(skill)) return true;
    const auto* def = skill_definition(data, skill);
    if (!def) return false;
    // Matching is by substring in lower case, so "Self" and "self,ally" both count as friendly,
    // while "self,enemy" is refused by the last test. A missing target matches nothing.
    const std::string target = engine::text::ascii_lower(def->target.value_or(""));
    const bool friendly = target.find("self") != std::string::npos || target.find("ally") != std::string::npos ||
                          target.find("neuter") != std::string::npos;
    return friendly && target.find("enemy") == std::string::npos;
}

bool is_right_button_skill(std::uint32_t skill, const DfmSkillDataBundle& data) {
    const auto* def = skill_definition(data, skill);
    // The type must match exactly, case included, unlike the target text above.
    return def && def->skill_type && *def->skill_type == "activerb";
}

std::uint32_t mp_fallback_skill_id(std::uint32_t skill) {
    // Ids outside five digits come back unchanged, so the second table lookup then just repeats
    // the first.
    if (skill < 10000 || skill > 99999) return skill;
    // The division keeps the first two digits and the remainder the last two: 23113 gives 23 * 100
    // + 13 = 2313.
    return (skill / 1000) * 100 + skill % 100;
}

std::optional<std::int32_t> local_skill_mp_cost(std::uint32_t skill, const DfmSkillDataBundle& data,
                                                const yeln_dfm_client::controller::skill::DfmSkillState& skills) {
    const auto& table = data.formulas.mp;
    if (table.empty()) return std::nullopt;
    const std::uint32_t fallback = mp_fallback_skill_id(skill);
    auto formula = table.find(skill);
    // The skill's own formula wins; the shortened id is tried only when there is none.
    if (formula == table.end()) formula = table.find(fallback);
    if (formula == table.end()) return std::nullopt;
    // The level is looked up the same way, by the skill's own id and then by the shortened one. A
    // skill learned under neither is priced at level 1.
    const std::uint32_t level = learned_level(skills, skill).or_else([&] { return learned_level(skills, fallback); })
                                    .value_or(1);
    const auto value =
        yeln_domain::combat::formulas::evaluate_nut_arithmetic_expression(formula->second, level, {});
    if (!value) return std::nullopt;
    // Rounding comes before the reduction, which therefore works on a whole cost. A value outside
    // the 32-bit range is clamped instead of wrapping.
    std::int32_t cost = engine::saturating_round<std::int32_t>(*value);
    // With no learned levels at all the reduction step is skipped and the formula's cost stands.
    if (!skills.learned_levels.empty()) {
        namespace warlock = yeln_domain::combat::warlock;
        const auto reduction = warlock::warlock_spell_mp_reduction_percent(
            learned_level(skills, WARLOCK_MAGIC_MASTER).value_or(0),
            learned_level(skills, WARLOCK_ADVANCED_RELEASE).value_or(0));
        cost = engine::saturating_int_cast<std::int32_t>(
            warlock::reduced_warlock_spell_mp_cost(cost, engine::saturating_int_cast<std::int32_t>(reduction)));
    }
    return cost;
}

bool local_mp_covers(std::uint32_t skill, const DfmSkillDataBundle& data,
                     const yeln_dfm_client::controller::skill::DfmSkillState& skills, double current_mp) {
    const auto cost = local_skill_mp_cost(skill, data, skills);
    // An unknown cost counts as covered. A cost of 30 passes with 30 MP and fails with 29.5.
    return !cost || current_mp + EPSILON >= static_cast<double>(*cost);
}

bool local_mount_skill_is_ready(std::uint32_t skill, const DfmSkillDataBundle& data,
                                const yeln_dfm_client::controller::pet::DfmPetState& pets) {
    const auto* mount = selected_mount_entry(pets);
    if (listed(MOUNT_SUMMON_SKILLS, skill) && !mount) return false;
    const auto* def = skill_definition(data, skill);
    // Without a definition there are no limits to check, so only the summon rule above can refuse
    // the skill.
    if (!def) return true;
    // False without a mount, so the codes that ask for a certain body also require that one is
    // selected.
    const auto stem_is = [&](std::string_view stem) {
        return mount && engine::text::ascii_iequals(mount->body_stem, stem);
    };
    // Every code must pass, and the first that fails refuses the skill. Codes without a case here
    // are ignored and leave the decision to the others.
    for (const std::uint32_t code : def->limits) {
        switch (code) {
            case 3:
            case 9:
                if (!mount) return false;
                break;
            case 17:
                if (!stem_is("mount_body400")) return false;
                break;
            case 18:
                if (!stem_is("mount_body440")) return false;
                break;
            case 16:
            case 19:
                if (!stem_is("mount_body430")) return false;
                break;
            default: break;
        }
    }
    if (def->action && engine::text::ascii_iequals(*def->action, "charge") && listed(MOUNTED_CHARGE_SKILLS, skill))
        return mount && mount->hp_percent > 9;
    return true;
}

bool possession_skill_is_locally_blocked(const dfm_buff_status_ui::DfmBuffStatusState& buffs, double now,
                                         std::uint32_t skill) {
    // Other skills leave here before the buffs are looked at. The saturating cast keeps an id
    // above the signed range from turning negative.
    if (!yeln_domain::combat::possession::is_high_priest_possession_skill(
            engine::saturating_int_cast<std::int32_t>(skill)))
        return false;
    // One active status from the list is enough to block.
    return std::any_of(POSSESSION_BLOCKING_STATUSES.begin(), POSSESSION_BLOCKING_STATUSES.end(),
                       [&](std::uint32_t status) { return buffs.has_active_skill(status, now); });
}

}  // namespace yeln_client::net::combat_sync
