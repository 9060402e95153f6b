#pragma once
// The character update: the local character's record refreshes its screens,
// and a higher level of the same character is felt as a level-up.

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "engine/ecs/entity.hpp"
#include "engine/ecs/system_param.hpp"
#include "world_events/arms/local_character.hpp"
#include "world_events/local_player.hpp"
#include "world_events/resources.hpp"
#include "yeln_protocol/presence.hpp"
#include "yeln_protocol/world.hpp"

namespace yeln_client::net::server_event_apply {

// A character update raised the local character's level: the level-up
// feedback shows it with the maxima the faceplate showed before.
struct LocalLevelUp {
    yeln_protocol::world::WorldPlayerDto record;
    std::int32_t previous_max_hp = 0;
    std::int32_t previous_max_mp = 0;
    std::optional<engine::Entity> local_player;
    std::optional<glm::vec3> local_position;
};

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
