// Skill tooltips evaluate their formulas every frame a tooltip is open; these
// measure evaluating 1,000,000 of them, prepared once per text (the public
// evaluators) and read again on every call (the unprepared reference).

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "yeln_domain/combat/detail/unprepared_formulas.hpp"
#include "yeln_domain/combat/formulas.hpp"

namespace {

using namespace yeln_domain::combat::formulas;

// Times two families of formula evaluation. Each family has one template that takes the evaluator
// as its argument, so the prepared and the unprepared run go through the same texts, levels and
// loop and differ in the evaluator alone. Results are summed, and an evaluation that yields no
// value adds 0 and lets the run go on. The item count is set to formulas rather than iterations,
// so the reported rate is per formula.
constexpr std::size_t FORMULAS_PER_RUN = 1'000'000;

constexpr std::array<std::string_view, 4> MP_COSTS{
    "15 + lv * 2",
    "min(lv * 30,100)",
    "max(lv * 2,10) + (lv - 1) / 3",
    "10",
};

constexpr std::array<std::string_view, 4> COMBAT_FORMULAS{
    "WDM() * (100 + QuerySkillLevel(1102) * 5) / 100",
    "GetPlayerLV() * 2 + QuerySkillLevelEX(1206) * PPALADIN()",
    "MDM * PHOLY / 100 + GetMaxValue(1206,3103,3203,3303)",
    "(STR + DEX) * SLV / 4",
};

template <auto Evaluate>
void mp_cost_formulas(benchmark::State& state) {
    for (auto _ : state) {
        double total = 0;
        for (std::size_t i = 0; i < FORMULAS_PER_RUN; ++i) {
            // Levels run from 1 to 20 while the texts repeat every 4, so a text meets five levels:
            // the first one sees 1, 5, 9, 13 and 17. At i = 1 the second text gets level 2 and
            // gives min(60,100) = 60; at i = 5 it gets level 6 and the cap of 100 applies.
            const double level = static_cast<double>(1 + i % 20);
            total += Evaluate(MP_COSTS[i % MP_COSTS.size()], level, {}).value_or(0);
        }
        // Without a visible use of the sum the compiler could drop the evaluations.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * FORMULAS_PER_RUN));
}

void BM_EvaluateMillionMpCostFormulas(benchmark::State& state) {
    mp_cost_formulas<evaluate_nut_arithmetic_expression>(state);
}
BENCHMARK(BM_EvaluateMillionMpCostFormulas)->Unit(benchmark::kMillisecond);

void BM_EvaluateMillionMpCostFormulasUnprepared(benchmark::State& state) {
    mp_cost_formulas<detail::evaluate_nut_arithmetic_expression_unprepared>(state);
}
BENCHMARK(BM_EvaluateMillionMpCostFormulasUnprepared)->Unit(benchmark::kMillisecond);

template <auto Evaluate>
void combat_formulas(benchmark::State& state) {
    CombatFormulaContext context;
    // Filled once, outside the timed loop. 1206 has both a base and a bonus level, 1102 a base
    // level only, and 3203 and 3303, which the third text names, are in neither table, so absent
    // skills are looked up too.
    context.base_skill_levels = {{1102, 5}, {1206, 7}, {3103, 2}};
    context.bonus_skill_levels = {{1206, 2}};
    context.character_level = 80;
    context.physical_attack = 420;
    context.magic_attack = 380;
    context.attribute_str = 60;
    context.attribute_dex = 45;
    for (auto _ : state) {
        double total = 0;
        for (std::size_t i = 0; i < FORMULAS_PER_RUN; ++i) {
            const double level = static_cast<double>(1 + i % 20);
            total += Evaluate(COMBAT_FORMULAS[i % COMBAT_FORMULAS.size()], level, context, {}).value_or(0);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * FORMULAS_PER_RUN));
}

void BM_EvaluateMillionCombatFormulas(benchmark::State& state) {
    combat_formulas<evaluate_original_combat_formula>(state);
}
BENCHMARK(BM_EvaluateMillionCombatFormulas)->Unit(benchmark::kMillisecond);

void BM_EvaluateMillionCombatFormulasUnprepared(benchmark::State& state) {
    combat_formulas<detail::evaluate_original_combat_formula_unprepared>(state);
}
BENCHMARK(BM_EvaluateMillionCombatFormulasUnprepared)->Unit(benchmark::kMillisecond);

}  // namespace
