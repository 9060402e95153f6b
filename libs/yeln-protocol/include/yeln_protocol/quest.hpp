/*
 * Models quest progress as the server reports it, in three separate messages: the full state, a
 * short notice and a dialogue. The state holds quests, each with its objectives, beside a list of
 * markers that refer to NPCs by placement id. Dialogues are not nested in the state; they point to
 * a quest by an optional id. Enums and records alike are described to the JSON layer by the
 * overloads at the end.
 */
#pragma once

// Quest state, notices and NPC dialogues sent by the server.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.hpp"

namespace yeln_protocol::quest {

enum class QuestStatus : std::uint8_t { Available, Active, ReadyToTurnIn, Completed };
enum class QuestNpcMarkerKind : std::uint8_t { Announce, Proceed, Finish };

struct QuestObjectiveDto {
    std::string text;
    // Neither count is bounded by the other here, and both start at 0. Guard a progress fraction
    // against a zero requirement and divide as floating point: 3 of 10 is 0.3, but 0 in integer
    // division.
    std::uint32_t current_count = 0;
    std::uint32_t required_count = 0;
    std::optional<std::string> destination_npc_placement_id;
    std::optional<std::string> destination_label;
    // Each coordinate is optional on its own, so a map target needs both present. Zero and
    // negative values are valid coordinates, not signs of absence.
    std::optional<std::int32_t> destination_x;
    std::optional<std::int32_t> destination_y;
    friend bool operator==(const QuestObjectiveDto&, const QuestObjectiveDto&) = default;
};

struct CharacterQuestDto {
    std::string id;
    std::string name;
    std::uint32_t level = 0;
    std::string category;
    QuestStatus status = QuestStatus::Available;
    std::string description;
    std::vector<QuestObjectiveDto> objectives;
    std::uint64_t xp_reward = 0;
    friend bool operator==(const CharacterQuestDto&, const CharacterQuestDto&) = default;
};

struct QuestNpcMarkerDto {
    std::string npc_placement_id;
    QuestNpcMarkerKind kind = QuestNpcMarkerKind::Announce;
    friend bool operator==(const QuestNpcMarkerDto&, const QuestNpcMarkerDto&) = default;
};

// The whole quest state; it replaces the previous one.
struct QuestStateEvent {
    std::vector<CharacterQuestDto> quests;
    // Arrives with the quests and is replaced with them, so markers from an earlier state must not
    // be carried over.
    std::vector<QuestNpcMarkerDto> npc_markers;
    friend bool operator==(const QuestStateEvent&, const QuestStateEvent&) = default;
};

struct QuestNoticeEvent {
    std::string text;
    friend bool operator==(const QuestNoticeEvent&, const QuestNoticeEvent&) = default;
};

struct QuestDialogueOption {
    std::string label;
    // Separate from the quest id of the dialogue itself; an option without one still has a label
    // to show.
    std::optional<std::string> quest_id;
    friend bool operator==(const QuestDialogueOption&, const QuestDialogueOption&) = default;
};

struct QuestDialogueEvent {
    std::optional<std::string> quest_id;
    std::string speaker;
    std::string text;
    bool decision = false;
    // Named the other way round from CharacterQuestDto::xp_reward, though both are 64-bit counts.
    std::uint64_t reward_xp = 0;
    std::optional<std::string> accept_label;
    std::optional<std::string> cancel_label;
    std::vector<QuestDialogueOption> options;
    friend bool operator==(const QuestDialogueEvent&, const QuestDialogueEvent&) = default;
};

const engine::json::EnumDesc& json_enum_desc(const QuestStatus*);
const engine::json::EnumDesc& json_enum_desc(const QuestNpcMarkerKind*);
const engine::json::RecordDesc& json_record_desc(const QuestObjectiveDto*);
const engine::json::RecordDesc& json_record_desc(const CharacterQuestDto*);
const engine::json::RecordDesc& json_record_desc(const QuestNpcMarkerDto*);
const engine::json::RecordDesc& json_record_desc(const QuestStateEvent*);
const engine::json::RecordDesc& json_record_desc(const QuestNoticeEvent*);
const engine::json::RecordDesc& json_record_desc(const QuestDialogueOption*);
const engine::json::RecordDesc& json_record_desc(const QuestDialogueEvent*);

}  // namespace yeln_protocol::quest
