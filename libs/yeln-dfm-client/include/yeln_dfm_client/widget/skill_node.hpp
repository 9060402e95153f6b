#pragma once
// On the skill buttons of the skill tree; pressing one never drags its window.

#include <cstdint>

namespace yeln_dfm_client::widget {

struct DfmSkillNode {
    std::uint32_t skill_id = 0;
    bool operator==(const DfmSkillNode&) const = default;
};

}  // namespace yeln_dfm_client::widget
