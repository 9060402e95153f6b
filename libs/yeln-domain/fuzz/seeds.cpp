/*
 * Supplies starting formula texts for fuzzing, as byte vectors.
 */
#include <cstdint>
#include <string_view>
#include <vector>

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // Among the cases are a zero divisor, a skill number beyond 32 bits, unclosed parentheses, a
    // number with two points and terms with no operator between them.
    const std::string_view texts[] = {
        "2 + 3 * 4 - -(1 / 0)",
        "Max ( 4 , min(LV, 9) ) * atk",
        "QuerySkillLevelEX(1206) + GetMaxValue(1206,3103,3203,3303) * PHOLY() - WDM()",
        "QuerySkillLevel(99999999999) + GetPlayerLV() + Foo() + LV(1)",
        "((((1.2.3 + .5 \xC2\xA0 1e3",
        "2 WDM() - QuerySkillLevel(QuerySkillLevelEX(0))QuerySkillLevel(0).5 * 1.GetMaxValue(0,0,0,0)",
    };
    std::vector<std::vector<std::uint8_t>> seeds;
    for (auto t : texts) seeds.emplace_back(t.begin(), t.end());
    return seeds;
}
