// Formula texts come from game scripts: evaluate whatever they hold.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "yeln_domain/combat/formulas.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_domain::combat::formulas;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CombatFormulaContext context;
    context.base_skill_levels = {{1206, 5}, {0, 4294967295u}};
    context.bonus_skill_levels = {{1206, 4294967295u}};
    context.physical_attack = -2147483647 - 1;
    (void)evaluate_nut_arithmetic_expression(text, 3, {{"atk", 2}});
    (void)evaluate_original_combat_formula(text, 3, context, {{"x\xC3\xA9", 1}});
    return 0;
}
