#pragma once
// Reads formula texts out of the game's script functions without running them:
// a function's body, its switch cases, and per case the returned or assigned
// expression, with the two clamping idioms folded into min()/max() calls.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <re2/re2.h>

namespace yeln_content::nut_formulas {

using CaseList = std::vector<std::pair<std::uint32_t, std::string>>;
using ExpressionMap = std::map<std::uint32_t, std::string>;

std::string strip_nut_comments(std::string_view text);

// The body of `function name(...)` without its outer braces; empty when absent.
std::string extract_nut_function_source(std::string_view source, std::string_view function_name);

// Case bodies of the switch at brace depth 1, in source order (duplicates kept).
// A label whose number does not fit 32 bits closes the open case and opens none.
CaseList parse_switch_cases(std::string_view text);

// Per case, group 1 of the first match of `expression_pattern`, trimmed and with
// the clamping idioms folded.
ExpressionMap parse_nut_function_case_expressions(std::string_view source, std::string_view function_name,
                                                  const RE2& expression_pattern);
ExpressionMap parse_nut_function_return_expressions(std::string_view source, std::string_view function_name);
ExpressionMap parse_nut_function_assignment_expressions(std::string_view source, std::string_view function_name,
                                                        std::string_view variable_name);

}  // namespace yeln_content::nut_formulas
