#pragma once
// The quest log's details pane: a heading, the red hint, the description
// with the NPC it leads to as a yellow link, the objectives and the reward;
// a pressed link walks the player to 2.2 units before that NPC.

#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "core/quest_walk.hpp"
#include "core/remote_npc.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/text/text.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/interaction.hpp"
#include "quests/quest_runtime.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"

namespace yeln_client::quest_runtime {

inline constexpr float DETAILS_FONT = 12.5f;
inline constexpr float MIN_LINE_HEIGHT = 15.625f;

struct SplitDescription {
    std::string body;
    std::optional<std::string> hint;
    bool operator==(const SplitDescription&) const = default;
};
SplitDescription split_quest_description(std::string_view description);

struct NavigationLink {
    std::string before, link, after, npc_placement_id;
    bool operator==(const NavigationLink&) const = default;
};
std::optional<NavigationLink> navigation_text(std::string_view body,
                                              const yeln_protocol::quest::QuestObjectiveDto& objective);
// The link of the first objective that finds one.
std::optional<NavigationLink> quest_navigation_link(const yeln_protocol::quest::CharacterQuestDto& quest,
                                                    std::string_view body);
std::string objective_line(const yeln_protocol::quest::QuestObjectiveDto& objective);

float quest_log_text_height(std::string_view text, float width);
float quest_log_content_height(const yeln_protocol::quest::CharacterQuestDto& quest, float width);

using FontChoice = std::optional<engine::Handle<engine::text::Font>>;
void spawn_quest_log_text(engine::Commands& commands, engine::Entity parent, const FontChoice& font,
                          const std::string& text, engine::gpu::Color colour, float width);
void spawn_navigation_description(engine::Commands& commands, engine::Entity parent, const FontChoice& font,
                                  const NavigationLink& link, float width);
// The lines of one quest under `parent`.
void fill_quest_details(engine::Commands& commands, engine::Entity parent, const FontChoice& font,
                        const yeln_protocol::quest::CharacterQuestDto& quest, float width);

// N moved 2.2 units towards P; N itself when they coincide.
glm::vec3 npc_approach_point(glm::vec3 player, glm::vec3 npc);

void handle_quest_log_navigation(
    engine::Query<const QuestLogNavigate&, const engine::Interaction&, engine::Changed<engine::Interaction>> links,
    engine::Query<const engine::Transform&, const net::server_event_apply::RemoteNpc&> npcs,
    engine::Query<const engine::Transform&, engine::With<PlayerCharacter>,
                  engine::Without<net::server_event_apply::RemoteNpc>>
        players,
    engine::ResOpt<scene_loader::SceneTerrain> terrain, engine::ResMut<quest_walk::PendingQuestWalk> walk);

}  // namespace yeln_client::quest_runtime
