// The lines of one skill's tooltip.

#include <fmt/format.h>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "skill_tooltip/formula_scope.hpp"
#include "yeln_dfm_client/skill_tooltip.hpp"

namespace yeln_dfm_client::skill_tooltip {

namespace {

using skill_data::DfmSkillDataBundle;
using skill_data::FormulaTable;
using skill_data::SkillDefinition;

// Used when a skill has no definition or its definition has no level_max.
constexpr std::uint32_t DEFAULT_LEVEL_MAX = 10;
constexpr std::uint32_t UNRESTRICTED_LIMIT = 500;

std::optional<std::string> formula_of(const FormulaTable& table, std::uint32_t skill_id) {
    const auto it = table.find(skill_id);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// Picks the sk_attr entry for the range: 2 gives 508, 3 to 10 give 509, and 11 or more give 510.
// Ranges 0 and 1 have no label.
std::optional<std::uint32_t> range_label_index(const SkillDefinition* def) {
    if (!def || !def->range) return std::nullopt;
    const std::uint32_t range = *def->range;
    if (range == 2) return 508;
    if (range >= 3 && range <= 10) return 509;
    if (range >= 11) return 510;
    return std::nullopt;
}

// index must be 508, 509 or 510, the values range_label_index returns, because the fallback array
// is indexed without a check.
std::string range_label(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t index) {
    constexpr std::string_view FALLBACKS[] = {"Melee", "Medium-range", "Long-range"};
    return resolve_text(bundle, "sk_attr", index, FALLBACKS[index - 508]);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text
// does not loop. from must not be empty, since an empty text would be found again without end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

SkillTooltipLine plain_line(std::string text, std::uint32_t color) {
    return SkillTooltipLine{StyledText{std::move(text), {}}, color, false};
}

// Every line of `wrap_line` of the text, in one colour.
void push_wrapped(std::vector<SkillTooltipLine>& lines, std::string_view text, std::uint32_t color) {
    for (auto& piece : wrap_line(text)) lines.push_back(plain_line(std::move(piece), color));
}

}  // namespace

// Builds the lines from top to bottom: title, mana, learning conditions, type with hint or
// cooldown, limits and description. The formulas all use the same displayed level. A part with no
// data is mostly left out, while the title and type lines are always there.
std::vector<SkillTooltipLine> build_skill_tooltip_lines(const yeln_dfm::DfmResourceBundle& bundle,
                                                        std::uint32_t skill_id,
                                                        const LearnedSkillLevels& learned,
                                                        const SkillFormulaCharacter& character,
                                                        const DfmSkillDataBundle& data) {
    const auto def_it = data.definitions.find(skill_id);
    const SkillDefinition* def = def_it == data.definitions.end() ? nullptr : &def_it->second;
    const auto& formulas = data.formulas;

    const std::uint32_t learned_level = get_base_skill_level(learned, skill_id);
    // The maximum is raised to the learned level, so a skill learned to 12 with a table maximum of
    // 10 shows 12/12.
    const std::uint32_t level_max =
        std::max(def && def->level_max ? *def->level_max : DEFAULT_LEVEL_MAX, learned_level);
    // An unlearned skill is shown at level 1, so its formulas describe the first level. A maximum
    // of 0 is handled apart because std::clamp requires its low bound not to exceed its high
    // bound.
    const std::uint32_t display_level =
        level_max == 0 ? learned_level : std::clamp(learned_level, 1u, level_max);
    const auto level = static_cast<float>(display_level);
    // One scope serves every formula below, so the character's variables are set up once. It keeps
    // a pointer to learned, which has to outlive it.
    SkillFormulaScope scope(character, learned);
    const auto evaluate = [&](const FormulaTable& table, const NutVariables& extras = {}) {
        return scope.evaluate(formula_of(table, skill_id), level, extras);
    };

    // Lower-cased so that the comparisons ignore ASCII case. A missing or unknown type counts as
    // an active skill.
    const std::string skill_type = def && def->skill_type ? engine::text::ascii_lower(*def->skill_type) : "";
    const bool passive = skill_type == "passive";
    const bool right_button = skill_type == "activerb";

    std::vector<SkillTooltipLine> lines;

    // Title: the name, then "(Level n/max)" in white.
    StyledText title{skill_data::resolve_skill_name(bundle, skill_id), {}};
    title.push_colored(
        fmt::format("({} {}/{})", resolve_text(bundle, "sk_attr", 511, "Level"), display_level, level_max),
        TEXT_COLOR);
    lines.push_back({std::move(title), TITLE_COLOR, false});

    // Mana.
    if (const auto mana = evaluate(formulas.mp)) {
        // The special values are tested before the plain amount: 999999 or more means all mana,
        // and exactly -1 means a varying cost. The -1 test must come before the test for zero or
        // less, which would also catch it. A skill without cost shows just its range, or no line
        // if it has no range label.
        const float v = *mana;
        const auto range_index = range_label_index(def);
        if (v >= 999999.0f) {
            lines.push_back(plain_line(resolve_text(bundle, "sk_attr", 506, "Consumes all MP"), TEXT_COLOR));
        } else if (v == -1.0f) {
            lines.push_back(plain_line(
                resolve_text(bundle, "sk_attr", 518, "Magic consumption varies depending on the spell"),
                TEXT_COLOR));
        } else if (v <= 0.0f) {
            if (range_index) {
                lines.push_back(
                    plain_line(fmt::format("({})", range_label(bundle, *range_index)), TEXT_COLOR));
            }
        } else {
            const std::string n = fmt::format("{}", engine::saturating_cast<std::int32_t>(v));
            StyledText text;
            if (range_index) {
                // A cost of 30 with range 2 reads "30 Mana points (Melee)" with the fallback
                // texts; without a range label the template below gives "30 points of magic".
                text = colored_value_prefix(
                    n, fmt::format(" {} ({})", resolve_text(bundle, "sk_attr", 501, "Mana points"),
                                   range_label(bundle, *range_index)));
            } else {
                text =
                    format_styled_template(resolve_text(bundle, "sk_attr", 512, "%s points of magic"), {n});
            }
            lines.push_back({std::move(text), TEXT_COLOR, false});
        }
    }

    // What learning the skill asks for.
    if (learned_level == 0) {
        const auto study_it = data.study_requirements.find(skill_id);
        const auto* study = study_it == data.study_requirements.end() ? nullptr : &study_it->second;
        // The first source that exists decides: the formula, then the study entry, then level_req,
        // and otherwise 1. A study entry is used even if its case named no player level.
        std::uint32_t required_level = 1;
        if (const auto r = evaluate(formulas.need_level)) {
            required_level = engine::saturating_cast<std::uint32_t>(*r);
        } else if (study) {
            required_level = study->player_level;
        } else if (def && def->level_req) {
            required_level = *def->level_req;
        }
        std::uint32_t points = study ? study->pre_points : 0;
        // A formula result replaces the points from the study entry; the two are not added.
        if (const auto p = evaluate(formulas.pre)) points = engine::saturating_cast<std::uint32_t>(*p);

        lines.push_back({format_styled_template(resolve_text(bundle, "sk_attr", 500, "Requires Level %d"),
                                                {fmt::format("{}", required_level)}),
                         TEXT_COLOR, false});
        // The second value is there for skill texts that also name the level; the fallback text
        // has one placeholder and shows the points.
        lines.push_back(
            {format_styled_template(resolve_text(bundle, "sk_studyterms", skill_id, "Points required: %s"),
                                    {fmt::format("{}", points), fmt::format("{}", display_level)}),
             TEXT_COLOR, false});
        if (const auto tome = data.tome_names.find(skill_id); tome != data.tome_names.end()) {
            const auto study_text = bundle.resolve("sk_studylevel1", skill_id);
            // A missing or blank text for the skill is replaced by a line made from the tome name.
            const std::string text = study_text && !engine::text::trim(*study_text).empty()
                                         ? std::string(*study_text)
                                         : "Requires " + tome->second;
            push_wrapped(lines, text, TEXT_COLOR);
        }
    }

    // Type, then the right-button hint or the cooldown.
    lines.push_back(plain_line(passive ? resolve_text(bundle, "skilltype", 0, "Passive Skill")
                                       : resolve_text(bundle, "skilltype", 1, "Active Skill"),
                               TYPE_COLOR));
    // A right-button skill shows the hint in place of a cooldown, and a passive skill shows
    // neither.
    if (right_button) {
        lines.push_back(
            plain_line(resolve_text(bundle, "sk_attr", 519, "Right-button to use skill"), TYPE_COLOR));
    } else if (!passive) {
        const float base = def && def->cd_time ? static_cast<float>(*def->cd_time) : 0.0f;
        std::optional<float> cooldown = base;
        // When the skill has a cooldown formula, its result replaces the table value even if it is
        // empty, and the line is then left out. The table value still goes in as iAttackTime and
        // iOldCDTime, so a formula can build on it.
        if (formulas.get_cd_time.contains(skill_id)) {
            const NutVariables extras{
                {"iAttackTime", base}, {"iOldCDTime", base}, {"skillid", static_cast<float>(skill_id)}};
            cooldown = evaluate(formulas.get_cd_time, extras);
        }
        if (cooldown && *cooldown > 0.0f) {
            // Whole seconds lose their decimal part, so "12.0" is shown as "12" while "2.5" stays.
            std::string value = format_shortest_plain_f32(*cooldown);
            while (value.ends_with(".0")) value.resize(value.size() - 2);
            lines.push_back({format_styled_template(
                                 resolve_text(bundle, "sk_attr", 502, "Cooling time %s seconds"), {value}),
                             TEXT_COLOR, false});
        }
    }

    // Limits.
    if (def) {
        for (const std::uint32_t limit : def->limits) {
            // Both values mean that there is nothing to show. Other limits appear only if sk_limit
            // has a text for them.
            if (limit == 0 || limit == UNRESTRICTED_LIMIT) continue;
            if (const auto text = bundle.resolve("sk_limit", limit)) push_wrapped(lines, *text, LIMIT_COLOR);
        }
    }

    // Description, with the values of the displayed level filled in.
    std::string tip = skill_data::resolve_skill_tip(bundle, skill_id);
    if (!tip.empty()) {
        // Line breaks occur both as tags and in escaped form. They must become line feeds before
        // the text is split into paragraphs below.
        for (const std::string_view marker : {"&lt;br&gt;", "&lt;br/&gt;", "<br>", "<br/>"}) {
            tip = replace_all(std::move(tip), marker, "\n");
        }
        // The values are matched to placeholders by position, so a formula without a result, or
        // with -1, still takes up an empty slot. If call_b has none, call_c is still the third
        // value.
        std::vector<std::optional<std::string>> values;
        for (const FormulaTable* table :
             {&formulas.call_a, &formulas.call_b, &formulas.call_c, &formulas.call_d}) {
            const auto v = evaluate(*table);
            if (!v || *v == -1.0f) {
                values.emplace_back();
            } else {
                values.emplace_back(fmt::format("{}", engine::saturating_cast<std::int32_t>(*v)));
            }
        }
        std::size_t start = 0;
        // start may equal the size when the text ends in a line feed; that last paragraph is empty
        // and the loop then breaks. Blank paragraphs add no line.
        while (start <= tip.size()) {
            const auto feed = tip.find('\n', start);
            const std::string_view paragraph = engine::text::trim(std::string_view(tip).substr(
                start, feed == std::string::npos ? std::string::npos : feed - start));
            if (!paragraph.empty()) {
                // Values are filled in before wrapping, so the line breaks fit the final text and
                // no placeholder is split.
                for (auto& piece : wrap_styled_text(format_styled_template(paragraph, values))) {
                    lines.push_back({std::move(piece), TEXT_COLOR, false});
                }
            }
            if (feed == std::string::npos) break;
            start = feed + 1;
        }
    }
    return lines;
}

}  // namespace yeln_dfm_client::skill_tooltip
