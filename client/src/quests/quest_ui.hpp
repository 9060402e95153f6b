#pragma once
// The quest runtime state. Only the open NPC dialogue lives here so far; the
// quest screens fill it when they land. While a dialogue is open a world
// click plans no walk.

#include <optional>
#include <string>

namespace yeln_client::quest_ui {

struct OpenNpcDialogue {
    std::string npc_id;
    bool operator==(const OpenNpcDialogue&) const = default;
};

struct QuestUiState {
    std::optional<OpenNpcDialogue> open_dialogue;
    bool operator==(const QuestUiState&) const = default;
};

}  // namespace yeln_client::quest_ui
