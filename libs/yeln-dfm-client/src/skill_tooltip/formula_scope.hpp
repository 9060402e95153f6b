#pragma once
// Inside the tooltip module: the formula variables of one tooltip, shared by
// its several formulas.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "yeln_dfm_client/skill_tooltip.hpp"

namespace yeln_dfm_client::skill_tooltip {

// The formula variables of one character and its learned levels, built once
// for the several formulas of one tooltip; each evaluation gives what
// `evaluate_skill_tip_formula_expression` gives.
class SkillFormulaScope {
  public:
    SkillFormulaScope(const SkillFormulaCharacter& character, const LearnedSkillLevels& learned);
    std::optional<float> evaluate(const std::optional<std::string>& formula, float level,
                                  const NutVariables& extra_variables = {});

  private:
    const LearnedSkillLevels* learned_;
    std::vector<std::pair<std::string_view, float>> table_;
    NutVariables variables_;  // the table upper-cased, with the level names
};

}  // namespace yeln_dfm_client::skill_tooltip
