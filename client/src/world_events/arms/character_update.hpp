#pragma once
// The character update: the local character's record refreshes its screens,
// and a higher level of the same character is felt as a level-up.

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "engine/ecs/entity.hpp"
#include "engine/ecs/system_param.hpp"
#include "hud/level_up_feedback.hpp"
#include "world_events/arms/local_character.hpp"
#include "world_events/local_player.hpp"
#include "world_events/resources.hpp"
#include "yeln_protocol/presence.hpp"
#include "yeln_protocol/world.hpp"

namespace yeln_client::net::server_event_apply {

using level_up_feedback::LocalLevelUp;

// The faceplate's maxima are read before the refresh overwrites them.
struct CharacterUpdateContext {
    const engine::ResMut<AuthoritativeLevelState>& level_state;
    const LocalPlayerRootQuery& local_roots;
    const engine::MessageWriter<LocalLevelUp>& level_ups;
    LocalCharacterScreens screens;
    SkillScreens skills;
};

void apply_character_updated(const yeln_protocol::presence::CharacterUpdatedEvent& update,
                             const CharacterUpdateContext& ctx);

}  // namespace yeln_client::net::server_event_apply
