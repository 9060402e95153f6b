/*
 * Supplies starting inputs for fuzzing: item-use definitions written as JSON.
 */
#include <cstdint>
#include <string_view>
#include <vector>

namespace {
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
}  // namespace

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // The second seed writes its records as arrays by position instead of objects by name, and the
    // first mixes both forms, so both readings are covered.
    return {
        bytes(R"({"consume_quantity":1,"effects":[{"RestoreVital":{"vital":"Mana","amount":{"RandomInclusive":)"
              R"({"minimum":5,"maximum":9}}}},{"RestoreVital":["Health",{"PercentOfMaximum":[10]}]}]})"),
        bytes(R"([2,[{"GrantItems":{"grants":[{"template_id":" a ","quantity":1},["b",2]],"required_free_slots":3}}]])"),
        bytes(R"({"consume_quantity":1,"effects":[{"AreaTactic":{"value":-1500,"duration_seconds":5,)"
              R"("cooldown_seconds":6,"radius":7,"status_id":8,"modifier":"Health","target":"Enemy"}}]})"),
    };
}
