#pragma once
// The quest runtime state: the character's quests and the NPCs that carry a
// quest marker (both from the server's last quest state), the NPC dialogue
// on screen, the quest the log shows and a revision the log rebuilds by.
// Written only by the quest runtime; while a dialogue is open a world click
// plans no walk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "yeln_protocol/quest.hpp"

namespace yeln_client::quest_ui {

struct QuestUiState {
    std::vector<yeln_protocol::quest::CharacterQuestDto> quests;
    std::vector<yeln_protocol::quest::QuestNpcMarkerDto> npc_markers;
    std::optional<yeln_protocol::quest::QuestDialogueEvent> dialogue;
    std::optional<std::string> selected_quest_id;
    std::uint64_t revision = 0;
    bool operator==(const QuestUiState&) const = default;
};

}  // namespace yeln_client::quest_ui
