/*
 * Describes quest data for the JSON layer: string tables for the enums and key tables for the
 * structs. A table is chosen by the type of a pointer argument that is never read, and it is built
 * at compile time, so a call only hands out a reference to constant data that several callers may
 * share. The tables hold no quest logic; which quests, markers or dialogue choices appear is
 * settled elsewhere.
 */
#include "yeln_protocol/quest.hpp"

namespace yeln_protocol::quest {

using namespace engine::json;

const EnumDesc& json_enum_desc(const QuestStatus*) {
    // No enumerator is named beside these strings, so a string's position is all that ties it to a
    // value. Keep the order in step with the declaration of QuestStatus: swapping "available" and
    // "active" here would still compile.
    static constexpr std::string_view wire[] = {"available", "active", "ready_to_turn_in", "completed"};
    static constexpr EnumDesc desc = enumeration("QuestStatus", wire);
    return desc;
}

const EnumDesc& json_enum_desc(const QuestNpcMarkerKind*) {
    // Position carries the meaning here as well, so a new marker kind needs its string at the
    // matching place.
    static constexpr std::string_view wire[] = {"announce", "proceed", "finish"};
    static constexpr EnumDesc desc = enumeration("QuestNpcMarkerKind", wire);
    return desc;
}

const RecordDesc& json_record_desc(const QuestObjectiveDto*) {
    using T = QuestObjectiveDto;
    // The destination is spread over four separate `optional` entries. This table does not tie
    // them together, so code that reads an objective cannot infer from it that destinationX comes
    // with destinationY, or a label with a placement id.
    static constexpr FieldDesc fields[] = {
        required<&T::text>("text"),
        required<&T::current_count>("currentCount"),
        required<&T::required_count>("requiredCount"),
        optional<&T::destination_npc_placement_id>("destinationNpcPlacementId"),
        optional<&T::destination_label>("destinationLabel"),
        optional<&T::destination_x>("destinationX"),
        optional<&T::destination_y>("destinationY"),
    };
    static constexpr RecordDesc desc = record("QuestObjectiveDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CharacterQuestDto*) {
    using T = CharacterQuestDto;
    static constexpr FieldDesc fields[] = {
        required<&T::id>("id"),
        required<&T::name>("name"),
        required<&T::level>("level"),
        required<&T::category>("category"),
        required<&T::status>("status"),
        required<&T::description>("description"),
        required<&T::objectives>("objectives"),
        required<&T::xp_reward>("xpReward"),
    };
    static constexpr RecordDesc desc = record("CharacterQuestDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestNpcMarkerDto*) {
    using T = QuestNpcMarkerDto;
    static constexpr FieldDesc fields[] = {
        required<&T::npc_placement_id>("npcPlacementId"),
        required<&T::kind>("kind"),
    };
    static constexpr RecordDesc desc = record("QuestNpcMarkerDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestStateEvent*) {
    using T = QuestStateEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::quests>("quests"),
        required<&T::npc_markers>("npcMarkers"),
    };
    static constexpr RecordDesc desc = record("QuestStateEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestNoticeEvent*) {
    using T = QuestNoticeEvent;
    static constexpr FieldDesc fields[] = {required<&T::text>("text")};
    static constexpr RecordDesc desc = record("QuestNoticeEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestDialogueOption*) {
    using T = QuestDialogueOption;
    static constexpr FieldDesc fields[] = {
        required<&T::label>("label"),
        optional_tail<&T::quest_id>("questId"),
    };
    static constexpr RecordDesc desc = record("QuestDialogueOption", fields);
    return desc;
}

const RecordDesc& json_record_desc(const QuestDialogueEvent*) {
    using T = QuestDialogueEvent;
    // Three helpers for members that need not be sent are mixed here, and they are not
    // interchangeable names for one thing: `questId` is `optional` in this table but
    // `optional_tail` in QuestDialogueOption above. Keep the helper when moving an entry.
    static constexpr FieldDesc fields[] = {
        optional<&T::quest_id>("questId"),
        required<&T::speaker>("speaker"),
        required<&T::text>("text"),
        required<&T::decision>("decision"),
        required<&T::reward_xp>("rewardXp"),
        optional_tail<&T::accept_label>("acceptLabel"),
        optional_tail<&T::cancel_label>("cancelLabel"),
        defaulted<&T::options>("options"),
    };
    static constexpr RecordDesc desc = record("QuestDialogueEvent", fields);
    return desc;
}

}  // namespace yeln_protocol::quest
