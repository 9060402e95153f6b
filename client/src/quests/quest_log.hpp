#pragma once
// The quest log on FORMQUEST.DFM: the quest list in `reportqview` (with a
// scrollbar once the rows outgrow it) and the selected quest's details in
// `layoutqdesc`, rebuilt when the revision moves.

#include <optional>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "quests/quest_runtime.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::quest_runtime {

inline constexpr float DETAILS_WIDTH = 433.0f;
inline constexpr float DETAILS_NARROW = 410.0f;
inline constexpr float DETAILS_HEIGHT = 157.0f;
inline constexpr float LIST_ROW_HEIGHT = 25.0f;
inline constexpr float LIST_GAP = 2.0f;

// Keeps a selection that names a quest, else the first quest, else none.
std::optional<std::string> corrected_selection(const QuestUiState& state);
// The details width C: narrow (with room for the bar) when the details
// measured at 429 are taller than the pane.
float details_width(const yeln_protocol::quest::CharacterQuestDto& quest);
float details_width_for_height(float measured_at_429);
// The height of `rows` list rows with their gaps.
float list_rows_height(std::size_t rows);
std::string quest_row_text(const yeln_protocol::quest::CharacterQuestDto& quest);

struct QuestLogBuilt {
    std::optional<std::uint64_t> revision;
};

struct QuestLogQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&, const engine::Node&,
                  engine::Without<yeln_dfm_client::widget::DfmControl>>
        roots;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&, const engine::Node&>
        controls;
    engine::Query<engine::Entity, engine::With<QuestLogDynamic>> dynamic;
};

void sync_quest_log(engine::Commands commands, engine::ResMut<QuestUiState> state, QuestLogQueries q,
                    engine::ResOpt<ui_fonts::GameUiFonts> fonts, engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                    engine::ResMutOpt<engine::Assets<engine::Image>> images, engine::ResMut<QuestSkinCache> skins,
                    engine::Local<QuestLogBuilt> built);

void handle_quest_log_entries(
    engine::Query<const QuestLogEntry&, const engine::Interaction&, engine::Changed<engine::Interaction>> entries,
    engine::ResMut<QuestUiState> state);

}  // namespace yeln_client::quest_runtime
