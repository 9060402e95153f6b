#pragma once
// Evaluates the arithmetic of the game's skill scripts: doubles, + - * /,
// unary signs, parentheses, MIN/MAX and named variables; and the script
// formulas that query skill levels and character numbers.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace yeln_domain::combat::formulas {

// Names are matched without regard to letter case: keys are upper-cased.
using NutVariables = std::unordered_map<std::string, double>;

class NutArithmeticParser {
public:
    NutArithmeticParser(std::string_view expression, NutVariables variables);
    // The value of the whole text, or the first error's text. Nesting depth is
    // bounded only by memory: the parser keeps its own stack.
    std::expected<double, std::string> parse();

private:
    std::string expression_;
    NutVariables variables_;
    std::size_t position_ = 0;
};

// LV, SLV and ISLV are `level`; no value on any error or a non-finite result.
// Each distinct text is read once per thread and kept (within a bounded
// cache); later calls run what was read.
std::optional<double> evaluate_nut_arithmetic_expression(std::string_view expression, double level,
                                                         NutVariables variables);

// The skill tooltips' reading of the same grammar: 32-bit arithmetic, white
// space taken byte by byte (tab to carriage return, space, 0x85, 0xA0), a
// number may start with "." and holds at most one, a zero divisor gives 0,
// a name followed by "(" is a variable unless it is MIN or MAX, and errors
// give byte offsets and quote the rest of the text. Names are looked up
// upper-cased, so `upper_variables` must hold upper-case keys.
using NutVariablesF32 = std::unordered_map<std::string, float>;
std::expected<float, std::string> parse_single_precision_nut_arithmetic(std::string_view expression,
                                                                     const NutVariablesF32& upper_variables);

struct CombatFormulaContext {
    std::unordered_map<std::uint32_t, std::uint32_t> base_skill_levels;
    std::unordered_map<std::uint32_t, std::uint32_t> bonus_skill_levels;
    std::uint32_t character_level = 0;
    std::int32_t physical_attack = 0;
    std::int32_t physical_defense = 0;
    std::int32_t magic_attack = 0;
    std::int32_t magic_defense = 0;
    std::int32_t attribute_str = 0;
    std::int32_t attribute_dex = 0;
    std::int32_t attribute_int = 0;
    std::int32_t attribute_sta = 0;
    std::int32_t attribute_con = 0;
    std::int32_t attribute_kar = 0;
};

std::uint32_t get_base_skill_level(const CombatFormulaContext& context, std::uint32_t skill_id);
// Base plus bonus levels (saturating), 0 for a skill that is not learned.
std::uint32_t get_effective_skill_level(const CombatFormulaContext& context, std::uint32_t skill_id);
std::uint32_t get_max_effective_skill_level(const CombatFormulaContext& context,
                                            std::span<const std::uint32_t> skill_ids);

NutVariables create_original_combat_formula_variables(const CombatFormulaContext& context);

// Rewrites skill-level queries and known character queries into numbers.
std::string normalize_original_combat_formula(std::string_view formula, const CombatFormulaContext& context);

// The value of the formula with its queries rewritten into numbers; names
// read the level, then the extras, then the built-ins. Prepared once per
// distinct text and thread, like the arithmetic above.
std::optional<double> evaluate_original_combat_formula(std::string_view formula, double level,
                                                       const CombatFormulaContext& context,
                                                       NutVariables extra_variables);

}  // namespace yeln_domain::combat::formulas
