#pragma once
// The skill window's state, as far as the hotbars need it: the skill a
// hotbar slot made active, which the skill casting then uses. The skill
// window adds what it shows.

#include <cstdint>
#include <optional>

namespace yeln_dfm_client::controller::skill {

struct DfmSkillState {
    std::optional<std::uint32_t> active_skill;
    bool operator==(const DfmSkillState&) const = default;
};

}  // namespace yeln_dfm_client::controller::skill
