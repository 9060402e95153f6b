#pragma once
// The formula evaluators without preparation: the text is read (and, for
// combat formulas, rewritten with the character's numbers) on every call.
// They define the results the prepared evaluators must give, and serve the
// combat formulas whose rewritten text only reads right with its values in.

#include <optional>
#include <string_view>

#include "yeln_domain/combat/formulas.hpp"

namespace yeln_domain::combat::formulas::detail {

std::optional<double> evaluate_nut_arithmetic_expression_unprepared(std::string_view expression, double level,
                                                                    NutVariables variables);

std::optional<double> evaluate_original_combat_formula_unprepared(std::string_view formula, double level,
                                                                  const CombatFormulaContext& context,
                                                                  NutVariables extra_variables);

}  // namespace yeln_domain::combat::formulas::detail
