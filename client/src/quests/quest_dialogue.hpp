#pragma once
// The NPC dialogue window: engine UI nodes of its own, centred in the game
// window, with the speaker, the text (scrolling when long) and one button
// row per answer. A pressed row closes it and, for a quest, answers the
// server with "questDecision".

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/text/text.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/window.hpp"
#include "quests/quest_runtime.hpp"

namespace yeln_client::quest_runtime {

struct DialogueGeometry {
    float width = 0, height = 0;  // W, H
    float left = 0, top = 0;
    float buttons = 0;       // B
    float visible_text = 0;  // V
    bool operator==(const DialogueGeometry&) const = default;
};
DialogueGeometry dialogue_geometry(glm::vec2 window_logical, const yeln_protocol::quest::QuestDialogueEvent& dialogue);

// The text with the reward line when the dialogue grants experience.
std::string dialogue_body(const yeln_protocol::quest::QuestDialogueEvent& dialogue);

struct DialogueRow {
    std::string label;
    bool accepts = false;
    std::optional<std::string> quest_id;
    float top = 0;
    bool operator==(const DialogueRow&) const = default;
};
std::vector<DialogueRow> dialogue_rows(const yeln_protocol::quest::QuestDialogueEvent& dialogue,
                                       const DialogueGeometry& g);

// The answer a pressed row sends: nothing without a quest id.
std::optional<yeln_protocol::client_to_server::QuestDecision> decision_for(
    const yeln_protocol::quest::QuestDialogueEvent& dialogue, const QuestDialogueButton& button);

void spawn_dialogue_row(engine::Commands& commands, engine::Entity parent,
                        const std::optional<engine::Handle<engine::text::Font>>& font, const std::string& label,
                        bool accepts, const std::optional<std::string>& quest_id, float panel_width, float top);

void sync_dialogue_ui(engine::Commands commands, engine::Res<QuestUiState> state,
                      engine::Query<engine::Entity, engine::With<QuestDialogueRoot>> roots,
                      engine::Query<const engine::Window&> windows, engine::ResOpt<ui_fonts::GameUiFonts> fonts,
                      engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                      engine::ResMutOpt<engine::Assets<engine::Image>> images, engine::ResMut<QuestSkinCache> skins);

void handle_dialogue_buttons(
    engine::Query<const QuestDialogueButton&, const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  const engine::Children&, engine::Changed<engine::Interaction>>
        buttons,
    engine::Query<engine::Mut<engine::Text>, engine::With<QuestDialogueButtonLabel>> labels,
    engine::ResMut<QuestUiState> state, engine::MessageWriter<yeln_net_client::SendWorldMessage> sends);

}  // namespace yeln_client::quest_runtime
