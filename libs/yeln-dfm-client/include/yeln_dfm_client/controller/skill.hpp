#pragma once
// The skill window's state, as far as the hotbars and the character record
// need it: the skill a hotbar slot made active, which the skill casting then
// uses, and the class, level and learned skill levels the server confirmed.
// The skill window adds what it shows.

#include <cstdint>
#include <map>
#include <optional>

namespace engine {
class App;
}

namespace yeln_dfm_client::controller::skill {

struct DfmSkillState {
    std::optional<std::uint32_t> active_skill;
    std::uint32_t class_id = 0;
    std::uint32_t level = 0;
    // Skill id to learned level; replaced whole by each character record.
    std::map<std::uint32_t, std::uint32_t> learned_levels;
    bool operator==(const DfmSkillState&) const = default;
};

// Registers this module's resources; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::skill
