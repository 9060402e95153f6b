// The Target column of the skill table is game-table text: any bytes must
// split into target groups without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "yeln_domain/combat/skills.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_domain::combat::skills;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto groups = parse_skill_targets(text);
    for (const auto g : groups) (void)is_target_group_allowed(groups, g);
    return 0;
}
