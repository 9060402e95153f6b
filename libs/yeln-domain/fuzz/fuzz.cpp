// Formula texts come from game scripts: evaluate whatever they hold.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "yeln_domain/combat/detail/unprepared_formulas.hpp"
#include "yeln_domain/combat/formulas.hpp"

namespace {

// The prepared evaluators must give exactly what reading the text each time gives.
void expect_same(std::optional<double> prepared, std::optional<double> unprepared) {
    // Bits are compared because == treats 0.0 and -0.0 as equal and a NaN as unequal to itself.
    // Two empty results match.
    if (prepared.has_value() != unprepared.has_value() ||
        (prepared && std::bit_cast<std::uint64_t>(*prepared) != std::bit_cast<std::uint64_t>(*unprepared))) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_domain::combat::formulas;
    // Borrows the input bytes, which need not end in a NUL.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CombatFormulaContext context;
    // Skill 1206 has 5 + 4294967295 levels, which would wrap to 4 in 32 bits, so this reaches the
    // saturating sum.
    context.base_skill_levels = {{1206, 5}, {0, 4294967295u}};
    context.bonus_skill_levels = {{1206, 4294967295u}};
    // Written as a subtraction because 2147483648 does not fit a 32-bit int.
    context.physical_attack = -2147483647 - 1;
    expect_same(evaluate_nut_arithmetic_expression(text, 3, {{"atk", 2}}),
                detail::evaluate_nut_arithmetic_expression_unprepared(text, 3, {{"atk", 2}}));
    expect_same(evaluate_original_combat_formula(text, 3, context, {{"x\xC3\xA9", 1}}),
                detail::evaluate_original_combat_formula_unprepared(text, 3, context, {{"x\xC3\xA9", 1}}));
    return 0;
}
